// orvella-render on media files made by Debian's ffmpeg from a scene with one source on the
// left: the containers and codecs of 360-degree videos and recorders, the layouts files
// declare, standard input and output, and broken input.
#include "ChildProcess.h"
#include "MediaTestSupport.h"
#include "Mp4Boxes.h"
#include "RenderCommand.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

namespace
{
const std::string program = ORVELLA_RENDER_BINARY;
constexpr double rate = 48000.0;
// Two seconds, 96000 frames. The correlation window in rendersLike lies well inside this length,
// so shortening the scene means moving that window too.
constexpr int length = 2 * 48000;

std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

Outcome run(std::vector<std::string> arguments)
{
    return runProgram(program, std::move(arguments));
}

// Positive when channel 0, the left ear, is the louder. The tests ask for more than 6 dB, which is
// about four times the energy of the right ear.
double earBalanceDb(const juce::AudioBuffer<float>& ears)
{
    return 10.0 * std::log10(energy(ears, 0) / energy(ears, 1));
}

// What a lossy codec keeps of a render: the length, each ear's level (within 1 dB) and the
// waveform's timing: in each ear the render correlates best with the expected one at lag 0,
// clearly (perceptual codecs keep the spectrum of noise more than its waveform, so the
// correlation is far from 1, but a sample moved or a channel swapped leaves almost none).
::testing::AssertionResult rendersLike(const juce::AudioBuffer<float>& actual,
                                       const juce::AudioBuffer<float>& expected)
{
    // The shape is compared before any sample is read, because the loops below index both buffers
    // with the same positions and take two ears for granted.
    if (actual.getNumSamples() != expected.getNumSamples() || actual.getNumChannels() != 2)
        return ::testing::AssertionFailure() << actual.getNumChannels() << " x " << actual.getNumSamples()
                                             << " samples instead of 2 x " << expected.getNumSamples();
    // With the largest lag either way, the loops read samples 17952 (20000 - 2048) up to 38432
    // (20000 + 2048 + 16384), so both renders must have at least 38432 samples. An AAC frame is
    // 1024 samples, so the lags cover a render that is one or two frames early or late.
    constexpr int window = 16384;
    constexpr int start = 20000;
    constexpr int largestLag = 2048;
    for (int ear = 0; ear < 2; ++ear)
    {
        // The level is checked apart from the waveform because the correlation below is
        // normalised: a render at half the volume would still correlate perfectly.
        const double levelDb = 10.0 * std::log10(energy(actual, ear) / energy(expected, ear));
        if (std::fabs(levelDb) > 1.0)
            return ::testing::AssertionFailure() << "ear " << ear << " is " << levelDb << " dB off";
        const float* a = actual.getReadPointer(ear);
        const float* e = expected.getReadPointer(ear);
        // The expected window stays put while the actual one slides by `lag`. Dividing by the
        // energy of both windows, the sliding one measured anew at each lag, keeps a louder
        // stretch of noise from looking like a better match.
        const auto correlation = [&](int lag)
        {
            double sum = 0.0;
            for (int i = start; i < start + window; ++i)
                sum += static_cast<double>(a[i + lag]) * e[i];
            return sum /
                   std::sqrt(energy(actual, ear, start + lag, window) * energy(expected, ear, start, window));
        };
        const double atZero = correlation(0);
        // The floor comes before the search: two unrelated signals could happen to peak at lag 0,
        // so being the best lag is not enough by itself.
        if (atZero < 0.5)
            return ::testing::AssertionFailure()
                   << "ear " << ear << " correlates only " << atZero << " at lag 0";
        // Tries the 4096 other lags, each a sum over 16384 samples, so this is the slow part of a
        // lossy comparison. A tie with lag 0 counts as a failure as well.
        for (int lag = -largestLag; lag <= largestLag; ++lag)
            if (lag != 0 && correlation(lag) >= atZero)
                return ::testing::AssertionFailure() << "ear " << ear << " correlates better at lag " << lag
                                                     << " than at 0 (" << atZero << ")";
    }
    return ::testing::AssertionSuccess();
}

// Float samples as ffmpeg decodes a file or a stream (to its end): one independent reader.
juce::AudioBuffer<float> decodedByFfmpeg(const juce::File& file)
{
    // The raw samples go next to the input under its full name, such as binaural.wav.f32, and are
    // deleted once read, so the folder is left as it was.
    const auto raw = file.getSiblingFile(file.getFileName() + ".f32");
    // f32le output has no header: the bytes are bare little-endian floats, which the cast below
    // reads directly and so expects a little-endian machine.
    EXPECT_TRUE(media::ffmpeg({"-i", path(file), "-f", "f32le", "-c:a", "pcm_f32le", path(raw)}));
    juce::MemoryBlock bytes;
    raw.loadFileAsData(bytes);
    raw.deleteFile();
    // A stereo frame is 2 x 4 = 8 bytes; the division drops an incomplete frame at the end.
    const auto frames = static_cast<int>(bytes.getSize() / (2 * sizeof(float)));
    juce::AudioBuffer<float> ears(2, frames);
    const auto* samples = static_cast<const float*>(bytes.getData());
    // Undoes the interleaving: the right ear of frame 3 is at index 2 * 3 + 1 = 7.
    for (int i = 0; i < frames; ++i)
        for (int e = 0; e < 2; ++e)
            ears.setSample(e, i, samples[2 * i + e]);
    return ears;
}

// Renders files that ffmpeg made from one scene and compares them with the render of the plain WAV
// file. The folder and the two reference renders are made once and shared by all tests of the
// suite. Without ffmpeg they stay null, so each test has to begin with SKIP_WITHOUT_FFMPEG before
// it touches them. Tests build their inputs through encoded() and withBox() and get the samples to
// compare from render().
class RenderMediaTest : public ::testing::Test
{
  protected:
    // Noise from the left (azimuth 90 degrees) as ambiX and as FuMa, in 24-bit samples,
    // which the lossless codecs keep exactly; and the WAV path's render of each.
    static void SetUpTestSuite()
    {
        if (!media::ffmpegInstalled())
            return;
        folder = std::make_unique<ScratchFolder>();
        // One noise serves both scenes. Later tests compare renders of FuMa files with renders of
        // ambiX ones, which makes sense because the two hold the same sound in the same place.
        const auto source = makeNoise(1, length, 300, 0.3f);
        writeAudio(file("scene.wav"), encode(source, 90.0, 0.0), rate, 24);
        writeAudio(file("scene-fuma.wav"), encode(source, 90.0, 0.0, true), rate, 24);
        // Made after the folder and the scenes, as render() reads its input from there and writes
        // its output beside it.
        reference = std::make_unique<juce::AudioBuffer<float>>(render(file("scene.wav")));
        // The layout is given by option here. A file with a FuMa box must later reach these same
        // samples without the option.
        fumaReference = std::make_unique<juce::AudioBuffer<float>>(
            render(file("scene-fuma.wav"), {"--input-format", "fuma"}));
    }

