// The decode from every measurement on sets whose answer is known: responses that are pure
// delays and gains, the same delays given as onset delays or as leading silence, and sets
// whose directions leave the fit ill-posed.
#include "BinauralCues.h"
#include "DirectionWeights.h"
#include "SofaFixtureSets.h"
#include "SofaMagLsDesigner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

using sofa_fixture::Direction;

namespace
{
constexpr uint32_t rate = 48000;
constexpr int irLength = 256;
constexpr double headDelay = 150e-6; // seconds from the centre to an ear, for a source on its axis

// A head of pure delays and gains: ear e (left +1, right -1 along y) hears a source from unit
// direction u after leadIn + headDelay * (1 - e u.y) seconds, with gain 1 + 0.5 e u.y.
struct DelayHead
{
    static double cosToEar(const Direction& d, int ear)
    {
        const double a = d.azimuth * std::numbers::pi / 180.0;
        const double e = d.elevation * std::numbers::pi / 180.0;
        return (ear == 0 ? 1.0 : -1.0) * std::sin(a) * std::cos(e);
    }
    static int delaySamples(const Direction& d, int ear)
    {
        return 20 + static_cast<int>(std::lround(headDelay * (1.0 - cosToEar(d, ear)) * rate));
    }
    static float gain(const Direction& d, int ear) { return static_cast<float>(0.5 + 0.25 * cosToEar(d, ear)); }

    // The delays as onset delays of the set, the responses single impulses at sample 0.
    static SofaHrirSet withOnsetDelays(const std::vector<Direction>& directions)
    {
        auto set = sofa_fixture::memorySet(directions, irLength,
                                           [&](int m, int ear, int n)
                                           { return n == 0 ? gain(directions[static_cast<size_t>(m)], ear) : 0.0f; },
                                           rate);
        for (size_t m = 0; m < directions.size(); ++m)
            for (int ear = 0; ear < 2; ++ear)
                set.delays[2 * m + static_cast<size_t>(ear)] = delaySamples(directions[m], ear);
        return set;
    }
    // The same delays written into the responses as leading silence.
    static SofaHrirSet withLeadingSilence(const std::vector<Direction>& directions)
    {
        return sofa_fixture::memorySet(
            directions, irLength,
            [&](int m, int ear, int n)
            {
                const auto& d = directions[static_cast<size_t>(m)];
                return n == delaySamples(d, ear) ? gain(d, ear) : 0.0f;
            },
            rate);
    }
};

// Rings from -40 to 90 degrees of elevation, every 10 degrees, each ring with about 10
// degrees between its azimuths: dense where the rings are wide, nothing below -40.
std::vector<Direction> ringGrid()
{
    std::vector<Direction> directions;
    for (int elevation = -40; elevation <= 90; elevation += 10)
    {
        const int count = std::max(1, static_cast<int>(std::lround(36 * std::cos(elevation * std::numbers::pi / 180.0))));
        for (int i = 0; i < count; ++i)
            directions.push_back({360.0f * static_cast<float>(i) / static_cast<float>(count), static_cast<float>(elevation), 1.0f});
    }
    return directions;
}

// The ears' responses of the decode to a plane wave from a direction.
std::vector<double> decodedEar(const SofaMagLsDesigner& designer, int ear, const Direction& d)
{
    const double a = d.azimuth * std::numbers::pi / 180.0;
    const double e = d.elevation * std::numbers::pi / 180.0;
    const double gains[4] = {1.0 / std::sqrt(2.0), std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};
    std::vector<double> h(static_cast<size_t>(designer.partitionCount()) * 512, 0.0);
    for (int c = 0; c < 4; ++c)
        for (size_t n = 0; n < h.size(); ++n)
            h[n] += gains[c] * designer.filter(ear, c)[n];
    return h;
}

double energy(const std::vector<double>& h)
{
    double sum = 0.0;
    for (const double x : h)
        sum += x * x;
    return sum;
}

bool allFinite(const SofaMagLsDesigner& designer)
{
    for (int ear = 0; ear < 2; ++ear)
        for (int c = 0; c < 4; ++c)
            for (int n = 0; n < SofaMagLsDesigner::filterLength; ++n)
                if (!std::isfinite(designer.filter(ear, c)[n]))
                    return false;
    return true;
}
} // namespace

