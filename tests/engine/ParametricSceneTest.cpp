// The parametric decoder on content a plane wave does not show: two sources at once (a
// speech-like harmonic sound on the left and noise in front), diffuse noise (the four channels
// of an ideal first-order diffuse field), sound without direction, and a source in a
// reverberant room. With the MIT KEMAR set of Debian's libmysofa1 as listener and loaded set
// (skipped when it is not installed) and with our head model and its dense set.
//
// Two sources: in each third-octave band where one source is at least 10 dB stronger than the
// other (each rendered alone), its interaural level difference and, below 1.2 kHz, its
// interaural time difference (from the phase of the band's cross-spectrum) in the rendering of
// both together against its rendering alone. The same through the set's own responses shows
// how far the mixture itself moves the cues. Diffuse noise: the interaural coherence per
// third-octave band against the set's diffuse-field coherence (all its directions, weighted by
// the share of the sphere each stands for), and how much the 20 ms band levels fluctuate
// beyond those of the linear decode.
#include "BuiltInFilterBank.h"
#include "DirectionWeights.h"
#include "HeadModelSet.h"
#include "ParametricTestSupport.h"
#include "SofaMagLsDesigner.h"
#include "SofaReader.h"
#include "SofaSetResampler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace
{
using namespace paramtest;

constexpr const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
constexpr double rate = 48000.0;

// A voice-like sound: harmonics of a gliding 140 Hz fundamental up to 4 kHz under three
// formants, spoken in syllables four times a second; unit power.
Signal speechLike(std::size_t length)
{
    Signal s(length, 0.0);
    double phase = 0.0;
    const double formants[3] = {500.0, 1500.0, 2500.0};
    for (std::size_t n = 0; n < length; ++n)
    {
        const double t = static_cast<double>(n) / rate;
        const double f0 = 140.0 * (1.0 + 0.03 * std::sin(2.0 * pi * 5.3 * t));
        phase += 2.0 * pi * f0 / rate;
        double v = 0.0;
        for (int h = 1; h * f0 < 4000.0; ++h)
        {
            const double f = h * f0;
            double envelope = 0.0;
            for (const double formant : formants)
                envelope += 1.0 / std::sqrt(1.0 + std::pow((f - formant) / 150.0, 2.0));
            v += envelope / std::sqrt(h) * std::sin(h * phase);
        }
        s[n] = v * (0.55 - 0.45 * std::cos(2.0 * pi * 4.0 * t));
    }
    double power = 0.0;
    for (const double v : s)
        power += v * v / static_cast<double>(length);
    for (double& v : s)
        v /= std::sqrt(power);
    return s;
}

Signal sum(const Signal& a, const Signal& b)
{
    Signal total = a;
    for (std::size_t n = 0; n < total.size(); ++n)
        total[n] += b[n];
    return total;
}

struct BandCues
{
    std::vector<double> power, ildDb;
    std::vector<Complex> cross; // summed over the band
    // The band's power as the decoder's 512-sample frames resolve it: per bin of a 512-point
    // Hann analysis within the band (or the one nearest its centre).
    std::vector<std::vector<double>> tiles;
};

BandCues bandCues(const Ears& ears, std::size_t from)
{
    const Spectra s = longTermSpectra(ears, from, ears.left.size(), rate);
    const Spectra coarse = longTermSpectra(ears, from, ears.left.size(), rate, ParametricDecoder::frameSize);
    BandCues c;
    for (const double centre : thirdOctaveCentres())
    {
        const double l = bandSum(s.left, s.binHz, centre), r = bandSum(s.right, s.binHz, centre);
        c.power.push_back(l + r);
        c.ildDb.push_back(decibels(l) - decibels(r));
        c.cross.push_back(bandSum(s.cross, s.binHz, centre));
        std::vector<double> tiles;
        const double low = centre * std::pow(2.0, -1.0 / 6.0), high = centre * std::pow(2.0, 1.0 / 6.0);
        for (std::size_t k = 0; k < coarse.left.size(); ++k)
            if (static_cast<double>(k) * coarse.binHz >= low && static_cast<double>(k) * coarse.binHz < high)
                tiles.push_back(coarse.left[k] + coarse.right[k]);
        if (tiles.empty())
        {
            const auto k = static_cast<std::size_t>(std::lround(centre / coarse.binHz));
            tiles.push_back(coarse.left[k] + coarse.right[k]);
        }
        c.tiles.push_back(tiles);
    }
    return c;
}

// At least 10 dB above the other source in the band, and in every one of its tiles.
bool dominates(const BandCues& one, const BandCues& other, std::size_t band, bool inTiles)
{
    if (!inTiles)
        return decibels(one.power[band]) >= decibels(other.power[band]) + 10.0;
    for (std::size_t t = 0; t < one.tiles[band].size(); ++t)
        if (decibels(one.tiles[band][t]) < decibels(other.tiles[band][t]) + 10.0)
            return false;
    return true;
}

// A listener: the set's response at a direction.
using ResponseAt = std::function<Ears(Direction)>;

struct SourceFigures
{
    // Bands where the source dominates in its tiles too: the parametric rendering of the
    // mixture against the source alone, and the same through the set's own responses.
    double ildMax = 0.0, itdMax = 0.0;
    double idealIldMax = 0.0, idealItdMax = 0.0;
    int bands = 0;
    // Bands where it dominates the third octave but not every tile of the decoder's frames.
    double unresolvedIldMax = 0.0, unresolvedItdMax = 0.0;
    int unresolvedBands = 0;
};

// Source `which` of the two (0 the speech-like sound on the left, 1 the noise in front).
std::array<SourceFigures, 2> twoSources(ParametricDecoder& decoder, const ResponseAt& response, const char* label)
{
    constexpr std::size_t length = 3 * 48000, settled = 24000;
    const Signal speech = speechLike(length);
    const Signal noise = gaussianNoise(length, 77);
    const Direction where[2] = {{60.0, 0.0}, {0.0, 0.0}};
    const BFormat alone[2] = {planeWave(speech, where[0]), planeWave(noise, where[1])};

    const auto rendered = [&](const BFormat& in)
    {
        decoder.reset();
        return bandCues(render(decoder, in), settled);
    };
    const auto ideal = [&](const Signal& s, Direction d)
    {
        const Ears h = response(d);
        return Ears{convolve(s, h.left), convolve(s, h.right)};
    };
    const BandCues alonePar[2] = {rendered(alone[0]), rendered(alone[1])};
    const BandCues bothPar = rendered(add(alone[0], alone[1]));
    const Ears idealAlone[2] = {ideal(speech, where[0]), ideal(noise, where[1])};
    const BandCues aloneIdeal[2] = {bandCues(idealAlone[0], settled), bandCues(idealAlone[1], settled)};
    const Ears idealBoth{sum(idealAlone[0].left, idealAlone[1].left), sum(idealAlone[0].right, idealAlone[1].right)};
    const BandCues bothIdeal = bandCues(idealBoth, settled);

    std::printf("%s\n  band Hz | source | ILD dB: alone  both (set: alone  both) | ITD us: alone  both (set: alone  "
                "both)\n",
                label);
    std::array<SourceFigures, 2> figures;
    const auto centres = thirdOctaveCentres();
    for (std::size_t b = 0; b < centres.size(); ++b)
        for (int which = 0; which < 2; ++which)
        {
            const auto i = static_cast<std::size_t>(which);
            if (!dominates(alonePar[i], alonePar[1 - i], b, false))
                continue;
            const bool resolved = dominates(alonePar[i], alonePar[1 - i], b, true);
            auto& f = figures[i];
            const double dIld = std::abs(bothPar.ildDb[b] - alonePar[i].ildDb[b]);
            const double dIdeal = std::abs(bothIdeal.ildDb[b] - aloneIdeal[i].ildDb[b]);
            const double omega = 2.0 * pi * centres[b];
            const auto itd = [omega](Complex c) { return std::arg(c) / omega; };
            double itdAlone = 0.0, itdBoth = 0.0, itdSetAlone = 0.0, itdSetBoth = 0.0, dItd = 0.0, dItdIdeal = 0.0;
            if (centres[b] <= 1200.0)
            {
                itdAlone = itd(alonePar[i].cross[b]);
                itdBoth = itd(bothPar.cross[b]);
                itdSetAlone = itd(aloneIdeal[i].cross[b]);
                itdSetBoth = itd(bothIdeal.cross[b]);
                dItd = std::abs(std::arg(bothPar.cross[b] / alonePar[i].cross[b])) / omega;
                dItdIdeal = std::abs(std::arg(bothIdeal.cross[b] / aloneIdeal[i].cross[b])) / omega;
            }
            if (resolved)
            {
                ++f.bands;
                f.ildMax = std::max(f.ildMax, dIld);
                f.idealIldMax = std::max(f.idealIldMax, dIdeal);
                f.itdMax = std::max(f.itdMax, dItd);
                f.idealItdMax = std::max(f.idealItdMax, dItdIdeal);
            }
            else
            {
                ++f.unresolvedBands;
                f.unresolvedIldMax = std::max(f.unresolvedIldMax, dIld);
                f.unresolvedItdMax = std::max(f.unresolvedItdMax, dItd);
            }
            std::printf("  %7.0f | %6s | %12.1f %5.1f %11.1f %5.1f  | %12.0f %5.0f %11.0f %5.0f%s\n", centres[b],
                        which == 0 ? "speech" : "noise", alonePar[i].ildDb[b], bothPar.ildDb[b], aloneIdeal[i].ildDb[b],
                        bothIdeal.ildDb[b], itdAlone * 1e6, itdBoth * 1e6, itdSetAlone * 1e6, itdSetBoth * 1e6,
                        resolved ? "" : "  (the other source dominates a tile)");
        }
    for (int which = 0; which < 2; ++which)
    {
        const auto& f = figures[static_cast<std::size_t>(which)];
        std::printf("  %s: %d bands, largest change by the other source: ILD %.2f dB, ITD %.0f us (through the set's "
                    "own responses: %.2f dB, %.0f us); %d bands the frames do not resolve: ILD %.2f dB, ITD %.0f us\n",
                    which == 0 ? "speech" : "noise", f.bands, f.ildMax, f.itdMax * 1e6, f.idealIldMax,
                    f.idealItdMax * 1e6, f.unresolvedBands, f.unresolvedIldMax, f.unresolvedItdMax * 1e6);
    }
    return figures;
}

// The set's diffuse field: per bin of a 4096-point transform, the direction-weighted mean
// powers and cross-spectrum of the two ears.
Spectra diffuseField(const SofaHrirSet& set)
{
    constexpr std::size_t size = 4096;
    std::vector<DirectionWeights::Direction> directions;
    for (int m = 0; m < set.measurementCount; ++m)
    {
        const double a = set.azimuth[static_cast<std::size_t>(m)] * pi / 180.0;
        const double e = set.elevation[static_cast<std::size_t>(m)] * pi / 180.0;
        directions.push_back({std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)});
    }
    const auto weights = DirectionWeights::compute(directions);
    Spectra s;
    s.binHz = set.responseRate / static_cast<double>(size);
    s.left.assign(size / 2 + 1, 0.0);
    s.right.assign(size / 2 + 1, 0.0);
    s.cross.assign(size / 2 + 1, 0.0);
    const Fft fft(static_cast<int>(size));
    for (int m = 0; m < set.measurementCount; ++m)
    {
        const auto i = static_cast<std::size_t>(m);
        std::vector<Complex> x(size);
        for (int ear = 0; ear < 2; ++ear)
        {
            const int delay = std::max(0, set.delays[2 * i + static_cast<std::size_t>(ear)]);
            const float* r = set.impulseResponses.data() +
                             (2 * i + static_cast<std::size_t>(ear)) * static_cast<std::size_t>(set.irLength);
            for (int n = 0; n < set.irLength && delay + n < int(size); ++n)
                x[static_cast<std::size_t>(delay + n)] += ear == 0 ? Complex(r[n], 0.0) : Complex(0.0, r[n]);
        }
        fft.transform(x, false);
        for (std::size_t k = 0; k <= size / 2; ++k)
        {
            const Complex mirror = std::conj(x[(size - k) % size]);
            const Complex l = 0.5 * (x[k] + mirror), r = Complex(0.0, -0.5) * (x[k] - mirror);
            s.left[k] += weights[i] * std::norm(l);
            s.right[k] += weights[i] * std::norm(r);
            s.cross[k] += weights[i] * l * std::conj(r);
        }
    }
    return s;
}

