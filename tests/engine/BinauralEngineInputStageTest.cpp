// The input stage: W gain and rotation matrix with their per-sample glides.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace
{
using Channels = std::array<std::vector<float>, 4>;

// Runs the engine over s in calls of `block` samples and collects what the input stage
// produced for each call.
Channels runStage(BinauralEngine& engine, const Signal& s, int block)
{
    Channels stage;
    for (int pos = 0; pos < s.length(); pos += block)
    {
        const int n = std::min(block, s.length() - pos);
        const float* in[4];
        for (int c = 0; c < 4; ++c)
            in[c] = s.channels[c].data() + pos;
        float left[8192];
        float right[8192];
        float* out[2] = {left, right};
        engine.renderBlock(in, out, 4, n);
        for (int c = 0; c < 4; ++c)
            stage[c].insert(stage[c].end(), engine.workBlock[c], engine.workBlock[c] + n);
    }
    return stage;
}

Signal constant(int length, float w, float x)
{
    Signal s(length);
    std::fill(s.channels[0].begin(), s.channels[0].end(), w);
    std::fill(s.channels[1].begin(), s.channels[1].end(), x);
    return s;
}
} // namespace

TEST(BinauralEngineInputStage, XFadesInAfterConstructionWhileWPassesAtOnce)
{
    const float w = 0.25f;
    const float x = 0.5f;
    const Signal input = constant(3000, w, x);
    auto engine = makeEngine();
    const Channels stage = runStage(*engine, input, 100);

    for (int i = 0; i < input.length(); ++i)
    {
        ASSERT_EQ(stage[0][static_cast<size_t>(i)], w) << i;
        ASSERT_EQ(stage[2][static_cast<size_t>(i)], 0.0f) << i;
        ASSERT_EQ(stage[3][static_cast<size_t>(i)], 0.0f) << i;
    }
    const auto& rising = stage[1];
    // The glide acts before the sample: the first one already carries 0.005 of the target.
    EXPECT_FLOAT_EQ(rising[0], 0.005f * x);
    for (size_t i = 1; i < rising.size(); ++i)
        ASSERT_GE(rising[i], rising[i - 1]) << i;
    // A time constant of about 200 samples: 1 - 1/e of the way after 200 samples.
    EXPECT_NEAR(rising[199] / x, 1.0 - std::exp(-1.0), 0.01);

    const auto firstExact = std::find(rising.begin(), rising.end(), x) - rising.begin();
    EXPECT_GT(firstExact, 2250);
    EXPECT_LT(firstExact, 2350);
    for (size_t i = static_cast<size_t>(firstExact); i < rising.size(); ++i)
        ASSERT_EQ(rising[i], x) << i;
    EXPECT_EQ(engine->rotationCurrent[0], 1.0f);
}

// Once every value has reached its target the stage applies exactly the target gain and
// matrix, with the products summed in order, for every block size.
TEST(BinauralEngineInputStage, SettledStageIsBitExact)
{
    auto engine = makeEngine();
    engine->setYaw(0.1f);
    engine->setPitch(-0.07f);
    engine->setRoll(0.3f);
    engine->setWidth(0.9f);
    // Below 1, where the float spacing lets the glide reach the threshold (see below).
    engine->wGainTarget.store(0.8f);
    runStage(*engine, Signal(settleSamples), frame);

    std::array<float, 9> m;
    for (size_t k = 0; k < m.size(); ++k)
        m[k] = engine->rotationTarget[k].load();
    ASSERT_EQ(engine->rotationCurrent, m);
    ASSERT_EQ(engine->wGainCurrent, engine->wGainTarget.load());

    const Signal input = randomSignal(3000, 81);
    for (int block : {1, 100, 2999})
    {
        SCOPED_TRACE(block);
        const Channels stage = runStage(*engine, input, block);
        for (size_t i = 0; i < static_cast<size_t>(input.length()); ++i)
        {
            const float x = input.channels[1][i];
            const float y = input.channels[2][i];
            const float z = input.channels[3][i];
            ASSERT_EQ(stage[0][i], input.channels[0][i] * engine->wGainTarget.load());
            ASSERT_EQ(stage[1][i], m[0] * x + m[1] * y + m[2] * z);
            ASSERT_EQ(stage[2][i], m[3] * x + m[4] * y + m[5] * z);
            ASSERT_EQ(stage[3][i], m[6] * x + m[7] * y + m[8] * z);
        }
    }
}

// Above 1 the float spacing is so coarse that 0.005 of a difference just over 0.00001 rounds
// away: the glide comes to rest about 1.2e-5 short of the target and the gain holds still
// there, for every block size.
TEST(BinauralEngineInputStage, WGainFromAWidthBelowOneComesToRestJustShortOfItsTarget)
{
    auto engine = makeEngine();
    engine->setWidth(0.7f);
    runStage(*engine, Signal(settleSamples), frame);
    const float target = engine->wGainTarget.load();
    const float rest = engine->wGainCurrent;
    EXPECT_NE(rest, target);
    EXPECT_NEAR(rest, target, 1.3e-5f);

    const Signal input = randomSignal(3000, 82);
    for (int block : {1, 100, 2999})
    {
        SCOPED_TRACE(block);
        const Channels stage = runStage(*engine, input, block);
        for (size_t i = 0; i < static_cast<size_t>(input.length()); ++i)
            ASSERT_EQ(stage[0][i], input.channels[0][i] * rest);
        EXPECT_EQ(engine->wGainCurrent, rest);
    }
}

// A target within 0.00001 of the current value is taken over at the next sample; a larger
// step starts a glide of 0.005 of the difference per sample.
TEST(BinauralEngineInputStage, SmallStepsSnapAndLargerStepsGlide)
{
    struct Step
    {
        float target;
        float firstGain;
    };
    const Step steps[] = {
        {1.000009f, 1.000009f},
        {0.999991f, 0.999991f},
        {1.00002f, static_cast<float>(0.995 * 1.0 + 0.005 * double(1.00002f))},
        {2.0f, static_cast<float>(0.995 * 1.0 + 0.005 * 2.0)},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.target);
        auto engine = makeEngine();
        engine->wGainTarget.store(step.target);
        const Channels stage = runStage(*engine, constant(1, 1.0f, 0.0f), 1);
        EXPECT_EQ(engine->wGainCurrent, step.firstGain);
        EXPECT_EQ(stage[0][0], step.firstGain);
    }
}
