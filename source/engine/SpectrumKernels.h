#pragma once

#include "Spectrum.h"

// The complex products of the convolution, bin by bin with the ordinary product
// (re = xr*hr - xi*hi, im = xr*hi + xi*hr, no conjugation), summed over the input channels of
// one partition. The AVX2 build reads every spectrum once and keeps the sums in registers from
// the first channel to the last, forming each product with fused multiply-adds: its sums differ
// from the baseline build's by float rounding.
namespace SpectrumKernels
{
constexpr int maxChannels = 4;

// a0 = sum x[c] * h0[c] and a1 = sum x[c] * h1[c] over channels c < `channels` (1 to 4), or
// those sums added to a0 and a1 when `accumulate`.
void sumProductPairs(const Spectrum* const* x, const Spectrum* const* h0, const Spectrum* const* h1, int channels,
                     bool accumulate, Spectrum& a0, Spectrum& a1);

// The two sums of a set whose ears mirror each other: front takes W, X and Z (channels 0, 1
// and 3), side takes Y (channel 2), each through its one filter h[c]; channels from `channels`
// on are left out (side stays zero without Y). Added to when `accumulate`, else set afresh.
// With `last` (the set's last partition) the finished sums then become the ears:
// front + side and front - side.
void sumMirrorImageProducts(const Spectrum* const* x, const Spectrum* const* h, int channels, bool accumulate,
                            bool last, Spectrum& front, Spectrum& side);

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
