// Throughput of the binaural engine against other convolvers on the same filters and blocks:
// JUCE's partitioned convolution (when built with JUCE) and a direct-form FIR for the
// one-partition filters. Run a Release build: build/bench/orvella_bench
#include "BenchFilters.h"
#include "BinauralEngine.h"
#include "DirectFir.h"
#include "SpectrumKernels.h"
#include "ThroughputSummary.h"

#ifdef ORVELLA_BENCH_WITH_JUCE
#include "JuceConvolutionPeer.h"
#endif

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <string>

namespace
{
constexpr int inputLength = 4 * BinauralEngine::maxBlockSamples;
// Enough to settle the input glides and fill a 100-partition delay line before timing.
constexpr int warmUpSamples = 120 * BinauralEngine::partitionSize;

const BenchFilters& filtersFor(int partitions)
{
    static const BenchFilters oneBlock = makeBenchFilters(1);
    static const BenchFilters longest = makeBenchFilters(BinauralEngine::maxPartitions);
    return partitions == 1 ? oneBlock : longest;
}

class EngineContender
{
  public:
    explicit EngineContender(const BenchFilters& filters) : engine(std::make_unique<BinauralEngine>())
    {
        if (filters.partitions == 1)
            return; // the engine starts with the same built-in table
        for (int c = 0; c < 4; ++c)
            engine->storeFilter(filters.taps[0][c].data(), filters.taps[1][c].data(), c, filters.partitions);
        engine->pendingPartitions = filters.partitions;
        engine->newFiltersPending = true;
    }

    void process(const float* const* in, float* const* out, int n) { engine->renderBlock(in, out, 4, n); }

  private:
    std::unique_ptr<BinauralEngine> engine;
};

template<class Contender>
void measure(benchmark::State& state, Contender& contender, int block)
{
    static const auto input = makeBenchInput(inputLength);
    std::vector<float> left(static_cast<size_t>(block));
    std::vector<float> right(static_cast<size_t>(block));
    float* out[2] = {left.data(), right.data()};
    int pos = 0;
    const auto step = [&]
    {
        const float* in[4];
        for (int c = 0; c < 4; ++c)
            in[c] = input[c].data() + pos;
        contender.process(in, out, block);
        pos = pos + 2 * block > inputLength ? 0 : pos + block;
    };

    for (int done = 0; done < warmUpSamples; done += block)
        step();
    for (auto _ : state)
    {
        step();
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["xRealTime48k"] =
        benchmark::Counter(block / benchSampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

void benchEngine(benchmark::State& state, int partitions, int block)
{
    EngineContender engine(filtersFor(partitions));
    measure(state, engine, block);
}

void benchFir(benchmark::State& state, int partitions, int block)
{
    DirectFir fir(filtersFor(partitions), block);
    measure(state, fir, block);
}

#ifdef ORVELLA_BENCH_WITH_JUCE
void benchJuce(benchmark::State& state, int partitions, int block)
{
    const BenchFilters& filters = filtersFor(partitions);
    JuceConvolutionPeer juce(filters, block);
    if (!juce.loaded(filters.length()))
    {
        state.SkipWithError("JUCE convolution did not load the impulse responses");
        return;
    }
    measure(state, juce, block);
}
#endif

// One two-ear multiply-accumulate over a spectrum, data hot in the cache.
void benchKernel(benchmark::State& state)
{
    auto spectra = std::make_unique<Spectrum[]>(5);
    for (int s = 0; s < 5; ++s)
        for (int i = 0; i < Spectrum::stride; ++i)
        {
            spectra[s].re[i] = 1e-3f * static_cast<float>(i + s);
            spectra[s].im[i] = 1e-3f * static_cast<float>(i - s);
        }
    for (auto _ : state)
    {
        SpectrumKernels::multiplyAccumulatePair(spectra[0], spectra[1], spectra[2], spectra[3], spectra[4]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * Spectrum::numBins);
}

void registerThroughput(ThroughputSummary& summary, const std::string& contender, int partitions, int block,
                        void (*function)(benchmark::State&, int, int))
{
    const std::string name = "Throughput/" + contender + "/partitions:" + std::to_string(partitions) +
                             "/block:" + std::to_string(block);
    benchmark::RegisterBenchmark(name.c_str(), function, partitions, block)->Unit(benchmark::kMicrosecond);
    summary.addCase({contender, partitions, block, name});
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    ThroughputSummary summary;
    for (int partitions : {1, BinauralEngine::maxPartitions})
        for (int block : {64, 512, 8192})
        {
            registerThroughput(summary, "engine", partitions, block, benchEngine);
#ifdef ORVELLA_BENCH_WITH_JUCE
            registerThroughput(summary, "juce", partitions, block, benchJuce);
#endif
            if (partitions == 1)
                registerThroughput(summary, "fir", partitions, block, benchFir);
        }
    benchmark::RegisterBenchmark("Kernels/multiplyAccumulatePair", benchKernel);

    benchmark::RunSpecifiedBenchmarks(&summary);
    summary.printTable(std::cout);
    benchmark::Shutdown();
    return 0;
}
