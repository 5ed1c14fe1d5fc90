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
    {
        encodings.push_back(planeWaveEncoding(u));
        arrivalDelays.push_back(head.arrivalDelay(u));
    }
    centreDelay = head.sphere().radius() / head.sphere().speedOfSound();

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

LeastSquaresDecoder::Gains
LeastSquaresDecoder::fitMagnitude(const std::vector<std::complex<double>>& response,
                                  const std::vector<std::complex<double>>& aligned, double share) const
{
    // The magnitude fit has many local optima. Starting each frequency from the fit of the
    // time-aligned responses, which are smooth in phase across directions and frequency,
    // keeps it on one of them, free of jumps from one frequency to the next. In the
    // transition band part of the target is still the complex (aligned) response.
    Gains g = solve(aligned);
    std::vector<double> magnitude(response.size());
    for (std::size_t d = 0; d < response.size(); ++d)
        magnitude[d] = share * std::abs(response[d]);
    std::vector<std::complex<double>> target(response.size());
    for (int i = 0; i < config.iterations; ++i)
    {
        const auto values = fit(g);
        for (std::size_t d = 0; d < response.size(); ++d)
        {
            const double size = std::abs(values[d]);
            const auto phase = size > 0.0 ? values[d] / size : std::complex<double>(1.0, 0.0);
            target[d] = (1.0 - share) * aligned[d] + magnitude[d] * phase;
        }
        g = solve(target);
    }

    return g;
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
    for (int k = 0; k < spectra.numBins(); ++k)
    {
        const double frequency = k * sampleRate / fftSize;
        const auto response = head.leftEar(frequency);
        const double share = config.transition.share(frequency);
        Gains g{};
        if (share > 0.0)
        {
            // Time alignment moves every direction's arrival to the moment the wavefront
            // passes the centre of the head, where the low-frequency W already lies, so the
            // change of fit needs no advance that would ring ahead of the wavefront. It is
            // faded in with the magnitude fit: below the transition the complex fit keeps
            // the interaural time difference exact.
            const double omega = 2.0 * std::numbers::pi * frequency;
            std::vector<std::complex<double>> aligned(response.size());
            for (std::size_t d = 0; d < response.size(); ++d)
                aligned[d] = response[d] * std::polar(1.0, omega * share * (arrivalDelays[d] - centreDelay));
            g = fitMagnitude(response, aligned, share);
        }
        else
            g = solve(response);

        // Four channels cannot carry all of the head's energy once it is no longer small
        // against the wavelength. One real gain per frequency restores the diffuse-field
        // power of the model without touching phases or interaural differences.
        const double equaliser = std::sqrt(diffuseFieldPower(response) / diffuseFieldPower(fit(g)));
        for (std::size_t c = 0; c < 4; ++c)
            spectra.channel[c][static_cast<std::size_t>(k)] = equaliser * g[c];
    }
    return spectra;
}
