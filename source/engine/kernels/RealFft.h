#pragma once

#include "Spectrum.h"
#include "SpectrumKernels.h"

#include <fftw3.h>

// A real FFT pair of the convolution (N = 1024 or 4096 points), unscaled in both directions, on
// FFTW. Each runs as an N / 2-point complex FFT of the frame read as complex samples, and one
// pass between that and the spectrum (SpectrumKernels): FFTW's real transforms of these sizes
// run on its slower scalar and SSE2 code, its complex ones on AVX.
//
// Construction and destruction make and release the plans; they may run on any thread, also
// at the same time as other instances (every FFTW planner call of the process is serialised).
// forward and inverse only execute the plans: no allocation, no lock. One instance serves one
// thread at a time.
template<int N>
class RealFftOfSize
{
  public:
    using Bins = SpectrumOfSize<N>;

    RealFftOfSize();
    ~RealFftOfSize();
    RealFftOfSize(const RealFftOfSize&) = delete;
    RealFftOfSize& operator=(const RealFftOfSize&) = delete;

    // N samples in, N / 2 + 1 bins out.
    void forward(const float* frame, Bins& spectrum);

    // N / 2 + 1 bins in, N samples out, N times the original scale, times `scale`. The
    // imaginary parts of the first and last bin are taken as zero. The bins are scaled on their
    // way in; a power of two as scale gives exactly the samples scaled afterwards.
    void inverse(const Bins& spectrum, float* frame, float scale = 1.0f);

  private:
    // The plans run on these buffers, and on the caller's own frames wherever those share the
    // buffers' alignment for FFTW's vector code.
    alignas(64) float timeBuffer[N];
    alignas(64) fftwf_complex halfDft[N / 2];
    SpectrumKernels::HalfDftTwiddles<N> twiddles;
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
};

using RealFft = RealFftOfSize<Spectrum::fftSize>;
using LongRealFft = RealFftOfSize<LongSpectrum::fftSize>;
