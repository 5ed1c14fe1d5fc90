#include "Resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Resampler::Resampler(uint32_t source, uint32_t target) : sourceRate(source), targetRate(target)
{
    // Frequencies in cycles per input sample. The lower Nyquist frequency bounds both the
    // images of upsampling and the aliases of downsampling.
    const double lowerNyquist = 0.5 * std::min(1.0, static_cast<double>(target) / source);
    const double passbandEdge = passbandFraction * lowerNyquist;
    const double transition = lowerNyquist - passbandEdge;
    cutoff = 0.5 * (passbandEdge + lowerNyquist);

    // Kaiser's design rules for the window shape and the length that reach the attenuation
    // over this transition band.
    const double a = stopbandAttenuationDb;
    beta = 0.1102 * (a - 8.7);
    windowNorm = 1.0 / besselI0(beta);
    halfWidth = 0.5 * (a - 7.95) / (14.36 * transition);

    // The kernel's zero crossings are 1 / (2 cutoff) input samples apart; downsampling
    // stretches it, so the table density follows the crossings, not the input samples.
    tableStep = kernelTableDensity * 2.0 * cutoff;
    if (isIdentity())
        return;
    const auto points = static_cast<size_t>(std::ceil(halfWidth * tableStep)) + 2;
    table.resize(points);
    for (size_t i = 0; i < points; ++i)
        table[i] = exactKernel(static_cast<double>(i) / tableStep);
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
    const double position = std::fabs(x) * tableStep;
    const auto index = static_cast<size_t>(position);
    if (index + 1 >= table.size())
        return 0.0;
    const double fraction = position - static_cast<double>(index);
    return table[index] + fraction * (table[index + 1] - table[index]);
}

double Resampler::exactKernel(double x) const
{
    const double u = x / halfWidth;
    if (std::fabs(u) >= 1.0)
        return 0.0;
    const double window = besselI0(beta * std::sqrt(1.0 - u * u)) * windowNorm;
    const double arg = 2.0 * cutoff * x;
    const double sinc = arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
    return 2.0 * cutoff * sinc * window;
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
