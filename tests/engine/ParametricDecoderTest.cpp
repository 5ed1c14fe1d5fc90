// How the parametric decoder runs, whatever it renders: the same output for any cut of the
// signal into blocks, a latency of exactly 512 samples against the set's own responses, no
// heap allocation while processing, silence before it is prepared and after a reset, and
// finite output for input no microphone gives.
#include "AllocationCounter.h"
#include "HeadModelSet.h"
#include "ParametricTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
using namespace paramtest;
constexpr double rate = 48000.0;

// The decoder prepared once for the whole program (a few tenths of a second), copied by
// value into each test's own instance through its table.
const HrtfBandTable& modelTable()
{
    static const HrtfBandTable table = HrtfBandTable::fromSet(
        HeadModelSet::make(static_cast<uint32_t>(rate), HeadModelSet::gridDirections()), ParametricBands(rate));
    return table;
}

std::unique_ptr<ParametricDecoder> preparedDecoder()
{
    auto decoder = std::make_unique<ParametricDecoder>();
    decoder->prepare(modelTable(), rate);
    return decoder;
}

// A scene with something for every part of the decoder: a source on the left, another
// above behind, and diffuse noise.
BFormat scene(std::size_t length)
{
    BFormat in = add(planeWave(gaussianNoise(length, 5), {70.0, 0.0}), planeWave(gaussianNoise(length, 6), {200.0, 35.0}));
    const double scale[4] = {std::sqrt(0.5), std::sqrt(1.0 / 3.0), std::sqrt(1.0 / 3.0), std::sqrt(1.0 / 3.0)};
    for (std::size_t c = 0; c < 4; ++c)
    {
        const Signal noise = gaussianNoise(length, 10u + static_cast<unsigned>(c));
        for (std::size_t n = 0; n < length; ++n)
            in[c][n] = 0.3 * (in[c][n] + 0.5 * scale[c] * noise[n]);
    }
    return in;
}

TEST(ParametricDecoder, OutputDoesNotDependOnTheBlockSize)
{
    const BFormat in = scene(30000);
    auto decoder = preparedDecoder();
    const Ears reference = render(*decoder, in, 512);
    for (const int block : {1, 37, 64, 255, 256, 257, 1000, 8192})
    {
        SCOPED_TRACE(block);
        auto other = preparedDecoder();
        const Ears out = render(*other, in, block);
        EXPECT_EQ(reference.left, out.left);
        EXPECT_EQ(reference.right, out.right);
    }
}

// The output against the input through the set's own response: the cross-correlation of the
// two must peak 512 samples late, for every direction and both ears. The decoder delays every
// direction by the set's mean arrival (with each ear's half of the time difference), while the
// model's own arrivals spread a few samples around their mean (sources overhead reach the ears
// over the head, later than those in front): within 6 samples (0.13 ms).
TEST(ParametricDecoder, Renders512SamplesLaterThanTheSetsOwnResponses)
{
    constexpr std::size_t length = 24000;
    const Signal s = gaussianNoise(length, 3);
    for (const Direction d : {Direction{0.0, 0.0}, Direction{90.0, 0.0}, Direction{225.0, -20.0}, Direction{0.0, 90.0}})
    {
        SCOPED_TRACE(d.azimuth);
        SCOPED_TRACE(d.elevation);
        auto decoder = preparedDecoder();
        const Ears out = render(*decoder, planeWave(s, d));
        const auto set = HeadModelSet::make(static_cast<uint32_t>(rate), {Vec3::fromDegrees(d.azimuth, d.elevation)});
        const Ears h = measuredResponse(set, d);
        for (int ear = 0; ear < 2; ++ear)
        {
            const Signal reference = convolve(s, ear == 0 ? h.left : h.right);
            const Signal& rendered = ear == 0 ? out.left : out.right;
            int bestLag = 0;
            double best = -1.0;
            for (int lag = 0; lag < 1024; ++lag)
            {
                double c = 0.0;
                for (std::size_t n = 4000; n + 1024 < length; ++n)
                    c += rendered[n + static_cast<std::size_t>(lag)] * reference[n];
                if (c > best)
                {
                    best = c;
                    bestLag = lag;
                }
            }
            EXPECT_NEAR(bestLag, ParametricDecoder::latencySamples, 6) << "ear " << ear;
        }
    }
}

