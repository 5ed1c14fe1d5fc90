// Building filter sets and switching them in with the one-frame crossfade.
#include "BuiltInFilterBank.h"
#include "EngineTestSupport.h"

#include <complex>
#include <functional>
#include <numbers>
#include <string>

using namespace enginetest;

namespace
{
const float* tableFilter(const float* table, int ear, int channel)
{
    return table + (ear * 4 + channel) * BuiltInFilterBank::numTaps;
}

// The spectra of a set must be the unscaled 1024-point DFTs of 512 taps followed by zeros.
void expectSpectrumOfTaps(const Spectrum& spectrum, const float* taps)
{
    double largest = 0.0;
    double worst = 0.0;
    for (int k = 0; k < Spectrum::numBins; ++k)
    {
        std::complex<double> expected;
        for (int t = 0; t < frame; ++t)
            expected +=
                double(taps[t]) * std::polar(1.0, -2.0 * std::numbers::pi * k * t / Spectrum::fftSize);
        const std::complex<double> actual(spectrum.re[k], spectrum.im[k]);
        worst = std::max(worst, std::abs(actual - expected));
        largest = std::max(largest, std::abs(expected));
    }
    EXPECT_GT(largest, 0.01);
    EXPECT_LT(worst, 1e-5 * largest);
}
} // namespace

TEST(BinauralEngineFilters, ConstructionBuildsBothSetsFromTheInitialTable)
{
    auto engine = makeEngine();
    const float* initial = BuiltInFilterBank::initialTable();

    EXPECT_TRUE(
        std::equal(initial, initial + BuiltInFilterBank::tableSize, &engine->builtInStaging[0][0][0]));
    EXPECT_EQ(engine->activePartitions, 1);
    EXPECT_EQ(engine->pendingPartitions, 1);
    EXPECT_FALSE(engine->newFiltersPending);
    for (int e = 0; e < 2; ++e)
        for (int c = 0; c < 4; ++c)
        {
            SCOPED_TRACE("ear " + std::to_string(e) + " channel " + std::to_string(c));
            expectSpectrumOfTaps(engine->activeFilters->spectra[e][c][0], tableFilter(initial, e, c));
            expectSpectrumOfTaps(engine->pendingFilters->spectra[e][c][0], tableFilter(initial, e, c));
        }
}

// The built-in filters come from a left/right symmetric head: every one of its sets must take
// the engine's shorter way for mirror-image sets, which the default sound of every session runs.
TEST(BinauralEngineFilters, EveryBuiltInSetIsAMirrorImage)
{
    auto engine = makeEngine();
    EXPECT_TRUE(engine->activeMirrorImage);
    for (int type = 0; type < BuiltInFilterBank::numTypes; ++type)
        for (int rate : {44100, 48000, 88200, 96000, 192000})
        {
            SCOPED_TRACE("type " + std::to_string(type) + " at " + std::to_string(rate) + " Hz");
            const float* table = BuiltInFilterBank::table(rate, type);
            for (int c = 0; c < 4; ++c)
                engine->storeFilter(tableFilter(table, 0, c), tableFilter(table, 1, c), c, 1);
            EXPECT_TRUE(engine->pendingFilters->isMirrorImage(1));
        }
}

TEST(BinauralEngineFilters, PrepareFiltersBuildsOnePartitionFromTheStagedTable)
{
    auto engine = makeEngine();
    loadPendingFilters(*engine, randomFilters(7, 3));
    const float* table = BuiltInFilterBank::table(96000, 2);
    std::copy_n(table, BuiltInFilterBank::tableSize, &engine->builtInStaging[0][0][0]);

    engine->prepareFilters(0);

    EXPECT_TRUE(engine->newFiltersPending);
    EXPECT_EQ(engine->pendingPartitions, 1);
    for (int e = 0; e < 2; ++e)
        for (int c = 0; c < 4; ++c)
        {
            SCOPED_TRACE("ear " + std::to_string(e) + " channel " + std::to_string(c));
            expectSpectrumOfTaps(engine->pendingFilters->spectra[e][c][0], tableFilter(table, e, c));
            expectSpectrumOfTaps(engine->activeFilters->spectra[e][c][0],
                                 tableFilter(BuiltInFilterBank::initialTable(), e, c));
        }
}

namespace
{
using Setup = std::function<void(BinauralEngine&)>;

struct SwitchCase
{
    std::string name;
    Setup oldFilters;
    Setup newFilters;
    // Frames after the start of a segment of the old set's tail (every fourth frame).
    int intoSegment = 0;
};

void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

void keepInitial(BinauralEngine&) {}

void longFiltersA(BinauralEngine& engine)
{
    loadPendingFilters(engine, randomFilters(BinauralEngine::maxPartitions, 51));
}

void longFiltersB(BinauralEngine& engine)
{
    loadPendingFilters(engine, randomFilters(BinauralEngine::maxPartitions, 52));
}

void builtIn(BinauralEngine& engine)
{
    engine.prepareFilters(0);
}

class SwitchTest : public ::testing::TestWithParam<SwitchCase>
{
};
} // namespace

