// The decode from every measurement, judged as a listener would on a real set no one here
// wrote: the MIT KEMAR set shipped in Debian's libmysofa1 package, used only as a data file.
// For noise arriving as a plane wave from 12 directions on the horizon, the interaural level
// and time differences of the decoded ears against those of the set's own measurement there.
#include "BinauralCues.h"
#include "SofaFilterDesigner.h"
#include "SofaMagLsDesigner.h"
#include "SofaReader.h"
#include "SofaSetResampler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <vector>

namespace
{
constexpr const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

struct CueRow
{
    int azimuth;
    binaural_cues::Cues measured;
    binaural_cues::Cues decoded;
    binaural_cues::Cues fiveDirections; // the first releases' decode, for comparison
};

// The ear responses of a decode to a plane wave from azimuth (degrees) on the horizon.
template <typename Designer>
std::vector<double> decodedEar(const Designer& designer, int ear, double azimuth)
{
    const double a = azimuth * std::numbers::pi / 180.0;
    const double gains[4] = {1.0 / std::sqrt(2.0), std::cos(a), std::sin(a), 0.0};
    std::vector<double> h(static_cast<std::size_t>(designer.partitionCount()) * 512, 0.0);
    for (int c = 0; c < 4; ++c)
        for (std::size_t n = 0; n < h.size(); ++n)
            h[n] += gains[c] * designer.filter(ear, c)[n];
    return h;
}

std::vector<CueRow> cueTable(const SofaHrirSet& set, const SofaMagLsDesigner& designer)
{
    SofaFilterDesigner five;
    five.design(set);
    std::vector<CueRow> rows;
    std::vector<float> left(SofaHrirSet::timeBufferLength), right(SofaHrirSet::timeBufferLength);
    const double rate = set.responseRate;
    for (int azimuth = 0; azimuth < 360; azimuth += 30)
    {
        set.fetchNearest(left.data(), right.data(), azimuth, 0, 1.0f);
        const std::size_t n = static_cast<std::size_t>(designer.partitionCount()) * 512;
        const std::vector<double> l(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(n));
        const std::vector<double> r(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(n));
        rows.push_back({azimuth, binaural_cues::measure(l, r, rate),
                        binaural_cues::measure(decodedEar(designer, 0, azimuth), decodedEar(designer, 1, azimuth),
                                               rate),
                        binaural_cues::measure(decodedEar(five, 0, azimuth), decodedEar(five, 1, azimuth), rate)});
    }
    return rows;
}

void printTable(const char* label, const std::vector<CueRow>& rows)
{
    std::printf("%s\n  azimuth | ILD 1-8 kHz (dB): set  decode  diff  (five) | ITD <1.2 kHz (us): set  decode  diff  "
                "(five)\n",
                label);
    for (const auto& row : rows)
        std::printf("  %7d | %22.1f %7.1f %5.1f %7.1f | %23.0f %7.0f %5.0f %7.0f\n", row.azimuth, row.measured.ildDb,
                    row.decoded.ildDb, row.decoded.ildDb - row.measured.ildDb, row.fiveDirections.ildDb,
                    row.measured.itdSeconds * 1e6, row.decoded.itdSeconds * 1e6,
                    (row.decoded.itdSeconds - row.measured.itdSeconds) * 1e6, row.fiveDirections.itdSeconds * 1e6);
}

class SofaMagLsKemarTest : public ::testing::TestWithParam<unsigned>
{
  protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kemarPath))
            GTEST_SKIP() << kemarPath << " is not installed (Debian package libmysofa1)";
        SofaReadStatus status;
        ASSERT_EQ(0, readSofaFile(asRead, kemarPath, &status)) << status.message();
        if (GetParam() != asRead.responseRate)
            ASSERT_EQ(0, resampleSofaSet(asRead, GetParam(), set));
        else
            set = asRead;
    }

    SofaHrirSet asRead;
    SofaHrirSet set;
};

TEST_P(SofaMagLsKemarTest, HorizonCuesFollowTheSetsOwnMeasurements)
{
    SofaMagLsDesigner designer;
    const auto start = std::chrono::steady_clock::now();
    designer.design(set);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto rows = cueTable(set, designer);
    char label[160];
    std::snprintf(label, sizeof label, "KEMAR at %u Hz, %d partitions, decoded in %.3f s", set.responseRate,
                  designer.partitionCount(), seconds);
    printTable(label, rows);

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.azimuth);
        EXPECT_NEAR(row.decoded.ildDb, row.measured.ildDb, 5.0);
        EXPECT_NEAR(row.decoded.itdSeconds, row.measured.itdSeconds, 250e-6);
        if (row.azimuth % 180 != 0)
        {
            // Left is positive for both cues.
            const double side = row.azimuth < 180 ? 1.0 : -1.0;
            EXPECT_GT(side * row.decoded.ildDb, 1.0);
            EXPECT_GT(side * row.decoded.itdSeconds, 100e-6);
        }
    }
    // Towards the side the time difference grows from 30 degrees to 60 and to 90, on the left
    // and, mirrored, on the right. From 60 degrees on, four channels hold the interaural phase
    // just short of half a period over most of the band below 1.2 kHz, so 60 and 90 degrees
    // come out within a few microseconds of each other: 90 may not fall below 60 by more
    // than 10 us.
    for (const int side : {1, -1})
    {
        SCOPED_TRACE(side > 0 ? "left" : "right");
        const auto itd = [&](int azimuth)
        {
            const auto row = static_cast<std::size_t>((360 + side * azimuth) % 360 / 30);
            return side * rows[row].decoded.itdSeconds;
        };
        EXPECT_GT(itd(60), itd(30) + 25e-6);
        EXPECT_GT(itd(90), itd(30) + 25e-6);
        EXPECT_GT(itd(90), itd(60) - 10e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SofaMagLsKemarTest, ::testing::Values(44100u, 96000u),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });
} // namespace
