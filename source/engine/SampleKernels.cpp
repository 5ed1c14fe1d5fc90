#include "SampleKernels.h"

#include "Avx2Dispatch.h"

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

[[gnu::always_inline]] inline float peakOf(const float* samples, int n)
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

[[gnu::always_inline]] inline void finiteTimes(const float* in, float gain, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = finiteOrZero(in[i]) * gain;
}

[[gnu::always_inline]] inline void finiteOnly(const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = finiteOrZero(in[i]);
}

#ifdef ORVELLA_AVX2_KERNELS
[[gnu::target("avx2")]] float peakOfAvx2(const float* samples, int n)
{
    return peakOf(samples, n);
}

[[gnu::target("avx2")]] void finiteTimesAvx2(const float* in, float gain, float* out, int n)
{
    finiteTimes(in, gain, out, n);
}

[[gnu::target("avx2")]] void finiteOnlyAvx2(const float* in, float* out, int n)
{
    finiteOnly(in, out, n);
}
#endif
} // namespace

namespace SampleKernels
{
float peakMagnitude(const float* samples, int n)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return peakOfAvx2(samples, n);
#endif
    return peakOf(samples, n);
}

void copyFinite(const float* in, float* out, int n)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return finiteOnlyAvx2(in, out, n);
#endif
    finiteOnly(in, out, n);
}

void multiplyFinite(const float* in, float gain, float* out, int n)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return finiteTimesAvx2(in, gain, out, n);
#endif
    finiteTimes(in, gain, out, n);
}
} // namespace SampleKernels
