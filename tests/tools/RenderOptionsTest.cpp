#include "RenderOptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Options = RenderOptions;
using Arguments = std::vector<std::string>;

Arguments withFiles(Arguments arguments, const std::string& output = "out.wav")
{
    arguments.insert(arguments.begin(), {"in.wav", output});
    return arguments;
}

struct AcceptedCase
{
    Arguments arguments;
    std::function<bool(const Options&)> holds;
};

struct RefusedCase
{
    Arguments arguments;
    std::string message;
};
} // namespace

TEST(RenderOptions, FilesAloneLeaveEverySettingToTheStateOrThePluginDefaults)
{
    const auto parsed = Options::parse({"scene.wav", "binaural.wav"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& o = *parsed.options;
    EXPECT_EQ(o.inputPath, "scene.wav");
    EXPECT_EQ(o.outputPath, "binaural.wav");
    EXPECT_FALSE(o.inputFormat || o.yawDegrees || o.pitchDegrees || o.rollDegrees || o.widthPercent ||
                 o.gainDecibels || o.bassBoostStep || o.builtInHrtf || o.sofaPath || o.statePath);
    EXPECT_EQ(o.sampleFormat, Options::SampleFormat::int24);
    EXPECT_EQ(o.blockSize, 512);
    EXPECT_FALSE(o.sameLength || o.quiet || o.helpRequested);
}

TEST(RenderOptions, AcceptsEveryValueInRangeUpToTheEdges)
{
    const std::vector<AcceptedCase> cases = {
        {withFiles({"--yaw", "-180"}), [](const Options& o) { return o.yawDegrees == -180.0; }},
        {withFiles({"--yaw", "180"}), [](const Options& o) { return o.yawDegrees == 180.0; }},
        {withFiles({"--yaw=-133"}), [](const Options& o) { return o.yawDegrees == -133.0; }},
        {withFiles({"--yaw", "+12.5"}), [](const Options& o) { return o.yawDegrees == 12.5; }},
        {withFiles({"--pitch", "-180"}), [](const Options& o) { return o.pitchDegrees == -180.0; }},
        {withFiles({"--roll", "180"}), [](const Options& o) { return o.rollDegrees == 180.0; }},
        {withFiles({"--roll", "-.5"}), [](const Options& o) { return o.rollDegrees == -0.5; }},
        {withFiles({"--width", "0"}), [](const Options& o) { return o.widthPercent == 0.0; }},
        {withFiles({"--width", "100"}), [](const Options& o) { return o.widthPercent == 100.0; }},
        {withFiles({"--gain", "-90"}), [](const Options& o) { return o.gainDecibels == -90.0; }},
        {withFiles({"--gain", "10"}), [](const Options& o) { return o.gainDecibels == 10.0; }},
        {withFiles({"--gain", "+6"}), [](const Options& o) { return o.gainDecibels == 6.0; }},
        {withFiles({"--bass", "OFF"}), [](const Options& o) { return o.bassBoostStep == 0; }},
        {withFiles({"--bass", "3"}), [](const Options& o) { return o.bassBoostStep == 1; }},
        {withFiles({"--bass", "6"}), [](const Options& o) { return o.bassBoostStep == 2; }},
        {withFiles({"--bass=9"}), [](const Options& o) { return o.bassBoostStep == 3; }},
        {withFiles({"--input-format", "fuma"}),
         [](const Options& o) { return o.inputFormat == Options::InputFormat::fuma; }},
        {withFiles({"--input-format", "AmbiX"}),
         [](const Options& o) { return o.inputFormat == Options::InputFormat::ambix; }},
        {withFiles({"--hrtf", "kestrava"}),
         [](const Options& o) { return o.builtInHrtf == Options::BuiltInHrtf::kestrava; }},
        {withFiles({"--hrtf", "youtube360"}),
         [](const Options& o) { return o.builtInHrtf == Options::BuiltInHrtf::youtube360; }},
        {withFiles({"--sofa", "my head.sofa"}),
         [](const Options& o) { return o.sofaPath == "my head.sofa"; }},
        {withFiles({"--sofa", "a.sofa", "--sofa-decode", "five"}),
         [](const Options& o) { return o.sofaDecode == Options::SofaDecode::five; }},
        {withFiles({"--sofa-decode=ALL", "--state", "s.bin"}),
         [](const Options& o) { return o.sofaDecode == Options::SofaDecode::all && o.statePath; }},
        {withFiles({"--state", "session.state"}),
         [](const Options& o) { return o.statePath == "session.state"; }},
        {withFiles({"--state", "s.bin", "--hrtf", "youtube360"}),
         [](const Options& o) { return o.statePath && o.builtInHrtf; }},
        {withFiles({"--bits", "32f"}),
         [](const Options& o) { return o.sampleFormat == Options::SampleFormat::float32; }},
        {withFiles({"--bits", "24"}, "out.flac"),
         [](const Options& o) { return o.sampleFormat == Options::SampleFormat::int24; }},
        {withFiles({}, "out.AIFF"), [](const Options& o) { return o.outputPath == "out.AIFF"; }},
        {withFiles({}, "out.aif"), [](const Options& o) { return o.outputPath == "out.aif"; }},
        {withFiles({"--block", "1"}), [](const Options& o) { return o.blockSize == 1; }},
        {withFiles({"--block", "65536"}), [](const Options& o) { return o.blockSize == 65536; }},
        {withFiles({"--same-length", "--quiet"}), [](const Options& o) { return o.sameLength && o.quiet; }},
        {{"--yaw", "5", "a.wav", "b.wav"},
         [](const Options& o)
         { return o.inputPath == "a.wav" && o.outputPath == "b.wav" && o.yawDegrees == 5.0; }},
        {{"--", "-dash.wav", "-out.wav"},
         [](const Options& o) { return o.inputPath == "-dash.wav" && o.outputPath == "-out.wav"; }},
        {withFiles({"--stream", "0"}), [](const Options& o) { return o.streamIndex == 0; }},
        {withFiles({"--stream=65535"}), [](const Options& o) { return o.streamIndex == 65535; }},
        {{"-", "-"}, [](const Options& o) { return o.inputIsStandardInput() && o.outputIsStandardOutput(); }},
        {{"--bits", "32f", "in.mp4", "-"},
         [](const Options& o)
         { return o.outputIsStandardOutput() && o.sampleFormat == Options::SampleFormat::float32; }},
        {{"--", "-", "-.wav"},
         [](const Options& o) { return o.inputIsStandardInput() && !o.outputIsStandardOutput(); }},
        {{"--video", "in.mp4", "out.MKV"},
         [](const Options& o) { return o.video && !o.audioBitrateKbps && o.outputPath == "out.MKV"; }},
        {{"--video", "--audio-bitrate", "32", "in.webm", "out.mp4"},
         [](const Options& o) { return o.video && o.audioBitrateKbps == 32; }},
        {{"--video", "--audio-bitrate=510", "--same-length", "in.mov", "out.webm"},
         [](const Options& o) { return o.audioBitrateKbps == 510 && o.sameLength; }},
        {{"--video", "in.mp4", "out.mov"}, [](const Options& o) { return o.video; }},
        {{"in.wav", "--bogus", "-h"}, [](const Options& o) { return o.helpRequested; }},
        {{"--help"}, [](const Options& o) { return o.helpRequested; }},
    };

    for (const auto& c : cases)
    {
        const auto parsed = Options::parse(c.arguments);
        const auto shown = ::testing::PrintToString(c.arguments);
        ASSERT_TRUE(parsed.options) << shown << ": " << parsed.error;
        EXPECT_TRUE(parsed.error.empty()) << shown;
        EXPECT_TRUE(c.holds(*parsed.options)) << shown;
    }
}

TEST(RenderOptions, RefusesBadCommandLinesWithAMessageNamingTheProblem)
{
    const std::vector<RefusedCase> cases = {
        {withFiles({"--yaw", "180.5"}), "--yaw must be between -180 and 180 degrees"},
        {withFiles({"--yaw", "-181"}), "--yaw must be between -180 and 180 degrees"},
        {withFiles({"--pitch", "200"}), "--pitch must be between -180 and 180"},
        {withFiles({"--roll=-180.01"}), "--roll must be between -180 and 180"},
        {withFiles({"--yaw", "abc"}), "--yaw takes a number of degrees, not \"abc\""},
        {withFiles({"--yaw", ""}), "--yaw takes a number"},
        {withFiles({"--yaw", "12deg"}), "--yaw takes a number"},
        {withFiles({"--yaw", "nan"}), "--yaw takes a number"},
        {withFiles({"--yaw", "inf"}), "--yaw takes a number"},
        {withFiles({"--yaw", "1e999"}), "--yaw takes a number"},
        {withFiles({"--yaw", "0x10"}), "--yaw takes a number"},
        {withFiles({"--yaw", "+-5"}), "--yaw takes a number"},
        {withFiles({"--width", "-0.1"}), "--width must be between 0 and 100 percent"},
        {withFiles({"--width", "100.1"}), "--width must be between 0 and 100 percent"},
        {withFiles({"--gain", "-90.5"}), "--gain must be between -90 and 10 dB"},
        {withFiles({"--gain", "10.01"}), "--gain must be between -90 and 10 dB"},
        {withFiles({"--bass", "4"}), "--bass takes off, 3, 6 or 9, not \"4\""},
        {withFiles({"--bass", "+3"}), "--bass takes off, 3, 6 or 9"},
        {withFiles({"--input-format", "bformat"}), "--input-format takes ambix or fuma"},
        {withFiles({"--hrtf", "kemar"}), "--hrtf takes kestrava or youtube360"},
        {withFiles({"--sofa", ""}), "--sofa needs a file name"},
        {withFiles({"--state="}), "--state needs a file name"},
        {withFiles({"--block", "0"}), "--block takes a whole number of samples from 1 to 65536"},
        {withFiles({"--block", "65537"}), "--block takes a whole number"},
        {withFiles({"--block", "1.5"}), "--block takes a whole number"},
        {withFiles({"--block", "-4"}), "--block takes a whole number"},
        {withFiles({"--bits", "16"}), "--bits takes 24 or 32f"},
        {withFiles({"--stream", "-1"}), "--stream takes a stream number from 0 to 65535"},
        {withFiles({"--stream", "65536"}), "--stream takes a stream number"},
        {withFiles({"--stream", "1.5"}), "--stream takes a stream number"},
        {withFiles({"--stream", "a:0"}), "--stream takes a stream number"},
        {{"-", "out.mp3"}, "must end in .wav, .aif, .aiff or .flac"},
        {withFiles({"--bits", "32f"}, "out.flac"), "FLAC holds integer samples only"},
        {withFiles({"--bits", "32f"}, "out.aiff"), "AIFF holds integer samples only"},
        {withFiles({}, "out.mp3"), "must end in .wav, .aif, .aiff or .flac"},
        {withFiles({}, "folder.wav/out"), "must end in .wav, .aif, .aiff or .flac"},
        {withFiles({"--speed", "2"}), "unknown option --speed"},
        {withFiles({"--yaw2=4"}), "unknown option --yaw2"},
        {withFiles({"-q"}), "unknown option -q"},
        {withFiles({"--yaw"}), "--yaw needs a value"},
        {withFiles({"--quiet=yes"}), "--quiet takes no value"},
        {withFiles({"--yaw", "1", "--yaw=2"}), "--yaw is given twice"},
        {withFiles({"--hrtf", "kestrava", "--sofa", "a.sofa"}), "--hrtf and --sofa exclude each other"},
        {withFiles({"--sofa-decode", "nearest"}), "--sofa-decode takes all or five"},
        {withFiles({"--hrtf", "kestrava", "--sofa-decode", "all"}), "--sofa-decode applies to a SOFA set"},
        {{"in.mp4", "out.mp4"},
         "must end in .wav, .aif, .aiff or .flac to choose its format (a video needs --video)"},
        {{"--video", "in.mp4", "out.wav"},
         "with --video the output name must end in .mp4, .mov, .mkv or .webm"},
        {{"--video", "in.mp4", "out.avi"},
         "with --video the output name must end in .mp4, .mov, .mkv or .webm"},
        {{"--video", "-", "out.mp4"}, "--video reads INPUT and writes OUTPUT as files"},
        {{"--video", "in.mp4", "-"}, "--video reads INPUT and writes OUTPUT as files"},
        {{"--video", "--bits", "24", "in.mp4", "out.mp4"}, "--bits chooses the samples of an audio file"},
        {{"--audio-bitrate", "128", "in.mp4", "out.wav"},
         "--audio-bitrate sets the bitrate of --video's sound"},
        {{"--video", "--audio-bitrate", "31", "in.mp4", "out.mp4"},
         "--audio-bitrate takes a whole number of kb/s from 32 to 510, not \"31\""},
        {{"--video", "--audio-bitrate", "511", "in.mp4", "out.mp4"}, "--audio-bitrate takes a whole number"},
        {{"--video", "--audio-bitrate", "128k", "in.mp4", "out.mp4"}, "--audio-bitrate takes a whole number"},
        {{"--video=yes", "in.mp4", "out.mp4"}, "--video takes no value"},
        {{"in.wav"}, "an input and an output file are needed"},
        {{}, "an input and an output file are needed"},
        {{"a.wav", "b.wav", "c.wav"}, "too many file names: \"c.wav\""},
    };

    for (const auto& c : cases)
    {
        const auto parsed = Options::parse(c.arguments);
        const auto shown = ::testing::PrintToString(c.arguments);
        EXPECT_FALSE(parsed.options) << shown;
        EXPECT_NE(parsed.error.find(c.message), std::string::npos)
            << shown << ": \"" << parsed.error << "\" lacks \"" << c.message << "\"";
    }
}

TEST(RenderOptions, HelpDocumentsEveryOptionAndHowTheStateCombinesWithThem)
{
    const auto text = Options::usage();
    for (const char* option : {"--input-format", "--yaw", "--pitch", "--roll", "--width", "--gain", "--bass",
                               "--hrtf", "--sofa", "--sofa-decode", "--state", "--stream", "--bits",
                               "--same-length", "--video", "--audio-bitrate", "--block", "--quiet", "--help"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
    EXPECT_NE(text.find("overrides the state"), std::string::npos);
}
