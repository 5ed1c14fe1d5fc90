// What the parametric decoder costs on the audio thread, against the linear decode: the
// engine's partitioned convolution with the built-in filters (one partition, as the built-in
// set has), the engine with the parametric decoder heard, and the parametric decoder alone
// with the built-in model's dense set and with the MIT KEMAR set (Debian's libmysofa1;
// skipped when it is not installed), at 48 kHz in blocks of
// 64 and 512 samples. The input is a scene that keeps every part of the decoder busy: two
// sources and diffuse noise. "realtime" is how many times faster than real time one core runs
// it. Run a Release build: build/bench/orvella_parametric_bench
#include "BinauralEngine.h"
#include "BuiltInFilterBank.h"
#include "ParametricDecoder.h"
#include "SofaReader.h"
#include "SofaSetResampler.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int inputLength = 1 << 16;
constexpr const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

const std::array<std::vector<float>, 4>& scene()
{
    static const auto in = []
    {
        std::array<std::vector<float>, 4> b;
        std::mt19937 rng(11);
        std::normal_distribution<float> normal(0.0f, 0.1f);
        const float left[4] = {0.7071f, 0.34f, 0.94f, 0.0f};   // 70 degrees on the horizon
        const float behind[4] = {0.7071f, -0.77f, -0.28f, 0.57f}; // 200 degrees, 35 up
        for (auto& c : b)
            c.resize(inputLength);
        for (int n = 0; n < inputLength; ++n)
        {
            const float s1 = normal(rng), s2 = normal(rng);
            for (std::size_t c = 0; c < 4; ++c)
                b[c][static_cast<std::size_t>(n)] = left[c] * s1 + behind[c] * s2 + 0.5f * normal(rng);
        }
        return b;
    }();
    return in;
}

template<class Process>
void run(benchmark::State& state, Process&& process)
{
    const int block = static_cast<int>(state.range(0));
    const auto& in = scene();
    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    float* out[2] = {left.data(), right.data()};
    int at = 0;
    for (auto _ : state)
    {
        if (at + block > inputLength)
            at = 0;
        const float* inputs[4] = {in[0].data() + at, in[1].data() + at, in[2].data() + at, in[3].data() + at};
        process(inputs, out, block);
        benchmark::DoNotOptimize(left.data());
        at += block;
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * block / rate,
                                                    benchmark::Counter::kIsRate);
}

void BM_Linear(benchmark::State& state)
{
    auto engine = std::make_unique<BinauralEngine>();
    const float* table = BuiltInFilterBank::table(static_cast<int>(rate), 0);
    for (int c = 0; c < 4; ++c)
        engine->storeFilter(table + c * BuiltInFilterBank::numTaps, table + (4 + c) * BuiltInFilterBank::numTaps, c, 1);
    engine->pendingPartitions = 1;
    engine->newFiltersPending = true;
    run(state, [&](const float* const* in, float* const* out, int n) { engine->renderBlock(in, out, 4, n); });
}

// What the audio thread runs with the parametric choice heard: the convolution goes on beside
// the parametric decoder (so that a switch back finds it where it would have been), on the
// same rotated block.
void BM_EngineWithParametricHeard(benchmark::State& state)
{
    auto engine = std::make_unique<BinauralEngine>();
    auto decoder = std::make_unique<ParametricDecoder>();
    decoder->prepareHeadModel(rate);
    engine->decoders.offer(std::move(decoder));
    engine->decoders.choose(DecoderCrossfade::Decoder::parametric);
    const auto& in = scene();
    const float* inputs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    std::vector<float> left(512), right(512);
    float* out[2] = {left.data(), right.data()};
    for (int done = 0; done < DecoderCrossfade::switchSamples(rate) + 512; done += 512)
        engine->renderBlock(inputs, out, 4, 512);
    if (!engine->decoders.parametricHeard())
    {
        state.SkipWithError("the parametric decoder is not heard");
        return;
    }
    run(state, [&](const float* const* block, float* const* ears, int n) { engine->renderBlock(block, ears, 4, n); });
}

void BM_ParametricBuiltIn(benchmark::State& state)
{
    auto decoder = std::make_unique<ParametricDecoder>();
    decoder->prepareHeadModel(rate);
    run(state, [&](const float* const* in, float* const* out, int n) { decoder->process(in, out, n); });
}

void BM_ParametricKemar(benchmark::State& state)
{
    SofaHrirSet asRead, set;
    if (readSofaFile(asRead, kemarPath) != 0 || resampleSofaSet(asRead, static_cast<uint32_t>(rate), set) != 0)
    {
        state.SkipWithError("cannot read the KEMAR set (Debian package libmysofa1)");
        return;
    }
    auto decoder = std::make_unique<ParametricDecoder>();
    decoder->prepare(set, rate);
    run(state, [&](const float* const* in, float* const* out, int n) { decoder->process(in, out, n); });
}

// The preparations off the audio thread, for the record: the built-in model's dense set and
// its table, and the table of the KEMAR set (710 measurements) resampled to 48 kHz.
void BM_PrepareBuiltIn(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto decoder = std::make_unique<ParametricDecoder>();
        decoder->prepareHeadModel(rate);
        benchmark::DoNotOptimize(decoder.get());
    }
}

void BM_PrepareKemar(benchmark::State& state)
{
    SofaHrirSet asRead, set;
    if (readSofaFile(asRead, kemarPath) != 0 || resampleSofaSet(asRead, static_cast<uint32_t>(rate), set) != 0)
    {
        state.SkipWithError("cannot read the KEMAR set (Debian package libmysofa1)");
        return;
    }
    for (auto _ : state)
    {
        auto decoder = std::make_unique<ParametricDecoder>();
        decoder->prepare(set, rate);
        benchmark::DoNotOptimize(decoder.get());
    }
}
} // namespace

BENCHMARK(BM_Linear)->Arg(64)->Arg(512);
BENCHMARK(BM_EngineWithParametricHeard)->Arg(64)->Arg(512);
BENCHMARK(BM_ParametricBuiltIn)->Arg(64)->Arg(512);
BENCHMARK(BM_ParametricKemar)->Arg(64)->Arg(512);
BENCHMARK(BM_PrepareBuiltIn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrepareKemar)->Unit(benchmark::kMillisecond)->Iterations(3);
