#include "SpectrumKernels.h"

#include "Avx2Dispatch.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#ifdef ORVELLA_AVX2_KERNELS
#include <immintrin.h>
#endif

using SpectrumKernels::HalfDftTwiddles;

template<int FftSize>
constexpr int halfOf = FftSize / 2;

namespace
{
// The loops are left to the compiler's vectoriser, over whole padded spectra.
template<bool Accumulate, typename S>
[[gnu::always_inline]] inline void pairProduct(const S& x, const S& h0, const S& h1, S& a0, S& a1)
{
    for (int i = 0; i < S::stride; ++i)
    {
        const float xr = x.re[i];
        const float xi = x.im[i];
        const float re0 = xr * h0.re[i] - xi * h0.im[i];
        const float im0 = xr * h0.im[i] + xi * h0.re[i];
        const float re1 = xr * h1.re[i] - xi * h1.im[i];
        const float im1 = xr * h1.im[i] + xi * h1.re[i];
        if constexpr (Accumulate)
        {
            a0.re[i] += re0;
            a0.im[i] += im0;
            a1.re[i] += re1;
            a1.im[i] += im1;
        }
        else
        {
            a0.re[i] = re0;
            a0.im[i] = im0;
            a1.re[i] = re1;
            a1.im[i] = im1;
        }
    }
}

template<bool Accumulate, typename S>
[[gnu::always_inline]] inline void product(const S& x, const S& h, S& a)
{
    for (int i = 0; i < S::stride; ++i)
    {
        const float re = x.re[i] * h.re[i] - x.im[i] * h.im[i];
        const float im = x.re[i] * h.im[i] + x.im[i] * h.re[i];
        if constexpr (Accumulate)
        {
            a.re[i] += re;
            a.im[i] += im;
        }
        else
        {
            a.re[i] = re;
            a.im[i] = im;
        }
    }
}

// The baseline build sums channel by channel, each loop over whole padded spectra.
template<typename S>
[[gnu::always_inline]] inline void pairSumsLoop(const S* const* x, const S* const* h0, const S* const* h1,
                                                int channels, bool accumulate, S& a0, S& a1)
{
    for (int c = 0; c < channels; ++c)
    {
        if (c == 0 && !accumulate)
            pairProduct<false>(*x[c], *h0[c], *h1[c], a0, a1);
        else
            pairProduct<true>(*x[c], *h0[c], *h1[c], a0, a1);
    }
}

constexpr int sideChannel = 2;

template<typename S>
[[gnu::always_inline]] inline void mirrorImageSumsLoop(const S* const* x, const S* const* h, int channels,
                                                       bool accumulate, S& front, S& side)
{
    if (!accumulate && channels <= sideChannel)
        side = S{};
    for (int c = 0; c < channels; ++c)
    {
        S& sum = c == sideChannel ? side : front;
        if (!accumulate && (c == 0 || c == sideChannel))
            product<false>(*x[c], *h[c], sum);
        else
            product<true>(*x[c], *h[c], sum);
    }
}

template<typename S>
[[gnu::always_inline]] inline void sumAndDifferenceLoop(float* __restrict a, float* __restrict b)
{
    for (int i = 0; i < S::stride; ++i)
    {
        const float sum = a[i] + b[i];
        b[i] = a[i] - b[i];
        a[i] = sum;
    }
}

// The padding bins take part in the products; zeros keep garbage (NaN, denormals) out of them.
template<typename S>
[[gnu::always_inline]] inline void clearPadding(S& spectrum)
{
    std::fill(spectrum.re + S::numBins, spectrum.re + S::stride, 0.0f);
    std::fill(spectrum.im + S::numBins, spectrum.im + S::stride, 0.0f);
}

struct Bin
{
    float re;
    float im;
};

// Bin k of the real frame from bins a = z[k] and b = z[N / 2 - k] of the half-length DFT, with
// c and s the cosine and sine of 2 pi k / N; and the reverse. Every build of the passes
// computes a bin exactly so.
[[gnu::always_inline]] inline Bin splitFormula(Bin a, Bin b, float c, float s)
{
    const float sumRe = a.re + b.re;
    const float sumIm = a.im - b.im;
    const float diffRe = a.re - b.re;
    const float diffIm = a.im + b.im;
    return {0.5f * (sumRe + c * diffIm - s * diffRe), 0.5f * (sumIm - c * diffRe - s * diffIm)};
}

[[gnu::always_inline]] inline Bin mergeFormula(Bin a, Bin b, float c, float s, float scale)
{
    const float sumRe = a.re + b.re;
    const float sumIm = a.im - b.im;
    const float diffRe = a.re - b.re;
    const float diffIm = a.im + b.im;
    return {(sumRe - c * diffIm - s * diffRe) * scale, (sumIm + c * diffRe - s * diffIm) * scale};
}

// Bin k and bin N / 2 - k of the half-length DFT z combine into bin k of the real frame x:
// x[k] = (z[k] + conj z[N / 2 - k]) / 2 - i e^(-2 pi i k / N) (z[k] - conj z[N / 2 - k]) / 2.
// z is split into real and imaginary parts first: the combination reads it backwards too, which
// the vectoriser handles on plain arrays but not on interleaved pairs.
template<int N>
[[gnu::always_inline]] inline void splitHalfDft(const float* __restrict z, const HalfDftTwiddles<N>& twiddles,
                                                SpectrumOfSize<N>& spectrum)
{
    constexpr int half = halfOf<N>;
    alignas(64) float zr[half];
    alignas(64) float zi[half];
    for (int k = 0; k < half; ++k)
    {
        zr[k] = z[2 * k];
        zi[k] = z[2 * k + 1];
    }

    float* __restrict re = spectrum.re;
    float* __restrict im = spectrum.im;
    const float* __restrict c = twiddles.cosine;
    const float* __restrict s = twiddles.sine;
    re[0] = zr[0] + zi[0];
    im[0] = 0.0f;
    re[half] = zr[0] - zi[0];
    im[half] = 0.0f;
    for (int k = 1; k < half; ++k)
    {
        const Bin bin = splitFormula({zr[k], zi[k]}, {zr[half - k], zi[half - k]}, c[k], s[k]);
        re[k] = bin.re;
        im[k] = bin.im;
    }
    clearPadding(spectrum);
}

// The reverse: z[k] = x[k] + conj x[N / 2 - k] + i e^(2 pi i k / N) (x[k] - conj x[N / 2 - k]),
// twice the half-length DFT, so that the unscaled inverse gives the frame times N.
template<int N>
[[gnu::always_inline]] inline void mergeHalfDft(const SpectrumOfSize<N>& spectrum,
                                                const HalfDftTwiddles<N>& twiddles, float scale,
                                                float* __restrict z)
{
    constexpr int half = halfOf<N>;
    const float* __restrict re = spectrum.re;
    const float* __restrict im = spectrum.im;
    const float* __restrict c = twiddles.cosine;
    const float* __restrict s = twiddles.sine;
    z[0] = (re[0] + re[half]) * scale;
    z[1] = (re[0] - re[half]) * scale;
    for (int k = 1; k < half; ++k)
    {
        const Bin bin = mergeFormula({re[k], im[k]}, {re[half - k], im[half - k]}, c[k], s[k], scale);
        z[2 * k] = bin.re;
        z[2 * k + 1] = bin.im;
    }
}

#ifdef ORVELLA_AVX2_KERNELS
// One bin of each of the two passes, for the bins the vector loops below leave to scalar code.
template<int N>
[[gnu::always_inline]] inline void splitBin(const float* z, const HalfDftTwiddles<N>& twiddles, int k,
                                            SpectrumOfSize<N>& spectrum)
{
    constexpr int half = halfOf<N>;
    const Bin bin = splitFormula({z[2 * k], z[2 * k + 1]}, {z[2 * (half - k)], z[2 * (half - k) + 1]},
                                 twiddles.cosine[k], twiddles.sine[k]);
    spectrum.re[k] = bin.re;
    spectrum.im[k] = bin.im;
}

template<int N>
[[gnu::always_inline]] inline void mergeBin(const SpectrumOfSize<N>& spectrum,
                                            const HalfDftTwiddles<N>& twiddles, int k, float scale, float* z)
{
    constexpr int half = halfOf<N>;
    const Bin bin = mergeFormula({spectrum.re[k], spectrum.im[k]}, {spectrum.re[half - k], spectrum.im[half - k]},
                                 twiddles.cosine[k], twiddles.sine[k], scale);
    z[2 * k] = bin.re;
    z[2 * k + 1] = bin.im;
}

// The channels of a partition in one sweep: eight bins of each sum stay in registers while
// every channel adds its products with fused multiply-adds; the channel count is a template
// argument so that all the spectra's addresses stay in registers too.
struct Sums
{
    __m256 re;
    __m256 im;
};

template<typename S>
[[gnu::target("avx2,fma")]] inline Sums startSums(const S& a, int i, bool accumulate)
{
    if (accumulate)
        return {_mm256_load_ps(a.re + i), _mm256_load_ps(a.im + i)};
    return {_mm256_setzero_ps(), _mm256_setzero_ps()};
}

template<typename S>
[[gnu::target("avx2,fma")]] inline void storeSums(Sums sums, S& a, int i)
{
    _mm256_store_ps(a.re + i, sums.re);
    _mm256_store_ps(a.im + i, sums.im);
}

// sums += x * h for eight bins from bin i.
template<typename S>
[[gnu::target("avx2,fma")]] inline Sums addProduct(Sums sums, __m256 xr, __m256 xi, const S& h, int i)
{
    const __m256 hr = _mm256_load_ps(h.re + i);
    const __m256 hi = _mm256_load_ps(h.im + i);
    return {_mm256_fnmadd_ps(xi, hi, _mm256_fmadd_ps(xr, hr, sums.re)),
            _mm256_fmadd_ps(xi, hr, _mm256_fmadd_ps(xr, hi, sums.im))};
}

template<int Channels, typename S>
[[gnu::target("avx2,fma")]] void pairSumsAvx2(const S* const* x, const S* const* h0, const S* const* h1,
                                              bool accumulate, S& a0, S& a1)
{
    for (int i = 0; i < S::stride; i += 8)
    {
        Sums s0 = startSums(a0, i, accumulate);
        Sums s1 = startSums(a1, i, accumulate);
        for (int c = 0; c < Channels; ++c)
        {
            const __m256 xr = _mm256_load_ps(x[c]->re + i);
            const __m256 xi = _mm256_load_ps(x[c]->im + i);
            s0 = addProduct(s0, xr, xi, *h0[c], i);
            s1 = addProduct(s1, xr, xi, *h1[c], i);
        }
        storeSums(s0, a0, i);
        storeSums(s1, a1, i);
    }
}

// With `last` the finished sums leave as the ears: front + side and front - side.
template<int Channels, typename S>
[[gnu::target("avx2,fma")]] void mirrorImageSumsAvx2(const S* const* x, const S* const* h, bool accumulate,
                                                     bool last, S& front, S& side)
{
    for (int i = 0; i < S::stride; i += 8)
    {
        Sums f = startSums(front, i, accumulate);
        Sums s = startSums(side, i, accumulate);
        for (int c = 0; c < Channels; ++c)
        {
            const __m256 xr = _mm256_load_ps(x[c]->re + i);
            const __m256 xi = _mm256_load_ps(x[c]->im + i);
            if (c == sideChannel)
                s = addProduct(s, xr, xi, *h[c], i);
            else
                f = addProduct(f, xr, xi, *h[c], i);
        }
        if (last)
        {
            const Sums left{_mm256_add_ps(f.re, s.re), _mm256_add_ps(f.im, s.im)};
            s = {_mm256_sub_ps(f.re, s.re), _mm256_sub_ps(f.im, s.im)};
            f = left;
        }
        storeSums(f, front, i);
        storeSums(s, side, i);
    }
}

// Calls kernel(std::integral_constant<int, channels>) for 1 to 4 channels.
template<typename Kernel>
void withChannelCount(int channels, Kernel&& kernel)
{
    switch (channels)
    {
        case 1: return kernel(std::integral_constant<int, 1>{});
        case 2: return kernel(std::integral_constant<int, 2>{});
        case 3: return kernel(std::integral_constant<int, 3>{});
        default: return kernel(std::integral_constant<int, 4>{});
    }
}

// The two passes by hand. Bin k and bin N / 2 - k come from the same two DFT bins (swapped),
// with twiddles of the same size (the cosine's sign flips, the table holds them so exactly):
// each step takes eight bins from bin 8 on together with their eight mirror bins, sharing the
// loads, the sums and differences and the products. The arithmetic is that of the scalar bins,
// operation for operation (a sign flipped in IEEE arithmetic is exact), so the bits are the
// same. The low eight are aligned; the mirror eight lie one float off alignment. The bins the
// steps leave (1 to 7, their mirrors and the middle one) go to the scalar formulas.
// Four complex values at a time go in and out as their real and imaginary parts in the
// order given by `order`: (0 1 4 5 2 3 6 7) keeps them in order, (7 6 3 2 5 4 1 0) reverses
// the eight.
struct Parts
{
    __m256 re;
    __m256 im;
};

[[gnu::target("avx2")]] inline Parts separate(const float* pairs, __m256i order)
{
    const __m256 first = _mm256_loadu_ps(pairs);
    const __m256 second = _mm256_loadu_ps(pairs + 8);
    return {_mm256_permutevar8x32_ps(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)), order),
            _mm256_permutevar8x32_ps(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)), order)};
}

