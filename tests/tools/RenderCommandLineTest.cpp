// The built orvella-render program, run as a separate process the way a user runs it.
#include "ChildProcess.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace
{
const std::string program = ORVELLA_RENDER_BINARY;

std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

Outcome run(std::vector<std::string> arguments)
{
    return runProgram(program, std::move(arguments));
}

// Runs the program through the shell with a file-size limit of `kilobytes`.
Outcome runWithFileSizeLimit(int kilobytes, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {
        "/bin/sh", "-c", "ulimit -f " + std::to_string(kilobytes * 2) + " && exec \"$0\" \"$@\"", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Child child(command);
    const int status = child.wait();
    return {status, child.out(), child.err()};
}

// A folder in which not even root can create files, or none when this system has none.
std::optional<juce::File> unwritableFolder(const ScratchFolder& scratch)
{
    const auto locked = scratch.file("locked");
    locked.createDirectory();
    locked.setReadOnly(true);
    for (const auto& candidate : {locked, juce::File("/sys")})
    {
        const auto probe = candidate.getChildFile("probe.wav");
        if (juce::FileOutputStream stream(probe); !stream.openedOk())
            return candidate;
        probe.deleteFile();
    }
    return std::nullopt;
}
} // namespace

TEST(RenderCommandLine, RendersLikeTheProcessorAndReportsOnStdoutOnly)
{
    ScratchFolder folder;
    const auto in = folder.file("scene.wav");
    const auto out = folder.file("binaural.wav");
    const int length = 6 * 8000;
    const auto input = makeNoise(4, length, 21);
    writeAudio(in, input, 8000.0);

    const auto outcome =
        run({"--yaw", "-133", "--gain", "-6", "--block", "256", "--bits", "32f", path(in), path(out)});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Longer than the progress bar's threshold, but stderr is a file here.
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.out.find("Wrote " + path(out)), std::string::npos) << outcome.out;

    const auto written = readAudio(out);
    EXPECT_EQ(written.sampleRate, 8000.0);
    EXPECT_TRUE(written.floatingPoint);
    const auto expected = renderWithProcessor(
        [](LumarindAudioProcessor& p)
        {
            p.getParameters()[LumarindAudioProcessor::yawIndex]->setValueNotifyingHost(47.0f / 360.0f);
            p.getParameters()[LumarindAudioProcessor::gainIndex]->setValueNotifyingHost(0.84f);
        },
        input, 8000.0, 256, length + 512);
    EXPECT_TRUE(sameSamples(written.samples, expected));
    EXPECT_EQ(folder.names(), juce::StringArray({"binaural.wav", "scene.wav"}));
}

// The 24-bit files hold exactly what the audio formats' own writers make of the 32-bit float
// rendering, clipped samples and every rounding included.
TEST(RenderCommandLine, WritesTwentyFourBitWavAiffAndFlac)
{
    ScratchFolder folder;
    const auto in = folder.file("scene.wav");
    writeAudio(in, makeNoise(4, 4800, 22, 1.0f), 44100.0);
    const auto exactFile = folder.file("exact.wav");
    ASSERT_EQ(run({"--quiet", "--gain", "10", "--bits", "32f", path(in), path(exactFile)}).status, 0);
    const auto exact = readAudio(exactFile).samples;
    const auto range = exact.findMinMax(0, 0, exact.getNumSamples());
    ASSERT_LT(range.getStart(), -1.0f);
    ASSERT_GT(range.getEnd(), 1.0f);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const char* extension : {".wav", ".aiff", ".flac"})
    {
        SCOPED_TRACE(extension);
        const auto out = folder.file(juce::String("out") + extension);
        const auto outcome = run({"--quiet", "--gain", "10", path(in), path(out)});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const auto written = readAudio(out);
        EXPECT_EQ(written.sampleRate, 44100.0);
        EXPECT_EQ(written.bitsPerSample, 24u);

        const auto reference = folder.file(juce::String("reference") + extension);
        {
            auto* format = formats.findFormatForFileExtension(extension);
            ASSERT_NE(format, nullptr);
            auto stream = std::make_unique<juce::FileOutputStream>(reference);
            std::unique_ptr<juce::AudioFormatWriter> writer(
                format->createWriterFor(stream.get(), 44100.0, 2, 24, {}, 5));
            ASSERT_NE(writer, nullptr);
            stream.release();
            ASSERT_TRUE(writer->writeFromAudioSampleBuffer(exact, 0, exact.getNumSamples()));
        }
        const auto expected = readAudio(reference).samples;
        ASSERT_EQ(written.samples.getNumSamples(), expected.getNumSamples());
        for (int ear = 0; ear < 2; ++ear)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_EQ(written.samples.getSample(ear, i), expected.getSample(ear, i))
                    << "ear " << ear << " sample " << i;
    }
}

