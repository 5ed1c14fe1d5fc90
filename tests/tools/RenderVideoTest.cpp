// orvella-render --video on videos made by Debian's ffmpeg: the video copied packet for packet
// beside the binaural sound, the sound where the sound it replaces was, and input that
// cannot be made into such a video.
#include "ChildProcess.h"
#include "FfmpegAudioReader.h"
#include "MediaTestSupport.h"
#include "Mp4Boxes.h"
#include "RenderCommand.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sstream>

namespace
{
const std::string program = ORVELLA_RENDER_BINARY;
constexpr double rate = 48000.0;
constexpr int length = 2 * 48000;
// The source on the left sounds for the first second; a click in W follows at 1.2 s, the
// time of the 31st frame at 25 frames a second.
constexpr int noiseSamples = 48000;
constexpr int clickSample = 57600;
// Where the click is looked for: after the noise and its filter tail.
constexpr int clickSearchStart = noiseSamples + 4800;
// How far the click may land from where it belongs, in samples: 1 ms, as Matroska stores
// times in whole milliseconds. An encoder's priming left in or taken out twice moves it by
// 312 samples (Opus) or 1024 (AAC), a frame of either codec by 960 or 1024.
constexpr int syncTolerance = 48;

std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::string ffprobe(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"ffprobe", "-v", "error"});
    const auto run = media::runTool(arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

// Every packet of the first video stream: its times in seconds, size, flags and an MD5 of
// its bytes. Matroska keeps no decoding times, so they are left out where one side is one.
std::vector<std::string> videoPackets(const juce::File& file, bool withDecodingTimes)
{
    const std::string entries = std::string("packet=pts_time,") + (withDecodingTimes ? "dts_time," : "") +
                                "duration_time,size,flags,data_hash";
    return lines(ffprobe({"-select_streams", "v:0", "-show_data_hash", "MD5", "-show_entries", entries, "-of",
                          "csv=p=0", path(file)}));
}

// What a player needs to decode and show the first video stream: codec, profile, picture,
// the codec's setup bytes and the side data (a 360 projection); and its disposition, which
// MP4 and Matroska express each in their own way.
std::string videoParameters(const juce::File& file, bool withDisposition)
{
    return ffprobe(
        {"-select_streams", "v:0", "-show_data_hash", "MD5", "-show_entries",
         std::string("stream=codec_name,profile,width,height,pix_fmt,level,sample_aspect_ratio,extradata_"
                     "hash:stream_side_data") +
             (withDisposition ? ":stream_disposition" : ""),
         "-of", "flat", path(file)});
}

// The kinds of a file's streams, in order.
std::vector<std::string> streamKinds(const juce::File& file)
{
    std::string error;
    const auto reader = FfmpegAudioReader::open(path(file), error);
    EXPECT_NE(reader, nullptr) << error;
    std::vector<std::string> kinds;
    if (reader != nullptr)
        for (const auto& stream : reader->streams())
            kinds.push_back(stream.kind);
    return kinds;
}

// The first audio stream as FFmpeg's libraries decode it, and the time of its first sample.
struct Decoded
{
    juce::AudioBuffer<float> samples;
    double start = 0.0;
    std::string codec;
    int audioStreams = 0;
};

Decoded decode(const juce::File& file)
{
    Decoded decoded;
    std::string error;
    auto reader = FfmpegAudioReader::open(path(file), error);
    if (reader == nullptr)
    {
        ADD_FAILURE() << path(file) << ": " << error;
        return decoded;
    }
    int chosen = -1;
    for (const auto& stream : reader->streams())
        if (stream.kind == "audio" && decoded.audioStreams++ == 0)
            chosen = stream.index;
    if (chosen < 0 || !reader->selectStream(chosen).empty())
    {
        ADD_FAILURE() << path(file) << " has no audio stream to decode";
        return decoded;
    }
    decoded.codec = reader->streams()[static_cast<size_t>(chosen)].codec;
    const int channels = reader->numChannels();
    std::vector<std::vector<float>> all(static_cast<size_t>(channels));
    constexpr int chunk = 4096;
    juce::AudioBuffer<float> buffer(channels, chunk);
    for (;;)
    {
        const int got = reader->read(buffer.getArrayOfWritePointers(), chunk);
        if (got < 0)
            ADD_FAILURE() << path(file) << ": " << reader->failure();
        if (got <= 0)
            break;
        for (int c = 0; c < channels; ++c)
            all[static_cast<size_t>(c)].insert(all[static_cast<size_t>(c)].end(), buffer.getReadPointer(c),
                                               buffer.getReadPointer(c) + got);
    }
    decoded.samples.setSize(channels, static_cast<int>(all.front().size()));
    for (int c = 0; c < channels; ++c)
        decoded.samples.copyFrom(c, 0, all[static_cast<size_t>(c)].data(), decoded.samples.getNumSamples());
    const auto base = reader->timeBase();
    decoded.start =
        static_cast<double>(reader->firstSampleTime().value_or(0)) * base.numerator / base.denominator;
    return decoded;
}

// The sample where the channels' magnitudes summed are largest, from `from` on.
int loudest(const juce::AudioBuffer<float>& signal, int from)
{
    int best = from;
    float bestSum = -1.0f;
    for (int i = from; i < signal.getNumSamples(); ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < signal.getNumChannels(); ++c)
            sum += std::fabs(signal.getSample(c, i));
        if (sum > bestSum)
        {
            bestSum = sum;
            best = i;
        }
    }
    return best;
}