// Whether the step from bin k (bins k to k + 7 and their mirrors) stays below the middle bin.
template<int N>
constexpr bool pairedStepFits(int k)
{
    return k + 8 <= halfOf<N> / 2;
}

template<int N>
[[gnu::target("avx2")]] void splitHalfDftAvx2(const float* z, const HalfDftTwiddles<N>& twiddles,
                                              SpectrumOfSize<N>& spectrum)
{
    constexpr int half = halfOf<N>;
    spectrum.re[0] = z[0] + z[1];
    spectrum.im[0] = 0.0f;
    spectrum.re[half] = z[0] - z[1];
    spectrum.im[half] = 0.0f;
    for (int k = 1; k < 8; ++k)
    {
        splitBin(z, twiddles, k, spectrum);
        splitBin(z, twiddles, half - k, spectrum);
    }
    splitBin(z, twiddles, half / 2, spectrum);

    const __m256i inOrder = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256i reversed = _mm256_setr_epi32(7, 6, 3, 2, 5, 4, 1, 0);
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256 halfScale = _mm256_set1_ps(0.5f);
    for (int k = 8; pairedStepFits<N>(k); k += 8)
    {
        const int mirror = half - k - 7;
        const Parts a = separate(z + 2 * k, inOrder);
        const Parts b = separate(z + 2 * mirror, reversed);
        const __m256 c = _mm256_load_ps(twiddles.cosine + k);
        const __m256 s = _mm256_load_ps(twiddles.sine + k);
        const __m256 sumRe = _mm256_add_ps(a.re, b.re);
        const __m256 sumIm = _mm256_sub_ps(a.im, b.im);
        const __m256 mirrorSumIm = _mm256_sub_ps(b.im, a.im);
        const __m256 diffRe = _mm256_sub_ps(a.re, b.re);
        const __m256 diffIm = _mm256_add_ps(a.im, b.im);
        const __m256 cDiffIm = _mm256_mul_ps(c, diffIm);
        const __m256 sDiffRe = _mm256_mul_ps(s, diffRe);
        const __m256 cDiffRe = _mm256_mul_ps(c, diffRe);
        const __m256 sDiffIm = _mm256_mul_ps(s, diffIm);
        const __m256 re = _mm256_sub_ps(_mm256_add_ps(sumRe, cDiffIm), sDiffRe);
        const __m256 im = _mm256_sub_ps(_mm256_sub_ps(sumIm, cDiffRe), sDiffIm);
        const __m256 mirrorRe = _mm256_add_ps(_mm256_sub_ps(sumRe, cDiffIm), sDiffRe);
        const __m256 mirrorIm = _mm256_sub_ps(_mm256_sub_ps(mirrorSumIm, cDiffRe), sDiffIm);
        _mm256_store_ps(spectrum.re + k, _mm256_mul_ps(halfScale, re));
        _mm256_store_ps(spectrum.im + k, _mm256_mul_ps(halfScale, im));
        _mm256_storeu_ps(spectrum.re + mirror,
                         _mm256_permutevar8x32_ps(_mm256_mul_ps(halfScale, mirrorRe), reverse));
        _mm256_storeu_ps(spectrum.im + mirror,
                         _mm256_permutevar8x32_ps(_mm256_mul_ps(halfScale, mirrorIm), reverse));
    }
    clearPadding(spectrum);
}

