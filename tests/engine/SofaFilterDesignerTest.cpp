#include "SofaFilterDesigner.h"
#include "SofaFixtureSets.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using sofa_fixture::Direction;
using sofa_fixture::memorySet;

namespace
{
constexpr int length = SofaFilterDesigner::filterLength;
enum Channel
{
    W,
    X,
    Y,
    Z
};

class SofaFilterDesignerTest : public ::testing::Test
{
  protected:
    std::vector<float> filterOf(int ear, int channel) const
    {
        const float* f = designer.filter(ear, channel);
        return std::vector<float>(f, f + length);
    }

    // Measurement m carries, per ear, a single impulse of a value unique to it, at a sample
    // unique to it: every filter sample then names the measurements that went into it.
    static float impulseValue(int m, int ear)
    {
        return (ear == 0 ? 1.0f : -1.0f) * static_cast<float>(m + 1) / 8.0f;
    }
    static int impulsePosition(int m, int ear) { return 3 * m + ear; }
    static SofaHrirSet impulseSet(const std::vector<Direction>& directions)
    {
        return memorySet(directions, 64,
                         [](int m, int ear, int n)
                         { return n == impulsePosition(m, ear) ? impulseValue(m, ear) : 0.0f; });
    }
    // What fetchNearest places for measurement m (zero delays).
    static std::vector<double> response(int m, int ear)
    {
        std::vector<double> h(length, 0.0);
        h[static_cast<size_t>(impulsePosition(m, ear))] = impulseValue(m, ear);
        return h;
    }

    SofaFilterDesigner designer;
};

TEST_F(SofaFilterDesignerTest, PartitionCountFollowsTheResponseLength)
{
    struct Case
    {
        int irLength;
        int partitions;
    };
    for (const Case c : {Case{256, 1}, Case{512, 1}, Case{513, 2}, Case{51200, 100}, Case{60000, 100}})
    {
        SCOPED_TRACE(c.irLength);
        const SofaHrirSet set =
            memorySet({{0, 0, 1}, {90, 0, 1}}, c.irLength, [](int, int, int) { return 0.25f; });
        EXPECT_EQ(c.partitions, designer.design(set));
        EXPECT_EQ(c.partitions, designer.partitionCount());
    }
}

TEST_F(SofaFilterDesignerTest, EmptySetGivesSilentFiltersOfOnePartition)
{
    designer.design(memorySet({{0, 0, 1}, {90, 0, 1}, {0, 90, 1}}, 100, [](int, int, int) { return 0.5f; }));
    ASSERT_NE(0.0f, designer.filter(0, W)[0]);
    EXPECT_EQ(1, designer.design(SofaHrirSet{}));
    for (int ear = 0; ear < 2; ++ear)
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(std::vector<float>(length, 0.0f), filterOf(ear, channel)) << ear << channel;
}

TEST_F(SofaFilterDesignerTest, IdenticalResponsesLeaveOnlyW)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> steps(-1024, 1024);
    std::vector<float> h(700);
    for (float& x : h)
        x = static_cast<float>(steps(random)) / 1024.0f;
    SofaHrirSet set =
        memorySet({{0, 0, 1}, {90, 0, 1}, {180, 0, 1}, {270, 0, 1}, {0, 90, 1}, {45, 30, 1}}, 700,
                  [&](int, int ear, int n) { return (ear == 0 ? 1.0f : 0.5f) * h[static_cast<size_t>(n)]; });
    for (size_t m = 0; m < 6; ++m)
    {
        set.delays[2 * m] = 3;
        set.delays[2 * m + 1] = 11;
    }
    EXPECT_EQ(2, designer.design(set));
    for (int ear = 0; ear < 2; ++ear)
    {
        std::vector<float> twiceH(length, 0.0f);
        for (size_t n = 0; n < h.size(); ++n)
            twiceH[n + (ear == 0 ? 3 : 11)] = 2.0f * (ear == 0 ? 1.0f : 0.5f) * h[n];
        EXPECT_EQ(twiceH, filterOf(ear, W)) << ear;
        for (const int channel : {X, Y, Z})
            EXPECT_EQ(std::vector<float>(length, 0.0f), filterOf(ear, channel)) << ear << channel;
    }
}

