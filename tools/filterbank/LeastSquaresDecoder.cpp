#include "LeastSquaresDecoder.h"

#include "Encoding.h"
#include "SmallMatrix.h"

#include <cmath>
#include <cstddef>
#include <numbers>

LeastSquaresDecoder::LeastSquaresDecoder(const HeadModel& model, const Settings& settings)
    : head(model), config(settings)
{
    for (const auto& u : head.directions())
        encodings.push_back(planeWaveEncoding(u));

    // The encodings are real and the same at every frequency, so the regularised normal
    // matrix is inverted once.
    SmallMatrix::Matrix4 normal{};
    const double weight = 1.0 / static_cast<double>(encodings.size());
    for (const auto& y : encodings)
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c)
                normal[r][c] += weight * y[r] * y[c];
    const double meanDiagonal = 0.25 * (normal[0][0] + normal[1][1] + normal[2][2] + normal[3][3]);
    for (std::size_t r = 0; r < 4; ++r)
        normal[r][r] += config.regularisation * meanDiagonal;
    inverseNormal = SmallMatrix::inverse(normal);
}

std::vector<Vec3> LeastSquaresDecoder::evenDirections(int n)
{
    const double goldenAngle = std::numbers::pi * (3.0 - std::sqrt(5.0));
    std::vector<Vec3> directions;
    for (int i = 0; i < n; ++i)
    {
        const double z = 1.0 - (2.0 * i + 1.0) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double phi = goldenAngle * i;
        directions.push_back({r * std::cos(phi), r * std::sin(phi), z});
    }
    return directions;
}

LeastSquaresDecoder::Gains LeastSquaresDecoder::solve(const std::vector<std::complex<double>>& target) const
{
    std::array<std::complex<double>, 4> rhs{};
    const double weight = 1.0 / static_cast<double>(encodings.size());
    for (std::size_t d = 0; d < encodings.size(); ++d)
        for (std::size_t c = 0; c < 4; ++c)
            rhs[c] += weight * encodings[d][c] * target[d];

    Gains g{};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            g[r] += inverseNormal[r][c] * rhs[c];
    return g;
}

std::vector<std::complex<double>> LeastSquaresDecoder::fit(const Gains& g) const
{
    std::vector<std::complex<double>> values(encodings.size());
    for (std::size_t d = 0; d < encodings.size(); ++d)
        for (std::size_t c = 0; c < 4; ++c)
            values[d] += encodings[d][c] * g[c];
    return values;
}

LeastSquaresDecoder::Gains LeastSquaresDecoder::fitMagnitude(double frequency,
                                                             const std::vector<std::complex<double>>& response,
                                                             double share, Gains start) const
{
    // In the transition band the target is part the complex response, part its magnitude
    // with the phase of the current fit; the complex part fades out as share reaches 1.
    Gains g = start;
    std::vector<std::complex<double>> target(response.size());
    for (int i = 0; i < config.iterations; ++i)
    {
        const auto values = fit(g);
        for (std::size_t d = 0; d < response.size(); ++d)
            target[d] = (1.0 - share) * response[d] + share * std::polar(std::abs(response[d]), std::arg(values[d]));
        g = solve(target);
    }
    if (share < 1.0)
        return g;

    // A pure magnitude fit is free in one common phase per frequency. Left to drift, that
    // phase makes the filters ring ahead of the wavefront; lined up with the model in the
    // ear's own direction, where the wavefront arrives first and strongest, they start with it.
    const auto y = planeWaveEncoding(head.earDirection());
    std::complex<double> atEar;
    for (std::size_t c = 0; c < 4; ++c)
        atEar += y[c] * g[c];
    const auto rotation = std::polar(1.0, std::arg(head.leftEar(frequency, head.earDirection())) - std::arg(atEar));
    for (auto& gain : g)
        gain *= rotation;
    return g;
}

double LeastSquaresDecoder::magnitudeShare(double frequency) const
{
    if (frequency <= config.transitionFrom)
        return 0.0;
    if (frequency >= config.transitionTo)
        return 1.0;
    const double t =
        std::log(frequency / config.transitionFrom) / std::log(config.transitionTo / config.transitionFrom);
    return 0.5 - 0.5 * std::cos(std::numbers::pi * t);
}

double LeastSquaresDecoder::diffuseFieldPower(const std::vector<std::complex<double>>& values)
{
    double sum = 0.0;
    for (const auto& v : values)
        sum += std::norm(v);
    return sum / static_cast<double>(values.size());
}

EarSpectra LeastSquaresDecoder::design(double sampleRate, int fftSize) const
{
    EarSpectra spectra(fftSize / 2 + 1);
    Gains g{};
    for (int k = 0; k < spectra.numBins(); ++k)
    {
        const double frequency = k * sampleRate / fftSize;
        const auto response = head.leftEar(frequency);
        const double share = magnitudeShare(frequency);
        // Each magnitude fit starts from the previous bin's gains, which keeps the phase
        // continuous across frequency.
        g = share > 0.0 ? fitMagnitude(frequency, response, share, g) : solve(response);

        // Four channels cannot carry all of the head's energy once it is no longer small
        // against the wavelength. One real gain per frequency restores the diffuse-field
        // power of the model without touching phases or interaural differences.
        const double equaliser = std::sqrt(diffuseFieldPower(response) / diffuseFieldPower(fit(g)));
        for (std::size_t c = 0; c < 4; ++c)
            spectra.channel[c][static_cast<std::size_t>(k)] = equaliser * g[c];
    }
    return spectra;
}