// Standard deviation over 20 ms frames of each third-octave band's level, mean of both ears.
std::vector<double> levelFluctuation(const Ears& ears, std::size_t from)
{
    constexpr std::size_t frame = 960, size = 1024;
    const Fft fft(static_cast<int>(size));
    const auto centres = thirdOctaveCentres();
    std::vector<std::vector<double>> levels(2 * centres.size());
    for (std::size_t start = from; start + frame <= ears.left.size(); start += frame)
    {
        std::vector<Complex> x(size);
        for (std::size_t n = 0; n < frame; ++n)
        {
            const double w = 0.5 - 0.5 * std::cos(2.0 * pi * (static_cast<double>(n) + 0.5) / frame);
            x[n] = Complex(ears.left[start + n] * w, ears.right[start + n] * w);
        }
        fft.transform(x, false);
        std::vector<double> l(size / 2 + 1), r(size / 2 + 1);
        for (std::size_t k = 0; k <= size / 2; ++k)
        {
            const Complex mirror = std::conj(x[(size - k) % size]);
            l[k] = std::norm(0.5 * (x[k] + mirror));
            r[k] = std::norm(Complex(0.0, -0.5) * (x[k] - mirror));
        }
        for (std::size_t b = 0; b < centres.size(); ++b)
        {
            levels[2 * b].push_back(decibels(bandSum(l, rate / size, centres[b])));
            levels[2 * b + 1].push_back(decibels(bandSum(r, rate / size, centres[b])));
        }
    }
    std::vector<double> deviation(centres.size(), 0.0);
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        double mean = 0.0, square = 0.0;
        for (const double v : levels[i])
            mean += v / static_cast<double>(levels[i].size());
        for (const double v : levels[i])
            square += (v - mean) * (v - mean) / static_cast<double>(levels[i].size());
        deviation[i / 2] += 0.5 * std::sqrt(square);
    }
    return deviation;
}

