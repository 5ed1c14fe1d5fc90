// Block-size independence of the engine: framing into 512-sample partitions and the output ring.
#include "EngineTestSupport.h"

#include <limits>
#include <string>

using namespace enginetest;

namespace
{
struct BlockPlan
{
    std::string name;
    std::vector<int> sizes;
};

void PrintTo(const BlockPlan& plan, std::ostream* os)
{
    *os << plan.name;
}

std::vector<int> randomPlan(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> size(0, BinauralEngine::maxBlockSamples);
    std::vector<int> plan(64);
    for (int& n : plan)
        n = size(rng);
    return plan;
}

// Long filters so that every delay-line slot and partition is in play, and a rotation and
// width that keep every glide of the input stage busy across the first calls.
std::unique_ptr<BinauralEngine> makeLongFilterEngine()
{
    auto engine = makeEngine();
    engine->setYaw(0.1f);
    engine->setRoll(-0.3f);
    engine->setWidth(0.7f);
    loadPendingFilters(*engine, randomFilters(BinauralEngine::maxPartitions, 11));
    return engine;
}

template<size_t Rows, size_t Columns>
std::vector<float> snapshot(const float (&a)[Rows][Columns])
{
    return {&a[0][0], &a[0][0] + Rows * Columns};
}

class BlockPlanTest : public ::testing::TestWithParam<BlockPlan>
{
};
} // namespace

TEST_P(BlockPlanTest, OutputIsIdenticalToBlocksOf512)
{
    const Signal input = randomSignal(5 * 8192 + 1234, 1);

    auto reference = makeLongFilterEngine();
    const Stereo expected = render(*reference, input, {frame});

    auto engine = makeLongFilterEngine();
    const Stereo actual = render(*engine, input, GetParam().sizes);

    expectSameOutput(actual, expected, 0, input.length());
    EXPECT_GT(peak(expected.ears[0]), 0.1f);
}

// The rows starting with a partial frame followed by a call that completes 16 frames are the
// calls whose last tail lands furthest ahead of the unread output in the ring.
INSTANTIATE_TEST_SUITE_P(
    Plans, BlockPlanTest,
    ::testing::Values(BlockPlan{"blocks100", {100}}, BlockPlan{"blocks1", {1}},
                      BlockPlan{"blocks8192", {8192}}, BlockPlan{"blocks64", {64}},
                      BlockPlan{"fill511Then8192", {511, 8192}}, BlockPlan{"fill1Then8191", {1, 8191}},
                      BlockPlan{"fill300ThenLongCalls", {300, 8192, 8192, 7}},
                      BlockPlan{"mixedWithEmptyCalls", {0, 513, 0, 1, 1000, 4097, 8192, 511}},
                      BlockPlan{"random", randomPlan(5)}),
    [](const auto& info) { return info.param.name; });

class FullCallTest : public ::testing::TestWithParam<int>
{
};

TEST_P(FullCallTest, CallOf8192CompletesSixteenFrames)
{
    const int fill = GetParam();
    const int prefix = 3 * frame + fill;
    const Signal input = randomSignal(prefix + 8192 + frame, 2);

    auto reference = makeLongFilterEngine();
    const Stereo expected = render(*reference, input, {frame});

    auto engine = makeLongFilterEngine();
    Stereo actual;
    renderRange(*engine, input, actual, 0, prefix, {frame});
    ASSERT_EQ(engine->inputFill, fill);
    const int writeBefore = engine->ringWritePos;
    const int slotBefore = engine->currentSlot;

    renderRange(*engine, input, actual, prefix, prefix + 8192, {8192});

    EXPECT_EQ(engine->inputFill, fill);
    EXPECT_EQ(engine->ringWritePos, (writeBefore + 16 * frame) % BinauralEngine::ringSamples);
    EXPECT_EQ(engine->currentSlot, (slotBefore + 16) % BinauralEngine::headPartitions);
    expectSameOutput(actual, expected, 0, prefix + 8192);
}