Outcome run(std::vector<std::string> arguments)
{
    return runProgram(program, std::move(arguments));
}

class RenderVideoTest : public ::testing::Test
{
  protected:
    // The scene in ambiX, the videos made of it, and where the processor puts the click's peak
    // (the filters' own delay) in a plain WAV render.
    static void SetUpTestSuite()
    {
        if (!media::ffmpegInstalled())
            return;
        folder = std::make_unique<ScratchFolder>();
        auto scene = encode(makeNoise(1, length, 310, 0.3f), 90.0, 0.0);
        for (int c = 0; c < 4; ++c)
            scene.clear(c, noiseSamples, length - noiseSamples);
        scene.setSample(0, clickSample, 0.9f);
        writeAudio(file("scene.wav"), scene, rate, 24);

        const auto reference = file("reference.wav");
        const auto rendered =
            run({"--quiet", "--bits", "32f", "--same-length", path(file("scene.wav")), path(reference)});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        filterDelay = loudest(readAudio(reference).samples, clickSearchStart) - clickSample;

        file("chapters.txt")
            .replaceWithText(
                ";FFMETADATA1\ntitle=Orvella test\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\n"
                "title=Noise\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Click\n");
        file("subtitles.srt").replaceWithText("1\n00:00:00,000 --> 00:00:01,000\nFrom the left\n");
        const std::vector<std::string> picture = {"-f", "lavfi", "-i",
                                                  "testsrc=size=64x48:rate=25:duration=2"};
        const auto make = [&](const std::string& name, std::vector<std::string> arguments)
        {
            arguments.insert(arguments.begin(), picture.begin(), picture.end());
            arguments.push_back(path(file(name)));
            ASSERT_TRUE(media::ffmpeg(arguments)) << name;
        };
        // H.264 with B-frames (decoding times before the presentation times), AAC, a subtitle
        // track, chapters, a title, and the boxes of a 360 video patched in.
        make("plain-h264.mp4", {"-i",
                                path(file("scene.wav")),
                                "-i",
                                path(file("subtitles.srt")),
                                "-i",
                                path(file("chapters.txt")),
                                "-map",
                                "0:v",
                                "-map",
                                "1:a",
                                "-map",
                                "2:s",
                                "-map_metadata",
                                "3",
                                "-map_chapters",
                                "3",
                                "-c:v",
                                "libx264",
                                "-preset",
                                "veryfast",
                                "-c:a",
                                "aac",
                                "-b:a",
                                "256k",
                                "-c:s",
                                "mov_text"});
        auto bytes = media::readBytes(path(file("plain-h264.mp4")));
        ASSERT_EQ(mp4::insertIntoSampleEntry(bytes, "vide", mp4::sphericalVideoBoxes(90, 0, 0)), "");
        media::writeBytes(path(file("h264-aac.mp4")), bytes);
        make("vp9-opus.webm", {"-i", path(file("scene.wav")), "-c:v", "libvpx-vp9", "-deadline", "realtime",
                               "-cpu-used", "8", "-c:a", "libopus", "-mapping_family", "2", "-b:a", "256k"});
        // The sound starting half a second after the picture.
        make("late-sound.mp4", {"-itsoffset", "0.5", "-i", path(file("scene.wav")), "-c:v", "libx264",
                                "-preset", "ultrafast", "-c:a", "aac", "-b:a", "256k"});
    }

    static void TearDownTestSuite() { folder.reset(); }

    static juce::File file(const juce::String& name) { return folder->file(name); }

    static std::unique_ptr<ScratchFolder> folder;
    static int filterDelay;
};

std::unique_ptr<ScratchFolder> RenderVideoTest::folder;
int RenderVideoTest::filterDelay = 0;
} // namespace

