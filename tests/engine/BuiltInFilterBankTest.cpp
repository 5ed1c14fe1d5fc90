/*
 * Checks the built-in binaural filter tables by measured properties instead of stored reference
 * values. The helpers build on one another: single filters are summed into an ear's response to a
 * plane wave, its spectrum is evaluated, and from both ears come level and time differences. Most
 * tests walk the list of all type and band combinations and name the failing table in their
 * messages. Each table is measured at the nominal rate of its band, so the results in microseconds
 * and hertz are comparable across bands. There is no shared state and the tests may run in any
 * order.
 */
#include "BuiltInFilterBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
// The ear and channel numbers are the order in which filters lie in a table. The encoding array in
// earResponse follows the same W, X, Y, Z order.
constexpr int taps = BuiltInFilterBank::numTaps;
constexpr int left = 0;
constexpr int right = 1;
constexpr int channelW = 0;
constexpr int channelX = 1;
constexpr int channelY = 2;
constexpr int channelZ = 3;

// The rate each band's table was made for.
const std::vector<int> bandRates{44100, 48000, 88200, 96000, 192000};

const float* filter(const float* table, int ear, int channel)
{
    // The ear is the outer index: all channels of the left ear come first, then those of the
    // right. With four channels, Y of the right ear is filter 1 * 4 + 2 = 6 and starts at tap 6 *
    // taps.
    return table + (ear * BuiltInFilterBank::numChannels + channel) * taps;
}

double energy(const float* f, int from = 0, int to = taps)
{
    // The cast makes each product a double, so tiny tail energies keep their precision.
    double sum = 0.0;
    for (int n = from; n < to; ++n)
        sum += static_cast<double>(f[n]) * f[n];
    return sum;
}

int peakTap(const float* f)
{
    // Compares magnitudes, so a negative peak counts too; among equal peaks the earliest tap wins.
    return static_cast<int>(
        std::max_element(f, f + taps, [](float a, float b) { return std::abs(a) < std::abs(b); }) - f);
}

// What one ear hears from a plane wave of unit amplitude: W at the FuMa weighting, then
// X, Y, Z from azimuth (counter-clockwise from the front) and elevation in degrees.
std::vector<double> earResponse(const float* table, int ear, double azimuth, double elevation = 0.0)
{
    const double a = azimuth * std::numbers::pi / 180.0;
    const double e = elevation * std::numbers::pi / 180.0;
    // At azimuth 90 and elevation 0 this is about {0.707, 0, 1, 0}: the ear hears W scaled down
    // plus the whole Y filter.
    const double encoding[4] = {1.0 / std::sqrt(2.0), std::cos(a) * std::cos(e), std::sin(a) * std::cos(e),
                                std::sin(e)};
    std::vector<double> h(taps, 0.0);
    for (int c = 0; c < 4; ++c)
        for (int n = 0; n < taps; ++n)
            h[static_cast<size_t>(n)] += encoding[c] * filter(table, ear, c)[n];
    return h;
}

std::complex<double> spectrum(const std::vector<double>& h, double frequency, double sampleRate)
{
    // Sums the Fourier series directly, so any frequency can be asked for, not just the bins of an
    // FFT.
    std::complex<double> sum;
    for (size_t n = 0; n < h.size(); ++n)
        sum +=
            h[n] * std::polar(1.0, -2.0 * std::numbers::pi * frequency * static_cast<double>(n) / sampleRate);
    return sum;
}

// Left-to-right level difference in dB over 1 kHz to 16 kHz (or below the top of the band).
double levelDifference(const float* table, double sampleRate, double azimuth, double elevation = 0.0)
{
    const auto l = earResponse(table, left, azimuth, elevation);
    const auto r = earResponse(table, right, azimuth, elevation);
    double powerLeft = 0.0;
    double powerRight = 0.0;
    // Steps of 5 percent give each octave about the same number of points. For the rates in
    // bandRates the limit is 16 kHz, since even 0.45 * 44100 is 19845.
    for (double f = 1000.0; f <= std::min(16000.0, 0.45 * sampleRate); f *= 1.05)
    {
        powerLeft += std::norm(spectrum(l, f, sampleRate));
        powerRight += std::norm(spectrum(r, f, sampleRate));
    }
    // Powers are summed before the ratio is taken, so a deep notch at one frequency in one ear
    // cannot dominate the result.
    return 10.0 * std::log10(powerLeft / powerRight);
}

