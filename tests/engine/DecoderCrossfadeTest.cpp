// The switch between the linear decode and the parametric decoder inside the engine: what is
// heard before, during and after a switch (each decoder's own output exactly, and between
// them a fade without a click or a gap), and how decoders are handed over and given back.
#include "EngineTestSupport.h"
#include "HeadModelSet.h"
#include "HrtfBandTable.h"

#include <functional>
#include <map>
#include <numbers>
#include <string>

using namespace enginetest;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int warmUp = DecoderCrossfade::warmUpSamples;
const int fade = static_cast<int>(std::lround(DecoderCrossfade::fadeSeconds * rate));
using Decoder = DecoderCrossfade::Decoder;

const HrtfBandTable& headModelTable()
{
    static const HrtfBandTable table = HrtfBandTable::fromSet(
        HeadModelSet::make(static_cast<uint32_t>(rate), HeadModelSet::gridDirections()), ParametricBands(rate));
    return table;
}

// Two decoders that render the same scene differently: the built-in model with its own
// smoothing, and with statistics smoothed half as long.
std::unique_ptr<ParametricDecoder> makeDecoder(bool quick = false)
{
    ParametricSettings settings;
    if (quick)
        settings.slowestSeconds = 0.02;
    auto decoder = std::make_unique<ParametricDecoder>();
    decoder->prepare(headModelTable(), rate, settings);
    return decoder;
}

// A plane wave from `azimuth` degrees on the horizon: a 1 kHz tone, or noise.
Signal planeWave(int length, double azimuth, bool tone)
{
    Signal s(length);
    std::mt19937 rng(7);
    std::normal_distribution<float> normal(0.0f, 0.15f);
    const double a = azimuth * std::numbers::pi / 180.0;
    const float gains[4] = {0.70710677f, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f};
    for (int i = 0; i < length; ++i)
    {
        const float x = tone ? 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * i / rate))
                             : normal(rng);
        for (int c = 0; c < 4; ++c)
            s.channels[c][static_cast<size_t>(i)] = gains[c] * x;
    }
    return s;
}

// The engine under test run block by block, with the control side's actions between blocks,
// beside an engine that only ever decodes linearly; the rotated blocks are kept so that any
// parametric decoder can be run on them afterwards.
struct SwitchRun
{
    Stereo heard, linear;
    Signal rotated{0};
};

using Action = std::function<void(DecoderCrossfade&)>;

SwitchRun run(const Signal& input, const std::map<int, Action>& actions)
{
    auto engine = makeEngine();
    auto plain = makeEngine();
    SwitchRun r;
    r.rotated = Signal(input.length());
    for (auto* out : {&r.heard, &r.linear})
        for (auto& ear : out->ears)
            ear.resize(static_cast<size_t>(input.length()));
    for (int start = 0; start < input.length(); start += block)
    {
        if (const auto action = actions.find(start); action != actions.end())
            action->second(engine->decoders);
        const float* in[4];
        for (int c = 0; c < 4; ++c)
            in[c] = input.channels[c].data() + start;
        float* heard[2] = {r.heard.ears[0].data() + start, r.heard.ears[1].data() + start};
        float* linear[2] = {r.linear.ears[0].data() + start, r.linear.ears[1].data() + start};
        engine->renderBlock(in, heard, 4, block);
        plain->renderBlock(in, linear, 4, block);
        for (int c = 0; c < 4; ++c)
            std::copy_n(engine->workBlock[c], block, r.rotated.channels[c].data() + start);
    }
    return r;
}

// What `decoder` renders from the rotated input when it starts (from silence) at `from`; zero
// before.
Stereo parametricFrom(const SwitchRun& r, int from, bool quick = false)
{
    auto decoder = makeDecoder(quick);
    Stereo out;
    for (auto& ear : out.ears)
        ear.assign(r.rotated.channels[0].size(), 0.0f);
    for (int start = from; start < r.rotated.length(); start += block)
    {
        const float* in[4];
        for (int c = 0; c < 4; ++c)
            in[c] = r.rotated.channels[c].data() + start;
        float* o[2] = {out.ears[0].data() + start, out.ears[1].data() + start};
        decoder->process(in, o, block);
    }
    return out;
}

