#include "FirstOrderFit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

FirstOrderFit::FirstOrderFit(std::vector<Encoding> directionEncodings, std::vector<double> directionWeights,
                             const Settings& settings)
    : config(settings), encodings(std::move(directionEncodings)), weights(std::move(directionWeights))
{
    for (const double w : weights)
        totalWeight += w;
    for (std::size_t d = 0; d < encodings.size(); ++d)
    {
        const double share = weights[d] / totalWeight;
        weightedEncodings.push_back({share * encodings[d][0], share * encodings[d][1], share * encodings[d][2],
                                     share * encodings[d][3]});
    }

    // The encodings are real and the same at every frequency, so the regularised normal
    // matrix is inverted once.
    SmallMatrix::Matrix4 normal{};
    for (std::size_t d = 0; d < encodings.size(); ++d)
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c)
                normal[r][c] += weightedEncodings[d][r] * encodings[d][c];
    const double meanDiagonal = 0.25 * (normal[0][0] + normal[1][1] + normal[2][2] + normal[3][3]);
    for (std::size_t r = 0; r < 4; ++r)
        normal[r][r] += config.regularisation * config.channelRegularisation[r] * meanDiagonal;
    inverseNormal = SmallMatrix::inverse(normal);
}

FirstOrderFit::Encoding FirstOrderFit::planeWave(double x, double y, double z)
{
    return {1.0 / std::sqrt(2.0), x, y, z};
}

FirstOrderFit::Gains FirstOrderFit::solve(const Values& target) const
{
    std::array<std::complex<double>, 4> rhs{};
    for (std::size_t d = 0; d < encodings.size(); ++d)
        for (std::size_t c = 0; c < 4; ++c)
            rhs[c] += weightedEncodings[d][c] * target[d];

    Gains g{};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            g[r] += inverseNormal[r][c] * rhs[c];
    return g;
}

FirstOrderFit::Values FirstOrderFit::fit(const Gains& g) const
{
    Values values(encodings.size());
    for (std::size_t d = 0; d < encodings.size(); ++d)
        for (std::size_t c = 0; c < 4; ++c)
            values[d] += encodings[d][c] * g[c];
    return values;
}

FirstOrderFit::Gains FirstOrderFit::fitMagnitude(const Values& response, const Values& aligned, double share) const
{
    // The magnitude fit has many local optima. Starting each frequency from the fit of the
    // time-aligned responses, which are smooth in phase across directions and frequency,
    // keeps it on one of them, free of jumps from one frequency to the next.
    Gains g = solve(aligned);
    std::vector<double> magnitude(response.size());
    for (std::size_t d = 0; d < response.size(); ++d)
        magnitude[d] = share * std::abs(response[d]);
    Values target(response.size());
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

double FirstOrderFit::diffuseFieldPower(const Values& values) const
{
    double sum = 0.0;
    for (std::size_t d = 0; d < values.size(); ++d)
        sum += weights[d] * std::norm(values[d]);
    return sum / totalWeight;
}

FirstOrderFit::Gains FirstOrderFit::design(const Values& response, const Values& aligned, double frequency) const
{
    const double share = config.transition.share(frequency);
    return equalised(share > 0.0 ? fitMagnitude(response, aligned, share) : solve(response), response);
}

FirstOrderFit::Gains FirstOrderFit::equalised(Gains g, const Values& response) const
{
    // Four channels cannot carry all of a head's energy once it is no longer small against
    // the wavelength. One real gain per frequency restores the diffuse-field power of the
    // responses without touching phases or interaural differences.
    // Silent responses give silent gains.
    const double fitted = diffuseFieldPower(fit(g));
    const double equaliser =
        fitted > 0.0 ? std::min(config.maxEqualiser, std::sqrt(diffuseFieldPower(response) / fitted)) : 0.0;
    for (auto& gain : g)
        gain *= equaliser;
    return g;
}
