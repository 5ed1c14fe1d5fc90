// Throughput of the binaural engine against other convolvers on the same eight filters and
// blocks: zita-convolver (in 512-sample partitions, and for the long filters also with
// partitions growing to 2048 samples, as the engine's do), JUCE's partitioned convolution
// (when built with JUCE) and a direct-form FIR for the one-partition filters. Before anything
// is timed, every contender's output is checked against a reference; the run stops if one
// disagrees. Each case is repeated (5 times unless --benchmark_repetitions says otherwise, in
// random order across the cases) and the summary table compares medians. Times are the
// process's CPU time, so work a contender hands to helper threads counts. Run a Release build:
// build/bench/orvella_bench
#include "BenchFilters.h"
#include "BinauralEngine.h"
#include "DirectFir.h"
#include "PeerAgreement.h"
#include "SpectrumKernels.h"
#include "ThroughputSummary.h"
#include "ZitaConvolverPeer.h"

#ifdef ORVELLA_BENCH_WITH_JUCE
#include "JuceConvolutionPeer.h"
#endif

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int inputLength = 4 * BinauralEngine::maxBlockSamples;
// Enough to settle the input glides and fill a 100-partition delay line before timing.
constexpr int warmUpSamples = 120 * BinauralEngine::partitionSize;
constexpr int blocks[] = {64, 512, 8192};
constexpr int partitionCounts[] = {1, BinauralEngine::maxPartitions};

const BenchFilters& filtersFor(int partitions)
{
    static const BenchFilters oneBlock = makeBenchFilters(1);
    static const BenchFilters longest = makeBenchFilters(BinauralEngine::maxPartitions);
    return partitions == 1 ? oneBlock : longest;
}

// What the timing loop and the agreement check need of every contender.
class Contender
{
  public:
    virtual ~Contender() = default;
    virtual void process(const float* const* in, float* const* out, int n) = 0;
};

class EngineContender : public Contender
{
  public:
    explicit EngineContender(const BenchFilters& filters) : engine(std::make_unique<BinauralEngine>())
    {
        for (int c = 0; c < 4; ++c)
            engine->storeFilter(filters.taps[0][c].data(), filters.taps[1][c].data(), c, filters.partitions);
        engine->pendingPartitions = filters.partitions;
        engine->newFiltersPending = true;
    }

    void process(const float* const* in, float* const* out, int n) override
    {
        engine->renderBlock(in, out, 4, n);
    }

  private:
    std::unique_ptr<BinauralEngine> engine;
};

template<class Peer>
class PeerContender : public Contender
{
  public:
    template<class... Args>
    explicit PeerContender(Args&&... args) : peer(std::forward<Args>(args)...)
    {
    }

    void process(const float* const* in, float* const* out, int n) override { peer.process(in, out, n); }

    Peer peer;
};

struct ContenderKind
{
    enum class Serves
    {
        allFilters,
        onlyOnePartition,
        onlyLongFilters
    };

    const char* name;
    // Output sample n + latency belongs to input sample n.
    int latency;
    Serves serves;

    bool runsWith(int partitions) const
    {
        if (serves == Serves::onlyOnePartition)
            return partitions == 1;
        if (serves == Serves::onlyLongFilters)
            return partitions > 1;
        return true;
    }
};

const std::vector<ContenderKind>& contenderKinds()
{
    static const std::vector<ContenderKind> kinds{
        {"engine", BinauralEngine::latencySamples, ContenderKind::Serves::allFilters},
        {"zita", ZitaConvolverPeer::latencySamples, ContenderKind::Serves::allFilters},
        // A one-partition filter has no longer partitions to give it.
        {"zita-2048", ZitaConvolverPeer::latencySamples, ContenderKind::Serves::onlyLongFilters},
#ifdef ORVELLA_BENCH_WITH_JUCE
        {"juce", 0, ContenderKind::Serves::allFilters},
#endif
        // Direct convolution with 51200 taps would take minutes per case.
        {"fir", 0, ContenderKind::Serves::onlyOnePartition},
    };
    return kinds;
}

// The contender ready to run, or nullptr with the reason in `error`.
std::unique_ptr<Contender> makeContender(const std::string& name, const BenchFilters& filters, int block,
                                         std::string& error)
{
    if (name == "engine")
        return std::make_unique<EngineContender>(filters);
    if (name == "fir")
        return std::make_unique<PeerContender<DirectFir>>(filters, block);
    if (name == "zita" || name == "zita-2048")
    {
        const int longest = name == "zita" ? ZitaConvolverPeer::period : 4 * ZitaConvolverPeer::period;
        auto zita = std::make_unique<PeerContender<ZitaConvolverPeer>>(filters, longest);
        if (zita->peer.running())
            return zita;
        error = "zita-convolver did not accept the configuration";
        return nullptr;
    }
#ifdef ORVELLA_BENCH_WITH_JUCE
    if (name == "juce")
    {
        auto juce = std::make_unique<PeerContender<JuceConvolutionPeer>>(filters, block);
        if (juce->peer.loaded(filters.length()))
            return juce;
        error = "JUCE convolution did not load the impulse responses";
        return nullptr;
    }
#endif
    error = "no contender " + name;
    return nullptr;
}

// The one-partition case is anchored to direct convolution; the long filters, which direct
// convolution cannot run in reasonable time, to zita-convolver.
const char* referenceFor(int partitions)
{
    return partitions == 1 ? "fir" : "zita";
}