// How much earlier the left ear hears the source, in microseconds: the interaural phase
// delay averaged over 200 Hz to 800 Hz.
double timeDifference(const float* table, double sampleRate, double azimuth, double elevation = 0.0)
{
    const auto l = earResponse(table, left, azimuth, elevation);
    const auto r = earResponse(table, right, azimuth, elevation);
    double sum = 0.0;
    int count = 0;
    // A delay d turns the phase by -2 pi f d, so an earlier left ear gives a positive angle. The
    // angle is known only within half a period, 625 microseconds at 800 Hz, so a higher upper
    // limit would wrap at shorter delays.
    for (double f = 200.0; f <= 800.0; f += 50.0, ++count)
        sum +=
            std::arg(spectrum(l, f, sampleRate) / spectrum(r, f, sampleRate)) / (2.0 * std::numbers::pi * f);
    return 1e6 * sum / count;
}

// Mean over directions and over 200 Hz to 8 kHz of the power one ear receives from a plane
// wave: |W|^2 / 2 + (|X|^2 + |Y|^2 + |Z|^2) / 3 for W at the FuMa weighting.
double diffuseFieldPower(const float* table, double sampleRate)
{
    std::vector<double> h(taps);
    double sum = 0.0;
    int count = 0;
    for (double f = 200.0; f <= 8000.0; f *= 1.05, ++count)
        for (int c = 0; c < 4; ++c)
        {
            std::copy(filter(table, left, c), filter(table, left, c) + taps, h.begin());
            // The products of different channels average to zero over all directions, so their
            // powers simply add. The mean square of each of X, Y and Z is 1/3.
            sum += std::norm(spectrum(h, f, sampleRate)) / (c == channelW ? 2.0 : 3.0);
        }
    return sum / count;
}

// Bands count from 1, hence the subtraction in rate(). The data is looked up through that rate, so
// it depends on the mapping checked by BandFollowsTheSampleRate.
struct Table
{
    int type;
    int band;
    const float* data() const { return BuiltInFilterBank::table(rate(), type); }
    int rate() const { return bandRates[static_cast<size_t>(band - 1)]; }
};

std::vector<Table> allTables()
{
    std::vector<Table> tables;
    for (int type = 0; type < BuiltInFilterBank::numTypes; ++type)
        for (int band = 1; band <= BuiltInFilterBank::numBands; ++band)
            tables.push_back({type, band});
    return tables;
}

std::string name(const Table& t)
{
    return "type " + std::to_string(t.type) + " band " + std::to_string(t.band);
}
} // namespace

// The pairs 45999/46000 and 143999/144000 pin the first rate of a higher band. Every rate must
// also yield the very same table pointer as its band's nominal rate.
TEST(BuiltInFilterBank, BandFollowsTheSampleRate)
{
    const struct
    {
        int rate;
        int band;
    } cases[] = {{8000, 1},  {44100, 1},  {45999, 1},  {46000, 2},  {48000, 2}, {88200, 3},
                 {96000, 4}, {143999, 4}, {144000, 5}, {176400, 5}, {192000, 5}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(BuiltInFilterBank::bandForSampleRate(c.rate), c.band) << c.rate << " Hz";
        for (int type = 0; type < BuiltInFilterBank::numTypes; ++type)
            EXPECT_EQ(BuiltInFilterBank::table(c.rate, type),
                      BuiltInFilterBank::table(bandRates[c.band - 1], type))
                << c.rate << " Hz, type " << type;
    }
}

