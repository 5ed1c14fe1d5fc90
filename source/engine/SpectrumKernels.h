#pragma once

#include "Spectrum.h"

// The complex products of the convolution, bin by bin with the ordinary product
// (re = xr*hr - xi*hi, im = xr*hi + xi*hr, no conjugation). Each kernel serves both ears
// at once, so the input spectrum is read once for the two filters that use it; the result
// for each ear is exactly that of the single-ear product.
namespace SpectrumKernels
{
// a0 = x * h0 and a1 = x * h1.
void multiplyPair(const Spectrum& x, const Spectrum& h0, const Spectrum& h1, Spectrum& a0, Spectrum& a1);

// a0 += x * h0 and a1 += x * h1.
void multiplyAccumulatePair(const Spectrum& x, const Spectrum& h0, const Spectrum& h1, Spectrum& a0,
                            Spectrum& a1);

// a = x * h and a += x * h, for one sum that serves both ears.
void multiply(const Spectrum& x, const Spectrum& h, Spectrum& a);
void multiplyAccumulate(const Spectrum& x, const Spectrum& h, Spectrum& a);

// (a, b) becomes (a + b, a - b): the ears from the sums of a set whose ears mirror each other.
void sumAndDifference(Spectrum& a, Spectrum& b);

// A real 1024-sample frame read as 512 complex samples (even samples real, odd imaginary) has
// a 512-point complex DFT from which the frame's own 513 bins follow in one pass, and back:
// a complex FFT of half the length does the work of the real one, and runs on the faster
// vector code of FFT libraries. fromHalfLengthDft turns the 512 interleaved (re, im) pairs of
// the forward DFT into the spectrum (and zeros into the padding bins); toHalfLengthDft gives
// the 512 pairs whose unscaled inverse DFT is the frame (as 512 complex samples) times 1024,
// times `scale`. The imaginary parts of the first and last bin are taken as zero.
//
// Both use the factors cos and sin of 2 pi k / 1024 for k < 512, which fillTwiddles computes.
struct HalfDftTwiddles
{
    alignas(64) float cosine[Spectrum::fftSize / 2];
    alignas(64) float sine[Spectrum::fftSize / 2];
};
void fillTwiddles(HalfDftTwiddles& twiddles);
void fromHalfLengthDft(const float* halfDft, const HalfDftTwiddles& twiddles, Spectrum& spectrum);
void toHalfLengthDft(const Spectrum& spectrum, const HalfDftTwiddles& twiddles, float scale, float* halfDft);
} // namespace SpectrumKernels
