// The parametric decoder against the listener it renders for: single plane waves of noise from
// 37 directions, each ear's third-octave levels, the interaural level and time differences
// and the spectral differences between front and back and between above and below, against
// the same noise through the set's own response at that direction. Once with the MIT KEMAR set
// of Debian's libmysofa1 as listener and as loaded set (skipped when it is not installed), once
// with our head model as listener and its dense set as the built-in one. The linear
// first-order decode of the same set is measured alongside, for comparison.
#include "BuiltInFilterBank.h"
#include "HeadModelSet.h"
#include "ParametricTestSupport.h"
#include "SofaMagLsDesigner.h"
#include "SofaReader.h"
#include "SofaSetResampler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace
{
using namespace paramtest;

constexpr const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
// 1.5 s of noise a direction, analysed from 0.25 s on.
constexpr double seconds = 1.5;
constexpr double settling = 0.25;

// On the horizon every 30 degrees, 20 degrees above and below every 45, 40 degrees above and
// below every 90, and straight above: all of them measured in the KEMAR set and nodes of the
// decoder's grid.
std::vector<Direction> studyDirections()
{
    std::vector<Direction> d;
    for (int a = 0; a < 360; a += 30)
        d.push_back({double(a), 0.0});
    for (const int e : {20, -20})
        for (int a = 0; a < 360; a += 45)
            d.push_back({double(a), double(e)});
    for (const int e : {40, -40})
        for (int a = 0; a < 360; a += 90)
            d.push_back({double(a), double(e)});
    d.push_back({0.0, 90.0});
    return d;
}

struct Row
{
    Direction direction;
    Listening reference, parametric, linear;
};

struct Figures
{
    double bandError = 0.0, bandErrorMax = 0.0;
    double ildError = 0.0, ildErrorMax = 0.0; // horizon
    double itdError = 0.0, itdErrorMax = 0.0; // horizon
    double highItdError = 0.0, highItdErrorMax = 0.0; // horizon, 2 to 16 kHz
    double frontBack = 0.0, upDown = 0.0;
};

using ResponseAt = std::function<Ears(Direction)>;

std::vector<Row> study(ParametricDecoder& decoder, const ResponseAt& reference, const ResponseAt& linear,
                       const std::vector<Direction>& directions, double rate)
{
    const auto length = static_cast<std::size_t>(seconds * rate);
    const auto settled = static_cast<std::size_t>(settling * rate);
    std::vector<Row> rows;
    unsigned seed = 1;
    for (const auto& d : directions)
    {
        const Signal s = gaussianNoise(length, seed++);
        decoder.reset();
        const Ears out = render(decoder, planeWave(s, d));
        const Ears h = reference(d), g = linear(d);
        const Ears ref{convolve(s, h.left, ParametricDecoder::latencySamples),
                       convolve(s, h.right, ParametricDecoder::latencySamples)};
        const Ears lin{convolve(s, g.left, ParametricDecoder::latencySamples),
                       convolve(s, g.right, ParametricDecoder::latencySamples)};
        rows.push_back({d, listen(ref, settled, rate), listen(out, settled, rate), listen(lin, settled, rate)});
    }
    return rows;
}

// The level differences between two directions, ear by ear and band by band.
std::vector<double> differences(const Listening& a, const Listening& b)
{
    std::vector<double> d;
    for (std::size_t i = 0; i < a.leftDb.size(); ++i)
    {
        d.push_back(a.leftDb[i] - b.leftDb[i]);
        d.push_back(a.rightDb[i] - b.rightDb[i]);
    }
    return d;
}

Figures figuresOf(const std::vector<Row>& rows, Listening Row::*rendering)
{
    Figures f;
    int bands = 0, horizon = 0;
    // Directions by half degrees.
    std::map<std::pair<long, long>, const Row*> at;
    for (const auto& row : rows)
    {
        at[{std::lround(2.0 * row.direction.azimuth), std::lround(2.0 * row.direction.elevation)}] = &row;
        const Listening& l = row.*rendering;
        for (std::size_t i = 0; i < l.leftDb.size(); ++i)
            for (const double e : {l.leftDb[i] - row.reference.leftDb[i], l.rightDb[i] - row.reference.rightDb[i]})
            {
                f.bandError += std::abs(e);
                f.bandErrorMax = std::max(f.bandErrorMax, std::abs(e));
                ++bands;
            }
        if (row.direction.elevation == 0.0)
        {
            const double ild = std::abs(l.ildDb - row.reference.ildDb);
            const double itd = std::abs(l.itdSeconds - row.reference.itdSeconds);
            const double highItd = std::abs(l.highItdSeconds - row.reference.highItdSeconds);
            f.ildError += ild;
            f.itdError += itd;
            f.highItdError += highItd;
            f.highItdErrorMax = std::max(f.highItdErrorMax, highItd);
            f.ildErrorMax = std::max(f.ildErrorMax, ild);
            f.itdErrorMax = std::max(f.itdErrorMax, itd);
            ++horizon;
        }
    }
    f.bandError /= bands;
    f.ildError /= horizon;
    f.itdError /= horizon;
    f.highItdError /= horizon;

    // Pairs mirrored front to back (azimuth a and 180 - a) and up to down (e and -e).
    std::vector<double> fbReference, fbRendered, udReference, udRendered;
    for (const auto& [key, row] : at)
    {
        const auto [a, e] = key;
        const long back = (1080 - a) % 720;
        if ((a < 180 || a > 540) && at.count({back, e}))
        {
            const Row* other = at[{back, e}];
            const auto r = differences(row->reference, other->reference);
            const auto x = differences(row->*rendering, other->*rendering);
            fbReference.insert(fbReference.end(), r.begin(), r.end());
            fbRendered.insert(fbRendered.end(), x.begin(), x.end());
        }
        if (e > 0 && e < 180 && at.count({a, -e}))
        {
            const Row* other = at[{a, -e}];
            const auto r = differences(row->reference, other->reference);
            const auto x = differences(row->*rendering, other->*rendering);
            udReference.insert(udReference.end(), r.begin(), r.end());
            udRendered.insert(udRendered.end(), x.begin(), x.end());
        }
    }
    f.frontBack = correlation(fbReference, fbRendered);
    f.upDown = correlation(udReference, udRendered);
    return f;
}

double bandErrorOf(const Row& row, const Listening& l)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < l.leftDb.size(); ++i)
        sum += std::abs(l.leftDb[i] - row.reference.leftDb[i]) + std::abs(l.rightDb[i] - row.reference.rightDb[i]);
    return sum / (2.0 * static_cast<double>(l.leftDb.size()));
}