float largestStep(const std::vector<float>& x, int from, int to)
{
    float step = 0.0f;
    for (int i = std::max(from, 1); i < to; ++i)
        step = std::max(step, std::fabs(x[static_cast<size_t>(i)] - x[static_cast<size_t>(i - 1)]));
    return step;
}

double rms(const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += double(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
    return std::sqrt(sum / (to - from));
}

// Over [from, to): no step from one sample to the next larger than either decoder's own
// largest step there, and in every 5 ms a level between half the quieter decoder's and the
// louder one's. (Two renderings of one sound are not in phase everywhere: at 1 kHz from the
// side the two decoders' waves are far enough apart for the middle of a fade to dip by about
// 4 dB below the quieter one. A gap would fall far below.)
void expectSmoothSwitch(const Stereo& heard, const std::vector<const Stereo*>& decoders, int from, int to)
{
    for (int e = 0; e < 2; ++e)
    {
        SCOPED_TRACE("ear " + std::to_string(e));
        float ownStep = 0.0f;
        for (const auto* d : decoders)
            ownStep = std::max(ownStep, largestStep(d->ears[e], from - 1, to + 1));
        EXPECT_LE(largestStep(heard.ears[e], from - 1, to + 1), 1.02f * ownStep);

        constexpr int window = 240;
        for (int start = from; start + window <= to; start += window)
        {
            double low = 1e9, high = 0.0;
            for (const auto* d : decoders)
            {
                low = std::min(low, rms(d->ears[e], start, start + window));
                high = std::max(high, rms(d->ears[e], start, start + window));
            }
            const double level = rms(heard.ears[e], start, start + window);
            EXPECT_GE(level, 0.5 * low) << "at sample " << start;
            EXPECT_LE(level, 1.05 * high) << "at sample " << start;
        }
    }
}
} // namespace

// Linear to parametric, back, and from one parametric decoder to another (which goes by way
// of the linear decode), for a tone and for noise from the left. Each decoder is heard exactly
// as it renders on its own; the parametric one from its warm-up's end, after a fade of 30 ms.
TEST(DecoderCrossfade, SwitchesDecodersWithoutAClickOrAGap)
{
    ASSERT_EQ(fade, 1440);
    for (const bool tone : {true, false})
    {
        SCOPED_TRACE(tone ? "tone" : "noise");
        constexpr int toParametric = 8 * block;
        constexpr int toLinear = 32 * block;
        constexpr int toAnother = 52 * block;
        constexpr int length = 72 * block;
        const auto input = planeWave(length, 90.0, tone);
        const auto r = run(input, {{toParametric,
                                    [](DecoderCrossfade& d)
                                    {
                                        d.offer(makeDecoder());
                                        d.choose(Decoder::parametric);
                                    }},
                                   {toLinear, [](DecoderCrossfade& d) { d.choose(Decoder::linear); }},
                                   {toLinear + 4 * block, [](DecoderCrossfade& d) { d.choose(Decoder::parametric); }},
                                   {toAnother, [](DecoderCrossfade& d) { d.offer(makeDecoder(true)); }}});

        // Linear, until the parametric decoder has warmed up; then the fade; then it alone.
        const auto first = parametricFrom(r, toParametric);
        const int heardFrom = toParametric + warmUp;
        expectSameOutput(r.heard, r.linear, 0, heardFrom);
        expectSmoothSwitch(r.heard, {&r.linear, &first}, heardFrom, heardFrom + fade);
        expectSameOutput(r.heard, first, heardFrom + fade, toLinear);

        // Back to linear over one fade; chosen again four blocks later, the decoder starts afresh.
        expectSmoothSwitch(r.heard, {&r.linear, &first}, toLinear, toLinear + fade);
        const int again = toLinear + 4 * block;
        const auto restarted = parametricFrom(r, again);
        expectSameOutput(r.heard, r.linear, toLinear + fade, again + warmUp);
        expectSameOutput(r.heard, restarted, again + warmUp + fade, toAnother);

        // Another decoder offered while one is heard: the one heard fades out, the linear decode
        // plays while the new one warms up (it starts with the first block after the fade), and
        // the new one fades in.
        const int next = (toAnother + fade + block - 1) / block * block;
        const auto other = parametricFrom(r, next, true);
        expectSmoothSwitch(r.heard, {&r.linear, &restarted}, toAnother, toAnother + fade);
        expectSameOutput(r.heard, r.linear, toAnother + fade, next + warmUp);
        expectSmoothSwitch(r.heard, {&r.linear, &other}, next + warmUp, next + warmUp + fade);
        expectSameOutput(r.heard, other, next + warmUp + fade, length);
    }
}