struct DiffuseFigures
{
    double coherenceErrorMax = 0.0;
    double fluctuationExcessMax = 0.0;
    double levelErrorMax = 0.0;
    // Parametric against linear, the mean over the third octaves from 200 Hz to 8 kHz: how much
    // louder switching to the parametric decoder makes the same diffuse sound.
    double louderThanLinear = 0.0;
};

// filters(ear, channel): the linear decode's eight filters of `taps` taps.
constexpr std::size_t diffuseLength = 6 * 48000;

// The four channels of an ideal first-order diffuse field of unit pressure power: independent
// noise, W at half the power (FuMa), X, Y and Z at a third each.
BFormat diffuseField()
{
    BFormat in;
    const double scale[4] = {std::sqrt(0.5), std::sqrt(1.0 / 3.0), std::sqrt(1.0 / 3.0), std::sqrt(1.0 / 3.0)};
    for (std::size_t c = 0; c < 4; ++c)
    {
        in[c] = gaussianNoise(diffuseLength, 1000u + static_cast<unsigned>(c));
        for (double& v : in[c])
            v *= scale[c];
    }
    return in;
}

// Sound with no direction at all: pressure without any velocity, as the engine's width
// control at 0 leaves a field, W raised by 3 dB (unit energy density, as the diffuse field).
BFormat pressureAlone()
{
    BFormat in;
    in[0] = gaussianNoise(diffuseLength, 2000u);
    for (std::size_t c = 1; c < 4; ++c)
        in[c].assign(diffuseLength, 0.0);
    return in;
}

