#include "SampleKernels.h"

#include "Avx2Dispatch.h"

#include <bit>
#include <cstdint>
#include <limits>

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

// The sample times 2^31 - 1 in double precision, rounded by adding 1.5 * 2^52 and keeping the
// low half of the bits (to the nearest, ties to even; a NaN keeps the low half of its own
// bits), with -1 and below and 1 and above at the limits: step for step what audio file
// writers do with float samples, so that files come out as they would from the writers.
[[gnu::always_inline]] inline std::int32_t fixedOf(float sample)
{
    const double value = sample;
    const double product = 2147483647.0 * value;
    const double shifted = product + 6755399441055744.0;
    const auto rounded = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(shifted)));
    if (value <= -1.0)
        return std::numeric_limits<std::int32_t>::min();
    return value >= 1.0 ? std::numeric_limits<std::int32_t>::max() : rounded;
}

[[gnu::always_inline]] inline void fixedLoop(const float* __restrict in, std::int32_t* __restrict out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = fixedOf(in[i]);
}

#ifdef ORVELLA_AVX2_KERNELS
[[gnu::target("avx2")]] void fixedAvx2(const float* in, std::int32_t* out, int n)
{
    fixedLoop(in, out, n);
}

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

void toFixed(const float* in, std::int32_t* out, int n)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return fixedAvx2(in, out, n);
#endif
    fixedLoop(in, out, n);
}
} // namespace SampleKernels
