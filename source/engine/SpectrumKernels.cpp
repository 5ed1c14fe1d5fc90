#include "SpectrumKernels.h"

#include "Avx2Dispatch.h"

#include <cmath>
#include <numbers>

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

constexpr int half = Spectrum::fftSize / 2;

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
        const float ar = zr[k];
        const float ai = zi[k];
        const float br = zr[half - k];
        const float bi = zi[half - k];
        const float sumRe = ar + br;
        const float sumIm = ai - bi;
        const float diffRe = ar - br;
        const float diffIm = ai + bi;
        re[k] = 0.5f * (sumRe + c[k] * diffIm - s[k] * diffRe);
        im[k] = 0.5f * (sumIm - c[k] * diffRe - s[k] * diffIm);
    }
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
        const float ar = re[k];
        const float ai = im[k];
        const float br = re[half - k];
        const float bi = im[half - k];
        const float sumRe = ar + br;
        const float sumIm = ai - bi;
        const float diffRe = ar - br;
        const float diffIm = ai + bi;
        z[2 * k] = (sumRe - c[k] * diffIm - s[k] * diffRe) * scale;
        z[2 * k + 1] = (sumIm + c[k] * diffRe - s[k] * diffIm) * scale;
    }
}

#ifdef ORVELLA_AVX2_KERNELS
// AVX2 doubles the throughput of long filters where the CPU has it.

[[gnu::target("avx2")]] void multiplyPairAvx2(const Spectrum& x, const Spectrum& h0, const Spectrum& h1,
                                              Spectrum& a0, Spectrum& a1)
{
    pairProduct<false>(x, h0, h1, a0, a1);
}

[[gnu::target("avx2")]] void multiplyAccumulatePairAvx2(const Spectrum& x, const Spectrum& h0,
                                                        const Spectrum& h1, Spectrum& a0, Spectrum& a1)
{
    pairProduct<true>(x, h0, h1, a0, a1);
}

[[gnu::target("avx2")]] void splitHalfDftAvx2(const float* halfDft, const HalfDftTwiddles& twiddles,
                                              Spectrum& spectrum)
{
    splitHalfDft(halfDft, twiddles, spectrum);
}

[[gnu::target("avx2")]] void mergeHalfDftAvx2(const Spectrum& spectrum, const HalfDftTwiddles& twiddles,
                                              float scale, float* halfDft)
{
    mergeHalfDft(spectrum, twiddles, scale, halfDft);
}
#endif
} // namespace

namespace SpectrumKernels
{
void multiplyPair(const Spectrum& x, const Spectrum& h0, const Spectrum& h1, Spectrum& a0, Spectrum& a1)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return multiplyPairAvx2(x, h0, h1, a0, a1);
#endif
    pairProduct<false>(x, h0, h1, a0, a1);
}

void multiplyAccumulatePair(const Spectrum& x, const Spectrum& h0, const Spectrum& h1, Spectrum& a0,
                            Spectrum& a1)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return multiplyAccumulatePairAvx2(x, h0, h1, a0, a1);
#endif
    pairProduct<true>(x, h0, h1, a0, a1);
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