void print(const char* label, const std::vector<Row>& rows)
{
    std::printf("%s\n  azimuth elevation | band error dB: param  linear | ILD dB: set  param  linear | "
                "ITD us: set  param  linear | ITD 2-16 kHz us: set  param  linear\n",
                label);
    for (const auto& r : rows)
        std::printf("  %7.1f %9.1f | %20.2f %7.2f | %11.1f %6.1f %7.1f | %11.0f %6.0f %7.0f | %20.0f %6.0f %7.0f\n",
                    r.direction.azimuth, r.direction.elevation, bandErrorOf(r, r.parametric), bandErrorOf(r, r.linear),
                    r.reference.ildDb, r.parametric.ildDb, r.linear.ildDb, r.reference.itdSeconds * 1e6,
                    r.parametric.itdSeconds * 1e6, r.linear.itdSeconds * 1e6, r.reference.highItdSeconds * 1e6,
                    r.parametric.highItdSeconds * 1e6, r.linear.highItdSeconds * 1e6);
    const Figures p = figuresOf(rows, &Row::parametric), l = figuresOf(rows, &Row::linear);
    std::printf("  %-10s | band error mean/max dB | ILD error mean/max dB | ITD error mean/max us | ITD 2-16 kHz "
                "error us | front/back | up/down\n",
                "");
    for (const auto& [name, f] : {std::pair{"parametric", p}, std::pair{"linear", l}})
        std::printf("  %-10s | %11.2f / %5.2f | %10.2f / %5.2f | %10.0f / %5.0f | %12.0f / %5.0f | %10.2f | %7.2f\n", name,
                    f.bandError, f.bandErrorMax, f.ildError, f.ildErrorMax, f.itdError * 1e6, f.itdErrorMax * 1e6,
                    f.highItdError * 1e6, f.highItdErrorMax * 1e6, f.frontBack, f.upDown);
}

// The linear decode's response to a plane wave from d, from its eight filters.
Ears linearResponse(const std::function<const float*(int ear, int channel)>& filter, int taps, Direction d)
{
    const double a = d.azimuth * pi / 180.0, e = d.elevation * pi / 180.0;
    const double gains[4] = {std::sqrt(0.5), std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};
    Ears h{Signal(static_cast<std::size_t>(taps), 0.0), Signal(static_cast<std::size_t>(taps), 0.0)};
    for (int ear = 0; ear < 2; ++ear)
        for (int c = 0; c < 4; ++c)
            for (int n = 0; n < taps; ++n)
                (ear == 0 ? h.left : h.right)[static_cast<std::size_t>(n)] += gains[c] * filter(ear, c)[n];
    return h;
}