DiffuseFigures diffuseNoise(ParametricDecoder& decoder, const SofaHrirSet& set,
                            const std::function<const float*(int, int)>& filters, int taps, const char* label,
                            const BFormat& in)
{
    constexpr std::size_t length = diffuseLength, settled = 24000;
    decoder.reset();
    const Ears parametric = render(decoder, in);
    Ears linear{Signal(length, 0.0), Signal(length, 0.0)};
    for (int ear = 0; ear < 2; ++ear)
        for (std::size_t c = 0; c < 4; ++c)
        {
            const float* f = filters(ear, static_cast<int>(c));
            const Signal y = convolve(in[c], Signal(f, f + taps), ParametricDecoder::latencySamples);
            Signal& out = ear == 0 ? linear.left : linear.right;
            for (std::size_t n = 0; n < length; ++n)
                out[n] += y[n];
        }

    const Spectra field = diffuseField(set);
    const Spectra p = longTermSpectra(parametric, settled, length, rate);
    const Spectra l = longTermSpectra(linear, settled, length, rate);
    const auto fluctuationP = levelFluctuation(parametric, settled);
    const auto fluctuationL = levelFluctuation(linear, settled);
    std::printf("%s\n  band Hz | coherence: set  param  linear | level vs set dB: param  linear | 20 ms level s.d. dB: "
                "param  linear\n",
                label);
    DiffuseFigures figures;
    const auto coherence = [](const Spectra& s, double centre)
    {
        return std::abs(bandSum(s.cross, s.binHz, centre)) /
               std::sqrt(bandSum(s.left, s.binHz, centre) * bandSum(s.right, s.binHz, centre));
    };
    const auto centres = thirdOctaveCentres();
    int loudnessBands = 0;
    // Levels against the set's diffuse-field power (the noise has unit pressure power): the
    // long-term spectra sum Hann-windowed segments of 4096 samples, half overlapping.
    const double perSegment = 0.375 * 4096.0; // sum of the squared Hann window
    const double segmentCount = std::floor((static_cast<double>(length - settled) - 4096.0) / 2048.0) + 1.0;
    for (std::size_t b = 0; b < centres.size(); ++b)
    {
        const double c = centres[b];
        const double set = coherence(field, c), par = coherence(p, c), lin = coherence(l, c);
        const double fieldPower = bandSum(field.left, field.binHz, c) + bandSum(field.right, field.binHz, c);
        const double toSet = perSegment * segmentCount * field.binHz / p.binHz;
        const double levelP = decibels((bandSum(p.left, p.binHz, c) + bandSum(p.right, p.binHz, c)) / toSet) -
                              decibels(fieldPower);
        const double levelL = decibels((bandSum(l.left, l.binHz, c) + bandSum(l.right, l.binHz, c)) / toSet) -
                              decibels(fieldPower);
        std::printf("  %7.0f | %14.2f %6.2f %7.2f | %21.1f %7.1f | %25.2f %7.2f\n", c, set, par, lin, levelP, levelL,
                    fluctuationP[b], fluctuationL[b]);
        figures.coherenceErrorMax = std::max(figures.coherenceErrorMax, std::abs(par - set));
        figures.fluctuationExcessMax = std::max(figures.fluctuationExcessMax, fluctuationP[b] - fluctuationL[b]);
        figures.levelErrorMax = std::max(figures.levelErrorMax, std::abs(levelP));
        if (c >= 200.0 && c <= 8000.0)
        {
            figures.louderThanLinear += levelP - levelL;
            ++loudnessBands;
        }
    }
    figures.louderThanLinear /= loudnessBands;
    std::printf("  largest coherence error %.3f, largest fluctuation beyond the linear decode's %.2f dB, largest level "
                "error %.2f dB, parametric louder than linear by %.2f dB\n",
                figures.coherenceErrorMax, figures.fluctuationExcessMax, figures.levelErrorMax,
                figures.louderThanLinear);
    return figures;
}

