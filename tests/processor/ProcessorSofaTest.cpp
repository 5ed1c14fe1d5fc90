#include "ProcessorTestSupport.h"
#include "SofaFixture.h"
#include "SofaMagLsDesigner.h"
#include "SofaReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
using sofa_fixture::SofaFixture;

// Four measurements, in scrambled order, that carry the B-format filters themselves.
SofaFixture directModeFixture(size_t length, unsigned seed, double sampleRate = 48000.0)
{
    SofaFixture f = SofaFixture::numbered(4, length);
    f.sampleRate = sampleRate;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-0.4, 0.4);
    for (auto& sample : f.ir)
        sample = uniform(random);
    const double azimuths[] = {180.0, 0.0, 270.0, 90.0};
    for (size_t m = 0; m < 4; ++m)
        f.positions[3 * m] = azimuths[m];
    return f;
}

// Index of the measurement that carries the filter of B-format channel c (W at 0 degrees,
// X at 90, Y at 180, Z at 270), given the order of directModeFixture.
size_t measurementFor(int channel)
{
    const size_t order[] = {1, 3, 0, 2};
    return order[channel];
}

struct Session
{
    explicit Session(double rate = 48000.0)
    {
        processor = makePreparedProcessor(rate);
        // FuMa passes the channels unchanged and W at unit gain.
        processor->setInputConfig(0);
        processor->inputWGainCurrent = 1.0f;
        processor->reorderCurrent = 0.0f;
    }

    void useSofa(int hrirType = 1)
    {
        processor->idxHrirType = hrirType;
        processor->filtersNeedRebuild = true;
    }

    // Silence long enough for the filter switch and the input stage's fade-in to finish.
    void settle()
    {
        juce::AudioBuffer<float> quiet(4, 8192);
        quiet.clear();
        juce::MidiBuffer midi;
        processor->processBlock(quiet, midi);
    }

    std::unique_ptr<LumarindAudioProcessor> processor;
};

std::string writeFixture(const sofa_fixture::TempDir& dir, const std::string& name, const SofaFixture& f)
{
    const auto path = dir.file(name);
    EXPECT_EQ(sofa_fixture::write(path, f), NC_NOERR);
    return path;
}
} // namespace

TEST(ProcessorSofa, DirectModeFileConvolvesWithItsFourFilters)
{
    sofa_fixture::TempDir dir;
    const size_t length = 700; // two partitions
    const auto fixture = directModeFixture(length, 3);
    const auto path = writeFixture(dir, "direct.sofa", fixture);

    Session session;
    ASSERT_EQ(session.processor->loadSofaFile(path), 0) << session.processor->getSofaLoadError();
    EXPECT_TRUE(session.processor->sofaLoaded);
    EXPECT_EQ(session.processor->getSofaLoadError(), "");
    session.useSofa();
    session.settle();
    ASSERT_EQ(session.processor->engine.activePartitions, 2);

    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    const int n = 4096;
    juce::AudioBuffer<float> buffer(4, n);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample(c, i, uniform(random));
    const juce::AudioBuffer<float> input(buffer);
    juce::MidiBuffer midi;
    session.processor->processBlock(buffer, midi);

    double worst = 0.0, peak = 0.0;
    for (int ear = 0; ear < 2; ++ear)
        for (int t = 512; t < n; ++t)
        {
            double expected = 0.0;
            for (int c = 0; c < 4; ++c)
            {
                const double* h = fixture.ir.data() + (2 * measurementFor(c) + static_cast<size_t>(ear)) * length;
                for (size_t k = 0; k < length && static_cast<int>(k) <= t - 512; ++k)
                    expected += static_cast<double>(input.getSample(c, t - 512 - static_cast<int>(k))) * h[k];
            }
            worst = std::max(worst, std::fabs(expected - buffer.getSample(ear, t)));
            peak = std::max(peak, std::fabs(expected));
        }
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(worst / peak, 1.0e-5) << "the output is the convolution with the stored filters";
}

namespace
{
// Measurements around the sphere (rings every 30 degrees from -60 to 60, and the poles) of
// `length` samples: a direct sound louder at the ear facing the source, then a decaying
// noise that most measurements share, as a room's reverberation would. The decode from every
// measurement carries that tail, up to the last tap, into its filters.
SofaFixture reverberantFixture(size_t length, unsigned seed)
{
    std::vector<std::pair<double, double>> directions{{0.0, 90.0}, {0.0, -90.0}};
    for (int elevation = -60; elevation <= 60; elevation += 30)
        for (int azimuth = 0; azimuth < 360; azimuth += 45)
            directions.emplace_back(azimuth, elevation);
    SofaFixture f = SofaFixture::numbered(directions.size(), length);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> shared(2 * length);
    for (auto& sample : shared)
        sample = noise(random);
    const double decay = static_cast<double>(length) / 4.0;
    for (size_t m = 0; m < directions.size(); ++m)
    {
        const auto [azimuth, elevation] = directions[m];
        f.positions[3 * m] = azimuth;
        f.positions[3 * m + 1] = elevation;
        const double toLeft =
            std::sin(azimuth * std::numbers::pi / 180.0) * std::cos(elevation * std::numbers::pi / 180.0);
        for (size_t ear = 0; ear < 2; ++ear)
        {
            const double facing = ear == 0 ? toLeft : -toLeft;
            double* h = f.ir.data() + (2 * m + ear) * length;
            for (size_t n = 0; n < length; ++n)
                h[n] = 0.1 * std::exp(-static_cast<double>(n) / decay) *
                       (shared[ear * length + n] + 0.3 * noise(random));
            h[20 + static_cast<size_t>(std::lround(6.0 * (1.0 - facing)))] += 0.6 + 0.3 * facing;
        }
    }
    return f;
}
} // namespace