// Tables are told apart by address. Each one is added only after the search, so it is never
// compared with itself.
TEST(BuiltInFilterBank, EveryTypeAndBandHasItsOwnTable)
{
    std::vector<const float*> seen;
    for (const auto& t : allTables())
    {
        ASSERT_NE(t.data(), nullptr) << name(t);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), t.data()), seen.end()) << name(t);
        seen.push_back(t.data());
    }
}

// Types -1 and 3 lie just outside the valid range of 0 to 2.
TEST(BuiltInFilterBank, NoTableForUnknownTypes)
{
    for (const int type : {-1, 3, 100})
        for (const int rate : {44100, 192000})
            EXPECT_EQ(BuiltInFilterBank::table(rate, type), nullptr)
                << "type " << type << ", " << rate << " Hz";
}

// LoudnessIsTheSameForEveryTypeAndRate relies on this when it measures the initial table at 44100
// Hz.
TEST(BuiltInFilterBank, InitialTableIsTypeZeroOfTheLowestBand)
{
    EXPECT_EQ(BuiltInFilterBank::initialTable(), BuiltInFilterBank::table(44100, 0));
}

TEST(BuiltInFilterBank, SymmetriesAreExact)
{
    for (const auto& t : allTables())
    {
        if (t.type == 2)
            continue; // the simple decode promises no symmetry
        const float* table = t.data();
        for (int n = 0; n < taps; ++n)
        {
            // Mirroring left and right flips the sign of Y alone, so Y must be negated between the
            // ears while W, X and Z, checked below for type 1, must be equal.
            ASSERT_EQ(filter(table, right, channelY)[n], -filter(table, left, channelY)[n])
                << name(t) << " tap " << n;
            if (t.type != 1)
                continue;
            for (const int c : {channelW, channelX, channelZ})
                ASSERT_EQ(filter(table, right, c)[n], filter(table, left, c)[n])
                    << name(t) << " channel " << c << " tap " << n;
        }
    }
}

// At azimuth 0 the sine is exactly zero, so Y drops out and both ears sum identical values. That
// is why exact equality holds here without a tolerance.
TEST(BuiltInFilterBank, FrontalSourceReachesBothEarsAlikeWithTheSymmetricType)
{
    for (int band = 1; band <= BuiltInFilterBank::numBands; ++band)
    {
        const Table t{1, band};
        for (const double elevation : {0.0, 40.0, -30.0})
            EXPECT_EQ(earResponse(t.data(), left, 0.0, elevation),
                      earResponse(t.data(), right, 0.0, elevation))
                << name(t) << " elevation " << elevation;
    }
}

TEST(BuiltInFilterBank, SourceOnOneSideIsLouderAndEarlierOnThatSide)
{
    for (const auto& t : allTables())
    {
        const double rate = t.rate();
        const double ildLeft = levelDifference(t.data(), rate, 90.0);
        const double itdLeft = timeDifference(t.data(), rate, 90.0);
        EXPECT_GT(ildLeft, 5.0) << name(t);
        EXPECT_GT(itdLeft, 400.0) << name(t);
        EXPECT_LT(itdLeft, 900.0) << name(t);

        // The same source on the right: the cues change sides.
        EXPECT_NEAR(levelDifference(t.data(), rate, 270.0), -ildLeft, 0.5) << name(t);
        // The mirrored cues get a tolerance because only type 1 has fully mirrored ears.
        EXPECT_NEAR(timeDifference(t.data(), rate, 270.0), -itdLeft, 20.0) << name(t);

        // In front and behind neither ear is favoured.
        for (const double azimuth : {0.0, 180.0})
        {
            EXPECT_NEAR(levelDifference(t.data(), rate, azimuth), 0.0, 0.5)
                << name(t) << " azimuth " << azimuth;
            EXPECT_NEAR(timeDifference(t.data(), rate, azimuth), 0.0, 20.0)
                << name(t) << " azimuth " << azimuth;
        }
    }
}