TEST(RenderCommandLine, EveryErrorExplainsItselfExitsNonZeroAndLeavesNoOutput)
{
    ScratchFolder folder;
    const auto scene = path(folder.file("scene.wav"));
    writeAudio(folder.file("scene.wav"), makeNoise(4, 2400, 23), 48000.0);
    writeAudio(folder.file("stereo.wav"), makeNoise(2, 2400, 24), 48000.0);
    writeAudio(folder.file("mono.wav"), makeNoise(1, 2400, 25), 48000.0, 16);
    folder.file("notes.wav").replaceWithText("these are not samples");
    folder.file("taken.wav").createDirectory();
    folder.file("garbage.state").replaceWithText("VC2! but not really");
    ASSERT_TRUE(folder.file("scene.wav").createSymbolicLink(folder.file("link.wav"), false));
    const auto out = path(folder.file("out.wav"));
    const auto before = folder.names();

    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{path(folder.file("missing.wav")), out},
         1,
         "cannot read " + path(folder.file("missing.wav")) + ": no such file"},
        {{path(folder.file("notes.wav")), out}, 1, "not a WAV, AIFF or FLAC audio file"},
        {{path(folder.file("stereo.wav")), out}, 1, "it has 2 channels; first-order B-format has 4"},
        {{path(folder.file("mono.wav")), out}, 1, "it has 1 channel;"},
        {{path(folder.file("taken.wav")), out}, 1, "taken.wav: it is a folder"},
        {{"--fast", scene, out}, 2, "unknown option --fast"},
        {{"--gain", "11", scene, out}, 2, "--gain must be between -90 and 10 dB, not 11"},
        {{"--yaw", "east", scene, out}, 2, "--yaw takes a number of degrees"},
        {{"--bits", "32f", scene, path(folder.file("out.flac"))}, 2, "FLAC holds integer samples only"},
        {{"--hrtf", "kestrava", "--sofa", "x.sofa", scene, out}, 2, "--hrtf and --sofa exclude each other"},
        {{scene}, 2, "an input and an output file are needed"},
        {{scene, scene}, 2, "the output would replace the input"},
        {{path(folder.file("link.wav")), scene}, 2, "the output would replace the input"},
        {{scene, path(folder.file("nowhere/out.wav"))},
         1,
         "the folder " + path(folder.file("nowhere")) + " does not exist"},
        {{scene, path(folder.file("taken.wav"))},
         1,
         "cannot write " + path(folder.file("taken.wav")) + ": it is a folder"},
        {{"--sofa", path(folder.file("notes.wav")), scene, out},
         1,
         "cannot use the SOFA file " + path(folder.file("notes.wav")) + ": cannot open the file"},
        {{"--state", path(folder.file("lost.state")), scene, out}, 1, "cannot read the state file"},
        {{"--state", path(folder.file("garbage.state")), scene, out}, 1, "is not a saved Orvella state"},
    };

    for (const auto& c : cases)
    {
        const auto outcome = run(c.arguments);
        const auto shown = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << shown;
        EXPECT_EQ(outcome.err.rfind("orvella-render: ", 0), 0u) << shown << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << shown << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "") << shown;
        EXPECT_EQ(folder.names(), before) << shown;
    }
}