// The level differences hold in every band a source dominates; the time differences only
// where it dominates every tile of the decoder's frames: below about 300 Hz a 512-sample frame
// does not tell the noise between the speech's first harmonics from them (the gap is printed).
void expectCuesKept(const std::array<SourceFigures, 2>& figures)
{
    for (const auto& f : figures)
    {
        EXPECT_GT(f.bands, 3);
        EXPECT_LE(f.ildMax, 2.0);
        EXPECT_LE(f.unresolvedIldMax, 2.0);
        EXPECT_LE(f.itdMax, 100e-6);
    }
}

// Diffuse sound: the coherence within 0.1 of the set's in every band, the 20 ms band levels
// fluctuating at most 1 dB more than the linear decode's, the level within 2.5 dB of the set's
// diffuse-field level (the KEMAR set has no measurement below -40 degrees, where the decoder
// renders through the nearest ones: up to 2 dB at the top).
void expectDiffuse(const DiffuseFigures& f)
{
    EXPECT_LE(f.coherenceErrorMax, 0.1);
    EXPECT_LE(f.fluctuationExcessMax, 1.0);
    EXPECT_LE(f.levelErrorMax, 2.5);
}

class ParametricKemarScenes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kemarPath))
            GTEST_SKIP() << kemarPath << " is not installed (Debian package libmysofa1)";
        SofaHrirSet asRead;
        SofaReadStatus status;
        ASSERT_EQ(0, readSofaFile(asRead, kemarPath, &status)) << status.message();
        ASSERT_EQ(0, resampleSofaSet(asRead, static_cast<uint32_t>(rate), set));
        decoder = std::make_unique<ParametricDecoder>();
        decoder->prepare(set, rate);
        ASSERT_TRUE(decoder->isPrepared());
    }

    SofaHrirSet set;
    std::unique_ptr<ParametricDecoder> decoder;
};