// A set longer than the head's 4096 taps, read and decoded as a dropped file is: the whole of
// its decoding filters reaches the ears, tail partitions included. 4500 samples make 9
// partitions, whose one tail partition holds a single partition of taps; 6500 make 13, whose
// second tail partition is cut short.
TEST(ProcessorSofa, LongDecodedSetReachesTheEarsWithItsWholeTail)
{
    sofa_fixture::TempDir dir;
    for (const auto& [length, partitions] : {std::pair{size_t{4500}, 9}, std::pair{size_t{6500}, 13}})
    {
        SCOPED_TRACE(testing::Message() << length << " samples");
        const auto path =
            writeFixture(dir, "long" + std::to_string(length) + ".sofa", reverberantFixture(length, 11));

        // The filters the set decodes to, designed here from the file as read.
        SofaHrirSet set;
        ASSERT_EQ(readSofaFile(set, path.c_str()), 0);
        auto designer = std::make_unique<SofaMagLsDesigner>();
        ASSERT_EQ(designer->design(set), partitions);
        const int taps = partitions * 512;
        double lastPartitionPeak = 0.0, filterPeak = 0.0;
        for (int ear = 0; ear < 2; ++ear)
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < taps; ++k)
                {
                    const double tap = std::fabs(designer->filter(ear, c)[k]);
                    filterPeak = std::max(filterPeak, tap);
                    if (k >= taps - 512)
                        lastPartitionPeak = std::max(lastPartitionPeak, tap);
                }
        // The decode reaches into the last partition, or a tail lost on the way would go unseen.
        ASSERT_GT(lastPartitionPeak, 1e-3 * filterPeak) << "the decode's last partition is nearly silent";

        Session session;
        ASSERT_EQ(session.processor->loadSofaFile(path), 0) << session.processor->getSofaLoadError();
        session.useSofa();
        session.settle();
        EXPECT_EQ(session.processor->engine.activePartitions, partitions);

        // Twice the filters' length: the later half of the comparison draws on every tap.
        const int n = 512 + 2 * taps;
        std::mt19937 random(12);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        juce::AudioBuffer<float> input(4, n);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < n; ++i)
                input.setSample(c, i, uniform(random));
        const auto output = processInBlocks(*session.processor, input, 700);

        double worst = 0.0, peak = 0.0;
        for (int ear = 0; ear < 2; ++ear)
            for (int t = 512; t < n; t += 3)
            {
                double expected = 0.0;
                for (int c = 0; c < 4; ++c)
                {
                    const float* h = designer->filter(ear, c);
                    for (int k = 0; k < taps && k <= t - 512; ++k)
                        expected += static_cast<double>(input.getSample(c, t - 512 - k)) * h[k];
                }
                worst = std::max(worst, std::fabs(expected - output.getSample(ear, t)));
                peak = std::max(peak, std::fabs(expected));
            }
        std::printf("%zu samples, %d partitions: last partition's peak tap %.2g of the filters' peak; "
                    "worst error %.2g of the output's peak %.2f\n",
                    length, partitions, lastPartitionPeak / filterPeak, worst / peak, peak);
        EXPECT_GT(peak, 0.1);
        EXPECT_LT(worst / peak, 1.0e-4) << "worst error " << worst << " against peak " << peak;
    }
}

TEST(ProcessorSofa, SofaFiltersOnlyWhenChosenAndLoaded)
{
    sofa_fixture::TempDir dir;
    const auto good = writeFixture(dir, "good.sofa", directModeFixture(700, 4));
    struct Case
    {
        int hrirType;
        bool loadGoodFile;
        int expectedPartitions;
    };
    const Case cases[] = {{0, true, 1}, {1, false, 1}, {1, true, 2}, {2, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.hrirType << ", loaded " << c.loadGoodFile);
        Session session;
        session.processor->loadSofaFile(c.loadGoodFile ? good : dir.file("missing.sofa"));
        session.useSofa(c.hrirType);
        session.settle();
        EXPECT_EQ(session.processor->engine.activePartitions, c.expectedPartitions);
        EXPECT_FALSE(session.processor->filtersNeedRebuild);
    }
}