    // Also runs after a setup that returned early; resetting a null pointer does nothing.
    static void TearDownTestSuite()
    {
        reference.reset();
        fumaReference.reset();
        folder.reset();
    }

    // Valid between setup and teardown, while the shared folder exists.
    static juce::File file(const juce::String& name) { return folder->file(name); }

    // The source encoded by ffmpeg with these arguments, once per name.
    static juce::File encoded(const juce::String& source, const juce::String& name,
                              const std::vector<std::string>& arguments)
    {
        // The name alone decides whether a file is made again: a second call with the same name
        // and other arguments gets the first file. Tests that share a name, such as
        // scene-opus.webm, therefore have to pass the same source and arguments, and may run in
        // any order or alone.
        const auto out = file(name);
        if (!out.existsAsFile())
        {
            // ffmpeg applies options to the file named after them, so the encoder's arguments
            // stand between the input and the output.
            std::vector<std::string> command = {"-i", path(file(source))};
            command.insert(command.end(), arguments.begin(), arguments.end());
            command.push_back(path(out));
            EXPECT_TRUE(media::ffmpeg(command)) << name;
        }
        return out;
    }

    // An ffmpeg-made MP4 or MOV with a box added to its audio sample entry.
    static juce::File withBox(const juce::File& made, const juce::String& name, const std::string& box)
    {
        // Works on a copy in memory and writes it under a new name, since encoded() hands the file
        // without the box to other tests as well.
        auto bytes = media::readBytes(path(made));
        EXPECT_EQ(mp4::insertIntoAudioSampleEntry(bytes, box), "") << name;
        const auto out = file(name);
        media::writeBytes(path(out), bytes);
        return out;
    }

    // orvella-render's 32-bit float output for a file, with these options.
    static juce::AudioBuffer<float> render(const juce::File& input, std::vector<std::string> options = {})
    {
        // The extension is dropped, so scene-opus.webm and scene-opus.ogg both render to
        // scene-opus-binaural.wav. That works because the file is read and deleted before the next
        // render.
        const auto out = input.getSiblingFile(input.getFileNameWithoutExtension() + "-binaural.wav");
        // 32-bit float output avoids rounding to 24 bits, so the comparisons see what the renderer
        // computed.
        options.insert(options.end(), {"--bits", "32f", "--quiet", path(input), path(out)});
        const auto outcome = run(options);
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a buffer cannot do. The test goes on with whatever was read.
        EXPECT_EQ(outcome.status, 0) << input.getFileName() << ": " << outcome.err;
        auto samples = readAudio(out).samples;
        out.deleteFile();
        return samples;
    }