// Eight complex values, given as their real and imaginary parts, stored as pairs.
[[gnu::target("avx2")]] inline void storePairs(__m256 re, __m256 im, float* z)
{
    const __m256 low = _mm256_unpacklo_ps(re, im);
    const __m256 high = _mm256_unpackhi_ps(re, im);
    _mm256_storeu_ps(z, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(z + 8, _mm256_permute2f128_ps(low, high, 0x31));
}

template<int N>
[[gnu::target("avx2")]] void mergeHalfDftAvx2(const SpectrumOfSize<N>& spectrum,
                                              const HalfDftTwiddles<N>& twiddles, float scale, float* z)
{
    constexpr int half = halfOf<N>;
    z[0] = (spectrum.re[0] + spectrum.re[half]) * scale;
    z[1] = (spectrum.re[0] - spectrum.re[half]) * scale;
    for (int k = 1; k < 8; ++k)
    {
        mergeBin(spectrum, twiddles, k, scale, z);
        mergeBin(spectrum, twiddles, half - k, scale, z);
    }
    mergeBin(spectrum, twiddles, half / 2, scale, z);

    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256 factor = _mm256_set1_ps(scale);
    for (int k = 8; pairedStepFits<N>(k); k += 8)
    {
        const int mirror = half - k - 7;
        const __m256 ar = _mm256_load_ps(spectrum.re + k);
        const __m256 ai = _mm256_load_ps(spectrum.im + k);
        const __m256 br = _mm256_permutevar8x32_ps(_mm256_loadu_ps(spectrum.re + mirror), reverse);
        const __m256 bi = _mm256_permutevar8x32_ps(_mm256_loadu_ps(spectrum.im + mirror), reverse);
        const __m256 c = _mm256_load_ps(twiddles.cosine + k);
        const __m256 s = _mm256_load_ps(twiddles.sine + k);
        const __m256 sumRe = _mm256_add_ps(ar, br);
        const __m256 sumIm = _mm256_sub_ps(ai, bi);
        const __m256 mirrorSumIm = _mm256_sub_ps(bi, ai);
        const __m256 diffRe = _mm256_sub_ps(ar, br);
        const __m256 diffIm = _mm256_add_ps(ai, bi);
        const __m256 cDiffIm = _mm256_mul_ps(c, diffIm);
        const __m256 sDiffRe = _mm256_mul_ps(s, diffRe);
        const __m256 cDiffRe = _mm256_mul_ps(c, diffRe);
        const __m256 sDiffIm = _mm256_mul_ps(s, diffIm);
        const __m256 re = _mm256_mul_ps(_mm256_sub_ps(_mm256_sub_ps(sumRe, cDiffIm), sDiffRe), factor);
        const __m256 im = _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(sumIm, cDiffRe), sDiffIm), factor);
        const __m256 mirrorRe = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(sumRe, cDiffIm), sDiffRe), factor);
        const __m256 mirrorIm =
            _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(mirrorSumIm, cDiffRe), sDiffIm), factor);
        storePairs(re, im, z + 2 * k);
        storePairs(_mm256_permutevar8x32_ps(mirrorRe, reverse), _mm256_permutevar8x32_ps(mirrorIm, reverse),
                   z + 2 * mirror);
    }
}
#endif
} // namespace