// The frame after the filters change is the switch frame s. Its first half is the old output,
// weighted 1 down to 1/512, plus the new filters' output of frame s alone, weighted 0 up to
// 511/512, on top of the tail the frame before left in the ring. From then on the output is
// that of the new filters fed only with the input from frame s on.
TEST_P(SwitchTest, CrossfadesOverOneFrameThenPlaysOnlyTheNewFilters)
{
    const auto& param = GetParam();
    const int s = settleSamples / frame + 12 + param.intoSegment;
    const int switchAt = s * frame;
    const Signal input =
        window(randomSignal(switchAt + 110 * frame, 61), settleSamples, switchAt + 110 * frame);

    auto switching = makeEngine();
    param.oldFilters(*switching);
    Stereo actual;
    renderRange(*switching, input, actual, 0, switchAt, {frame});
    param.newFilters(*switching);
    renderRange(*switching, input, actual, switchAt, input.length(), {frame});

    auto oldOnly = makeEngine();
    param.oldFilters(*oldOnly);
    const Stereo oldOut = render(*oldOnly, input);

    // Without channels the switch frame adds nothing, which leaves the tail of frame s - 1.
    auto oldUntilSwitch = makeEngine();
    param.oldFilters(*oldUntilSwitch);
    Stereo previousTail;
    renderRange(*oldUntilSwitch, input, previousTail, 0, switchAt, {frame});
    renderRange(*oldUntilSwitch, input, previousTail, switchAt, switchAt + 2 * frame, {frame}, 0);

    // A long set's tail restarts its four-frame segments at a switch. The reference takes the
    // new filters in a frame of the same place in a segment, so that its sums are formed over
    // the same segments, bit for bit; its input is silent until frame s.
    auto newOnly = makeEngine();
    const Signal newInput = window(input, switchAt, input.length());
    Stereo newOut;
    const int alignedStart = (s % BinauralEngine::framesPerSegment) * frame;
    renderRange(*newOnly, newInput, newOut, 0, alignedStart, {frame});
    param.newFilters(*newOnly);
    renderRange(*newOnly, newInput, newOut, alignedStart, input.length(), {frame});

    const int fadeStart = switchAt + latency;
    expectSameOutput(actual, oldOut, 0, fadeStart);
    for (int e = 0; e < 2; ++e)
    {
        const float tolerance = 2e-6f * std::max(1.0f, peak(oldOut.ears[e]));
        for (int i = 0; i < frame; ++i)
        {
            const auto k = static_cast<size_t>(fadeStart + i);
            const float tail = previousTail.ears[e][k];
            const float oldHalf = oldOut.ears[e][k] - tail;
            const float w = static_cast<float>(i) / frame;
            const float expected = tail + (1.0f - w) * oldHalf + w * newOut.ears[e][k];
            ASSERT_NEAR(actual.ears[e][k], expected, tolerance) << "ear " << e << " sample " << i;
        }
    }
    expectSameOutput(actual, newOut, fadeStart + frame, input.length());
    EXPECT_FALSE(switching->newFiltersPending);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, SwitchTest,
    ::testing::Values(SwitchCase{"initialToLong", keepInitial, longFiltersB},
                      SwitchCase{"longToBuiltIn", longFiltersA, builtIn},
                      SwitchCase{"longToLong", longFiltersA, longFiltersB},
                      SwitchCase{"longToBuiltInInTheLastFrameOfASegment", longFiltersA, builtIn, 3},
                      SwitchCase{"longToLongInTheSecondFrameOfASegment", longFiltersA, longFiltersB, 1}),
    [](const auto& info) { return info.param.name; });

// One partition to 100: an impulse at the start of the switch frame brings out the whole new
// filter, partition after partition over the following frames, after the crossfaded first half.
TEST(BinauralEngineFilters, LongFiltersBuildUpAfterASwitchFromOnePartition)
{
    const FilterTaps filters = randomFilters(BinauralEngine::maxPartitions, 71);
    const int at = settleSamples;
    Signal input(at + BinauralEngine::maxFilterTaps + 3 * frame);
    input.channels[0][static_cast<size_t>(at)] = 1.0f;

    auto engine = makeEngine();
    Stereo out;
    renderRange(*engine, input, out, 0, at, {frame});
    loadPendingFilters(*engine, filters);
    renderRange(*engine, input, out, at, input.length(), {700});

    for (int e = 0; e < 2; ++e)
    {
        const float* oldW = tableFilter(BuiltInFilterBank::initialTable(), e, 0);
        const auto& newW = filters.taps[e][0];
        const auto& ear = out.ears[e];
        for (int i = 0; i < at + latency; ++i)
            ASSERT_EQ(ear[static_cast<size_t>(i)], 0.0f);
        for (int t = 0; t < input.length() - at - latency; ++t)
        {
            const float w = static_cast<float>(t) / frame;
            const float tap = t < BinauralEngine::maxFilterTaps ? newW[static_cast<size_t>(t)] : 0.0f;
            const float expected = t < frame ? (1.0f - w) * oldW[t] + w * tap : tap;
            ASSERT_NEAR(ear[static_cast<size_t>(at + latency + t)], expected, 1e-6f)
                << "ear " << e << " tap " << t;
        }
    }
}