// Each container from each kind of input: the video's packets, times and parameters (the 360
// projection among them) as they were; one stereo stream in the container's codec, the
// source on the left, the click where the input's click was (plus the filters' delay), the
// length of the input's sound.
TEST_F(RenderVideoTest, TheVideoIsCopiedPacketForPacketBesideTheBinauralSound)
{
    SKIP_WITHOUT_FFMPEG();
    // What the click is measured against: its peak comes through the short built-in filters
    // early.
    ASSERT_GE(filterDelay, 0);
    ASSERT_LT(filterDelay, 256);
    struct Case
    {
        std::string input;
        std::string output;
        std::string codec;
    };
    const std::vector<Case> cases = {
        {"h264-aac.mp4", "binaural.mp4", "aac"},    {"h264-aac.mp4", "binaural.mkv", "opus"},
        {"vp9-opus.webm", "binaural.webm", "opus"}, {"vp9-opus.webm", "binaural.mp4", "aac"},
        {"late-sound.mp4", "binaural.mov", "aac"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input + " -> " + c.output);
        ScratchFolder out;
        const auto input = file(c.input);
        const auto output = out.file(c.output);
        const auto outcome = run({"--video", path(input), path(output)});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(out.names(), juce::StringArray(juce::String(c.output)));

        const bool matroska = output.hasFileExtension("mkv;webm") || input.hasFileExtension("mkv;webm");
        const auto packets = videoPackets(output, !matroska);
        EXPECT_GT(packets.size(), 40u);
        EXPECT_EQ(packets, videoPackets(input, !matroska));
        const bool sameFamily = output.hasFileExtension("mkv;webm") == input.hasFileExtension("mkv;webm");
        EXPECT_EQ(videoParameters(output, sameFamily), videoParameters(input, sameFamily));

        const auto original = decode(input);
        const auto binaural = decode(output);
        EXPECT_EQ(binaural.audioStreams, 1);
        EXPECT_EQ(binaural.codec, c.codec);
        ASSERT_EQ(binaural.samples.getNumChannels(), 2);
        // The sound ends where the input's does. (An MP4's sound that starts after the picture
        // also starts with the encoder's priming, as FFmpeg writes it for any encoder: its
        // muxer cuts the priming only from a sound that starts with the file.)
        const double endIn = original.start + original.samples.getNumSamples() / rate;
        const double endOut = binaural.start + binaural.samples.getNumSamples() / rate;
        EXPECT_NEAR((endOut - endIn) * rate, 0.0, syncTolerance) << endIn << " s, " << endOut << " s";
        EXPECT_GT(10.0 * std::log10(energy(binaural.samples, 0, 0, noiseSamples) /
                                    energy(binaural.samples, 1, 0, noiseSamples)),
                  6.0);

        const double clickIn = original.start + loudest(original.samples, clickSearchStart) / rate;
        const double clickOut = binaural.start + loudest(binaural.samples, clickSearchStart) / rate;
        EXPECT_NEAR((clickOut - clickIn) * rate, filterDelay, syncTolerance)
            << "the click is at " << clickIn << " s in the input, at " << clickOut << " s in the output";
    }
}

// The file's title and chapters come along; its subtitle track does not, and the summary says
// so. The binaural video holds the video and the sound only (MP4 keeps its chapters in a
// text track of its own, which FFmpeg reads as chapters).
TEST_F(RenderVideoTest, TitleAndChaptersAreCopiedAndTheStreamsLeftOutAreNamed)
{
    SKIP_WITHOUT_FFMPEG();
    const auto input = file("h264-aac.mp4");
    const auto chapters = [](const juce::File& video)
    {
        return ffprobe({"-show_entries", "chapter=start_time,end_time:chapter_tags=title", "-of", "csv=p=0",
                        path(video)});
    };
    const auto title = [](const juce::File& video) {
        return ffprobe({"-show_entries", "format_tags=title", "-of", "csv=p=0", path(video)});
    };
    ASSERT_EQ(lines(chapters(input)).size(), 2u);
    ASSERT_EQ(title(input), "Orvella test\n");
    ASSERT_EQ(streamKinds(input), std::vector<std::string>({"video", "audio", "subtitle", "data"}));
    for (const std::string name : {"binaural.mp4", "binaural.mkv"})
    {
        SCOPED_TRACE(name);
        ScratchFolder out;
        const auto output = out.file(name);
        const auto outcome = run({"--video", path(input), path(output)});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("\nLeft out: stream 2 (subtitle, mov_text)\n"), std::string::npos)
            << outcome.out;
        EXPECT_EQ(chapters(output), chapters(input));
        EXPECT_EQ(title(output), title(input));
        EXPECT_EQ(streamKinds(output), name == "binaural.mp4"
                                           ? std::vector<std::string>({"video", "audio", "data"})
                                           : std::vector<std::string>({"video", "audio"}));
    }
}