TEST(SofaMagLsDesigner, PureDelaysAndGainsKeepTheirCues)
{
    const auto directions = ringGrid();
    SofaMagLsDesigner designer;
    designer.design(DelayHead::withOnsetDelays(directions));
    std::printf("delay-and-gain head at %u Hz\n  azimuth | ILD (dB): set  decode | ITD (us): set  decode\n", rate);
    for (int azimuth = 0; azimuth < 360; azimuth += 30)
    {
        SCOPED_TRACE(azimuth);
        const Direction d{static_cast<float>(azimuth), 0.0f, 1.0f};
        const double itd = (DelayHead::delaySamples(d, 1) - DelayHead::delaySamples(d, 0)) / static_cast<double>(rate);
        const double ild = 20.0 * std::log10(DelayHead::gain(d, 0) / DelayHead::gain(d, 1));
        const auto cues = binaural_cues::measure(decodedEar(designer, 0, d), decodedEar(designer, 1, d), rate);
        std::printf("  %7d | %13.2f %7.2f | %14.0f %7.0f\n", azimuth, ild, cues.ildDb, itd * 1e6, cues.itdSeconds * 1e6);
        // Below the transition the complex fit follows delays this short closely.
        EXPECT_NEAR(cues.itdSeconds, itd, 0.1 * std::fabs(itd) + 25e-6);
        // Above it the magnitudes, a first-order pattern here, are fitted exactly; the
        // complex fit's share of 1 to 2 kHz costs about 1 dB towards the sides.
        EXPECT_NEAR(cues.ildDb, ild, 1.5);
        EXPECT_GT(std::fabs(cues.ildDb), std::fabs(ild) - 1.5);
    }
}

TEST(SofaMagLsDesigner, OnsetDelaysCountLikeLeadingSilence)
{
    const auto directions = ringGrid();
    SofaMagLsDesigner delayed, silent;
    delayed.design(DelayHead::withOnsetDelays(directions));
    silent.design(DelayHead::withLeadingSilence(directions));
    double worst = 0.0, peak = 0.0;
    for (int ear = 0; ear < 2; ++ear)
        for (int c = 0; c < 4; ++c)
            for (int n = 0; n < 512; ++n)
            {
                worst = std::max(worst, static_cast<double>(std::fabs(delayed.filter(ear, c)[n] - silent.filter(ear, c)[n])));
                peak = std::max(peak, static_cast<double>(std::fabs(silent.filter(ear, c)[n])));
            }
    EXPECT_GT(peak, 0.05);
    EXPECT_LT(worst, 1e-5 * peak);
}

TEST(SofaMagLsDesigner, ADelayBothEarsShareLeavesTheCuesAlone)
{
    // A head measured 4 cm in front of the loudspeakers' centre: from the front both ears hear
    // every measurement up to 6 samples (125 us) later than from behind. Only the difference
    // between the ears is a cue, and it must come out as from the centred head.
    const auto directions = ringGrid();
    const auto centred = DelayHead::withOnsetDelays(directions);
    auto offCentre = centred;
    for (size_t m = 0; m < directions.size(); ++m)
    {
        const double a = directions[m].azimuth * std::numbers::pi / 180.0;
        const double e = directions[m].elevation * std::numbers::pi / 180.0;
        const int later = static_cast<int>(std::lround(3.0 * (1.0 + std::cos(a) * std::cos(e))));
        offCentre.delays[2 * m] += later;
        offCentre.delays[2 * m + 1] += later;
    }
    SofaMagLsDesigner reference, shifted;
    reference.design(centred);
    shifted.design(offCentre);
    for (int azimuth = 0; azimuth < 360; azimuth += 30)
    {
        SCOPED_TRACE(azimuth);
        const Direction d{static_cast<float>(azimuth), 0.0f, 1.0f};
        const auto expected =
            binaural_cues::measure(decodedEar(reference, 0, d), decodedEar(reference, 1, d), rate);
        const auto cues = binaural_cues::measure(decodedEar(shifted, 0, d), decodedEar(shifted, 1, d), rate);
        EXPECT_NEAR(cues.itdSeconds, expected.itdSeconds, 3e-6);
        EXPECT_NEAR(cues.ildDb, expected.ildDb, 0.1);
    }
}

