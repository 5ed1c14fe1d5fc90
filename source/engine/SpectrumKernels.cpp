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

namespace
{
// The loops are left to the compiler's vectoriser, over whole padded spectra.
template<bool Accumulate>
[[gnu::always_inline]] inline void pairProduct(const Spectrum& x, const Spectrum& h0, const Spectrum& h1,
                                               Spectrum& a0, Spectrum& a1)
{
    for (int i = 0; i < Spectrum::stride; ++i)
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

template<bool Accumulate>
[[gnu::always_inline]] inline void product(const Spectrum& x, const Spectrum& h, Spectrum& a)
{
    for (int i = 0; i < Spectrum::stride; ++i)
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
[[gnu::always_inline]] inline void pairSumsLoop(const Spectrum* const* x, const Spectrum* const* h0,
                                                const Spectrum* const* h1, int channels, bool accumulate,
                                                Spectrum& a0, Spectrum& a1)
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

[[gnu::always_inline]] inline void mirrorImageSumsLoop(const Spectrum* const* x, const Spectrum* const* h,
                                                       int channels, bool accumulate, Spectrum& front,
                                                       Spectrum& side)
{
    if (!accumulate && channels <= sideChannel)
        side = Spectrum{};
    for (int c = 0; c < channels; ++c)
    {
        Spectrum& sum = c == sideChannel ? side : front;
        if (!accumulate && (c == 0 || c == sideChannel))
            product<false>(*x[c], *h[c], sum);
        else
            product<true>(*x[c], *h[c], sum);
    }
}

[[gnu::always_inline]] inline void sumAndDifferenceLoop(float* __restrict a, float* __restrict b)
{
    for (int i = 0; i < Spectrum::stride; ++i)
    {
        const float sum = a[i] + b[i];
        b[i] = a[i] - b[i];
        a[i] = sum;
    }
}

constexpr int half = Spectrum::fftSize / 2;

// The padding bins take part in the products; zeros keep garbage (NaN, denormals) out of them.
[[gnu::always_inline]] inline void clearPadding(Spectrum& spectrum)
{
    std::fill(spectrum.re + Spectrum::numBins, spectrum.re + Spectrum::stride, 0.0f);
    std::fill(spectrum.im + Spectrum::numBins, spectrum.im + Spectrum::stride, 0.0f);
}

struct Bin
{
    float re;
    float im;
};

// Bin k of the real frame from bins a = z[k] and b = z[512 - k] of the half-length DFT, with
// c and s the cosine and sine of 2 pi k / 1024; and the reverse. Every build of the passes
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

// Bin k and bin 512 - k of the half-length DFT z combine into bin k of the real frame x:
// x[k] = (z[k] + conj z[512 - k]) / 2 - i e^(-2 pi i k / 1024) (z[k] - conj z[512 - k]) / 2.
// z is split into real and imaginary parts first: the combination reads it backwards too, which
// the vectoriser handles on plain arrays but not on interleaved pairs.
[[gnu::always_inline]] inline void splitHalfDft(const float* __restrict z, const HalfDftTwiddles& twiddles,
                                                Spectrum& spectrum)
{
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

// The reverse: z[k] = x[k] + conj x[512 - k] + i e^(2 pi i k / 1024) (x[k] - conj x[512 - k]),
// twice the half-length DFT, so that the unscaled inverse gives the frame times 1024.
[[gnu::always_inline]] inline void mergeHalfDft(const Spectrum& spectrum, const HalfDftTwiddles& twiddles,
                                                float scale, float* __restrict z)
{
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
[[gnu::always_inline]] inline void splitBin(const float* z, const HalfDftTwiddles& twiddles, int k,
                                            Spectrum& spectrum)
{
    const Bin bin = splitFormula({z[2 * k], z[2 * k + 1]}, {z[2 * (half - k)], z[2 * (half - k) + 1]},
                                 twiddles.cosine[k], twiddles.sine[k]);
    spectrum.re[k] = bin.re;
    spectrum.im[k] = bin.im;
}

[[gnu::always_inline]] inline void mergeBin(const Spectrum& spectrum, const HalfDftTwiddles& twiddles, int k,
                                            float scale, float* z)
{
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

[[gnu::target("avx2,fma")]] inline Sums startSums(const Spectrum& a, int i, bool accumulate)
{
    if (accumulate)
        return {_mm256_load_ps(a.re + i), _mm256_load_ps(a.im + i)};
    return {_mm256_setzero_ps(), _mm256_setzero_ps()};
}

[[gnu::target("avx2,fma")]] inline void storeSums(Sums sums, Spectrum& a, int i)
{
    _mm256_store_ps(a.re + i, sums.re);
    _mm256_store_ps(a.im + i, sums.im);
}

// sums += x * h for eight bins from bin i.
[[gnu::target("avx2,fma")]] inline Sums addProduct(Sums sums, __m256 xr, __m256 xi, const Spectrum& h, int i)
{
    const __m256 hr = _mm256_load_ps(h.re + i);
    const __m256 hi = _mm256_load_ps(h.im + i);
    return {_mm256_fnmadd_ps(xi, hi, _mm256_fmadd_ps(xr, hr, sums.re)),
            _mm256_fmadd_ps(xi, hr, _mm256_fmadd_ps(xr, hi, sums.im))};
}

template<int Channels>
[[gnu::target("avx2,fma")]] void pairSumsAvx2(const Spectrum* const* x, const Spectrum* const* h0,
                                              const Spectrum* const* h1, bool accumulate, Spectrum& a0,
                                              Spectrum& a1)
{
    for (int i = 0; i < Spectrum::stride; i += 8)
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
template<int Channels>
[[gnu::target("avx2,fma")]] void mirrorImageSumsAvx2(const Spectrum* const* x, const Spectrum* const* h,
                                                     bool accumulate, bool last, Spectrum& front,
                                                     Spectrum& side)
{
    for (int i = 0; i < Spectrum::stride; i += 8)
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

// The two passes by hand, eight bins a step from bin 8 on, so that every spectrum and DFT
// access of the loop is aligned: the compiler's versions separated the DFT's real and
// imaginary parts through memory and stored the spectrum one float off its alignment. The
// arithmetic is that of the scalar bins, operation for operation, so the bits are the same.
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

[[gnu::target("avx2")]] void splitHalfDftAvx2(const float* z, const HalfDftTwiddles& twiddles,
                                              Spectrum& spectrum)
{
    spectrum.re[0] = z[0] + z[1];
    spectrum.im[0] = 0.0f;
    spectrum.re[half] = z[0] - z[1];
    spectrum.im[half] = 0.0f;
    for (int k = 1; k < 8; ++k)
        splitBin(z, twiddles, k, spectrum);

    const __m256i inOrder = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256i reversed = _mm256_setr_epi32(7, 6, 3, 2, 5, 4, 1, 0);
    const __m256 halfScale = _mm256_set1_ps(0.5f);
    for (int k = 8; k < half; k += 8)
    {
        const Parts a = separate(z + 2 * k, inOrder);
        const Parts b = separate(z + 2 * (half - k - 7), reversed);
        const __m256 c = _mm256_load_ps(twiddles.cosine + k);
        const __m256 s = _mm256_load_ps(twiddles.sine + k);
        const __m256 sumRe = _mm256_add_ps(a.re, b.re);
        const __m256 sumIm = _mm256_sub_ps(a.im, b.im);
        const __m256 diffRe = _mm256_sub_ps(a.re, b.re);
        const __m256 diffIm = _mm256_add_ps(a.im, b.im);
        const __m256 re = _mm256_sub_ps(_mm256_add_ps(sumRe, _mm256_mul_ps(c, diffIm)), _mm256_mul_ps(s, diffRe));
        const __m256 im = _mm256_sub_ps(_mm256_sub_ps(sumIm, _mm256_mul_ps(c, diffRe)), _mm256_mul_ps(s, diffIm));
        _mm256_store_ps(spectrum.re + k, _mm256_mul_ps(halfScale, re));
        _mm256_store_ps(spectrum.im + k, _mm256_mul_ps(halfScale, im));
    }
    clearPadding(spectrum);
}

[[gnu::target("avx2")]] void mergeHalfDftAvx2(const Spectrum& spectrum, const HalfDftTwiddles& twiddles,
                                              float scale, float* z)
{
    z[0] = (spectrum.re[0] + spectrum.re[half]) * scale;
    z[1] = (spectrum.re[0] - spectrum.re[half]) * scale;
    for (int k = 1; k < 8; ++k)
        mergeBin(spectrum, twiddles, k, scale, z);

    const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256 factor = _mm256_set1_ps(scale);
    for (int k = 8; k < half; k += 8)
    {
        const __m256 ar = _mm256_load_ps(spectrum.re + k);
        const __m256 ai = _mm256_load_ps(spectrum.im + k);
        const __m256 br = _mm256_permutevar8x32_ps(_mm256_loadu_ps(spectrum.re + half - k - 7), reversed);
        const __m256 bi = _mm256_permutevar8x32_ps(_mm256_loadu_ps(spectrum.im + half - k - 7), reversed);
        const __m256 c = _mm256_load_ps(twiddles.cosine + k);
        const __m256 s = _mm256_load_ps(twiddles.sine + k);
        const __m256 sumRe = _mm256_add_ps(ar, br);
        const __m256 sumIm = _mm256_sub_ps(ai, bi);
        const __m256 diffRe = _mm256_sub_ps(ar, br);
        const __m256 diffIm = _mm256_add_ps(ai, bi);
        const __m256 re = _mm256_mul_ps(
            _mm256_sub_ps(_mm256_sub_ps(sumRe, _mm256_mul_ps(c, diffIm)), _mm256_mul_ps(s, diffRe)), factor);
        const __m256 im = _mm256_mul_ps(
            _mm256_sub_ps(_mm256_add_ps(sumIm, _mm256_mul_ps(c, diffRe)), _mm256_mul_ps(s, diffIm)), factor);
        const __m256 low = _mm256_unpacklo_ps(re, im);
        const __m256 high = _mm256_unpackhi_ps(re, im);
        _mm256_store_ps(z + 2 * k, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_store_ps(z + 2 * k + 8, _mm256_permute2f128_ps(low, high, 0x31));
    }
}
#endif
} // namespace

namespace SpectrumKernels
{
void sumProductPairs(const Spectrum* const* x, const Spectrum* const* h0, const Spectrum* const* h1, int channels,
                     bool accumulate, Spectrum& a0, Spectrum& a1)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return withChannelCount(channels, [&](auto count)
                                { pairSumsAvx2<count()>(x, h0, h1, accumulate, a0, a1); });
#endif
    pairSumsLoop(x, h0, h1, channels, accumulate, a0, a1);
}

void sumMirrorImageProducts(const Spectrum* const* x, const Spectrum* const* h, int channels, bool accumulate,
                            bool last, Spectrum& front, Spectrum& side)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return withChannelCount(channels, [&](auto count)
                                { mirrorImageSumsAvx2<count()>(x, h, accumulate, last, front, side); });
#endif
    mirrorImageSumsLoop(x, h, channels, accumulate, front, side);
    if (last)
    {
        sumAndDifferenceLoop(front.re, side.re);
        sumAndDifferenceLoop(front.im, side.im);
    }
}

void fillTwiddles(HalfDftTwiddles& twiddles)
{
    for (int k = 0; k < half; ++k)
    {
        const double angle = 2.0 * std::numbers::pi * k / Spectrum::fftSize;
        twiddles.cosine[k] = static_cast<float>(std::cos(angle));
        twiddles.sine[k] = static_cast<float>(std::sin(angle));
    }
    twiddles.cosine[half / 2] = 0.0f;
}

void fromHalfLengthDft(const float* halfDft, const HalfDftTwiddles& twiddles, Spectrum& spectrum)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return splitHalfDftAvx2(halfDft, twiddles, spectrum);
#endif
    splitHalfDft(halfDft, twiddles, spectrum);
}

void toHalfLengthDft(const Spectrum& spectrum, const HalfDftTwiddles& twiddles, float scale, float* halfDft)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return mergeHalfDftAvx2(spectrum, twiddles, scale, halfDft);
#endif
    mergeHalfDft(spectrum, twiddles, scale, halfDft);
}
} // namespace SpectrumKernels
