// The head model as a set of impulse responses (HeadModelSet), checked against what a rigid
// sphere with ears behind the interaural axis must give: the parametric decoder's built-in
// responses and the listener of its tests come from it, so a fault here would pass unseen
// through every test that uses it on both sides.
#include "BinauralCues.h"
#include "HeadModelSet.h"
#include "ParametricTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace paramtest;

Ears responseAt(const SofaHrirSet& set, int m)
{
    Ears h;
    for (int ear = 0; ear < 2; ++ear)
    {
        const float* r = set.impulseResponses.data() + (2 * static_cast<std::size_t>(m) + static_cast<std::size_t>(ear)) *
                                                           static_cast<std::size_t>(set.irLength);
        (ear == 0 ? h.left : h.right).assign(r, r + set.irLength);
    }
    return h;
}

// Sum of the response: its gain at 0 Hz.
double dcGain(const Signal& h)
{
    double s = 0.0;
    for (const double v : h)
        s += v;
    return s;
}

double energy(const Signal& h, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t n = from; n < to && n < h.size(); ++n)
        e += h[n] * h[n];
    return e;
}

TEST(HeadModelSet, GridCoversTheSphereOnceAtItsSpacing)
{
    const auto directions = HeadModelSet::gridDirections();
    // 72 azimuths on each of the 35 rings between the poles, and the two poles.
    EXPECT_EQ(72u * 35u + 2u, directions.size());
    const auto set = HeadModelSet::make(48000, directions);
    ASSERT_EQ(static_cast<int>(directions.size()), set.measurementCount);
    EXPECT_FALSE(set.isEmpty());
    for (std::size_t m = 0; m < directions.size(); ++m)
    {
        const Vec3 back = Vec3::fromDegrees(set.azimuth[m], set.elevation[m]);
        ASSERT_GT(back.dot(directions[m]), 1.0 - 1e-9) << m;
    }
}

// Every response at every rate: at 0 Hz the gain that sets the built-in level (a sphere does
// not change what it cannot shade), the right ear the left ear of the mirrored direction, and the sound arriving at
// the ear nearer the source first and louder above 2 kHz, by the sphere's time difference.
TEST(HeadModelSet, ResponsesBehaveAsARigidSphereWithTwoMirroredEars)
{
    struct Case
    {
        double azimuth, elevation;
    };
    const Case cases[] = {{0.0, 0.0}, {90.0, 0.0}, {60.0, 20.0}, {135.0, -30.0}, {0.0, 90.0}};
    for (const uint32_t rate : {44100u, 48000u, 96000u})
    {
        SCOPED_TRACE(rate);
        std::vector<Vec3> directions;
        for (const auto& c : cases)
        {
            directions.push_back(Vec3::fromDegrees(c.azimuth, c.elevation));
            directions.push_back(Vec3::fromDegrees(-c.azimuth, c.elevation));
        }
        const auto set = HeadModelSet::make(rate, directions);
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            SCOPED_TRACE(cases[i].azimuth);
            const Ears h = responseAt(set, static_cast<int>(2 * i));
            const Ears mirrored = responseAt(set, static_cast<int>(2 * i + 1));
            EXPECT_NEAR(HeadModelSet::levelGain(), dcGain(h.left), 0.02 * HeadModelSet::levelGain());
            EXPECT_NEAR(HeadModelSet::levelGain(), dcGain(h.right), 0.02 * HeadModelSet::levelGain());
            for (std::size_t n = 0; n < h.left.size(); ++n)
            {
                ASSERT_EQ(h.left[n], mirrored.right[n]) << n;
                ASSERT_EQ(h.right[n], mirrored.left[n]) << n;
            }
            // The responses start at the lead they are given: ahead of half of it only the band
            // limit's ringing (under 1% of the energy, also for an ear facing the source, whose
            // response starts most sharply).
            const auto lead = static_cast<std::size_t>(HeadModelSet::leadSamples(rate));
            for (const auto* ear : {&h.left, &h.right})
                EXPECT_LT(energy(*ear, 0, lead / 2), 1e-2 * energy(*ear, 0, ear->size()));

            const auto l = binaural_cues::measure(h.left, h.right, rate);
            const double side = std::sin(cases[i].azimuth * pi / 180.0) * std::cos(cases[i].elevation * pi / 180.0);
            // A sphere of radius 8.75 cm: about 3 a / c (765 us) at low frequencies for a
            // source on the axis through the ears, in proportion to the sine nearer the front.
            EXPECT_NEAR(l.itdSeconds, side * 3.0 * 0.0875 / 343.0, 100e-6);
            if (std::abs(side) > 0.3)
                EXPECT_GT(side * l.ildDb, 3.0);
            else
                EXPECT_NEAR(l.ildDb, 0.0, 2.0);
        }
    }
}
} // namespace