TEST(SofaMagLsDesigner, IllPosedSetsStayFiniteAndNearTheirMeasurements)
{
    struct Case
    {
        const char* name;
        std::vector<Direction> directions;
    };
    std::vector<Direction> horizon, ring30, five;
    for (int a = 0; a < 360; a += 15)
    {
        horizon.push_back({static_cast<float>(a), 0.0f, 1.0f});
        ring30.push_back({static_cast<float>(a), 30.0f, 1.0f});
    }
    five = {{0, 0, 1}, {90, 0, 1}, {180, 0, 1}, {270, 0, 1}, {0, 90, 1}};
    std::vector<Direction> ahead; // everything within 20 degrees of the front
    for (int a = -20; a <= 20; a += 10)
        for (int e = -20; e <= 20; e += 20)
            ahead.push_back({static_cast<float>(a < 0 ? a + 360 : a), static_cast<float>(e), 1.0f});
    std::vector<Direction> twice = five;
    twice.insert(twice.end(), five.begin(), five.end());
    const Case cases[] = {{"one ring", horizon}, {"one elevation", ring30}, {"five measurements", five},
                          {"all ahead", ahead}, {"each twice", twice}, {"one measurement", {{30, 10, 1}}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SofaMagLsDesigner designer;
        designer.design(DelayHead::withOnsetDelays(c.directions));
        ASSERT_TRUE(allFinite(designer));
        // Every measured direction comes out within 3 dB of its own level...
        for (const auto& d : c.directions)
            for (int ear = 0; ear < 2; ++ear)
            {
                const double level = 10.0 * std::log10(energy(decodedEar(designer, ear, d)) /
                                                       (DelayHead::gain(d, ear) * DelayHead::gain(d, ear)));
                EXPECT_NEAR(level, 0.0, 3.0) << d.azimuth << "/" << d.elevation << " ear " << ear;
            }
        // ...and no direction, measured or not, gets more than 6 dB above the loudest response.
        for (int a = 0; a < 360; a += 20)
            for (int e = -90; e <= 90; e += 30)
                for (int ear = 0; ear < 2; ++ear)
                    EXPECT_LT(10.0 * std::log10(energy(decodedEar(designer, ear, {static_cast<float>(a), static_cast<float>(e), 1.0f})) / 0.5625), 6.0)
                        << a << "/" << e;
    }
}

// A set measured on one ring cannot tell W from Z: at every measurement only W / sqrt(2) +
// Z sin(elevation) is seen. How the fit splits what the ring leaves open decides what a
// source straight above or below gets, and a split that leans on Z cancels one of them
// (with equal shares on a ring at 30 degrees, the source below gets exactly nothing). W must
// take it, so that both poles decode about as loud as the ring itself.
TEST(SofaMagLsDesigner, SingleRingSetsStillDecodeSourcesAboveAndBelow)
{
    const double loudest = 10.0 * std::log10(0.75 * 0.75); // DelayHead's ear facing the source
    std::printf("one ring of 24 directions: level of the poles against the loudest response (dB)\n"
                "  ring | above: left right | below: left right\n");
    for (const int elevation : {0, 30, -30, 60, -60})
    {
        SCOPED_TRACE(testing::Message() << "ring at " << elevation << " degrees");
        std::vector<Direction> ring;
        for (int a = 0; a < 360; a += 15)
            ring.push_back({static_cast<float>(a), static_cast<float>(elevation), 1.0f});
        SofaMagLsDesigner designer;
        designer.design(DelayHead::withOnsetDelays(ring));
        ASSERT_TRUE(allFinite(designer));

        double level[2][2]; // [pole][ear]
        for (int pole = 0; pole < 2; ++pole)
            for (int ear = 0; ear < 2; ++ear)
                level[pole][ear] =
                    10.0 * std::log10(energy(decodedEar(designer, ear, {0.0f, pole == 0 ? 90.0f : -90.0f, 1.0f}))) -
                    loudest;
        std::printf("  %4d | %12.2f %5.2f | %12.2f %5.2f\n", elevation, level[0][0], level[0][1], level[1][0],
                    level[1][1]);
        // The poles hear what the ring hears on average (0.5 against the loudest 0.75 of this
        // head, -3.5 dB), the one the ring faces away from less by the share Z still takes:
        // about 1.5 dB on the rings at 30 degrees, 3 dB at 60 (-6.4 dB in all). -9 dB leaves
        // room for a slightly different split; the pole an even split cancels falls to
        // nothing at 30 degrees and to -17 dB at 60.
        for (int pole = 0; pole < 2; ++pole)
            for (int ear = 0; ear < 2; ++ear)
            {
                EXPECT_GT(level[pole][ear], -9.0) << (pole == 0 ? "above" : "below") << ", ear " << ear;
                EXPECT_LT(level[pole][ear], 6.0) << (pole == 0 ? "above" : "below") << ", ear " << ear;
            }
    }
}

TEST(SofaMagLsDesigner, DuplicatedDirectionsShareTheirWeight)
{
    const auto directions = ringGrid();
    auto doubled = directions;
    doubled.insert(doubled.end(), directions.begin(), directions.end());
    SofaMagLsDesigner once, twice;
    once.design(DelayHead::withOnsetDelays(directions));
    twice.design(DelayHead::withOnsetDelays(doubled));
    double worst = 0.0;
    for (int ear = 0; ear < 2; ++ear)
        for (int c = 0; c < 4; ++c)
            for (int n = 0; n < 512; ++n)
                worst = std::max(worst, static_cast<double>(std::fabs(once.filter(ear, c)[n] - twice.filter(ear, c)[n])));
    EXPECT_LT(worst, 1e-4);
}

TEST(SofaMagLsDesigner, NothingUsableGivesSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        SofaHrirSet set;
    };
    Case cases[] = {
        {"empty set", SofaHrirSet{}},
        {"no direction a number", DelayHead::withOnsetDelays({{nan, 0, 1}, {0, nan, 1}})},
        {"silent responses", sofa_fixture::memorySet(ringGrid(), 64, [](int, int, int) { return 0.0f; }, rate)},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SofaMagLsDesigner designer;
        designer.design(DelayHead::withOnsetDelays(ringGrid()));
        EXPECT_EQ(1, designer.design(c.set));
        for (int ear = 0; ear < 2; ++ear)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(0.0, energy(std::vector<double>(designer.filter(ear, ch), designer.filter(ear, ch) + SofaMagLsDesigner::filterLength)));
    }
}