TEST_F(ParametricKemarScenes, EachOfTwoSourcesKeepsItsCuesWhereItDominates)
{
    const auto figures = twoSources(
        *decoder, [&](Direction d) { return measuredResponse(set, d); }, "KEMAR: speech-like at 60 degrees left, noise in front");
    expectCuesKept(figures);
}

TEST_F(ParametricKemarScenes, DiffuseNoiseHasTheSetsCoherenceWithoutExtraFluctuation)
{
    SofaMagLsDesigner linear;
    linear.design(set);
    const auto f = diffuseNoise(
        *decoder, set, [&](int ear, int c) { return linear.filter(ear, c); }, linear.partitionCount() * 512,
        "KEMAR: diffuse noise", diffuseField());
    expectDiffuse(f);
    EXPECT_LE(std::abs(f.louderThanLinear), 0.5);
}

TEST_F(ParametricKemarScenes, SoundWithoutDirectionIsDecorrelatedToTheSetsDiffuseCoherence)
{
    SofaMagLsDesigner linear;
    linear.design(set);
    const auto f = diffuseNoise(
        *decoder, set, [&](int ear, int c) { return linear.filter(ear, c); }, linear.partitionCount() * 512,
        "KEMAR: pressure alone (W without X, Y, Z)", pressureAlone());
    expectDiffuse(f);
}

class ParametricHeadModelScenes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        decoder = std::make_unique<ParametricDecoder>();
        decoder->prepareHeadModel(rate);
        ASSERT_TRUE(decoder->isPrepared());
    }

    std::unique_ptr<ParametricDecoder> decoder;
};

TEST_F(ParametricHeadModelScenes, EachOfTwoSourcesKeepsItsCuesWhereItDominates)
{
    const auto response = [](Direction d)
    {
        const auto set = HeadModelSet::make(static_cast<uint32_t>(rate), {Vec3::fromDegrees(d.azimuth, d.elevation)});
        return measuredResponse(set, d);
    };
    const auto figures = twoSources(*decoder, response, "Head model: speech-like at 60 degrees left, noise in front");
    expectCuesKept(figures);
}