// The time difference is held to its limit also from 2 kHz up, where hearing takes it from the
// envelopes: the linear decode has next to none there, the set's own responses up to 720 us.
void expectGoals(const Figures& f, double bandError, double ild, double itd, double frontBack, double upDown)
{
    EXPECT_LE(f.bandError, bandError);
    EXPECT_LE(f.ildErrorMax, ild);
    EXPECT_LE(f.itdErrorMax, itd);
    EXPECT_LE(f.highItdErrorMax, itd);
    EXPECT_GE(f.frontBack, frontBack);
    EXPECT_GE(f.upDown, upDown);
}

class ParametricPlaneWaves : public ::testing::TestWithParam<unsigned>
{
  protected:
    double rate = GetParam();
    std::string at(const char* what) const { return std::string(what) + " at " + std::to_string(GetParam()) + " Hz"; }
};

TEST_P(ParametricPlaneWaves, KemarAsListenerAndAsLoadedSet)
{
    if (!std::filesystem::exists(kemarPath))
        GTEST_SKIP() << kemarPath << " is not installed (Debian package libmysofa1)";
    SofaHrirSet asRead, set;
    SofaReadStatus status;
    ASSERT_EQ(0, readSofaFile(asRead, kemarPath, &status)) << status.message();
    ASSERT_EQ(0, resampleSofaSet(asRead, GetParam(), set));

    auto decoder = std::make_unique<ParametricDecoder>();
    decoder->prepare(set, rate);
    ASSERT_TRUE(decoder->isPrepared());
    SofaMagLsDesigner linear;
    linear.design(set);
    const int taps = linear.partitionCount() * 512;

    const auto rows = study(
        *decoder, [&](Direction d) { return measuredResponse(set, d); },
        [&](Direction d) { return linearResponse([&](int ear, int c) { return linear.filter(ear, c); }, taps, d); },
        studyDirections(), rate);
    print(at("KEMAR plane waves").c_str(), rows);
    expectGoals(figuresOf(rows, &Row::parametric), 1.5, 1.5, 80e-6, 0.8, 0.6);
}

TEST_P(ParametricPlaneWaves, HeadModelAsListenerAndAsBuiltInSet)
{
    auto decoder = std::make_unique<ParametricDecoder>();
    decoder->prepareHeadModel(rate);
    ASSERT_TRUE(decoder->isPrepared());
    const float* table = BuiltInFilterBank::table(static_cast<int>(GetParam()), 0);
    const auto reference = [this](Direction d)
    {
        const auto set = HeadModelSet::make(GetParam(), {Vec3::fromDegrees(d.azimuth, d.elevation)});
        return measuredResponse(set, d);
    };
    const auto builtIn = [&](Direction d)
    {
        return linearResponse([&](int ear, int c) { return table + (ear * 4 + c) * BuiltInFilterBank::numTaps; },
                              BuiltInFilterBank::numTaps, d);
    };

    const auto rows = study(*decoder, reference, builtIn, studyDirections(), rate);
    print(at("Head model plane waves, directions on the grid,").c_str(), rows);
    expectGoals(figuresOf(rows, &Row::parametric), 1.5, 1.5, 80e-6, 0.8, 0.6);

    // Between the nodes the decoder interpolates; the model is the truth there too. Half a
    // node's spacing off, mirrored so that the front/back and up/down pairs stay pairs. The
    // interpolation does not depend on the rate: one rate is enough.
    if (GetParam() != 48000u)
        return;
    std::vector<Direction> between;
    for (const auto& d : studyDirections())
    {
        const double a = d.azimuth + (std::cos(d.azimuth * pi / 180.0) >= 0.0 ? 2.5 : -2.5);
        const double e = d.elevation == 0.0 ? 0.0 : d.elevation + (d.elevation > 0.0 ? -2.5 : 2.5);
        between.push_back({a < 0.0 ? a + 360.0 : a, e});
    }
    const auto rowsBetween = study(*decoder, reference, builtIn, between, rate);
    print(at("Head model plane waves, directions between the nodes,").c_str(), rowsBetween);
    expectGoals(figuresOf(rowsBetween, &Row::parametric), 1.5, 1.5, 80e-6, 0.8, 0.6);
}

INSTANTIATE_TEST_SUITE_P(Rates, ParametricPlaneWaves, ::testing::Values(44100u, 48000u, 96000u),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });
} // namespace
