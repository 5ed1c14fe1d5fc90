// The engine's FFT pair as it runs (Fft/RealFft/...), and the choice behind its plans: FFTW's
// transforms as RealFft plans them (512-point complex) executed from plans estimated without
// and with the engine's recorded plans, and measured (Fft/execute/<how>), and what making such
// plans costs once per process, with the process's accumulated plans forgotten first
// (Fft/plan/<flag>). Each case leaves the recorded plans in place for whatever runs next.
#include "FftWisdom.h"
#include "RealFft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <memory>
#include <random>

namespace
{
constexpr int n = Spectrum::fftSize;

void fillNoise(float* frame)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
        frame[i] = dist(rng);
}

// RealFft's plans: 512-point complex transforms between two aligned buffers.
constexpr int halfLength = n / 2;

struct alignas(64) Buffers
{
    float time[n];
    fftwf_complex bins[halfLength];
};

fftwf_complex* asComplex(float* frame)
{
    return reinterpret_cast<fftwf_complex*>(frame);
}

fftwf_plan planForward(Buffers& buffers, unsigned flags)
{
    return fftwf_plan_dft_1d(halfLength, asComplex(buffers.time), buffers.bins, FFTW_FORWARD, flags);
}

fftwf_plan planInverse(Buffers& buffers, unsigned flags)
{
    return fftwf_plan_dft_1d(halfLength, buffers.bins, asComplex(buffers.time), FFTW_BACKWARD, flags);
}

void BM_RealFftForward(benchmark::State& state)
{
    RealFft fft;
    alignas(64) float frame[n];
    fillNoise(frame);
    auto spectrum = std::make_unique<Spectrum>();
    for (auto _ : state)
    {
        fft.forward(frame, *spectrum);
        benchmark::ClobberMemory();
    }
}

void BM_RealFftInverse(benchmark::State& state)
{
    RealFft fft;
    alignas(64) float frame[n];
    fillNoise(frame);
    auto spectrum = std::make_unique<Spectrum>();
    fft.forward(frame, *spectrum);
    for (auto _ : state)
    {
        fft.inverse(*spectrum, frame);
        benchmark::ClobberMemory();
    }
}

enum class Plans
{
    estimated,
    recorded,
    measured
};

void restoreRecordedPlans()
{
    fftwf_forget_wisdom();
    fftwf_import_wisdom_from_string(FftWisdom::text);
}

// A forward and an inverse transform per iteration, as the engine's frames need them.
void BM_FftwExecute(benchmark::State& state, Plans plans)
{
    auto buffers = std::make_unique<Buffers>();
    fftwf_forget_wisdom();
    if (plans == Plans::recorded)
        fftwf_import_wisdom_from_string(FftWisdom::text);
    const unsigned flags = plans == Plans::measured ? FFTW_MEASURE : FFTW_ESTIMATE;
    fftwf_plan forward = planForward(*buffers, flags);
    fftwf_plan inverse = planInverse(*buffers, flags);
    fillNoise(buffers->time);
    for (auto _ : state)
    {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        // Keeps the values in range: the round trip scales by 512.
        buffers->time[0] *= 1.0f / halfLength;
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    restoreRecordedPlans();
}

void BM_FftwPlan(benchmark::State& state, unsigned flags)
{
    auto buffers = std::make_unique<Buffers>();
    for (auto _ : state)
    {
        fftwf_forget_wisdom();
        fftwf_plan forward = planForward(*buffers, flags);
        fftwf_plan inverse = planInverse(*buffers, flags);
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
    }
    restoreRecordedPlans();
}
} // namespace

BENCHMARK(BM_RealFftForward)->Name("Fft/RealFft/forward");
BENCHMARK(BM_RealFftInverse)->Name("Fft/RealFft/inverse");
BENCHMARK_CAPTURE(BM_FftwExecute, estimated, Plans::estimated)->Name("Fft/execute/estimated");
BENCHMARK_CAPTURE(BM_FftwExecute, recorded, Plans::recorded)->Name("Fft/execute/recorded");
BENCHMARK_CAPTURE(BM_FftwExecute, measured, Plans::measured)->Name("Fft/execute/measured");
// Planning is timed without repetitions: a measured plan takes about half a second.
BENCHMARK_CAPTURE(BM_FftwPlan, estimate, FFTW_ESTIMATE)
    ->Name("Fft/plan/estimate")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(1);
BENCHMARK_CAPTURE(BM_FftwPlan, measure, FFTW_MEASURE)
    ->Name("Fft/plan/measure")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(1);
