#include "SampleKernels.h"

#include "Avx2Dispatch.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef ORVELLA_AVX2_KERNELS
#include <immintrin.h>
#endif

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

[[gnu::always_inline]] inline void addLoop(const float* __restrict from, float* __restrict to, int n)
{
    for (int i = 0; i < n; ++i)
        to[i] += from[i];
}

[[gnu::always_inline]] inline void timesLoop(const float* __restrict in, float gain, float* __restrict out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i] * gain;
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

constexpr float fixedScale = 1.0f / static_cast<float>(0x7fffffff);

#ifdef ORVELLA_AVX2_KERNELS
// Four samples in double precision, rounded as fixedOf rounds them: the low halves of the bits.
[[gnu::target("avx2")]] inline __m128i roundedFour(__m128 four)
{
    const __m256d product = _mm256_mul_pd(_mm256_set1_pd(2147483647.0), _mm256_cvtps_pd(four));
    const __m256d shifted = _mm256_add_pd(product, _mm256_set1_pd(6755399441055744.0));
    const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(shifted), lowHalves));
}

// Eight samples a step, in two halves of four, then the limits.
[[gnu::target("avx2")]] void fixedAvx2(const float* in, std::int32_t* out, int n)
{
    const __m256 minusOne = _mm256_set1_ps(-1.0f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i smallest = _mm256_set1_epi32(std::numeric_limits<std::int32_t>::min());
    const __m256i largest = _mm256_set1_epi32(std::numeric_limits<std::int32_t>::max());
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 x = _mm256_loadu_ps(in + i);
        __m256i fixed = _mm256_setr_m128i(roundedFour(_mm256_castps256_ps128(x)), roundedFour(_mm256_extractf128_ps(x, 1)));
        fixed = _mm256_blendv_epi8(fixed, smallest, _mm256_castps_si256(_mm256_cmp_ps(x, minusOne, _CMP_LE_OQ)));
        fixed = _mm256_blendv_epi8(fixed, largest, _mm256_castps_si256(_mm256_cmp_ps(x, one, _CMP_GE_OQ)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), fixed);
    }
    fixedLoop(in + i, out + i, n - i);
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

[[gnu::target("avx2")]] void addAvx2(const float* from, float* to, int n)
{
    addLoop(from, to, n);
}

[[gnu::target("avx2")]] void timesAvx2(const float* in, float gain, float* out, int n)
{
    timesLoop(in, gain, out, n);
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

void addTo(const float* from, float* to, int n)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return addAvx2(from, to, n);
#endif
    addLoop(from, to, n);
}

void multiply(const float* in, float gain, float* out, int n)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return timesAvx2(in, gain, out, n);
#endif
    timesLoop(in, gain, out, n);
}

void toFixed(const float* in, std::int32_t* out, int n)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return fixedAvx2(in, out, n);
#endif
    fixedLoop(in, out, n);
}

void unpackFixed(const char* first, int bytes, int stride, float* out, int n)
{
    // The 4 bytes that end with each sample's last byte, the bytes before the sample masked
    // off, give the sample at the top of 32 bits. One plain load a sample: AVX2's gathers
    // measured several times slower here.
    const char* word = first + bytes - 4;
    const std::uint32_t mask = ~std::uint32_t{0} << (8 * (4 - bytes));
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, word + static_cast<std::ptrdiff_t>(i) * stride, sizeof bits);
        out[i] = static_cast<float>(static_cast<std::int32_t>(bits & mask)) * fixedScale;
    }
}
} // namespace SampleKernels