    // Static because gtest makes a new fixture object for each test, while these must last for the
    // whole suite.
    static std::unique_ptr<ScratchFolder> folder;
    static std::unique_ptr<juce::AudioBuffer<float>> reference;
    static std::unique_ptr<juce::AudioBuffer<float>> fumaReference;
};

std::unique_ptr<ScratchFolder> RenderMediaTest::folder;
std::unique_ptr<juce::AudioBuffer<float>> RenderMediaTest::reference;
std::unique_ptr<juce::AudioBuffer<float>> RenderMediaTest::fumaReference;

// Mapping family 2 is the Ambisonics mapping of Opus, so files made with these arguments declare
// their layout themselves, without an SA3D box.
const std::vector<std::string> opusAmbisonics = {"-c:a", "libopus", "-mapping_family", "2", "-b:a", "256k"};
} // namespace

// The WAV path's own render holds the source where it is: the reference is worth comparing.
TEST_F(RenderMediaTest, TheReferenceHoldsTheSourceOnTheLeft)
{
    SKIP_WITHOUT_FFMPEG();
    // A render is 512 samples longer than its input, 96512 here, as the filters ring on after the
    // last input sample. The other tests compare their lengths with this one.
    ASSERT_EQ(reference->getNumSamples(), length + 512);
    EXPECT_GT(earBalanceDb(*reference), 6.0);
}