// Input that cannot become a binaural video, and an output that cannot be written whole: a
// message, exit status 1, and no file left behind, hidden or not.
TEST_F(RenderVideoTest, BadInputFailsWithAMessageAndLeavesNothing)
{
    SKIP_WITHOUT_FFMPEG();
    ScratchFolder inputs;
    const auto scene = path(file("scene.wav"));
    const auto make = [&](const std::string& name, const std::vector<std::string>& arguments)
    {
        EXPECT_TRUE(media::ffmpeg(arguments)) << name;
        return inputs.file(name);
    };
    const std::vector<std::string> picture = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"};
    auto withPicture = [&](std::vector<std::string> arguments, const std::string& name)
    {
        arguments.insert(arguments.begin(), picture.begin(), picture.end());
        arguments.push_back(path(inputs.file(name)));
        return make(name, arguments);
    };
    const auto silent = withPicture({"-c:v", "mpeg4"}, "silent.mp4");
    const auto stereo = withPicture({"-i", scene, "-ac", "2", "-c:v", "mpeg4", "-c:a", "aac"}, "stereo.mp4");
    const auto soundOnly =
        make("sound-only.m4a", {"-i", scene, "-c:a", "aac", path(inputs.file("sound-only.m4a"))});
    const auto at44k = withPicture({"-i", scene, "-ar", "44100", "-c:v", "mpeg4", "-c:a", "flac"}, "44k.mkv");
    const auto fastStart = withPicture(
        {"-i", scene, "-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart"}, "fast-start.mp4");
    const auto fastBytes = media::readBytes(path(fastStart));
    const auto damaged = inputs.file("damaged.mp4");
    media::writeBytes(path(damaged), fastBytes.substr(0, fastBytes.size() * 2 / 3));
    const auto plainBytes = media::readBytes(path(file("plain-h264.mp4")));
    const auto cut = inputs.file("cut.mp4");
    media::writeBytes(path(cut), plainBytes.substr(0, plainBytes.size() / 2));

    ScratchFolder out;
    const auto render = [&](const juce::File& input, const std::string& name) {
        return quoted(program) + " --quiet --video " + quoted(path(input)) + " " +
               quoted(path(out.file(name)));
    };
    struct Case
    {
        std::string name;
        std::string script;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"video without sound", render(silent, "out.mp4"),
         "cannot read " + path(silent) + ": it has no audio stream (only video)"},
        {"stereo sound", render(stereo, "out.mp4"),
         "its audio, stream 1 (aac), has 2 channels; first-order B-format has 4"},
        {"sound without video", render(soundOnly, "out.mp4"),
         "cannot read " + path(soundOnly) + ": it has no video stream (--video copies the input's video"},
        {"WAV file", render(file("scene.wav"), "out.mp4"), "a WAV, AIFF or FLAC file holds no video"},
        {"missing file", render(inputs.file("missing.mp4"), "out.mp4"),
         "cannot read " + path(inputs.file("missing.mp4")) + ": no such file"},
        {"MP4 cut before its index", render(cut, "out.mp4"),
         "nor a media file FFmpeg reads (moov atom not found"},
        {"MP4 whose samples are cut", render(damaged, "out.mp4"), "reading the input failed at sample "},
        {"H.264 into WebM", render(file("h264-aac.mp4"), "out.webm"),
         "cannot write " + path(out.file("out.webm")) +
             ": WebM cannot hold its h264 video; write .mp4, .mov or .mkv "
             "instead"},
        {"360 video into MOV", render(file("h264-aac.mp4"), "out.mov"),
         "its video declares a 360 projection, which FFmpeg does not write into MOV files"},
        {"Opus at 44.1 kHz", render(at44k, "out.mkv"),
         "the libopus encoder takes 48000, 24000, 16000, 12000 or 8000 Hz, not 44100 Hz"},
        {"a disk that fills up", "ulimit -f 16 && " + render(file("h264-aac.mp4"), "out.mp4"),
         "cannot write " + path(out.file("out.mp4")) + ": writing failed: File too large"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(failedSaying(shell(c.script), c.message));
        EXPECT_EQ(out.names(), juce::StringArray());
    }
}

// Ctrl-C or SIGTERM part-way: the temporary file goes, a video already there stays as it was.
TEST_F(RenderVideoTest, AnInterruptedRenderLeavesNothingAndTheEarlierVideoAsItWas)
{
    SKIP_WITHOUT_FFMPEG();
    ScratchFolder out;
    const auto output = out.file("binaural.mp4");
    output.replaceWithText("the earlier video");
    std::ostringstream said, complained;
    RenderCommand::Environment environment{said, complained};
    int blocks = 0;
    environment.interruption = [&blocks] { return ++blocks > 20 ? SIGTERM : 0; };
    EXPECT_EQ(RenderCommand::run({"--video", path(file("h264-aac.mp4")), path(output)}, environment),
              128 + SIGTERM);
    EXPECT_EQ(complained.str(), "orvella-render: interrupted; nothing was written\n");
    EXPECT_EQ(out.names(), juce::StringArray("binaural.mp4"));
    EXPECT_EQ(output.loadFileAsString(), "the earlier video");
}