TEST(DirectionWeights, EachWeightIsTheShareOfTheSphereItStandsFor)
{
    // Evenly spread directions weigh the same.
    std::vector<DirectionWeights::Direction> even;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < 400; ++i)
    {
        const double z = 1.0 - (2.0 * i + 1.0) / 400.0;
        const double r = std::sqrt(1.0 - z * z);
        even.push_back({r * std::cos(golden * i), r * std::sin(golden * i), z});
    }
    const auto evenWeights = DirectionWeights::compute(even);
    const auto [low, high] = std::minmax_element(evenWeights.begin(), evenWeights.end());
    EXPECT_LT(*high / *low, 1.25);

    // A horizon four times as dense as the ring at 45 degrees: its directions weigh less.
    std::vector<DirectionWeights::Direction> uneven;
    for (int i = 0; i < 96; ++i)
        uneven.push_back({std::cos(i * std::numbers::pi / 48), std::sin(i * std::numbers::pi / 48), 0.0});
    const double c = std::sqrt(0.5);
    for (int i = 0; i < 24; ++i)
        uneven.push_back({c * std::cos(i * std::numbers::pi / 12), c * std::sin(i * std::numbers::pi / 12), c});
    const auto unevenWeights = DirectionWeights::compute(uneven);
    EXPECT_GT(unevenWeights[100] / unevenWeights[0], 2.0);

    double total = 0.0;
    for (const double w : unevenWeights)
        total += w;
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_TRUE(DirectionWeights::compute({}).empty());
}
