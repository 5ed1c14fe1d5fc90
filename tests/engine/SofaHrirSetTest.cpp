#include "SofaHrirSet.h"
#include "SofaFixtureSets.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int bufferLength = SofaHrirSet::timeBufferLength;

using sofa_fixture::labelledSet;

class FetchNearestTest : public ::testing::Test
{
  protected:
    // Which measurement the left buffer's first sample came from.
    int fetchedMeasurement(const SofaHrirSet& set, int az, int el, float dist = 1.0f)
    {
        set.fetchNearest(left.data(), right.data(), az, el, dist);
        return static_cast<int>(left[0] - 1.0f) / 100;
    }

    std::vector<float> left = std::vector<float>(bufferLength, -7.0f);
    std::vector<float> right = std::vector<float>(bufferLength, -7.0f);
};

TEST_F(FetchNearestTest, EmptySetGivesSilence)
{
    SofaHrirSet empty;
    empty.fetchNearest(left.data(), right.data(), 0, 0, 1.0f);
    EXPECT_EQ(std::vector<float>(bufferLength, 0.0f), left);
    EXPECT_EQ(std::vector<float>(bufferLength, 0.0f), right);
}

TEST_F(FetchNearestTest, PicksBySummedDistanceWithoutAzimuthWrap)
{
    // 359 is 359 away from 0, so 10 (10 away) wins
    EXPECT_EQ(1, fetchedMeasurement(labelledSet({{359, 0, 1}, {10, 0, 1}}, 4), 0, 0));
    // elevation and distance add to the azimuth difference
    EXPECT_EQ(0, fetchedMeasurement(labelledSet({{20, 0, 1}, {10, 8, 4.0f}}, 4), 0, 0));
    EXPECT_EQ(1, fetchedMeasurement(labelledSet({{20, 0, 1}, {10, 8, 1.0f}}, 4), 0, 0));
    // a horizontal-only set answers straight up with the frontal measurement
    EXPECT_EQ(2,
              fetchedMeasurement(labelledSet({{90, 0, 1}, {180, 0, 1}, {0, 0, 1}, {270, 0, 1}}, 4), 0, 90));
    // the distance asked for counts: 1.4 m measurements are all equally far from 1.0
    EXPECT_EQ(1, fetchedMeasurement(labelledSet({{0, 10, 1.4f}, {0, 5, 1.4f}, {0, -7, 1.4f}}, 4), 0, 0));
}

TEST_F(FetchNearestTest, TiesGoToTheHighestIndexAndNothingNearFallsBackToTheFirst)
{
    EXPECT_EQ(2, fetchedMeasurement(labelledSet({{10, 0, 1}, {350, 0, 1}, {0, 10, 1}, {0, 20, 1}}, 4), 0, 0));
    EXPECT_EQ(1, fetchedMeasurement(labelledSet({{0, 0, 1}, {0, 0, 1}}, 4), 0, 0));
    EXPECT_EQ(0, fetchedMeasurement(labelledSet({{5000, 0, 1}, {3000, 0, 1}}, 4), 0, 0));
    // exactly 1000 away still counts as within reach
    EXPECT_EQ(1, fetchedMeasurement(labelledSet({{5000, 0, 1}, {1000, 0, 1}}, 4), 0, 0));
}

TEST_F(FetchNearestTest, PlacesEachEarAtItsDelay)
{
    SofaHrirSet set = labelledSet({{0, 0, 1}}, 300);
    set.delays = {5, 40};
    set.fetchNearest(left.data(), right.data(), 0, 0, 1.0f);
    for (int i = 0; i < bufferLength; ++i)
    {
        ASSERT_EQ(i >= 5 && i < 305 ? 1.0f : 0.0f, left[static_cast<size_t>(i)]) << i;
        ASSERT_EQ(i >= 40 && i < 340 ? 2.0f : 0.0f, right[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(FetchNearestTest, DelaysOutsideTheBufferAreClamped)
{
    SofaHrirSet set = labelledSet({{0, 0, 1}}, 300);
    // negative: starts at 0; at or past the end (even the largest int): that ear is silent
    for (const int32_t late : {bufferLength, bufferLength + 1, INT32_MAX})
    {
        set.delays = {-20, late};
        set.fetchNearest(left.data(), right.data(), 0, 0, 1.0f);
        for (int i = 0; i < bufferLength; ++i)
        {
            ASSERT_EQ(i < 300 ? 1.0f : 0.0f, left[static_cast<size_t>(i)]) << i;
            ASSERT_EQ(0.0f, right[static_cast<size_t>(i)]) << i;
        }
    }
    set.delays = {INT32_MIN, 0};
    set.fetchNearest(left.data(), right.data(), 0, 0, 1.0f);
    EXPECT_EQ(1.0f, left[0]);
    EXPECT_EQ(0.0f, left[300]);
}

TEST_F(FetchNearestTest, ResponsesCutAtTheBufferEndFadeOverTenSamplesInBothEars)
{
    struct Case
    {
        int irLength;
        int32_t delayLeft;
        int32_t delayRight;
        bool cut;
    };
    const Case cases[] = {
        {60000, 0, 0, true},   {51200, 0, 0, false},
        {51195, 10, 0, true},  // only the left is cut, yet both fade
        {51190, 10, 0, false}, // the left ends exactly at the last sample
        {100, 51150, 0, true}, // the left keeps 50 of its 100 samples
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.irLength);
        SofaHrirSet set = labelledSet({{0, 0, 1}}, c.irLength);
        set.delays = {c.delayLeft, c.delayRight};
        set.fetchNearest(left.data(), right.data(), 0, 0, 1.0f);
        for (int i = 0; i < bufferLength; ++i)
        {
            const int k = bufferLength - 1 - i;
            const float fade = c.cut && k < 10 ? static_cast<float>(k) / 10.0f : 1.0f;
            const bool leftHas = i >= c.delayLeft && i < c.delayLeft + c.irLength;
            const bool rightHas = i >= c.delayRight && i < c.delayRight + c.irLength;
            ASSERT_EQ(leftHas ? 1.0f * fade : 0.0f, left[static_cast<size_t>(i)]) << i;
            ASSERT_EQ(rightHas ? 2.0f * fade : 0.0f, right[static_cast<size_t>(i)]) << i;
        }
    }
}

TEST(SofaHrirSetTest, ClearReleasesEverything)
{
    SofaHrirSet set = labelledSet({{0, 0, 1}, {90, 0, 1}}, 16);
    set.clear();
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(0, set.irLength);
    EXPECT_EQ(0u, set.sampleRate);
    EXPECT_EQ(0u, set.responseRate);
    EXPECT_EQ(0, set.measurementCount);
    EXPECT_EQ(0u, set.impulseResponses.capacity());
    EXPECT_EQ(0u, set.delays.capacity());
    EXPECT_EQ(0u, set.azimuth.capacity());
    EXPECT_EQ(0u, set.elevation.capacity());
    EXPECT_EQ(0u, set.distance.capacity());
}
} // namespace