TEST(ParametricDecoder, ProcessingAllocatesNothing)
{
    const BFormat in = scene(20000);
    auto decoder = preparedDecoder();
    std::vector<float> buffers[6];
    for (auto& b : buffers)
        b.resize(ParametricDecoder::maxBlockSamples);
    const float* inputs[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
    float* outputs[2] = {buffers[4].data(), buffers[5].data()};
    std::size_t at = 0;
    allocations = 0;
    for (const int block : {64, 8192, 1, 512, 3000})
    {
        for (std::size_t c = 0; c < 4; ++c)
            for (int i = 0; i < block; ++i)
                buffers[c][static_cast<std::size_t>(i)] = static_cast<float>(in[c][at + static_cast<std::size_t>(i)]);
        counting = true;
        decoder->process(inputs, outputs, block);
        counting = false;
        at += static_cast<std::size_t>(block);
    }
    EXPECT_EQ(0, allocations.load());
}

double peak(const Ears& e)
{
    double p = 0.0;
    for (const auto* s : {&e.left, &e.right})
        for (const double v : *s)
            p = std::max(p, std::abs(v));
    return p;
}

TEST(ParametricDecoder, SilentUntilPreparedAndAfterAReset)
{
    const BFormat in = scene(8000);
    ParametricDecoder unprepared;
    EXPECT_FALSE(unprepared.isPrepared());
    EXPECT_EQ(0.0, peak(render(unprepared, in)));

    // A reset forgets everything: what follows sounds as from a fresh decoder.
    auto decoder = preparedDecoder();
    EXPECT_GT(peak(render(*decoder, in)), 0.01);
    decoder->reset();
    const Ears silence = render(*decoder, BFormat{Signal(4000, 0.0), Signal(4000, 0.0), Signal(4000, 0.0), Signal(4000, 0.0)});
    EXPECT_EQ(0.0, peak(silence));
    decoder->reset();
    auto fresh = preparedDecoder();
    const Ears again = render(*decoder, in), first = render(*fresh, in);
    EXPECT_EQ(first.left, again.left);
    EXPECT_EQ(first.right, again.right);
}

TEST(ParametricDecoder, OutputStaysFiniteForExtremeInput)
{
    constexpr std::size_t length = 12000;
    struct Case
    {
        const char* name;
        BFormat in;
    };
    std::vector<Case> cases;
    BFormat full, tiny, onlyZ, antiphase;
    for (std::size_t c = 0; c < 4; ++c)
    {
        full[c].resize(length);
        tiny[c].resize(length);
        onlyZ[c].assign(length, 0.0);
        antiphase[c].assign(length, 0.0);
        for (std::size_t n = 0; n < length; ++n)
        {
            full[c][n] = (n / 7 + c) % 2 == 0 ? 1.0 : -1.0;
            tiny[c][n] = ((n + c) % 3 == 0 ? 1.0 : -1.0) * 1e-38;
        }
    }
    onlyZ[3] = gaussianNoise(length, 8);
    antiphase[0] = gaussianNoise(length, 9);
    antiphase[2] = antiphase[0];
    for (double& v : antiphase[2])
        v *= -std::sqrt(2.0) * 4.0; // "velocity" far beyond any plane wave's
    cases = {{"full-scale square waves", full}, {"near the smallest floats", tiny}, {"Z alone", onlyZ},
             {"velocity without matching pressure", antiphase}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto decoder = preparedDecoder();
        const Ears out = render(*decoder, c.in);
        for (const auto* s : {&out.left, &out.right})
            for (const double v : *s)
                ASSERT_TRUE(std::isfinite(v));
        EXPECT_LT(peak(out), 100.0);
    }
}
} // namespace
