#include "RealFft.h"

#include <algorithm>
#include <new>

namespace
{
// FFTW's planner keeps process-wide state and is not thread-safe by itself: several plug-in
// instances may be created at once on different threads, and other code in the host process
// may plan with the same library. Its own lock serialises every planner call of the process,
// ours and theirs, once it is switched on, before our first plan.
void serialisePlanning()
{
    static const bool switchedOn = []
    {
        fftwf_make_planner_thread_safe();
        return true;
    }();
    (void) switchedOn;
}

// Estimated plans take a few milliseconds once per process and are the same in every run, so a
// file renders to the same bits each time. Measured plans take about a third of a second per
// process, may differ from run to run, and executed no faster at this size
// (Fft/execute and Fft/plan in bench/FftBench.cpp).
constexpr unsigned planFlags = FFTW_ESTIMATE;

bool sharesPlanAlignment(const float* p, const float* planned)
{
    return fftwf_alignment_of(const_cast<float*>(p)) == fftwf_alignment_of(const_cast<float*>(planned));
}
} // namespace

RealFft::RealFft()
{
    serialisePlanning();
    forwardPlan = fftwf_plan_dft_r2c_1d(Spectrum::fftSize, timeBuffer, bins, planFlags);
    inversePlan = fftwf_plan_dft_c2r_1d(Spectrum::fftSize, bins, timeBuffer, planFlags);
    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        fftwf_destroy_plan(forwardPlan);
        fftwf_destroy_plan(inversePlan);
        throw std::bad_alloc();
    }
}

RealFft::~RealFft()
{
    fftwf_destroy_plan(forwardPlan);
    fftwf_destroy_plan(inversePlan);
}

void RealFft::forward(const float* frame, Spectrum& spectrum)
{
    // The forward transform leaves its input untouched.
    float* input = const_cast<float*>(frame);
    if (!sharesPlanAlignment(frame, timeBuffer))
    {
        std::copy_n(frame, Spectrum::fftSize, timeBuffer);
        input = timeBuffer;
    }
    fftwf_execute_dft_r2c(forwardPlan, input, bins);
    for (int i = 0; i < Spectrum::numBins; ++i)
    {
        spectrum.re[i] = bins[i][0];
        spectrum.im[i] = bins[i][1];
    }
}

void RealFft::inverse(const Spectrum& spectrum, float* frame)
{
    // The inverse transform overwrites its input, which is why the bins are a copy.
    for (int i = 0; i < Spectrum::numBins; ++i)
    {
        bins[i][0] = spectrum.re[i];
        bins[i][1] = spectrum.im[i];
    }
    if (sharesPlanAlignment(frame, timeBuffer))
    {
        fftwf_execute_dft_c2r(inversePlan, bins, frame);
        return;
    }
    fftwf_execute_dft_c2r(inversePlan, bins, timeBuffer);
    std::copy_n(timeBuffer, Spectrum::fftSize, frame);
}
