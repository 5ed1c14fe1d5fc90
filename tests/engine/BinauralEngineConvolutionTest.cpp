// The partitioned convolution against time-domain references.
#include "BuiltInFilterBank.h"
#include "EngineTestSupport.h"

using namespace enginetest;

namespace
{
float initialTap(int ear, int channel, int tap)
{
    return BuiltInFilterBank::initialTable()[(ear * 4 + channel) * BuiltInFilterBank::numTaps + tap];
}

class ImpulseTest : public ::testing::TestWithParam<int>
{
};
} // namespace

// W passes at full gain from the first sample, so an impulse at sample 0 needs no settling;
// X, Y and Z are fed after the input stage has settled.
TEST_P(ImpulseTest, ImpulseOnOneChannelYieldsThatChannelsFilterAfterTheLatency)
{
    const int channel = GetParam();
    const int at = channel == 0 ? 0 : settleSamples;
    Signal input(at + 3 * frame);
    input.channels[static_cast<size_t>(channel)][static_cast<size_t>(at)] = 1.0f;

    auto engine = makeEngine();
    const Stereo out = render(*engine, input, {100});

    for (int e = 0; e < 2; ++e)
    {
        const auto& ear = out.ears[static_cast<size_t>(e)];
        for (int i = 0; i < at + latency; ++i)
            ASSERT_EQ(ear[static_cast<size_t>(i)], 0.0f) << "ear " << e << " sample " << i;
        for (int t = 0; t < frame; ++t)
            ASSERT_NEAR(ear[static_cast<size_t>(at + latency + t)], initialTap(e, channel, t), 1e-6f)
                << "ear " << e << " tap " << t;
        for (int i = at + latency + frame; i < input.length(); ++i)
            ASSERT_NEAR(ear[static_cast<size_t>(i)], 0.0f, 1e-6f) << "ear " << e << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, ImpulseTest, ::testing::Values(0, 1, 2, 3));

namespace
{
// A copy of f whose right ear mirrors the left one, as a left/right symmetric head's does:
// the same filters for W, X and Z, Y's of opposite sign.
FilterTaps mirrorImage(FilterTaps f)
{
    for (int c = 0; c < 4; ++c)
    {
        f.taps[1][c] = f.taps[0][c];
        if (c == 2)
            for (float& t : f.taps[1][c])
                t = -t;
    }
    return f;
}

// The engine's output against a direct double-precision convolution of the first `used`
// channels. The filters are switched in during leading silence, so the engine convolves the
// whole signal with them from its first sample on, building up through all partitions.
// Answers whether the engine took the set for a mirror image.
bool expectDirectConvolution(const FilterTaps& filters, int used, unsigned seed)
{
    const int taps = filters.partitions * frame;
    const int signalLength = taps + 16 * frame;
    const Signal signal = randomSignal(signalLength, seed);
    Signal input(settleSamples + signalLength);
    for (int c = 0; c < 4; ++c)
        std::copy(signal.channels[c].begin(), signal.channels[c].end(),
                  input.channels[c].begin() + settleSamples);

    auto engine = makeEngine();
    loadPendingFilters(*engine, filters);
    const Stereo out = render(*engine, input, {1000, 37, 8192, 512}, used);

    double worstError = 0.0;
    double largest = 0.0;
    for (int t = 0; t + latency < signalLength; t += 29)
        for (int e = 0; e < 2; ++e)
        {
            double expected = 0.0;
            for (int c = 0; c < used; ++c)
                for (int k = 0; k <= std::min(t, taps - 1); ++k)
                    expected += double(filters.taps[e][c][k]) * double(signal.channels[c][t - k]);
            const double actual = out.ears[e][static_cast<size_t>(settleSamples + latency + t)];
            worstError = std::max(worstError, std::fabs(actual - expected));
            largest = std::max(largest, std::fabs(expected));
        }
    EXPECT_GT(largest, 0.1);
    EXPECT_LT(worstError / largest, 1e-4) << "worst error " << worstError << " against peak " << largest;
    return engine->activeMirrorImage;
}
} // namespace

// 100-partition filters on a long random signal; a set of 9 partitions, whose one 2048-tap
// tail partition holds only 512 taps; and a set with a head and two tail partitions with fewer
// channels in use (the channels of a partition are summed in one sweep, whatever their number).
TEST(BinauralEngineConvolution, LongFiltersMatchDirectConvolution)
{
    EXPECT_FALSE(expectDirectConvolution(randomFilters(BinauralEngine::maxPartitions, 21), 4, 22));
    EXPECT_FALSE(expectDirectConvolution(randomFilters(9, 25), 4, 26));
    for (int used = 1; used <= 3; ++used)
    {
        SCOPED_TRACE(used);
        EXPECT_FALSE(expectDirectConvolution(randomFilters(13, 23), used, 24));
    }
}

// Sets whose ears mirror each other take a shorter way (one sum for W, X and Z, one for Y);
// a set that mirrors all but its last partition, or all but Y's sign, must not.
TEST(BinauralEngineConvolution, MirrorImageSetsMatchDirectConvolution)
{
    struct Case
    {
        const char* name;
        int partitions;
        int used;
        bool almost;
    };
    for (const Case& c :
         {Case{"one partition", 1, 4, false}, Case{"seven partitions", 7, 4, false},
          Case{"twenty partitions", 20, 4, false}, Case{"W only", 3, 1, false}, Case{"W and X", 3, 2, false},
          Case{"without Z", 3, 3, false}, Case{"tail without Z", 20, 3, false},
          Case{"last partition differs", 3, 4, true}, Case{"last tail partition differs", 20, 4, true}})
    {
        SCOPED_TRACE(c.name);
        FilterTaps filters = mirrorImage(randomFilters(c.partitions, 51));
        if (c.almost)
            filters.taps[1][1].back() += 0.01f;
        EXPECT_EQ(expectDirectConvolution(filters, c.used, 52), !c.almost);
    }
    FilterTaps sameSign = randomFilters(2, 53);
    sameSign.taps[1] = sameSign.taps[0];
    SCOPED_TRACE("Y of the same sign");
    EXPECT_FALSE(expectDirectConvolution(sameSign, 4, 54));
}

// Channels from numChannels on are left out of the sum: the output equals that of the full
// engine fed silence on those channels (they are read but not convolved).
// The same with a set long enough for a tail.
TEST(BinauralEngineConvolution, ChannelsBeyondNumChannelsAreLeftOut)
{
    const Signal input = randomSignal(settleSamples + 24 * frame, 31);
    const FilterTaps longFilters = randomFilters(12, 32);
    for (int used = 1; used <= 3; ++used)
        for (bool withTail : {false, true})
        {
            SCOPED_TRACE(testing::Message() << used << (withTail ? " with tail" : ""));
            Signal silenced = input;
            for (int c = used; c < 4; ++c)
                std::fill(silenced.channels[c].begin(), silenced.channels[c].end(), 0.0f);

            auto engine = makeEngine();
            auto reference = makeEngine();
            if (withTail)
            {
                loadPendingFilters(*engine, longFilters);
                loadPendingFilters(*reference, longFilters);
            }
            const Stereo actual = render(*engine, input, {frame}, used);
            const Stereo expected = render(*reference, silenced, {frame}, 4);
            expectSameOutput(actual, expected, 0, input.length());
        }
}

// With no channel to convolve, frames complete as silence: what the ring already holds is
// delivered, then nothing, instead of the last frame over and over; nor what a long set's tail
// would still have added from the input before.
TEST(BinauralEngineConvolution, NoChannelsDeliversSilenceAfterTheRingEmpties)
{
    const int fill = 200;
    const int before = settleSamples + 13 * frame + fill;
    const Signal input = randomSignal(before + 12 * frame, 41);
    for (int partitions : {1, 20})
    {
        SCOPED_TRACE(partitions);
        const FilterTaps filters = randomFilters(partitions, 42);
        auto reference = makeEngine();
        auto engine = makeEngine();
        if (partitions > 1)
        {
            loadPendingFilters(*reference, filters);
            loadPendingFilters(*engine, filters);
        }
        const Stereo expected = render(*reference, input, {frame});
        Stereo actual;
        renderRange(*engine, input, actual, 0, before, {frame});
        ASSERT_EQ(engine->inputFill, fill);
        renderRange(*engine, input, actual, before, input.length(), {frame}, 0);

        // The ring held frame - fill finished samples, then the tail of the last frame.
        expectSameOutput(actual, expected, 0, before + frame - fill);
        for (int e = 0; e < 2; ++e)
            for (int i = before + 2 * frame - fill; i < input.length(); ++i)
                ASSERT_EQ(actual.ears[e][static_cast<size_t>(i)], 0.0f) << "ear " << e << " sample " << i;
        EXPECT_GT(peak(expected.ears[0]), 0.01f);
    }
}
