// The player's streaming: what it opens and refuses, the samples it delivers (sample for
// sample at equal rates, through seeks and loops), resampling, failures of the file while it
// plays, and memory that does not grow with the file.
#include "FilePlayer.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{
constexpr double rate = 48000.0;
// Not a multiple of the ring's chunks nor of the blocks below.
constexpr int fileLength = 30011;

struct PlayerFixture : ::testing::Test
{
    ScratchFolder folder;
    juce::File noiseFile = folder.file("noise.wav");
    juce::AudioBuffer<float> noise = makeNoise(4, fileLength, 11);
    FilePlayer player;

    void SetUp() override
    {
        writeAudio(noiseFile, noise, rate);
        player.prepare(rate, 512);
    }

    void openNoise() { ASSERT_EQ(player.open(noiseFile), ""); }
};

juce::AudioBuffer<float> sines(const std::array<double, 4>& frequencies, double sampleRate, int length,
                               double startSeconds = 0.0)
{
    juce::AudioBuffer<float> out(4, length);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < length; ++i)
            out.setSample(c, i,
                          static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi *
                                                            frequencies[static_cast<size_t>(c)] *
                                                            (startSeconds + i / sampleRate))));
    return out;
}

float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from,
                        int to)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = from; i < to; ++i)
            largest = std::max(largest, std::fabs(a.getSample(c, i) - b.getSample(c, i)));
    return largest;
}

bool silent(const juce::AudioBuffer<float>& buffer, int from = 0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = from; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample(c, i) != 0.0f)
                return false;
    return true;
}
} // namespace

// ---- Opening ----

TEST_F(PlayerFixture, RefusesWhatItCannotPlayWithTheReasonAndTheFileThatPlaysPlaysOn)
{
    openNoise();
    player.play();
    auto heard = takeSamples(player, 3000);

    juce::AudioBuffer<float> threeChannels = makeNoise(3, 1000, 3);
    writeAudio(folder.file("three.wav"), threeChannels, rate);
    juce::AudioBuffer<float> none(4, 0);
    writeAudio(folder.file("empty.wav"), none, rate);
    ASSERT_TRUE(folder.file("notes.wav").replaceWithText("not audio at all, only a name that says so\n"));
    ASSERT_TRUE(folder.file("folder.wav").createDirectory());

    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"three.wav", "it has 3 channels"},
        {"empty.wav", "it holds no samples"},
        {"notes.wav", "not a WAV, AIFF, FLAC or Ogg Vorbis audio file"},
        {"missing.wav", "no such file"},
        {"folder.wav", "it is a folder"},
    };
    int position = 3000;
    for (const auto& refused : cases)
    {
        SCOPED_TRACE(refused.name);
        const auto message = player.open(folder.file(refused.name));
        EXPECT_TRUE(message.contains(refused.reason)) << message;
        EXPECT_TRUE(message.contains(folder.file(refused.name).getFullPathName())) << message;

        // Nothing changed: the same file goes on from where it was.
        EXPECT_EQ(player.file().getFullPathName(), noiseFile.getFullPathName());
        EXPECT_EQ(player.length(), fileLength);
        EXPECT_TRUE(player.isPlaying());
        EXPECT_EQ(player.position(), position);
        EXPECT_TRUE(sameSamples(takeSamples(player, 1000), excerpt(noise, position, 1000)));
        position += 1000;
    }
}

TEST_F(PlayerFixture, PlaysEachFormatItOpensAsJucesOwnReaderDecodesIt)
{
    const struct
    {
        const char* name;
        int bits;
    } formats[] = {{"a.wav", 16},  {"b.wav", 24},  {"c.wav", 32},
                   {"d.aiff", 24}, {"e.flac", 24}, {"f.ogg", 32}};
    const auto signal = makeNoise(4, 6000, 5, 0.2f);
    for (const auto& format : formats)
    {
        SCOPED_TRACE(format.name);
        const auto file = folder.file(format.name);
        writeAudio(file, signal, rate, format.bits);
        ASSERT_EQ(player.open(file), "");
        EXPECT_EQ(player.fileRate(), rate);
        player.play();
        const auto expected = readAudio(file).samples;
        ASSERT_GT(expected.getNumSamples(), 0);
        EXPECT_EQ(player.length(), expected.getNumSamples());
        EXPECT_TRUE(sameSamples(takeSamples(player, expected.getNumSamples(), 512, expected.getNumSamples()),
                                expected));
    }
}

// ---- Playback at equal rates ----

