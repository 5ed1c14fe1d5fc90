#pragma once

// The spectrum of one real FFT of FftSize points: FftSize / 2 + 1 complex bins from DC to
// Nyquist, kept as separate real and imaginary arrays so that the complex products vectorise
// without shuffles. Each array is padded to a whole number of 8-float vectors; the padding bins
// take part in the kernels but never reach an inverse transform.
template<int FftSize>
struct alignas(64) SpectrumOfSize
{
    static constexpr int fftSize = FftSize;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int stride = (numBins + 7) / 8 * 8;

    float re[stride];
    float im[stride];
};

// The partitions of the first 4096 taps of a filter (512 taps, 1024-point transforms), and
// those of the rest of a long one (2048 taps, 4096-point transforms).
using Spectrum = SpectrumOfSize<1024>;
using LongSpectrum = SpectrumOfSize<4096>;

static_assert(Spectrum::stride == 520 && LongSpectrum::stride == 2056);
