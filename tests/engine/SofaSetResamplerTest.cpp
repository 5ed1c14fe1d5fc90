#include "SofaSetResampler.h"
#include "Resampler.h"
#include "SofaFixtureSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using sofa_fixture::memorySet;

namespace
{
// A set of three measurements whose responses are 100 random taps followed by silence, so
// resampling never cuts anything but the kernel's far tail.
SofaHrirSet randomSet(uint32_t rate, int irLength)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> taps(-0.5f, 0.5f);
    SofaHrirSet set = memorySet(
        {{0, 0, 1.5f}, {90, 10, 1.5f}, {270, -20, 1.5f}}, irLength,
        [&](int, int, int n) { return n < 100 ? taps(random) : 0.0f; }, rate);
    set.sampleRate = 44100; // what the file said, whatever rate the responses are at now
    set.delays = {0, 10, -3, 1000, 7, 5};
    return set;
}

// |H(f)| of the response of measurement m, ear, sampled at rate.
double magnitude(const SofaHrirSet& set, int m, int ear, double f)
{
    const float* h = set.impulseResponses.data() + (2 * m + ear) * set.irLength;
    std::complex<double> sum = 0;
    for (int n = 0; n < set.irLength; ++n)
        sum +=
            static_cast<double>(h[n]) * std::polar(1.0, -2.0 * std::numbers::pi * f * n / set.responseRate);
    return std::abs(sum);
}

TEST(SofaSetResamplerTest, EqualRatesGiveAnIdenticalCopy)
{
    const SofaHrirSet source = randomSet(48000, 256);
    SofaHrirSet copy;
    ASSERT_EQ(0, resampleSofaSet(source, 48000, copy));
    EXPECT_EQ(source.fileId, copy.fileId);
    EXPECT_EQ(source.irLength, copy.irLength);
    EXPECT_EQ(source.sampleRate, copy.sampleRate);
    EXPECT_EQ(source.responseRate, copy.responseRate);
    EXPECT_EQ(source.measurementCount, copy.measurementCount);
    EXPECT_EQ(source.delays, copy.delays);
    EXPECT_EQ(source.azimuth, copy.azimuth);
    EXPECT_EQ(source.elevation, copy.elevation);
    EXPECT_EQ(source.distance, copy.distance);
    EXPECT_EQ(source.impulseResponses, copy.impulseResponses);
}

TEST(SofaSetResamplerTest, NewRateScalesLengthAndDelaysAndKeepsTheRest)
{
    const SofaHrirSet source = randomSet(44100, 512);
    SofaHrirSet up;
    int32_t latency = -1;
    ASSERT_EQ(0, resampleSofaSet(source, 96000, up, &latency));
    // the responses start at their first sample and some delays are 0: the whole lead is latency
    const auto lead = static_cast<int32_t>(Resampler(44100, 96000).leadFor(0));
    EXPECT_GT(lead, 100);
    EXPECT_EQ(lead, latency);
    EXPECT_EQ(1115 + lead, up.irLength); // ceil(512 * 96000 / 44100) = 1115
    EXPECT_EQ(96000u, up.responseRate);
    EXPECT_EQ(44100u, up.sampleRate);
    EXPECT_EQ(source.fileId, up.fileId);
    EXPECT_EQ(3, up.measurementCount);
    EXPECT_EQ(size_t(3 * 2 * up.irLength), up.impulseResponses.size());
    // 10 * 96000 / 44100 = 21.77, -3 -> -6.53, 1000 -> 2176.9
    EXPECT_EQ((std::vector<int32_t>{0, 22, -7, 2177, 15, 11}), up.delays);
    EXPECT_EQ(source.azimuth, up.azimuth);
    EXPECT_EQ(source.elevation, up.elevation);
    EXPECT_EQ(source.distance, up.distance);
}