// With the linear choice the engine's output is the convolution's, bit for bit, whether or not
// a decoder has been offered, and again after the parametric decoder has been heard.
TEST(DecoderCrossfade, TheLinearChoiceIsTheConvolutionBitForBit)
{
    const auto input = randomSignal(40 * block, 3);
    const auto r = run(input, {{0, [](DecoderCrossfade& d) { d.offer(makeDecoder()); }},
                               {4 * block, [](DecoderCrossfade& d) { d.choose(Decoder::parametric); }},
                               {24 * block, [](DecoderCrossfade& d) { d.choose(Decoder::linear); }}});
    expectSameOutput(r.heard, r.linear, 0, 4 * block + warmUp);
    const auto parametric = parametricFrom(r, 4 * block);
    expectSameOutput(r.heard, parametric, 4 * block + warmUp + fade, 24 * block);
    expectSameOutput(r.heard, r.linear, 24 * block + fade, input.length());
}

// The audio side never frees a decoder: one offered but not taken comes back from the next
// offer, one it lets go of waits until the control side collects it, and while that slot is
// full the next decoder waits too (the linear decode plays).
TEST(DecoderCrossfade, DecodersAreHandedOverAndGivenBackWhole)
{
    auto engine = makeEngine();
    auto& decoders = engine->decoders;
    const auto input = planeWave(block, 30.0, false);
    const float* in[4] = {input.channels[0].data(), input.channels[1].data(), input.channels[2].data(),
                          input.channels[3].data()};
    std::vector<float> left(block), right(block);
    float* out[2] = {left.data(), right.data()};
    const auto renderFor = [&](int samples)
    {
        for (int done = 0; done < samples; done += block)
            engine->renderBlock(in, out, 4, block);
    };
    const int switchBlocks = DecoderCrossfade::switchSamples(rate) + block;

    auto first = makeDecoder();
    const auto* firstAddress = first.get();
    EXPECT_EQ(decoders.offer(std::move(first)), nullptr);
    auto displacedFirst = decoders.offer(makeDecoder());
    EXPECT_EQ(displacedFirst.get(), firstAddress) << "never taken: back to the control side";

    decoders.choose(Decoder::parametric);
    EXPECT_FALSE(decoders.isSettled()) << "a decoder offered and chosen is not heard yet";
    renderFor(switchBlocks);
    EXPECT_TRUE(decoders.parametricHeard());
    EXPECT_TRUE(decoders.isSettled());
    EXPECT_EQ(decoders.collectReleased(), nullptr);

    auto third = makeDecoder();
    const auto* thirdAddress = third.get();
    decoders.offer(std::move(third));
    EXPECT_FALSE(decoders.isSettled());
    renderFor(fade + block);
    renderFor(switchBlocks);
    EXPECT_TRUE(decoders.parametricHeard()) << "the third decoder";
    ASSERT_NE(decoders.collectReleased(), nullptr) << "the second one, let go of";

    // The third is let go of in its turn when a fourth comes, and waits uncollected: the fifth
    // is not taken until it is.
    decoders.offer(makeDecoder());
    renderFor(fade + block);
    renderFor(switchBlocks);
    decoders.offer(makeDecoder());
    renderFor(fade + block);
    renderFor(switchBlocks);
    EXPECT_FALSE(decoders.parametricHeard()) << "the fifth waits for the slot";
    EXPECT_FALSE(decoders.isSettled());
    EXPECT_EQ(decoders.collectReleased().get(), thirdAddress);
    renderFor(switchBlocks);
    EXPECT_TRUE(decoders.parametricHeard());
    EXPECT_TRUE(decoders.isSettled());
}
