#pragma once

#include "Spectrum.h"

#include <kiss_fftr.h>

// The 1024-point real FFT pair of the convolution, unscaled in both directions.
// Not thread-safe: one instance serves one thread.
class RealFft
{
  public:
    RealFft();
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // 1024 samples in, 513 bins out.
    void forward(const float* frame, Spectrum& spectrum);

    // 513 bins in, 1024 samples out, 1024 times the original scale.
    void inverse(const Spectrum& spectrum, float* frame);

  private:
    kiss_fftr_cfg fftForward = nullptr;
    kiss_fftr_cfg fftInverse = nullptr;
    kiss_fft_cpx interleaved[Spectrum::numBins];
};