bool contendersAgree()
{
    bool allAgree = true;
    std::printf("Agreement with the reference before timing (largest difference / reference peak, "
                "limit %.0e)\n",
                PeerAgreement::tolerance);
    for (int partitions : partitionCounts)
        for (int block : blocks)
        {
            const BenchFilters& filters = filtersFor(partitions);
            const PeerAgreement check(filters, block);
            std::vector<std::pair<std::string, PeerAgreement::Rendered>> outputs;
            for (const auto& kind : contenderKinds())
            {
                if (!kind.runsWith(partitions))
                    continue;
                std::string error;
                auto contender = makeContender(kind.name, filters, block, error);
                if (contender == nullptr)
                {
                    std::printf("  %s: %s\n", kind.name, error.c_str());
                    allAgree = false;
                    continue;
                }
                outputs.emplace_back(kind.name,
                                     check.render([&](const float* const* in, float* const* out, int n)
                                                  { contender->process(in, out, n); },
                                                  kind.latency));
            }

            const PeerAgreement::Rendered* reference = nullptr;
            for (const auto& [name, rendered] : outputs)
                if (name == referenceFor(partitions))
                    reference = &rendered;
            std::printf("  partitions %3d, block %4d, against %-4s:", partitions, block, referenceFor(partitions));
            if (reference == nullptr)
            {
                std::printf(" reference missing\n");
                allAgree = false;
                continue;
            }
            for (const auto& [name, rendered] : outputs)
            {
                if (&rendered == reference)
                    continue;
                const double difference = PeerAgreement::relativeDifference(rendered, *reference);
                const bool agrees = difference <= PeerAgreement::tolerance;
                allAgree = allAgree && agrees;
                std::printf("  %s %.1e%s", name.c_str(), difference, agrees ? "" : " DISAGREES");
            }
            std::printf("\n");
        }
    std::fflush(stdout);
    return allAgree;
}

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

void benchContender(benchmark::State& state, const std::string& name, int partitions, int block)
{
    std::string error;
    auto contender = makeContender(name, filtersFor(partitions), block, error);
    if (contender == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    measure(state, *contender, block);
}

// The built-in set takes the engine's shorter way for sets whose ears mirror each other; the
// same set with one tap of one ear changed takes the general way, as a listener's own set does.
void benchGeneralSet(benchmark::State& state)
{
    BenchFilters filters = filtersFor(1);
    filters.taps[1][0][5] *= 1.001f;
    EngineContender contender(filters);
    measure(state, contender, BinauralEngine::partitionSize);
}

// One partition's products for both ears, summed over four channels and added to the sums,
// data hot in the cache.
void benchKernel(benchmark::State& state)
{
    constexpr int channels = SpectrumKernels::maxChannels;
    auto spectra = std::make_unique<Spectrum[]>(3 * channels + 2);
    for (int s = 0; s < 3 * channels + 2; ++s)
        for (int i = 0; i < Spectrum::stride; ++i)
        {
            spectra[s].re[i] = 1e-3f * static_cast<float>(i + s);
            spectra[s].im[i] = 1e-3f * static_cast<float>(i - s);
        }
    std::array<const Spectrum*, channels> x, h0, h1;
    for (int c = 0; c < channels; ++c)
    {
        x[c] = &spectra[c];
        h0[c] = &spectra[channels + c];
        h1[c] = &spectra[2 * channels + c];
    }
    Spectrum& a0 = spectra[3 * channels];
    Spectrum& a1 = spectra[3 * channels + 1];
    for (auto _ : state)
    {
        SpectrumKernels::sumProductPairs(x.data(), h0.data(), h1.data(), channels, true, a0, a1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * channels * Spectrum::numBins);
}

void registerThroughput(ThroughputSummary& summary, const std::string& contender, int partitions, int block)
{
    const std::string name = "Throughput/" + contender + "/partitions:" + std::to_string(partitions) +
                             "/block:" + std::to_string(block);
    benchmark::RegisterBenchmark(name.c_str(), benchContender, contender, partitions, block)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    summary.addCase({contender, partitions, block, name});
}

// Repetitions in random order unless the command line chooses otherwise: the table compares
// medians, and interleaving spreads the machine's slow spells over every contender.
std::vector<char*> withDefaultRepetitions(int argc, char** argv)
{
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    const auto given = [&](const char* flag)
    {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    if (!given("--benchmark_repetitions"))
        arguments.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving"))
        arguments.push_back(interleaving);
    arguments.push_back(nullptr);
    return arguments;
}
} // namespace

int main(int argc, char** argv)
{
    auto arguments = withDefaultRepetitions(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;

    if (!contendersAgree())
    {
        std::fprintf(stderr, "orvella_bench: a contender computes something else; nothing was timed\n");
        return 1;
    }

    ThroughputSummary summary;
    for (int partitions : partitionCounts)
        for (int block : blocks)
            for (const auto& kind : contenderKinds())
                if (kind.runsWith(partitions))
                    registerThroughput(summary, kind.name, partitions, block);
    benchmark::RegisterBenchmark("Throughput/engine/partitions:1/block:512/general-set", benchGeneralSet)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("Kernels/sumProductPairs", benchKernel);

    benchmark::RunSpecifiedBenchmarks(&summary);
    summary.printTable(std::cout);
    benchmark::Shutdown();
    return 0;
}
