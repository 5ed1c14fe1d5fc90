#include "Resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Resampler::Resampler(uint32_t source, uint32_t target) : sourceRate(source), targetRate(target)
{
    // Frequencies in cycles per input sample. The lower Nyquist frequency bounds both the
    // images of upsampling and the aliases of downsampling; the cutoff lies midway through
    // the transition band, and the kernel's span grows as the cutoff falls.
    const double lowerNyquist = 0.5 * std::min(1.0, static_cast<double>(target) / source);
    cutoff = 0.5 * (1.0 + passbandFraction) * lowerNyquist;
    halfWidth = prototypeHalfWidth() / (2.0 * cutoff);
}

size_t Resampler::outputLength(size_t inputLength) const
{
    const uint64_t scaled = static_cast<uint64_t>(inputLength) * targetRate;
    return static_cast<size_t>((scaled + sourceRate - 1) / sourceRate);
}

size_t Resampler::leadFor(size_t leadingZeros) const
{
    if (isIdentity() || static_cast<double>(leadingZeros) >= halfWidth)
        return 0;
    return static_cast<size_t>(
        std::ceil((halfWidth - static_cast<double>(leadingZeros)) * targetRate / sourceRate));
}

void Resampler::process(const float* input, size_t inputLength, float* output, size_t outLength,
                        size_t numSignals, double gain, size_t lead) const
{
    if (isIdentity())
    {
        // x * 1.0 in double rounds back to x: a gain of 1 copies bit for bit
        for (size_t k = 0; k < numSignals; ++k)
            for (size_t j = 0; j < outLength; ++j)
                output[k * outLength + j] = j >= lead && j - lead < inputLength
                                                ? static_cast<float>(input[k * inputLength + j - lead] * gain)
                                                : 0.0f;
        return;
    }

    std::vector<double> weights;
    for (size_t j = 0; j < outLength; ++j)
    {
        const auto offset = static_cast<int64_t>(j) - static_cast<int64_t>(lead);
        const double t = static_cast<double>(offset * static_cast<int64_t>(sourceRate)) / targetRate;
        size_t first = 0;
        const size_t count = computeWeights(t, inputLength, first, weights);
        for (size_t k = 0; k < numSignals; ++k)
        {
            const float* x = input + k * inputLength + first;
            double sum = 0.0;
            for (size_t i = 0; i < count; ++i)
                sum += weights[i] * x[i];
            output[k * outLength + j] = static_cast<float>(sum * gain);
        }
    }
}

size_t Resampler::computeWeights(double t, size_t inputLength, size_t& first,
                                 std::vector<double>& weights) const
{
    const double lowest = std::max(0.0, std::ceil(t - halfWidth));
    const double highest = std::min(static_cast<double>(inputLength) - 1.0, std::floor(t + halfWidth));
    if (highest < lowest)
        return 0;
    first = static_cast<size_t>(lowest);
    const size_t count = static_cast<size_t>(highest - lowest) + 1;
    if (weights.size() < count)
        weights.resize(count);
    for (size_t i = 0; i < count; ++i)
        weights[i] = kernel(t - static_cast<double>(first + i));
    return count;
}

double Resampler::kernel(double x) const
{
    const std::vector<double>& table = prototypeTable();
    const double position = std::fabs(2.0 * cutoff * x) * kernelTableDensity;
    const auto index = static_cast<size_t>(position);
    if (index + 1 >= table.size())
        return 0.0;
    const double fraction = position - static_cast<double>(index);
    return 2.0 * cutoff * (table[index] + fraction * (table[index + 1] - table[index]));
}

double Resampler::prototypeHalfWidth()
{
    // Kaiser's length rule for the attenuation over a transition band of (1 - passbandFraction)
    // of the lower Nyquist frequency, counted in zero crossings of the sinc.
    const double transitionInCrossings = 0.5 * (1.0 - passbandFraction) / (0.5 * (1.0 + passbandFraction));
    return 0.5 * (stopbandAttenuationDb - 7.95) / (14.36 * transitionInCrossings);
}

const std::vector<double>& Resampler::prototypeTable()
{
    static const std::vector<double> table = []
    {
        const double span = prototypeHalfWidth();
        const double beta = 0.1102 * (stopbandAttenuationDb - 8.7); // Kaiser's window shape rule
        const double norm = 1.0 / besselI0(beta);
        const auto points = static_cast<size_t>(std::ceil(span * kernelTableDensity)) + 1;
        std::vector<double> values(points, 0.0);
        for (size_t i = 0; i < points; ++i)
        {
            const double u = static_cast<double>(i) / kernelTableDensity;
            const double r = u / span;
            if (r >= 1.0)
                break;
            const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
            values[i] = sinc * besselI0(beta * std::sqrt(1.0 - r * r)) * norm;
        }
        return values;
    }();
    return table;
}

double Resampler::besselI0(double x)
{
    // Power series; the terms fall fast for the arguments a Kaiser window uses (below 20).
    const double half = 0.5 * x;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; term > 1e-17 * sum; ++k)
    {
        const double factor = half / k;
        term *= factor * factor;
        sum += term;
    }
    return sum;
}