INSTANTIATE_TEST_SUITE_P(InputFill, FullCallTest, ::testing::Values(0, 1, 300, 511));

TEST(BinauralEngineFraming, EmptyCallChangesNothingAndWritesNothing)
{
    const Signal input = randomSignal(700, 3);
    auto engine = makeEngine();
    render(*engine, input, {frame});
    ASSERT_EQ(engine->inputFill, 700 - frame);
    ASSERT_NE(engine->rotationCurrent[0], engine->rotationTarget[0].load()); // X is still fading in

    const auto rotation = engine->rotationCurrent;
    const auto frames = snapshot(engine->frameBuffer);
    const auto ring = snapshot(engine->outputRing);
    const int fill = engine->inputFill;
    const int readPos = engine->ringReadPos;
    const int writePos = engine->ringWritePos;
    const float wGain = engine->wGainCurrent;

    float sentinel[2][4] = {{5.0f, 5.0f, 5.0f, 5.0f}, {5.0f, 5.0f, 5.0f, 5.0f}};
    const float* in[4] = {input.channels[0].data(), input.channels[1].data(), input.channels[2].data(),
                          input.channels[3].data()};
    float* out[2] = {sentinel[0], sentinel[1]};
    engine->renderBlock(in, out, 4, 0);

    EXPECT_EQ(engine->inputFill, fill);
    EXPECT_EQ(engine->ringReadPos, readPos);
    EXPECT_EQ(engine->ringWritePos, writePos);
    EXPECT_EQ(engine->wGainCurrent, wGain);
    EXPECT_EQ(engine->rotationCurrent, rotation);
    EXPECT_EQ(snapshot(engine->frameBuffer), frames);
    EXPECT_EQ(snapshot(engine->outputRing), ring);
    for (const auto& ear : sentinel)
        for (float v : ear)
            EXPECT_EQ(v, 5.0f);
}

TEST(BinauralEngineFraming, OverlongCallProcessesAndWritesOnly8192Samples)
{
    const int longCall = 10000;
    Signal input = randomSignal(longCall, 4);
    for (auto& c : input.channels)
        std::fill(c.begin() + 8192, c.end(), std::numeric_limits<float>::quiet_NaN());

    auto reference = makeEngine();
    Stereo expected;
    renderRange(*reference, input, expected, 0, 8192, {8192});

    auto engine = makeEngine();
    Stereo actual;
    for (auto& ear : actual.ears)
        ear.assign(longCall, 7.0f);
    const float* in[4] = {input.channels[0].data(), input.channels[1].data(), input.channels[2].data(),
                          input.channels[3].data()};
    float* out[2] = {actual.ears[0].data(), actual.ears[1].data()};
    engine->renderBlock(in, out, 4, longCall);

    expectSameOutput(actual, expected, 0, 8192);
    for (const auto& ear : actual.ears)
        for (int i = 8192; i < longCall; ++i)
            ASSERT_EQ(ear[static_cast<size_t>(i)], 7.0f) << "sample " << i;

    // The unread input beyond 8192 samples never reaches the state: the next output is clean.
    const Signal more = randomSignal(2 * frame, 6);
    const Stereo next = render(*engine, more);
    const Stereo nextExpected = render(*reference, more);
    expectSameOutput(next, nextExpected, 0, more.length());
}

TEST(BinauralEngineFraming, InputAndOutputMayShareBuffers)
{
    const Signal input = randomSignal(4 * frame + 77, 7);

    auto reference = makeEngine();
    const Stereo expected = render(*reference, input, {300});

    auto engine = makeEngine();
    Signal shared = input;
    for (int pos = 0; pos < shared.length(); pos += 300)
    {
        const int n = std::min(300, shared.length() - pos);
        float* ch[4];
        for (int c = 0; c < 4; ++c)
            ch[c] = shared.channels[c].data() + pos;
        engine->renderBlock(ch, ch, 4, n);
    }
    Stereo actual;
    actual.ears = {shared.channels[0], shared.channels[1]};
    expectSameOutput(actual, expected, 0, input.length());
}