TEST_F(ParametricHeadModelScenes, DiffuseNoiseHasTheModelsCoherenceWithoutExtraFluctuation)
{
    const auto set = HeadModelSet::make(static_cast<uint32_t>(rate), HeadModelSet::gridDirections());
    const float* table = BuiltInFilterBank::table(static_cast<int>(rate), 0);
    const auto f = diffuseNoise(
        *decoder, set, [&](int ear, int c) { return table + (ear * 4 + c) * BuiltInFilterBank::numTaps; },
        BuiltInFilterBank::numTaps, "Head model: diffuse noise", diffuseField());
    expectDiffuse(f);
    // The built-in responses play at the built-in tables' level: the switch keeps the loudness.
    EXPECT_LE(std::abs(f.louderThanLinear), 0.5);
}
TEST_F(ParametricHeadModelScenes, SoundWithoutDirectionIsDecorrelatedToTheModelsDiffuseCoherence)
{
    const auto set = HeadModelSet::make(static_cast<uint32_t>(rate), HeadModelSet::gridDirections());
    const float* table = BuiltInFilterBank::table(static_cast<int>(rate), 0);
    const auto f = diffuseNoise(
        *decoder, set, [&](int ear, int c) { return table + (ear * 4 + c) * BuiltInFilterBank::numTaps; },
        BuiltInFilterBank::numTaps, "Head model: pressure alone (W without X, Y, Z)", pressureAlone());
    expectDiffuse(f);
}
// A source in a room: noise spoken in syllables (four a second) at 60 degrees left, and its
// reverberation as 64
// plane waves from directions spread evenly over the sphere, each the sound through its own
// exponentially decaying noise (0.5 s reverberation time, from 10 ms after the direct sound,
// as much energy as the direct sound). The listener hears every wave through its own
// response; the decoder gets their B-format. Per third octave from 200 Hz to 16 kHz: level,
// interaural level difference, interaural coherence and, below 1.2 kHz, time difference
// (cross-spectrum phase), against the listener's.
TEST_F(ParametricHeadModelScenes, ASourceInAReverberantRoomKeepsItsCuesAndTheRoomsCoherence)
{
    constexpr std::size_t length = 3 * 48000, settled = 24000, tail = 24000;
    constexpr int waves = 64;
    Signal dry = gaussianNoise(length, 41);
    for (std::size_t n = 0; n < length; ++n)
        dry[n] *= 0.55 - 0.45 * std::cos(2.0 * pi * 4.0 * static_cast<double>(n) / rate);

    std::vector<Vec3> directions{Vec3::fromDegrees(60.0, 0.0)};
    const double golden = pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < waves; ++i)
    {
        const double z = 1.0 - (2.0 * i + 1.0) / waves;
        const double r = std::sqrt(1.0 - z * z);
        directions.push_back({r * std::cos(golden * i), r * std::sin(golden * i), z});
    }
    std::vector<Signal> signals{dry};
    std::mt19937 rng(31);
    std::normal_distribution<double> normal(0.0, 1.0);
    const double decay = 6.91 / 0.5; // 60 dB in 0.5 s
    for (int i = 0; i < waves; ++i)
    {
        Signal h(tail, 0.0);
        double energy = 0.0;
        for (std::size_t n = 480; n < tail; ++n)
        {
            h[n] = normal(rng) * std::exp(-decay * static_cast<double>(n) / rate);
            energy += h[n] * h[n];
        }
        // Together as much energy as the direct sound.
        for (double& v : h)
            v /= std::sqrt(energy * waves);
        signals.push_back(convolve(dry, h));
    }

    const auto set = HeadModelSet::make(static_cast<uint32_t>(rate), directions);
    BFormat in{Signal(length, 0.0), Signal(length, 0.0), Signal(length, 0.0), Signal(length, 0.0)};
    Ears heard{Signal(length, 0.0), Signal(length, 0.0)};
    for (std::size_t i = 0; i < directions.size(); ++i)
    {
        const auto& u = directions[i];
        const double gains[4] = {std::sqrt(0.5), u.x, u.y, u.z};
        for (std::size_t c = 0; c < 4; ++c)
            for (std::size_t n = 0; n < length; ++n)
                in[c][n] += gains[c] * signals[i][n];
        const Ears h = measuredResponse(set, {set.azimuth[i], set.elevation[i]});
        const Signal l = convolve(signals[i], h.left, ParametricDecoder::latencySamples);
        const Signal r = convolve(signals[i], h.right, ParametricDecoder::latencySamples);
        for (std::size_t n = 0; n < length; ++n)
        {
            heard.left[n] += l[n];
            heard.right[n] += r[n];
        }
    }
    decoder->reset();
    const Ears rendered = render(*decoder, in);
    const float* table = BuiltInFilterBank::table(static_cast<int>(rate), 0);
    Ears linear{Signal(length, 0.0), Signal(length, 0.0)};
    for (int ear = 0; ear < 2; ++ear)
        for (std::size_t c = 0; c < 4; ++c)
        {
            const float* f = table + (static_cast<std::size_t>(ear) * 4 + c) * BuiltInFilterBank::numTaps;
            const Signal y = convolve(in[c], Signal(f, f + BuiltInFilterBank::numTaps), ParametricDecoder::latencySamples);
            for (std::size_t n = 0; n < length; ++n)
                (ear == 0 ? linear.left : linear.right)[n] += y[n];
        }

    const Spectra want = longTermSpectra(heard, settled, length, rate);
    const Spectra got = longTermSpectra(rendered, settled, length, rate);
    const Spectra lin = longTermSpectra(linear, settled, length, rate);
    struct Band
    {
        double levelDb, ildDb, coherence, itdSeconds;
        Complex cross;
    };
    const auto band = [](const Spectra& s, double centre)
    {
        const double l = bandSum(s.left, s.binHz, centre), r = bandSum(s.right, s.binHz, centre);
        const Complex x = bandSum(s.cross, s.binHz, centre);
        return Band{decibels(l + r), decibels(l) - decibels(r), std::abs(x) / std::sqrt(l * r),
                    std::arg(x) / (2.0 * pi * centre), x};
    };
    // Time differences compared by their phases, so that two near half a period apart on
    // either side of it count as close.
    const auto itdError = [](const Band& a, const Band& b, double centre)
    { return std::abs(std::arg(a.cross / b.cross)) / (2.0 * pi * centre); };
    std::printf("Head model: syllables of noise at 60 degrees left in a reverberant room\n  band Hz | level vs listener dB: "
                "param  linear | ILD dB: listener  param  linear | coherence: listener  param  linear | ITD us: "
                "listener  param  linear\n");
    double levelMax = 0.0, ildMax = 0.0, coherenceMax = 0.0, itdMax = 0.0;
    double linearLevelMax = 0.0, linearIldMax = 0.0, linearCoherenceMax = 0.0, linearItdMax = 0.0;
    for (const double c : thirdOctaveCentres())
    {
        const Band w = band(want, c), p = band(got, c), l = band(lin, c);
        const bool low = c <= 1200.0;
        std::printf("  %7.0f | %26.1f %7.1f | %16.1f %6.1f %7.1f | %19.2f %6.2f %7.2f | %15.0f %6.0f %7.0f\n", c,
                    p.levelDb - w.levelDb, l.levelDb - w.levelDb, w.ildDb, p.ildDb, l.ildDb, w.coherence, p.coherence,
                    l.coherence, low ? w.itdSeconds * 1e6 : 0.0, low ? p.itdSeconds * 1e6 : 0.0,
                    low ? l.itdSeconds * 1e6 : 0.0);
        levelMax = std::max(levelMax, std::abs(p.levelDb - w.levelDb));
        ildMax = std::max(ildMax, std::abs(p.ildDb - w.ildDb));
        coherenceMax = std::max(coherenceMax, std::abs(p.coherence - w.coherence));
        linearLevelMax = std::max(linearLevelMax, std::abs(l.levelDb - w.levelDb));
        linearIldMax = std::max(linearIldMax, std::abs(l.ildDb - w.ildDb));
        linearCoherenceMax = std::max(linearCoherenceMax, std::abs(l.coherence - w.coherence));
        if (low)
        {
            itdMax = std::max(itdMax, itdError(p, w, c));
            linearItdMax = std::max(linearItdMax, itdError(l, w, c));
        }
    }
    std::printf("  largest error: level %.2f dB, ILD %.2f dB, coherence %.2f, ITD %.0f us (linear: %.2f dB, %.2f dB, "
                "%.2f, %.0f us)\n",
                levelMax, ildMax, coherenceMax, itdMax * 1e6, linearLevelMax, linearIldMax, linearCoherenceMax,
                linearItdMax * 1e6);
    // What the decoder reaches here, with a little room (no goal was set for rooms): the level
    // within 1.1 dB, the level difference within 1.6 dB, the coherence within 0.17 and the time
    // difference within 142 us of the listener's in every band, where the linear decode is off
    // by 1.64 dB, 0.57 and 190 us. The time difference is the model's weak point in a room: the
    // reverberation turns the intensity away from the source, and each band's one direction
    // and diffuse share cannot hold both.
    EXPECT_LE(levelMax, 1.5);
    EXPECT_LE(ildMax, 2.0);
    EXPECT_LE(coherenceMax, 0.2);
    EXPECT_LE(itdMax, 160e-6);
}
} // namespace