TEST_F(PlayerFixture, DeliversTheFilesSamplesFromTheFirstOnInAnyBlockSize)
{
    openNoise();
    EXPECT_FALSE(player.isResampling());
    for (int blockSize : {37, 512, 4096})
    {
        SCOPED_TRACE(blockSize);
        player.seek(0);
        player.play();
        const int count = 20000;
        EXPECT_TRUE(sameSamples(takeSamples(player, count, blockSize), excerpt(noise, 0, count)));
        EXPECT_EQ(player.position(), count);
        player.pause();
    }
}

TEST_F(PlayerFixture, ASeekDeliversTheFileFromTheSoughtSampleOnAtOnce)
{
    openNoise();
    player.play();
    takeSamples(player, 5000);
    // Inside and at the edges of the ring's chunks, and up to the last sample; the end is
    // followed by silence.
    for (int target : {12345, 0, 1, 1023, 1024, 29000, fileLength - 1, 700})
    {
        for (bool whilePlaying : {true, false})
        {
            SCOPED_TRACE(testing::Message()
                         << "seek to " << target << (whilePlaying ? " playing" : " paused"));
            if (!whilePlaying)
                player.pause();
            player.seek(target);
            EXPECT_EQ(player.position(), target);
            player.play();
            const int count = 1500;
            const int available = fileLength - target;
            EXPECT_TRUE(
                sameSamples(takeSamples(player, count, 512, available), excerpt(noise, target, count)));
            EXPECT_EQ(player.position(), available >= count ? target + count : fileLength);
        }
    }
}

TEST_F(PlayerFixture, PauseHoldsThePositionInSilenceAndPlayGoesOnFromIt)
{
    openNoise();
    player.play();
    takeSamples(player, 2500, 100);
    player.pause();
    EXPECT_TRUE(silent(takeSamples(player, 4000, 512, 0)));
    EXPECT_EQ(player.position(), 2500);
    player.play();
    EXPECT_TRUE(sameSamples(takeSamples(player, 3000), excerpt(noise, 2500, 3000)));
}

TEST_F(PlayerFixture, StopsAfterTheLastSampleAndPlayStartsAgainFromTheFirst)
{
    openNoise();
    player.seek(fileLength - 3000);
    player.play();
    EXPECT_TRUE(sameSamples(takeSamples(player, 5000, 512, 3000), excerpt(noise, fileLength - 3000, 5000)));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.position(), fileLength);

    player.play();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(sameSamples(takeSamples(player, 2000), excerpt(noise, 0, 2000)));
}

TEST_F(PlayerFixture, LoopsFromTheLastSampleStraightToTheFirst)
{
    // A file shorter than one of the ring's chunks loops several times within each.
    const auto shortNoise = makeNoise(4, 300, 9);
    const auto shortFile = folder.file("short.wav");
    writeAudio(shortFile, shortNoise, rate);

    const struct
    {
        const juce::File& file;
        const juce::AudioBuffer<float>& samples;
        int start;
    } cases[] = {{noiseFile, noise, fileLength - 2000}, {shortFile, shortNoise, 100}};
    for (const auto& loop : cases)
    {
        SCOPED_TRACE(loop.file.getFileName());
        ASSERT_EQ(player.open(loop.file), "");
        player.setLooping(true);
        EXPECT_TRUE(player.isLooping());
        player.seek(loop.start);
        player.play();
        const int count = 5000;
        EXPECT_TRUE(
            sameSamples(takeSamples(player, count, 512), excerpt(loop.samples, loop.start, count, true)));
        EXPECT_TRUE(player.isPlaying());
        EXPECT_EQ(player.position(), (loop.start + count) % loop.samples.getNumSamples());
        player.setLooping(false);
    }
}

TEST_F(PlayerFixture, LoopingSwitchedOnNearTheEndStillLoops)
{
    openNoise();
    player.seek(fileLength - 700);
    player.play();
    // By now the whole rest of the file has been read ahead, and its end with it.
    ASSERT_TRUE(waitForSamples(player, 700));
    player.setLooping(true);
    EXPECT_TRUE(sameSamples(takeSamples(player, 3000), excerpt(noise, fileLength - 700, 3000, true)));
    EXPECT_TRUE(player.isPlaying());
}