// Lossless codecs give the WAV path's samples exactly; lossy ones the same length, the source
// on the left and the reference's samples within what the codec changes.
TEST_F(RenderMediaTest, EveryContainerAndCodecRendersTheSceneAsTheWavFileDoes)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case
    {
        juce::String name;
        std::vector<std::string> arguments;
        // Lossless codecs give the very same samples.
        bool lossless;
    };
    // The files carry no SA3D box and no --input-format is given, so the cases without Opus also
    // rely on ambiX being the default. For Vorbis, channelmap labels channels 0 to 3 as a quad
    // layout in their stored order; nothing is mixed, so they still hold the B-format signals.
    const std::vector<Case> cases = {
        {"scene-aac.mp4", {"-c:a", "aac", "-b:a", "512k"}, false},
        {"scene-opus.webm", opusAmbisonics, false},
        {"scene-opus.ogg", opusAmbisonics, false},
        {"scene-flac.mkv", {"-c:a", "flac"}, true},
        {"scene-vorbis.ogg", {"-af", "channelmap=0|1|2|3:quad", "-c:a", "libvorbis", "-q:a", "8"}, false},
        {"scene-pcm.mov", {"-c:a", "pcm_s24le"}, true},
        {"scene-pcm-be.mov", {"-c:a", "pcm_s24be"}, true},
        {"scene-alac.m4a", {"-c:a", "alac"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto rendered = render(encoded("scene.wav", c.name, c.arguments));
        // Exact for lossy codecs too, so the encoder's delay and padding must have been trimmed.
        // AAC codes 1024 samples at a time: 96000 samples need 94 frames, which hold 96256, and
        // keeping the surplus would show here.
        ASSERT_EQ(rendered.getNumSamples(), reference->getNumSamples());
        EXPECT_GT(earBalanceDb(rendered), 6.0);
        if (c.lossless)
        {
            EXPECT_TRUE(sameSamples(rendered, *reference));
        }
        else
        {
            EXPECT_TRUE(rendersLike(rendered, *reference));
        }
    }
}

TEST_F(RenderMediaTest, TheSummaryNamesTheStreamAndTheDeclaredLayout)
{
    SKIP_WITHOUT_FFMPEG();
    ScratchFolder out;
    const auto webm = encoded("scene.wav", "scene-opus.webm", opusAmbisonics);
    // Run without --quiet, unlike most renders here, because the summary on standard output is
    // what is being tested.
    const auto outcome = run({path(webm), path(out.file("binaural.wav"))});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // "matroska,webm" is FFmpeg's one name for both containers, so a .webm file is reported this
    // way.
    EXPECT_NE(
        outcome.out.find("Read: stream 0 (opus) of a matroska,webm container; ambiX, as its Opus channel "
                         "mapping (family 2) declares\n"),
        std::string::npos)
        << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

// The SA3D box (and an Opus stream's mapping) decide the layout unless --input-format is
// given; where both are given and disagree, the option wins with a warning.
TEST_F(RenderMediaTest, DeclaredLayoutsAreRenderedAsDeclaredUnlessTheOptionSaysOtherwise)
{
    SKIP_WITHOUT_FFMPEG();
    using mp4::sa3d;
    const auto ambixAac = encoded("scene.wav", "scene-aac.mp4", {"-c:a", "aac", "-b:a", "512k"});
    const auto fumaAac = encoded("scene-fuma.wav", "fuma-aac.mp4", {"-c:a", "aac", "-b:a", "512k"});
    const auto fumaPcm = encoded("scene-fuma.wav", "fuma-pcm.mov", {"-c:a", "pcm_s24le"});
    // The arguments are the Ambisonics type, the order, the channel ordering, the normalisation
    // and the channel map. Ordering 1 with normalisation 2 means FuMa; ambiX has 0 for both.
    const auto fumaBox = sa3d(0, 1, 1, 2, {0, 1, 2, 3});
    const auto ambixBox = mp4::ambixSa3d();
    const auto ambixAacDeclared = withBox(ambixAac, "ambix-aac-box.mp4", ambixBox);
    const auto fumaAacDeclared = withBox(fumaAac, "fuma-aac-box.mp4", fumaBox);
    const auto fumaPcmDeclared = withBox(fumaPcm, "fuma-pcm-box.mov", fumaBox);
    const auto opus = encoded("scene.wav", "scene-opus.webm", opusAmbisonics);

    // A state saved with FuMa chosen: what the file declares comes first.
    const auto fumaState = file("fuma.state");
    {
        // The processor serves only to write a state file; 0 is the FuMa choice. It is gone before
        // the first render starts.
        LumarindAudioProcessor processor;
        processor.setInputConfig(0);
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        ASSERT_TRUE(fumaState.replaceWithData(state.getData(), state.getSize()));
    }

    // The same AAC file without a box. Adding a box leaves the coded audio alone, so the file with
    // an ambiX box must render to exactly these samples.
    const auto plainAmbixAac = render(ambixAac);
    // FuMa channels deliberately read as ambiX: the wrong picture that the overruled case must
    // reproduce exactly, proving that the option really beat the box.
    const auto fumaAacAsAmbix = render(fumaAac, {"--input-format", "ambix"});

    struct Case
    {
        std::string name;
        juce::File input;
        std::vector<std::string> options;
        // What the render must equal, exactly or (for another encoding) within the codec's
        // changes.
        const juce::AudioBuffer<float>* expected;
        bool exact;
        // A piece of the warning on stderr; empty when there must be none.
        std::string warning;
    };
    // FuMa AAC is compared with the ambiX AAC render loosely, since the encoder was given
    // different channel signals and its losses differ. The PCM file loses nothing and must match
    // the FuMa reference exactly. An option that agrees with the box must give no warning.
    const std::vector<Case> cases = {
        {"ambiX box", ambixAacDeclared, {}, &plainAmbixAac, true, ""},
        {"ambiX box and a state that chose FuMa",
         ambixAacDeclared,
         {"--state", path(fumaState)},
         &plainAmbixAac,
         true,
         ""},
        {"FuMa box, FuMa channels, PCM", fumaPcmDeclared, {}, fumaReference.get(), true, ""},
        {"FuMa box, FuMa channels, AAC", fumaAacDeclared, {}, &plainAmbixAac, false, ""},
        {"FuMa box and --input-format fuma",
         fumaAacDeclared,
         {"--input-format", "fuma"},
         &plainAmbixAac,
         false,
         ""},
        {"FuMa box overruled",
         fumaAacDeclared,
         {"--input-format", "ambix"},
         &fumaAacAsAmbix,
         true,
         "declares FuMa (its SA3D box); rendering it as ambiX, as --input-format says"},
        {"Opus mapping overruled",
         opus,
         {"--input-format", "fuma"},
         nullptr,
         false,
         "declares ambiX (its Opus channel mapping (family 2)); rendering it as FuMa, as --input-format "
         "says"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder out;
        auto options = c.options;
        options.insert(options.end(), {"--bits", "32f", path(c.input), path(out.file("binaural.wav"))});
        const auto outcome = run(options);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        // The whole of stderr is compared, so a second warning fails a case as surely as a missing
        // one.
        const auto warning = c.warning.empty()
                                 ? std::string()
                                 : "orvella-render: warning: " + path(c.input) + " " + c.warning + "\n";
        EXPECT_EQ(outcome.err, warning);
        const auto rendered = readAudio(out.file("binaural.wav")).samples;
        // Without an expected render the case is about the warning and the exit status; no
        // reference exists for Opus channels read as FuMa.
        if (c.expected == nullptr)
            continue;
        ASSERT_EQ(rendered.getNumSamples(), c.expected->getNumSamples());
        if (c.exact)
        {
            EXPECT_TRUE(sameSamples(rendered, *c.expected));
        }
        else
        {
            EXPECT_TRUE(rendersLike(rendered, *c.expected));
        }
        // A case with a warning was rendered in a layout the file does not have, so the source
        // need not come out on the left.
        if (c.warning.empty())
        {
            EXPECT_GT(earBalanceDb(rendered), 6.0);
        }
    }
}

TEST_F(RenderMediaTest, DeclaredLayoutsThatCannotBeRenderedAreRefused)
{
    SKIP_WITHOUT_FFMPEG();
    using mp4::sa3d;
    const auto aac = encoded("scene.wav", "scene-aac.mp4", {"-c:a", "aac", "-b:a", "512k"});
    const auto pcm = encoded("scene.wav", "scene-pcm.mov", {"-c:a", "pcm_s24le"});
    // Nine channels, as a second-order recording has.
    const auto nineWav = file("nine.wav");
    // Order n has (n + 1) squared channels: 9 for second order, 4 for first.
    writeAudio(nineWav, makeNoise(9, 4800, 302), rate, 24);
    const auto nine = encoded("nine.wav", "nine.mov", {"-c:a", "pcm_s24le"});
    struct Case
    {
        std::string name;
        juce::File input;
        std::vector<std::string> options;
        std::string message;
    };
    // Two cases pass --input-format and must still be refused: the option can overrule a layout
    // that is understood, but does not make an unsupported one renderable. In the head-locked case
    // the high bit of the first argument (0x80) marks the extra stereo pair, hence six channels in
    // the map.
    const std::vector<Case> cases = {
        {"second order declared in a 4-channel file",
         withBox(aac, "order2.mp4", sa3d(0, 2, 0, 0, {0, 1, 2, 3})),
         {},
         ": its SA3D box declares order-2 Ambisonics; only first order (4 channels) can be rendered"},
        {"second order, nine channels",
         withBox(nine, "order2-nine.mov", sa3d(0, 2, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8})),
         {},
         ": its audio, stream 0 (pcm_s24le), has 9 channels: its SA3D box declares order-2 Ambisonics; only "
         "first "
         "order (4 channels) can be rendered"},
        {"head-locked stereo",
         withBox(aac, "head-locked.mp4", sa3d(0x80, 1, 0, 0, {0, 1, 2, 3, 4, 5})),
         {"--input-format", "ambix"},
         ": its SA3D box declares head-locked stereo channels beside the Ambisonics, which cannot be "
         "rendered"},
        {"non-periphonic",
         withBox(pcm, "type1.mov", sa3d(1, 1, 0, 0, {0, 1, 2, 3})),
         {},
         ": its SA3D box declares Ambisonics of type 1, not periphonic (type 0)"},
        {"channels mapped",
         withBox(pcm, "mapped.mov", sa3d(0, 1, 0, 0, {0, 3, 1, 2})),
         {},
         ": its SA3D box maps the channels as 0, 3, 1, 2; only the stored order (0, 1, 2, 3) can be "
         "rendered"},
        {"N3D",
         withBox(pcm, "n3d.mov", sa3d(0, 1, 0, 1, {0, 1, 2, 3})),
         {"--input-format", "fuma"},
         ": its SA3D box declares channel ordering 0 with normalisation 1; known are ambiX (0 and 0) and "
         "FuMa (1 "
         "and 2)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder out;
        auto options = c.options;
        options.insert(options.end(), {path(c.input), path(out.file("binaural.wav"))});
        const auto outcome = run(options);
        EXPECT_EQ(outcome.status, 1);
        // rfind with position 0 looks at the start of the text alone, so this asks that the
        // message be the first thing on stderr.
        EXPECT_EQ(outcome.err.rfind("orvella-render: cannot ", 0), 0u) << outcome.err;
        // The text has to follow the path directly and end its line, so extra words on either side
        // of the reason fail too.
        EXPECT_NE(outcome.err.find(path(c.input) + c.message + "\n"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(out.names(), juce::StringArray());
    }
}

TEST_F(RenderMediaTest, StreamsAreChosenByChannelCountOrByNumber)
{
    SKIP_WITHOUT_FFMPEG();
    const auto video = file("video-stereo-scene.mkv");
    ASSERT_TRUE(media::writeVideoWithStereoAndScene(path(file("scene.wav")), path(video), 2));
    // No stream is named here: the scene is found as the stream with four channels, past the video
    // and the stereo sound. Exact equality also shows that it was stored without loss.
    EXPECT_TRUE(sameSamples(render(video), *reference));
    EXPECT_TRUE(sameSamples(render(video, {"--stream", "2"}), *reference));

    struct Case
    {
        std::vector<std::string> options;
        std::string message;
    };
    // One case for each way a number can be wrong: a stream that is not audio, audio with the
    // wrong number of channels, and a number past the last stream.
    const std::vector<Case> cases = {
        {{"--stream", "0"}, "stream 0 is video, not audio"},
        {{"--stream", "1"}, "its stream 1 (aac) has 2 channels; first-order B-format has 4"},
        {{"--stream", "3"}, "it has no stream 3 (streams 0 to 2)"},
    };
    for (const auto& c : cases)
    {
        ScratchFolder out;
        auto options = c.options;
        options.insert(options.end(), {path(video), path(out.file("binaural.wav"))});
        const auto outcome = run(options);
        EXPECT_EQ(outcome.status, 1) << c.message;
        EXPECT_NE(outcome.err.find("orvella-render: cannot read " + path(video) + ": " + c.message),
                  std::string::npos)
            << outcome.err;
        EXPECT_EQ(out.names(), juce::StringArray());
    }
}

// `ffmpeg ... -f wav - | orvella-render - - | ...` gives what files give.
TEST_F(RenderMediaTest, StandardInputAndOutputGiveWhatFilesGive)
{
    SKIP_WITHOUT_FFMPEG();
    ScratchFolder out;
    const auto scene = quoted(path(file("scene.wav")));
    const auto binaural = out.file("binaural.wav");
    const auto to = quoted(path(binaural));
    // The same output options as the fixture's render(), so the samples can be compared exactly.
    // This string hides that function's name, which is why it is called through `this` below.
    const std::string render = quoted(program) + " --quiet --bits 32f";

    struct Case
    {
        std::string name;
        // Leaves the rendered stream or file in `binaural`; exits with orvella-render's status.
        std::string script;
        // Whether the result is a stream (sizes unknown) that ffmpeg reads to its end.
        bool stream;
    };
    // PIPESTATUS is bash's list of the exit statuses in the last pipeline, and the index is
    // orvella-render's place in it: 1 after cat or ffmpeg, 0 when it comes first. With a cat at
    // the end, the plain status would be cat's and hide a failed render.
    const std::vector<Case> cases = {
        {"WAV file on standard input",
         "cat " + scene + " | " + render + " - " + to + "; exit ${PIPESTATUS[1]}", false},
        {"ffmpeg's WAV stream on standard input",
         "ffmpeg -nostdin -v error -i " + scene + " -c:a pcm_s24le -f wav - | " + render + " - " + to +
             "; exit ${PIPESTATUS[1]}",
         false},
        {"ffmpeg's float WAV stream on standard input",
         "ffmpeg -nostdin -v error -i " + scene + " -c:a pcm_f32le -f wav - | " + render + " - " + to +
             "; exit ${PIPESTATUS[1]}",
         false},
        {"Ogg Opus on standard input",
         "cat " + quoted(path(encoded("scene.wav", "scene-opus.ogg", opusAmbisonics))) + " | " + render +
             " - " + to + "; exit ${PIPESTATUS[1]}",
         false},
        {"standard output into a pipe", render + " " + scene + " - | cat > " + to + "; exit ${PIPESTATUS[0]}",
         true},
        {"standard output into a file", render + " " + scene + " - > " + to, false},
        {"both", "cat " + scene + " | " + render + " - - | cat > " + to + "; exit ${PIPESTATUS[1]}", true},
    };
    // Has to come after the list of cases: building the Ogg Opus case is what makes sure that
    // scene-opus.ogg exists.
    const auto opusOgg = this->render(file("scene-opus.ogg"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the previous case's result, so a render that wrote nothing cannot pass on an old
        // file.
        binaural.deleteFile();
        const auto outcome = shell(c.script);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        // Opus is lossy, so its stream is held to the render of the same file and not to the WAV
        // reference. The choice goes by the case's name; renaming the case means changing it here
        // too.
        const auto& expected = c.name == "Ogg Opus on standard input" ? opusOgg : *reference;
        if (c.stream)
        {
            // The header leaves the sizes open, and readers of streams read to the end.
            const auto bytes = media::readBytes(path(binaural));
            // The header takes 44 bytes, with the RIFF size at byte 4 and the data size at byte
            // 40. The length is asserted first because substr throws when it starts past the end.
            ASSERT_GT(bytes.size(), 44u);
            EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\xff'));
            EXPECT_EQ(bytes.substr(40, 4), std::string(4, '\xff'));
            EXPECT_TRUE(sameSamples(decodedByFfmpeg(binaural), expected));
        }
        else
        {
            const auto written = readAudio(binaural);
            EXPECT_EQ(written.sampleRate, rate);
            EXPECT_TRUE(sameSamples(written.samples, expected));
        }
    }
}

// sox reads the stream too, and 24-bit samples on standard output are those of a 24-bit file.
TEST_F(RenderMediaTest, TwentyFourBitStreamsHoldTheFilesSamplesAndSoxReadsThem)
{
    SKIP_WITHOUT_FFMPEG();
    if (media::runTool({"sox", "--version"}).status != 0)
        GTEST_SKIP() << "sox is not installed";
    ScratchFolder out;
    const auto scene = path(file("scene.wav"));
    ASSERT_EQ(run({"--quiet", scene, path(out.file("file.wav"))}).status, 0);
    // The two statuses are joined as digits, so a failure of either program shows: 00 is success,
    // 10 a failed render with a working sox, 02 a sox that failed with 2.
    const auto outcome =
        shell(quoted(program) + " --quiet " + quoted(scene) + " - | sox -V1 -t wav - -t f32 " +
              quoted(path(out.file("sox.f32"))) + "; exit ${PIPESTATUS[0]}${PIPESTATUS[1]}");
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const auto expected = readAudio(out.file("file.wav"));
    // No --bits was given, so this pins 24 bits as the default and makes sure the file is what the
    // stream is meant to be compared with.
    ASSERT_EQ(expected.bitsPerSample, 24u);
    juce::MemoryBlock bytes;
    out.file("sox.f32").loadFileAsData(bytes);
    // 96512 frames x 2 ears x 4 bytes = 772096 bytes. Asserted because the loop below reads that
    // many without looking at the size again.
    ASSERT_EQ(bytes.getSize(), static_cast<size_t>(expected.samples.getNumSamples()) * 2 * sizeof(float));
    const auto* samples = static_cast<const float*>(bytes.getData());
    // Exact equality is fair: a float holds any 24-bit sample without rounding. ASSERT stops at
    // the first difference instead of reporting thousands.
    for (int i = 0; i < expected.samples.getNumSamples(); ++i)
        for (int e = 0; e < 2; ++e)
            ASSERT_EQ(samples[2 * i + e], expected.samples.getSample(e, i)) << "ear " << e << " sample " << i;
}

// A video without audio, a stereo file, a damaged MP4, a pipe closed early on either side:
// a message, exit status 1, and no output file, hidden or not.
TEST_F(RenderMediaTest, BrokenInputAndClosedPipesFailWithAMessageAndLeaveNothing)
{
    SKIP_WITHOUT_FFMPEG();
    ScratchFolder inputs;
    const auto scene = path(file("scene.wav"));
    const auto silentVideo = inputs.file("silent.mp4");
    ASSERT_TRUE(media::ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mpeg4", path(silentVideo)}));
    const auto stereo = inputs.file("stereo.mp4");
    ASSERT_TRUE(media::ffmpeg({"-i", scene, "-ac", "2", "-c:a", "aac", path(stereo)}));
    const auto stereoWav = inputs.file("stereo.wav");
    writeAudio(stereoWav, makeNoise(2, 4800, 301), rate);
    const auto alac = encoded("scene.wav", "scene-alac.m4a", {"-c:a", "alac"});
    // ffmpeg puts an MP4's index (the moov box) after the samples unless told otherwise, so the
    // first half of the file has no index and cannot even be opened.
    const auto made = media::readBytes(path(alac));
    const auto cut = inputs.file("cut.mp4");
    media::writeBytes(path(cut), made.substr(0, made.size() / 2));
    const auto fastStart = inputs.file("fast-start.mp4");
    // +faststart moves the index to the front. Cut to two thirds, this file opens normally and
    // fails later, when the samples run out, which tests an error in the middle of a render.
    ASSERT_TRUE(media::ffmpeg({"-i", path(alac), "-c", "copy", "-movflags", "+faststart", path(fastStart)}));
    const auto fastBytes = media::readBytes(path(fastStart));
    const auto damaged = inputs.file("damaged.mp4");
    media::writeBytes(path(damaged), fastBytes.substr(0, fastBytes.size() * 2 / 3));
    const auto notes = inputs.file("notes.mp4");
    notes.replaceWithText("these are not samples");
    // ffmpeg's WAV stream, whose header leaves the length open, cut 5 bytes into a frame of
    // 4 channels of 3 bytes.
    const auto streamed = inputs.file("streamed.wav");
    // The cat matters: writing to a pipe, ffmpeg cannot go back and fill in the sizes, as it would
    // in a file.
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -i " + quoted(scene) + " -c:a pcm_s24le -f wav - | cat > " +
                    quoted(path(streamed)))
                  .status,
              0);
    const auto streamBytes = media::readBytes(path(streamed));
    // A chunk is a 4-byte name, a 4-byte size and then its contents, so the samples start 8 bytes
    // after "data" and the size is the 4 bytes before them. The next line confirms that the size
    // was left open.
    const auto dataStart = streamBytes.find("data") + 8;
    ASSERT_EQ(streamBytes.substr(dataStart - 4, 4), std::string(4, '\xff'));
    const auto cutInFrame = inputs.file("cut-in-frame.wav");
    // Keeps 1000 whole frames of 12 bytes and 5 bytes of the next. With no length announced, the
    // broken frame is the one sign that something is missing.
    media::writeBytes(path(cutInFrame), streamBytes.substr(0, dataStart + 12 * 1000 + 5));

    // Apart from the inputs, so that anything listed in this folder was left behind by a render.
    ScratchFolder out;
    const auto target = path(out.file("binaural.wav"));
    const std::string render = quoted(program) + " --quiet ";
    struct Case
    {
        std::string name;
        std::string script;
        std::string message;
    };
    // The short WAV stream keeps a header that announces 96000 samples, but 100000 bytes at 12 a
    // frame hold only about 8300. In the closed output case head leaves after 1000 bytes, so index
    // 0 is needed to get the render's own status instead of head's.
    const std::vector<Case> cases = {
        {"video without audio", render + quoted(path(silentVideo)) + " " + quoted(target),
         "cannot read " + path(silentVideo) + ": it has no audio stream (only video)"},
        {"stereo AAC", render + quoted(path(stereo)) + " " + quoted(target),
         "its audio, stream 0 (aac), has 2 channels; first-order B-format has 4"},
        {"stereo WAV on standard input",
         "cat " + quoted(path(stereoWav)) + " | " + render + "- " + quoted(target) +
             "; exit ${PIPESTATUS[1]}",
         "cannot read standard input: it has 2 channels; first-order B-format has 4"},
        {"MP4 cut before its index", render + quoted(path(cut)) + " " + quoted(target),
         "nor a media file FFmpeg reads (moov atom not found"},
        {"MP4 whose samples are cut", render + quoted(path(damaged)) + " " + quoted(target),
         "reading the input failed at sample "},
        {"text", render + quoted(path(notes)) + " " + quoted(target), "nor a media file FFmpeg reads"},
        {"WAV stream cut short",
         "head -c 100000 " + quoted(scene) + " | " + render + "- " + quoted(target) +
             "; exit ${PIPESTATUS[1]}",
         " of the " + std::to_string(length) + " samples its header announces (closed early?)"},
        {"ffmpeg's stream cut inside a frame",
         "cat " + quoted(path(cutInFrame)) + " | " + render + "- " + quoted(target) +
             "; exit ${PIPESTATUS[1]}",
         "the stream ends inside a sample frame"},
        {"nothing on standard input", render + "- " + quoted(target) + " < /dev/null",
         "cannot read standard input: nothing arrived"},
        {"text on standard input",
         "echo these are not samples | " + render + "- " + quoted(target) + "; exit ${PIPESTATUS[1]}",
         "cannot read standard input: not a stream FFmpeg reads"},
        {"standard output closed early",
         render + quoted(scene) + " - | head -c 1000 > /dev/null; exit ${PIPESTATUS[0]}",
         "writing standard output failed: Broken pipe (its reader closed it)"},
        {"--stream of a WAV file", render + "--stream 1 " + quoted(scene) + " " + quoted(target),
         "it has no stream 1 (only stream 0)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(failedSaying(shell(c.script), c.message));
        // The folder is shared by all cases, so a leftover file would also fail the cases after
        // the one that left it.
        EXPECT_EQ(out.names(), juce::StringArray());
    }
}

// A terminal is no pipe: neither samples to read nor a place to pour them.
TEST(RenderStandardStreams, TerminalsAreRefused)
{
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // Both calls are needed before the other end can be opened. A system without pseudo-terminals
    // skips the test.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    // Non-blocking, so that a render that took it for a pipe fails at once instead of waiting
    // for keys or for room on the screen.
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(terminal, 0);
    ScratchFolder folder;
    const auto scene = folder.file("scene.wav");
    writeAudio(scene, makeNoise(4, 4800, 303), rate);
    struct Case
    {
        std::vector<std::string> arguments;
        // Whether the terminal stands in for standard input or for standard output.
        bool terminalIn;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-", path(folder.file("out.wav"))},
         true,
         "orvella-render: cannot read standard input: it is a terminal"},
        {{path(scene), "-"}, false, "orvella-render: cannot write standard output: it is a terminal"},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out, err;
        // The command runs inside the test process here, so a descriptor can be put in place of a
        // standard stream and the messages caught in strings. A new environment for each case
        // leaves the other descriptor at its default.
        RenderCommand::Environment environment{out, err};
        (c.terminalIn ? environment.inputDescriptor : environment.outputDescriptor) = terminal;
        EXPECT_EQ(RenderCommand::run(c.arguments, environment), RenderCommand::renderFailed) << c.message;
        EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << err.str();
        EXPECT_EQ(out.str(), "");
        // Just the input is there: the refusal comes before out.wav or any temporary file is left
        // in the folder.
        EXPECT_EQ(folder.names(), juce::StringArray({"scene.wav"}));
    }
    // Closed after the last case, since both runs use the same terminal.
    close(terminal);
    close(master);
}
