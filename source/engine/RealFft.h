#pragma once

#include "Spectrum.h"
#include "SpectrumKernels.h"

#include <fftw3.h>

// The 1024-point real FFT pair of the convolution, unscaled in both directions, on FFTW. Each
// runs as a 512-point complex FFT of the frame read as complex samples, and one pass between
// that and the spectrum (SpectrumKernels): FFTW's real transforms of this size run on its
// slower scalar and SSE2 code, its complex ones on AVX.
//
// Construction and destruction make and release the plans; they may run on any thread, also
// at the same time as other instances (every FFTW planner call of the process is serialised).
// forward and inverse only execute the plans: no allocation, no lock. One instance serves one
// thread at a time.
class RealFft
{
  public:
    RealFft();
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // 1024 samples in, 513 bins out.
    void forward(const float* frame, Spectrum& spectrum);

    // 513 bins in, 1024 samples out, 1024 times the original scale, times `scale`. The
    // imaginary parts of the first and last bin are taken as zero. The bins are scaled on their
    // way in; a power of two as scale gives exactly the samples scaled afterwards.
    void inverse(const Spectrum& spectrum, float* frame, float scale = 1.0f);

  private:
    // The plans run on these buffers, and on the caller's own frames wherever those share the
    // buffers' alignment for FFTW's vector code.
    alignas(64) float timeBuffer[Spectrum::fftSize];
    alignas(64) fftwf_complex halfDft[Spectrum::fftSize / 2];
    SpectrumKernels::HalfDftTwiddles twiddles;
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
};