namespace SpectrumKernels
{
template<typename S>
void sumProductPairs(const S* const* x, const S* const* h0, const S* const* h1, int channels, bool accumulate,
                     S& a0, S& a1)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return withChannelCount(channels, [&](auto count)
                                { pairSumsAvx2<count()>(x, h0, h1, accumulate, a0, a1); });
#endif
    pairSumsLoop(x, h0, h1, channels, accumulate, a0, a1);
}

template<typename S>
void sumMirrorImageProducts(const S* const* x, const S* const* h, int channels, bool accumulate, bool last,
                            S& front, S& side)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return withChannelCount(channels, [&](auto count)
                                { mirrorImageSumsAvx2<count()>(x, h, accumulate, last, front, side); });
#endif
    mirrorImageSumsLoop(x, h, channels, accumulate, front, side);
    if (last)
    {
        sumAndDifferenceLoop<S>(front.re, side.re);
        sumAndDifferenceLoop<S>(front.im, side.im);
    }
}

template<int N>
void fillTwiddles(HalfDftTwiddles<N>& twiddles)
{
    constexpr int half = halfOf<N>;
    for (int k = 0; k < half; ++k)
    {
        const double angle = 2.0 * std::numbers::pi * k / N;
        twiddles.cosine[k] = static_cast<float>(std::cos(angle));
        twiddles.sine[k] = static_cast<float>(std::sin(angle));
    }
    twiddles.cosine[half / 2] = 0.0f;
}