TEST(RenderCommandLine, UnwritableFolderIsRefusedWithoutLeavingAnything)
{
    ScratchFolder folder;
    const auto in = folder.file("scene.wav");
    writeAudio(in, makeNoise(4, 2400, 26), 48000.0);
    const auto locked = unwritableFolder(folder);
    if (!locked)
        GTEST_SKIP() << "every folder is writable here";

    const auto target = locked->getChildFile("out.wav");
    const auto before = locked->findChildFiles(juce::File::findFilesAndDirectories, false, "*").size();
    const auto outcome = run({path(in), path(target)});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("orvella-render: cannot write " + path(target)), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(target.exists());
    EXPECT_EQ(locked->findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), before);
}

TEST(RenderCommandLine, WriteFailurePartWayThroughRemovesTheTemporaryFile)
{
    // A file-size limit stops the writes part-way, as a full disk would.
    ScratchFolder folder;
    const auto in = folder.file("scene.wav");
    writeAudio(in, makeNoise(4, 48000, 27), 48000.0);
    const auto before = folder.names();

    const auto outcome = runWithFileSizeLimit(64, {path(in), path(folder.file("out.wav"))});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("orvella-render: writing the output failed"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(folder.names(), before);
}

// The writer finishes the file when it is destroyed: a limit that refuses only the last
// bytes (while the header, rewritten in place, still claims the whole length) must fail the
// render too, never leave a truncated file reported as written. One second of 24-bit
// stereo is about 281 KiB.
TEST(RenderCommandLine, AFileCutShortAtItsLastBytesIsAFailureNotASuccess)
{
    ScratchFolder folder;
    const auto in = folder.file("scene.wav");
    writeAudio(in, makeNoise(4, 48000, 27), 48000.0);
    const auto before = folder.names();
    const auto out = folder.file("out.wav");

    for (const int kilobytes : {272, 276, 278, 280})
    {
        const auto outcome = runWithFileSizeLimit(kilobytes, {"--same-length", path(in), path(out)});
        EXPECT_EQ(outcome.status, 1) << kilobytes << " KiB: " << outcome.out;
        EXPECT_EQ(outcome.err.rfind("orvella-render: ", 0), 0u) << kilobytes << " KiB: " << outcome.err;
        EXPECT_EQ(outcome.out, "") << kilobytes << " KiB";
        EXPECT_EQ(folder.names(), before) << kilobytes << " KiB";
    }

    const auto outcome = runWithFileSizeLimit(288, {"--same-length", path(in), path(out)});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(out));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 48000);
    EXPECT_GT(out.getSize(), 48000 * 2 * 3);
}

TEST(RenderCommandLine, SigintAndSigtermStopTheRenderAndRemoveTheTemporaryFile)
{
    ScratchFolder folder;
    const auto in = folder.file("long.wav");
    // Long enough, in tiny blocks, that the render is still running when the signal comes.
    writeAudio(in, makeNoise(4, 20 * 16000, 28), 16000.0, 16);
    const auto before = folder.names();

    for (const int signal : {SIGINT, SIGTERM})
    {
        Child child({program, "--block", "1", path(in), path(folder.file("out.wav"))});
        // The temporary file appears once the render has begun writing.
        while (folder.names().size() == before.size() && child.running())
            usleep(1000);
        ASSERT_TRUE(child.running()) << child.err();
        kill(child.id(), signal);
        EXPECT_EQ(child.wait(), 128 + signal);
        EXPECT_NE(child.err().find("orvella-render: interrupted; nothing was written"), std::string::npos)
            << child.err();
        EXPECT_EQ(folder.names(), before);
    }
}

TEST(RenderCommandLine, HelpGoesToStdoutAndSucceeds)
{
    const auto outcome = run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("Usage: orvella-render [options] INPUT OUTPUT"), std::string::npos);
    EXPECT_EQ(outcome.err, "");
}