TEST_F(PlayerFixture, LoopingSwitchedOffAfterTheReadAheadWentRoundStopsAtTheEnd)
{
    openNoise();
    player.setLooping(true);
    player.seek(fileLength - 700);
    player.play();
    // By now the reading thread has gone round the loop and read on from sample 0.
    ASSERT_TRUE(waitForSamples(player, 3000));
    EXPECT_TRUE(sameSamples(takeSamples(player, 200), excerpt(noise, fileLength - 700, 200)));
    player.setLooping(false);
    // The rest of the file, then silence: not the file again from its start.
    EXPECT_TRUE(sameSamples(takeSamples(player, 3000, 512, 500), excerpt(noise, fileLength - 500, 3000)));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.position(), fileLength);

    // Play starts again from the first sample, and the loop switched on again goes round.
    player.setLooping(true);
    player.play();
    EXPECT_TRUE(sameSamples(takeSamples(player, 2000), excerpt(noise, 0, 2000)));
}

// ---- Resampling ----

TEST_F(PlayerFixture, AFileAtAnotherRateIsResampledToTheDevicesAtItsOwnPitchAndSpeed)
{
    const std::array<double, 4> frequencies{441.0, 1000.0, 3000.0, 7350.0};
    const struct
    {
        int fileRate;
        int deviceRate;
    } cases[] = {{44100, 48000}, {96000, 48000}, {48000, 44100}};
    for (const auto& rates : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << rates.fileRate << " Hz file on a " << rates.deviceRate << " Hz device");
        const auto file = folder.file("sines-" + juce::String(rates.fileRate) + ".wav");
        const int seconds = 2;
        writeAudio(file, sines(frequencies, rates.fileRate, seconds * rates.fileRate), rates.fileRate);

        player.prepare(rates.deviceRate, 512);
        ASSERT_EQ(player.open(file), "");
        EXPECT_TRUE(player.isResampling());
        EXPECT_EQ(player.deviceRate(), rates.deviceRate);
        player.play();
        const int expectedLength = seconds * rates.deviceRate;
        const auto out = takeSamples(player, expectedLength + 2000, 512, expectedLength - 100);

        // The same tones at the device's rate, in phase from the first sample: away from the
        // start and the end, where the resampler's filter meets the file's edges.
        const auto expected = sines(frequencies, rates.deviceRate, expectedLength + 2000);
        EXPECT_LT(largestDifference(out, expected, 1000, expectedLength - 1000), 1.0e-4f);
        // The whole file at the device's rate, then silence.
        EXPECT_TRUE(silent(out, expectedLength + 50));
        EXPECT_GT(std::fabs(out.getSample(2, expectedLength - 60)) +
                      std::fabs(out.getSample(2, expectedLength - 61)),
                  0.0f);
        EXPECT_FALSE(player.isPlaying());

        // A seek goes on from the sought time.
        const int target = rates.fileRate / 2 + 123;
        player.seek(target);
        EXPECT_EQ(player.position(), target);
        player.play();
        const auto afterSeek = takeSamples(player, 6000);
        const auto expectedAfterSeek =
            sines(frequencies, rates.deviceRate, 6000, static_cast<double>(target) / rates.fileRate);
        EXPECT_LT(largestDifference(afterSeek, expectedAfterSeek, 1000, 6000), 1.0e-4f);
        // Positions in the file's samples.
        EXPECT_NEAR(static_cast<double>(player.position()),
                    target + 6000.0 * rates.fileRate / rates.deviceRate, 1.0);
        player.pause();
    }
}

TEST_F(PlayerFixture, AResampledLoopHasNoSeam)
{
    // 441 whole periods in a second: looped, the tone goes on as if the file never ended.
    const std::array<double, 4> frequencies{441.0, 882.0, 2205.0, 4410.0};
    const auto file = folder.file("loop.wav");
    writeAudio(file, sines(frequencies, 44100, 44100), 44100);
    ASSERT_EQ(player.open(file), "");
    player.setLooping(true);
    // Far enough from the end that the resampler has run a while when the loop comes.
    player.seek(44100 - 20000);
    player.play();
    const auto out = takeSamples(player, 30000);
    const auto expected = sines(frequencies, rate, 30000, (44100 - 20000) / 44100.0);
    // Around the loop point (near sample 21769) as everywhere else.
    EXPECT_LT(largestDifference(out, expected, 1000, 30000), 1.0e-4f);
}

// ---- Failures while playing ----

