#include "SampleKernels.h"

#include <bit>
#include <cstdint>

namespace
{
constexpr std::int32_t magnitudeMask = 0x7fffffff;
constexpr std::int32_t infinityBits = 0x7f800000;

// Non-negative floats, infinity included, sort like their bit patterns read as integers;
// every NaN lies above infinity.
std::int32_t magnitudeBits(float sample)
{
    return std::bit_cast<std::int32_t>(sample) & magnitudeMask;
}

float finiteOrZero(float sample)
{
    return (std::bit_cast<std::int32_t>(sample) & infinityBits) != infinityBits ? sample : 0.0f;
}
} // namespace

namespace SampleKernels
{
float peakMagnitude(const float* samples, int n)
{
    std::int32_t peak = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::int32_t magnitude = magnitudeBits(samples[i]);
        const std::int32_t counted = magnitude > infinityBits ? 0 : magnitude;
        peak = counted > peak ? counted : peak;
    }
    return std::bit_cast<float>(peak);
}

void copyFinite(const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = finiteOrZero(in[i]);
}

void multiplyFinite(const float* in, float gain, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = finiteOrZero(in[i]) * gain;
}
} // namespace SampleKernels