TEST(SofaSetResamplerTest, FiltersKeepTheirFrequencyResponse)
{
    for (const auto& [from, to] :
         {std::pair<uint32_t, uint32_t>{44100, 96000}, {96000, 44100}, {48000, 44100}})
    {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        const SofaHrirSet source = randomSet(from, 400);
        SofaHrirSet target;
        ASSERT_EQ(0, resampleSofaSet(source, to, target));
        const double passbandEdge = 0.9 * 0.5 * std::min(from, to);
        for (int m = 0; m < 3; ++m)
            for (double f = 0; f <= passbandEdge; f += passbandEdge / 50)
            {
                const double expected = magnitude(source, m, 1, f);
                ASSERT_NEAR(expected, magnitude(target, m, 1, f), 1e-4 * std::max(1.0, expected))
                    << m << " " << f;
            }
        // and from 96 kHz down, what lay above 22.05 kHz is gone instead of folded back
        if (to == 44100)
        {
            EXPECT_LT(magnitude(target, 0, 0, 22049.0), 1e-3 * magnitude(source, 0, 0, 22049.0));
        }
    }
}

TEST(SofaSetResamplerTest, OnsetsMoveWithTheRateAndRingingAheadIsKept)
{
    // Impulse at sample `at` with delays (left, right) at 48 kHz, taken to 96 kHz: the peaks
    // land at twice their times plus whatever latency the lead added, and the lead holds
    // the ringing ahead of the impulse, so the whole response is there (its sum is kept).
    struct Case
    {
        const char* name;
        int at;
        int32_t delayLeft;
        int32_t delayRight;
        bool latencyExpected;
        bool leadExpected;
    };
    const Case cases[] = {
        {"room neither in data nor delays", 30, 10, 0, true, true},
        {"delays take the lead", 0, 200, 230, false, true},
        {"leading zeros hold the ringing", 100, 10, 0, false, false},
    };
    const Resampler resampler(48000, 96000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SofaHrirSet source =
            memorySet({{0, 0, 1}}, 256, [&](int, int, int n) { return n == c.at ? 1.0f : 0.0f; });
        source.delays = {c.delayLeft, c.delayRight};
        SofaHrirSet target;
        int32_t latency = -1;
        ASSERT_EQ(0, resampleSofaSet(source, 96000, target, &latency));
        const auto lead = static_cast<int32_t>(resampler.leadFor(static_cast<size_t>(c.at)));
        EXPECT_EQ(c.leadExpected, lead > 0);
        EXPECT_EQ(512 + lead, target.irLength);
        EXPECT_EQ(c.latencyExpected ? lead : 0, latency);

        std::vector<float> left(SofaHrirSet::timeBufferLength), right(SofaHrirSet::timeBufferLength);
        target.fetchNearest(left.data(), right.data(), 0, 0, 1.0f);
        auto peakOf = [](const std::vector<float>& x)
        { return std::max_element(x.begin(), x.end()) - x.begin(); };
        EXPECT_EQ(2 * (c.delayLeft + c.at) + latency, peakOf(left));
        EXPECT_EQ(2 * (c.delayRight + c.at) + latency, peakOf(right));
        double sum = 0;
        for (const float v : left)
            sum += v;
        EXPECT_NEAR(1.0, sum, 1e-5); // unit gain at DC, times 96000 / 48000 samples, times 48000 / 96000
    }
}

TEST(SofaSetResamplerTest, RefusesWhatItCannotDo)
{
    SofaHrirSet target = randomSet(48000, 64);
    EXPECT_EQ(-1, resampleSofaSet(SofaHrirSet{}, 48000, target));
    EXPECT_TRUE(target.isEmpty());

    const SofaHrirSet source = randomSet(48000, 64);
    EXPECT_EQ(-1, resampleSofaSet(source, 0, target));
    EXPECT_TRUE(target.isEmpty());

    // 1 Hz to 192 kHz would need 3 x 2 x 12.3 million samples, above the size limit
    SofaHrirSet slow = randomSet(1, 64);
    EXPECT_EQ(-1, resampleSofaSet(slow, 192000, target));
    EXPECT_TRUE(target.isEmpty());
    EXPECT_TRUE(target.impulseResponses.empty());
}
} // namespace
