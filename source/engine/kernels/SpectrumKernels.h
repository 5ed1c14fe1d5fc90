#pragma once

#include "Spectrum.h"

// The complex products of the convolution, bin by bin with the ordinary product
// (re = xr*hr - xi*hi, im = xr*hi + xi*hr, no conjugation), summed over the input channels of
// one partition, for the spectra of either partition length. The AVX2 build reads every
// spectrum once and keeps the sums in registers from the first channel to the last, forming
// each product with fused multiply-adds: its sums differ from the baseline build's by float
// rounding.
namespace SpectrumKernels
{
constexpr int maxChannels = 4;

// a0 = sum x[c] * h0[c] and a1 = sum x[c] * h1[c] over channels c < `channels` (1 to 4), or
// those sums added to a0 and a1 when `accumulate`.
template<typename S>
void sumProductPairs(const S* const* x, const S* const* h0, const S* const* h1, int channels, bool accumulate,
                     S& a0, S& a1);

// The two sums of a set whose ears mirror each other: front takes W, X and Z (channels 0, 1
// and 3), side takes Y (channel 2), each through its one filter h[c]; channels from `channels`
// on are left out (side stays zero without Y). Added to when `accumulate`, else set afresh.
// With `last` (the set's last partition) the finished sums then become the ears:
// front + side and front - side.
template<typename S>
void sumMirrorImageProducts(const S* const* x, const S* const* h, int channels, bool accumulate, bool last,
                            S& front, S& side);

// A real frame of N samples (N = 1024 or 4096) read as N / 2 complex samples (even samples
// real, odd imaginary) has an N / 2-point complex DFT from which the frame's own N / 2 + 1 bins
// follow in one pass, and back: a complex FFT of half the length does the work of the real one,
// and runs on the faster vector code of FFT libraries. fromHalfLengthDft turns the N / 2
// interleaved (re, im) pairs of the forward DFT into the spectrum (and zeros into the padding
// bins); toHalfLengthDft gives the N / 2 pairs whose unscaled inverse DFT is the frame (as
// N / 2 complex samples) times N, times `scale`. The imaginary parts of the first and last bin
// are taken as zero.
//
// Both use the factors cos and sin of 2 pi k / N for k < N / 2, which fillTwiddles computes.
template<int N>
struct HalfDftTwiddles
{
    alignas(64) float cosine[N / 2];
    alignas(64) float sine[N / 2];
};
template<int N>
void fillTwiddles(HalfDftTwiddles<N>& twiddles);
template<int N>
void fromHalfLengthDft(const float* halfDft, const HalfDftTwiddles<N>& twiddles, SpectrumOfSize<N>& spectrum);
template<int N>
void toHalfLengthDft(const SpectrumOfSize<N>& spectrum, const HalfDftTwiddles<N>& twiddles, float scale,
                     float* halfDft);
} // namespace SpectrumKernels