template<int N>
void fromHalfLengthDft(const float* halfDft, const HalfDftTwiddles<N>& twiddles, SpectrumOfSize<N>& spectrum)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return splitHalfDftAvx2(halfDft, twiddles, spectrum);
#endif
    splitHalfDft(halfDft, twiddles, spectrum);
}

template<int N>
void toHalfLengthDft(const SpectrumOfSize<N>& spectrum, const HalfDftTwiddles<N>& twiddles, float scale,
                     float* halfDft)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return mergeHalfDftAvx2(spectrum, twiddles, scale, halfDft);
#endif
    mergeHalfDft(spectrum, twiddles, scale, halfDft);
}

#define ORVELLA_SPECTRUM_KERNELS_FOR(N)                                                                      \
    template void sumProductPairs(const SpectrumOfSize<N>* const*, const SpectrumOfSize<N>* const*,          \
                                  const SpectrumOfSize<N>* const*, int, bool, SpectrumOfSize<N>&,            \
                                  SpectrumOfSize<N>&);                                                       \
    template void sumMirrorImageProducts(const SpectrumOfSize<N>* const*, const SpectrumOfSize<N>* const*,   \
                                         int, bool, bool, SpectrumOfSize<N>&, SpectrumOfSize<N>&);           \
    template void fillTwiddles(HalfDftTwiddles<N>&);                                                         \
    template void fromHalfLengthDft(const float*, const HalfDftTwiddles<N>&, SpectrumOfSize<N>&);            \
    template void toHalfLengthDft(const SpectrumOfSize<N>&, const HalfDftTwiddles<N>&, float, float*);

ORVELLA_SPECTRUM_KERNELS_FOR(Spectrum::fftSize)
ORVELLA_SPECTRUM_KERNELS_FOR(LongSpectrum::fftSize)
#undef ORVELLA_SPECTRUM_KERNELS_FOR
} // namespace SpectrumKernels