TEST(ProcessorSofa, FailedLoadsSayWhyAndEmptyTheSet)
{
    sofa_fixture::TempDir dir;
    const auto good = writeFixture(dir, "good.sofa", directModeFixture(300, 6));
    auto wrongConvention = directModeFixture(300, 6);
    wrongConvention.sofaConventions = "GeneralFIR";
    const auto generalFir = writeFixture(dir, "general.sofa", wrongConvention);

    struct Case
    {
        juce::String path;
        const char* reason;
    };
    const Case cases[] = {
        {"", "cannot open"},
        {dir.file("missing.sofa"), "cannot open"},
        {generalFir, "SimpleFreeFieldHRIR"},
        {"https://example.invalid/hrtf.sofa", "URL"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        Session session;
        ASSERT_EQ(session.processor->loadSofaFile(good), 0);
        EXPECT_EQ(session.processor->loadSofaFile(c.path), -1);
        EXPECT_FALSE(session.processor->sofaLoaded);
        EXPECT_EQ(session.processor->getSofaPresetName(), c.path);
        EXPECT_TRUE(session.processor->getSofaLoadError().contains(c.reason)) << session.processor->getSofaLoadError();
        EXPECT_EQ(session.processor->engine.sofaFilters, nullptr) << "a failed load discards the good set";
    }
}

TEST(ProcessorSofa, FiltersFollowTheSessionRate)
{
    sofa_fixture::TempDir dir;
    const auto path = writeFixture(dir, "at44.sofa", directModeFixture(256, 7, 44100.0));
    Session session(48000.0);
    ASSERT_EQ(session.processor->loadSofaFile(path), 0);
    ASSERT_NE(session.processor->engine.sofaFilters, nullptr);
    EXPECT_EQ(session.processor->engine.sofaFilters->sampleRate(), 48000);
    EXPECT_EQ(session.processor->engine.sofaFilters->setAsRead().sampleRate, 44100u) << "the stored rate stays";

    session.processor->prepareToPlay(96000.0, 512);
    ASSERT_NE(session.processor->engine.sofaFilters, nullptr);
    EXPECT_EQ(session.processor->engine.sofaFilters->sampleRate(), 96000);
    EXPECT_EQ(session.processor->engine.sofaFilters->partitionCount(), 2) << "256 taps at 44.1 kHz last 558 at 96 kHz";
    EXPECT_TRUE(session.processor->filtersNeedRebuild);
}

TEST(ProcessorSofa, LoadsNeverCollideWithTheAudioThread)
{
    // Loads on one thread, audio on another that holds the callback lock around each block as
    // the format wrappers do, and asks for a SOFA rebuild every few blocks.
    sofa_fixture::TempDir dir;
    const auto first = writeFixture(dir, "first.sofa", directModeFixture(700, 8));
    const auto second = writeFixture(dir, "second.sofa", SofaFixture::numbered(12, 1500));
    Session session;
    session.useSofa();

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(4, 256);
            juce::MidiBuffer midi;
            for (int block = 0; !stop; ++block)
            {
                buffer.clear();
                for (int c = 0; c < 4; ++c)
                    buffer.setSample(c, block % 256, 0.25f);
                const juce::ScopedLock lock(session.processor->getCallbackLock());
                if (block % 3 == 0)
                    session.processor->filtersNeedRebuild = true;
                session.processor->processBlock(buffer, midi);
                for (int i = 0; i < 256; ++i)
                    if (!std::isfinite(buffer.getSample(0, i)))
                        finite = false;
            }
        });
    for (int round = 0; round < 12; ++round)
    {
        session.processor->loadSofaFile(round % 3 == 0 ? first : round % 3 == 1 ? second : juce::String());
        session.processor->prepareToPlay(round % 2 ? 44100.0 : 48000.0, 256);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(finite);
}

TEST(ProcessorSofa, RestoreReloadsTheFileOrFallsBackToTheBuiltInFilters)
{
    sofa_fixture::TempDir dir;
    const auto present = writeFixture(dir, "present.sofa", directModeFixture(700, 9));
    for (const auto& [path, loads] : {std::pair{present, true}, std::pair{dir.file("gone.sofa"), false}})
    {
        SCOPED_TRACE(path);
        Session source;
        source.processor->setSofaPresetName(juce::String(path));
        source.processor->idxHrirType = 1;
        source.processor->setParameter(LumarindAudioProcessor::gainIndex, 0.8f);
        juce::MemoryBlock state;
        source.processor->getStateInformation(state);

        Session target;
        target.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        EXPECT_EQ(target.processor->sofaLoaded.get(), loads);
        EXPECT_EQ(target.processor->idxHrirType, 1);
        EXPECT_FLOAT_EQ(target.processor->getParameter(LumarindAudioProcessor::gainIndex), 0.8f);
        target.settle();
        EXPECT_EQ(target.processor->engine.activePartitions, loads ? 2 : 1);

        juce::MemoryBlock saved;
        target.processor->getStateInformation(saved);
        EXPECT_EQ(saved, state) << "the same path is saved again";
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