TEST_F(PlayerFixture, AFileThatChangesWhilePlayingStopsPlaybackWithTheReason)
{
    // Long enough that most of it is still unread when the file changes.
    const int length = 10 * static_cast<int>(rate);
    const auto longNoise = makeNoise(4, length, 4);
    // Longer still: only its identity tells it from the file it replaces.
    const auto other = folder.file("other.wav");
    writeAudio(other, makeNoise(4, length + 1000, 2), rate);

    const struct
    {
        const char* name;
        std::function<void(const juce::File&)> change;
        const char* reason;
    } cases[] = {
        {"truncated",
         [](const juce::File& f) { std::filesystem::resize_file(f.getFullPathName().toStdString(), 200000); },
         "truncated"},
        {"deleted", [](const juce::File& f) { ASSERT_TRUE(f.deleteFile()); }, "deleted"},
        {"replaced",
         [&](const juce::File& f)
         {
             ASSERT_TRUE(other.copyFileTo(f.getSiblingFile("new.wav")));
             ASSERT_TRUE(f.getSiblingFile("new.wav").moveFileTo(f));
         },
         "replaced"},
    };
    for (const auto& failure : cases)
    {
        SCOPED_TRACE(failure.name);
        // Named so that only the reason can say what happened.
        const auto file = folder.file("playing.wav");
        writeAudio(file, longNoise, rate);
        ASSERT_EQ(player.open(file), "");
        player.play();
        auto heard = takeSamples(player, 4096);
        failure.change(file);

        // Whatever plays until the failure is noticed is the file as it was; then silence.
        juce::AudioBuffer<float> after(4, 0);
        ASSERT_TRUE(waitUntil(
            [&]
            {
                const auto block = takeSamples(player, 512, 512, 0);
                const int at = after.getNumSamples();
                after.setSize(4, at + 512, true);
                for (int c = 0; c < 4; ++c)
                    after.copyFrom(c, at, block, c, 0, 512);
                return !player.isPlaying();
            }))
            << "still playing";
        EXPECT_LT(after.getNumSamples(), length / 2);
        int stopped = after.getNumSamples();
        while (stopped > 0 && after.getSample(0, stopped - 1) == 0.0f)
            --stopped;
        EXPECT_TRUE(sameSamples(excerpt(after, 0, stopped), excerpt(longNoise, 4096, stopped)));

        const auto message = player.takePlaybackError();
        EXPECT_TRUE(message.contains(failure.reason)) << message;
        EXPECT_TRUE(message.contains(file.getFullPathName())) << message;
        EXPECT_EQ(player.takePlaybackError(), "");
        EXPECT_EQ(player.file().getFullPathName(), "");
        EXPECT_EQ(player.length(), 0);
        player.play();
        EXPECT_FALSE(player.isPlaying());
        EXPECT_TRUE(silent(takeSamples(player, 2048, 512, 0)));

        // The player is fine: the next file plays.
        ASSERT_EQ(player.open(noiseFile), "");
        player.play();
        EXPECT_TRUE(sameSamples(takeSamples(player, 1000), excerpt(noise, 0, 1000)));
        player.pause();
    }
}

// ---- Memory ----

TEST(FilePlayerMemory, BuffersStaySmallForATwoHourFileWhoseSamplesPastFourGibibytesPlay)
{
    ScratchFolder folder;
    const auto file = folder.file("two-hours.wav");
    const int fileRate = 96000;
    const juce::int64 frames = juce::int64{2} * 3600 * fileRate;
    writeSparseRf64(file, 4, fileRate, frames);
    // Samples past the first 4 GiB of the file, where only RF64's sizes reach.
    const juce::int64 island = frames - 50000;
    writeRf64Frames(file, island, makeNoise(4, 40000, 21, 0.5f));
    ASSERT_GT(rf64DataStart + island * 12, juce::int64{1} << 32);

    for (double deviceRate : {96000.0, 48000.0})
    {
        SCOPED_TRACE(deviceRate);
        const auto before = residentBytes();
        {
            FilePlayer player;
            player.prepare(deviceRate, 512);
            ASSERT_EQ(player.open(file), "");
            EXPECT_EQ(player.length(), frames);
            player.play();
            takeSamples(player, static_cast<int>(deviceRate));
            player.seek(island);
            // At 48 kHz the 20000 samples take 40000 of the file's.
            const auto heard = takeSamples(player, 20000);
            if (deviceRate == fileRate)
            {
                EXPECT_TRUE(sameSamples(heard, readFrames(file, island, 20000)));
            }
            else
            {
                EXPECT_FALSE(silent(heard, 2000));
            }

            // The ring and the reading thread's buffers: about 1.5 s at the device's rate.
            EXPECT_LT(player.bufferBytes(), 3u * 1024 * 1024);
            EXPECT_LT(residentBytes() - before, 40 * 1024 * 1024);
        }
    }
}