// Each 20 degree step must add more than 30 microseconds to the delay. The level difference only
// has to stay above 1 dB; it need not grow.
TEST(BuiltInFilterBank, TimeDifferenceGrowsAsTheSourceMovesToTheSide)
{
    for (const auto& t : allTables())
    {
        double previous = timeDifference(t.data(), t.rate(), 0.0);
        for (const double azimuth : {20.0, 40.0, 60.0, 80.0})
        {
            const double itd = timeDifference(t.data(), t.rate(), azimuth);
            EXPECT_GT(itd, previous + 30.0) << name(t) << " azimuth " << azimuth;
            EXPECT_GT(levelDifference(t.data(), t.rate(), azimuth), 1.0) << name(t) << " azimuth " << azimuth;
            previous = itd;
        }
    }
}

TEST(BuiltInFilterBank, ScaleAndTimingFollowTheSampleRate)
{
    for (const auto& t : allTables())
    {
        const float* table = t.data();
        const double rate = t.rate();

        // The first wavefront reaches the head half a millisecond into the filter.
        const int peak = peakTap(filter(table, left, channelW));
        // The limits are times turned into taps and rounded down: 19 to 39 at 44100 Hz, 86 to 172
        // at 192000 Hz. A table made for another rate would tend to miss them.
        EXPECT_GE(peak, static_cast<int>(0.45e-3 * rate)) << name(t);
        EXPECT_LE(peak, static_cast<int>(0.9e-3 * rate)) << name(t);

        for (int c = 0; c < 4; ++c)
        {
            const double e = energy(filter(table, left, c));
            EXPECT_GT(e, 1e-3) << name(t) << " channel " << c;
            EXPECT_LT(e, 1.0) << name(t) << " channel " << c;
        }
        EXPECT_GT(energy(filter(table, left, channelW)), 0.1) << name(t);
    }
}

// Half a decibel is a power ratio of about 1.12. As each table is held against the same reference,
// two tables can differ by at most 1 dB.
TEST(BuiltInFilterBank, LoudnessIsTheSameForEveryTypeAndRate)
{
    const double reference = diffuseFieldPower(BuiltInFilterBank::initialTable(), 44100.0);
    for (const auto& t : allTables())
        EXPECT_NEAR(10.0 * std::log10(diffuseFieldPower(t.data(), t.rate()) / reference), 0.0, 0.5)
            << name(t);
}

TEST(BuiltInFilterBank, FiltersFadeOutWithinTheirTaps)
{
    for (const auto& t : allTables())
        for (int f = 0; f < 8; ++f)
        {
            const float* h = t.data() + f * taps;
            // The last 32 taps may hold less than a millionth of the filter's energy, 60 dB down,
            // so the end of the table does not cut off an audible tail.
            EXPECT_LT(energy(h, taps - 32, taps), 1e-6 * energy(h)) << name(t) << " filter " << f;
            EXPECT_LT(std::abs(h[taps - 1]), 1e-5) << name(t) << " filter " << f;
        }
}

TEST(BuiltInFilterBank, SimpleTypeIsDominatedByWAndYWithAllFiltersPeakingTogether)
{
    for (int band = 1; band <= BuiltInFilterBank::numBands; ++band)
    {
        const Table t{2, band};
        const float* table = t.data();
        // Takes the weaker of W and Y, so X and Z must lie at least 10 dB below both.
        const double strong =
            std::min(energy(filter(table, left, channelW)), energy(filter(table, left, channelY)));
        for (const int c : {channelX, channelZ})
            EXPECT_LT(energy(filter(table, left, c)), 0.1 * strong) << name(t) << " channel " << c;

        // The left W filter sets the tap that all eight filters must share. peakTap ignores the
        // sign, so an inverted Y filter still matches.
        const int peak = peakTap(filter(table, left, channelW));
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ(peakTap(table + f * taps), peak) << name(t) << " filter " << f;
    }
}
