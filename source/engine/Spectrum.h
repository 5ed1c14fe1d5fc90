#pragma once

// The spectrum of one 1024-point real FFT: 513 complex bins from DC to Nyquist, kept as
// separate real and imaginary arrays so that the complex products vectorise without
// shuffles. Each array is padded to a whole number of 8-float vectors; the padding bins
// take part in the kernels but never reach an inverse transform.
struct alignas(64) Spectrum
{
    static constexpr int fftSize = 1024;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int stride = 520;

    float re[stride];
    float im[stride];
};

static_assert(Spectrum::stride >= Spectrum::numBins && Spectrum::stride % 8 == 0);
