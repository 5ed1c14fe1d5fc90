#include "RealFft.h"

#include "FftWisdom.h"
#include "SpectrumKernels.h"

#include <algorithm>
#include <new>

namespace
{
// FFTW's planner keeps process-wide state and is not thread-safe by itself: several plug-in
// instances may be created at once on different threads, and other code in the host process
// may plan with the same library. Its own lock serialises every planner call of the process,
// ours and theirs, once it is switched on, before our first plan. Our recorded plans are
// imported at the same moment.
void preparePlanner()
{
    static const bool prepared = []
    {
        fftwf_make_planner_thread_safe();
        fftwf_import_wisdom_from_string(FftWisdom::text);
        return true;
    }();
    (void) prepared;
}

// Estimating takes a few milliseconds once per process, measuring much longer, and measured
// plans may differ from run to run. Estimating picks the recorded plans wherever they apply,
// so every run of a machine uses the same plans and renders a file to the same bits
// (Fft/execute and Fft/plan in bench/FftBench.cpp compare the plans).
constexpr unsigned planFlags = FFTW_ESTIMATE;

bool sharesPlanAlignment(const float* p, const float* planned)
{
    return fftwf_alignment_of(const_cast<float*>(p)) == fftwf_alignment_of(const_cast<float*>(planned));
}

// A frame of real samples as the complex samples of the half-length transform.
fftwf_complex* asComplex(float* frame)
{
    return reinterpret_cast<fftwf_complex*>(frame);
}
} // namespace

template<int N>
RealFftOfSize<N>::RealFftOfSize()
{
    SpectrumKernels::fillTwiddles(twiddles);
    preparePlanner();
    forwardPlan = fftwf_plan_dft_1d(N / 2, asComplex(timeBuffer), halfDft, FFTW_FORWARD, planFlags);
    inversePlan = fftwf_plan_dft_1d(N / 2, halfDft, asComplex(timeBuffer), FFTW_BACKWARD, planFlags);
    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        fftwf_destroy_plan(forwardPlan);
        fftwf_destroy_plan(inversePlan);
        throw std::bad_alloc();
    }
}

template<int N>
RealFftOfSize<N>::~RealFftOfSize()
{
    fftwf_destroy_plan(forwardPlan);
    fftwf_destroy_plan(inversePlan);
}

template<int N>
void RealFftOfSize<N>::forward(const float* frame, Bins& spectrum)
{
    // The forward transform, out of place, leaves its input untouched.
    float* input = const_cast<float*>(frame);
    if (!sharesPlanAlignment(frame, timeBuffer))
    {
        std::copy_n(frame, N, timeBuffer);
        input = timeBuffer;
    }
    fftwf_execute_dft(forwardPlan, asComplex(input), halfDft);
    SpectrumKernels::fromHalfLengthDft(&halfDft[0][0], twiddles, spectrum);
}

template<int N>
void RealFftOfSize<N>::inverse(const Bins& spectrum, float* frame, float scale)
{
    SpectrumKernels::toHalfLengthDft(spectrum, twiddles, scale, &halfDft[0][0]);
    if (sharesPlanAlignment(frame, timeBuffer))
    {
        fftwf_execute_dft(inversePlan, halfDft, asComplex(frame));
        return;
    }
    fftwf_execute_dft(inversePlan, halfDft, asComplex(timeBuffer));
    std::copy_n(timeBuffer, N, frame);
}

template class RealFftOfSize<Spectrum::fftSize>;
template class RealFftOfSize<LongSpectrum::fftSize>;