TEST_F(SofaFilterDesignerTest, DecodesFrontBackLeftRightAndUp)
{
    // file order shuffled, with two measurements no lookup should pick
    const std::vector<Direction> directions = {{45, 0, 1}, {180, 0, 1}, {0, 90, 1}, {270, 0, 1},
                                               {0, 0, 1},  {90, 0, 1},  {0, -45, 1}};
    const int front = 4, back = 1, leftSide = 5, rightSide = 3, up = 2;
    EXPECT_EQ(1, designer.design(impulseSet(directions)));
    for (int ear = 0; ear < 2; ++ear)
    {
        SCOPED_TRACE(ear);
        const auto hf = response(front, ear), hb = response(back, ear), hl = response(leftSide, ear),
                   hr = response(rightSide, ear), hu = response(up, ear);
        const auto w = filterOf(ear, W), x = filterOf(ear, X), y = filterOf(ear, Y), z = filterOf(ear, Z);
        for (size_t i = 0; i < static_cast<size_t>(length); ++i)
        {
            const double expectedW = 0.5 * (hf[i] + hb[i] + hl[i] + hr[i]);
            ASSERT_EQ(static_cast<float>(expectedW), w[i]) << i;
            ASSERT_EQ(static_cast<float>(hf[i] - hb[i]), x[i]) << i;
            ASSERT_EQ(static_cast<float>(hl[i] - hr[i]), y[i]) << i;
            ASSERT_EQ(static_cast<float>(2.0 * hu[i] - expectedW), z[i]) << i;
        }
    }
}

TEST_F(SofaFilterDesignerTest, HorizontalOnlySetTakesTheFrontForUp)
{
    const std::vector<Direction> directions = {{90, 0, 1}, {0, 0, 1}, {270, 0, 1}, {180, 0, 1}, {30, 0, 1}};
    designer.design(impulseSet(directions));
    for (int ear = 0; ear < 2; ++ear)
    {
        const auto hf = response(1, ear);
        const auto w = filterOf(ear, W), z = filterOf(ear, Z);
        for (size_t i = 0; i < static_cast<size_t>(length); ++i)
            ASSERT_EQ(static_cast<float>(2.0 * hf[i]), z[i] + w[i]) << i;
    }
}

TEST_F(SofaFilterDesignerTest, FourMeasurementsAreTheFiltersThemselves)
{
    // azimuth 0 is W, 90 X, 180 Y, 270 Z whatever the file order
    const std::vector<Direction> directions = {{270, 0, 1}, {0, 0, 1}, {180, 0, 1}, {90, 0, 1}};
    const int measurementFor[4] = {1, 3, 2, 0};
    SofaHrirSet set = impulseSet(directions);
    set.delays = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(1, designer.design(set));
    for (int ear = 0; ear < 2; ++ear)
        for (int channel = 0; channel < 4; ++channel)
        {
            const int m = measurementFor[channel];
            std::vector<float> expected(length, 0.0f);
            expected[static_cast<size_t>(impulsePosition(m, ear) + 2 * m + ear)] = impulseValue(m, ear);
            EXPECT_EQ(expected, filterOf(ear, channel)) << ear << channel;
        }
}

TEST_F(SofaFilterDesignerTest, OverlongResponsesAreCutAndFaded)
{
    const SofaHrirSet set =
        memorySet({{0, 0, 1}, {90, 0, 1}, {180, 0, 1}}, 60000, [](int, int, int) { return 0.125f; });
    EXPECT_EQ(100, designer.design(set));
    const float* w = designer.filter(0, W);
    // every lookup yields the same faded response, so W = 2h
    EXPECT_EQ(0.25f, w[length - 11]);
    for (int k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ(0.25f * static_cast<float>(k) / 10.0f, w[length - 1 - k]) << k;
}
} // namespace
