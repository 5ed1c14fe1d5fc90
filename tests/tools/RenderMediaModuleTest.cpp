// orvella-render loads FFmpeg's libraries only for what needs them, through its media module
// orvella-media.so, which it finds beside itself or in ../lib/orvella from a bin/ folder.
// Without the module, or with one that cannot serve, what it reads itself still renders and
// the rest fails with one line naming the module's path. The program is copied into folders
// of the tests' own to arrange each case; what it loads is read from the dynamic loader's
// own log (LD_DEBUG=files).
#include "ChildProcess.h"
#include "MediaSupport.h"
#include "MediaTestSupport.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
const std::string program = ORVELLA_RENDER_BINARY;
const std::string builtModule = ORVELLA_MEDIA_MODULE;
const std::string moduleOfAnotherBuild = ORVELLA_MEDIA_MODULE_OF_ANOTHER_BUILD;

std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

void copyFile(const std::string& from, const std::string& to)
{
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// A copy of the program in `folder`, alone there: returns its path.
std::string placeProgram(const juce::File& folder)
{
    const auto copy = path(folder.getChildFile("orvella-render"));
    copyFile(program, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    return copy;
}

// What a program run with this prefix loaded, as the dynamic loader logged it (one file per
// process: the program's, as only its command gets the prefix).
std::string loaderPrefix(const juce::File& log)
{
    return "LD_DEBUG=files LD_DEBUG_OUTPUT=" + quoted(path(log)) + " ";
}

std::string loaderLog(const juce::File& log)
{
    std::string text;
    for (const auto& file :
         log.getParentDirectory().findChildFiles(juce::File::findFiles, false, log.getFileName() + ".*"))
        text += file.loadFileAsString().toStdString();
    return text;
}

bool mentions(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class RenderMediaModuleTest : public ::testing::Test
{
  protected:
    // A 4-channel WAV file, the build's own render of it, and the same sound as FLAC, as AAC in
    // MP4, as Opus in Ogg and beside a small H.264 picture.
    static void SetUpTestSuite()
    {
        inputs = std::make_unique<ScratchFolder>();
        const auto scene = makeNoise(4, 24000, 71);
        writeAudio(inputs->file("scene.wav"), scene, 48000.0, 24);
        EXPECT_EQ(runProgram(program, {"--quiet", input("scene.wav"), input("reference.wav")}).status, 0);
        if (!media::ffmpegInstalled())
            return;
        EXPECT_TRUE(media::ffmpeg({"-i", input("scene.wav"), "-c:a", "flac", input("scene.flac")}));
        EXPECT_TRUE(media::ffmpeg({"-i", input("scene.wav"), "-c:a", "aac", input("scene.mp4")}));
        EXPECT_TRUE(media::ffmpeg(
            {"-i", input("scene.wav"), "-c:a", "libopus", "-mapping_family", "2", input("scene.ogg")}));
        EXPECT_TRUE(media::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.5", "-i",
                                   input("scene.wav"), "-c:v", "libx264", "-c:a", "aac", "-shortest",
                                   input("video.mp4")}));
    }
    static void TearDownTestSuite() { inputs.reset(); }

    static std::string input(const juce::String& name) { return path(inputs->file(name)); }

    // How each kind of input is rendered by the program `render` (a command) into `out`: a
    // script for the shell, with the render's exit status as its own. Those that need FFmpeg
    // say how their refusal begins when it is missing.
    struct Render
    {
        std::string name;
        std::function<std::string(const std::string& render, const ScratchFolder& out)> script;
        std::string refusal;
        bool needsFfmpeg() const { return !refusal.empty(); }
    };

    static std::vector<Render> renders()
    {
        const auto file = [](const std::string& options, const std::string& in, const std::string& out)
        {
            return [=](const std::string& render, const ScratchFolder& folder) {
                return render + " --quiet " + options + quoted(input(in)) + " " +
                       quoted(path(folder.file(out)));
            };
        };
        const auto piped = [](const std::string& in)
        {
            return [in](const std::string& render, const ScratchFolder& folder)
            {
                return "cat " + quoted(input(in)) + " | " + render + " --quiet - " +
                       quoted(path(folder.file("out.wav"))) + "; exit ${PIPESTATUS[1]}";
            };
        };
        const auto toStandardOutput = [](const std::string& render, const ScratchFolder& folder)
        {
            return render + " --quiet " + quoted(input("scene.wav")) + " - > " +
                   quoted(path(folder.file("out.wav")));
        };
        const auto notReadHere = [](const std::string& in)
        { return "cannot read " + input(in) + ": not a WAV, AIFF or FLAC audio file, and "; };
        return {
            {"WAV file", file("", "scene.wav", "out.wav"), ""},
            {"FLAC file", file("", "scene.flac", "out.wav"), ""},
            {"WAV on standard input", piped("scene.wav"), ""},
            {"WAV to standard output", toStandardOutput, ""},
            {"AAC in MP4", file("", "scene.mp4", "out.wav"), notReadHere("scene.mp4")},
            {"Ogg Opus on standard input", piped("scene.ogg"),
             "cannot read standard input: not a WAV stream, and "},
            {"--video", file("--video ", "video.mp4", "out.mp4"), notReadHere("video.mp4")},
        };
    }

    static std::unique_ptr<ScratchFolder> inputs;
};

std::unique_ptr<ScratchFolder> RenderMediaModuleTest::inputs;
} // namespace

TEST_F(RenderMediaModuleTest, FfmpegIsLoadedOnlyForWhatNeedsIt)
{
    SKIP_WITHOUT_FFMPEG();
    for (const auto& render : renders())
    {
        SCOPED_TRACE(render.name);
        ScratchFolder out, logs;
        const auto log = logs.file("loader");
        const auto outcome = shell(render.script(loaderPrefix(log) + quoted(program), out));
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const auto loaded = loaderLog(log);
        // The log is there, and lists what every run loads.
        ASSERT_TRUE(mentions(loaded, "file=libc.so.6")) << loaded.substr(0, 2000);
        EXPECT_EQ(mentions(loaded, "file=libavcodec.so"), render.needsFfmpeg());
        EXPECT_EQ(mentions(loaded, "file=libavformat.so"), render.needsFfmpeg());
        EXPECT_EQ(mentions(loaded, "orvella-media.so"), render.needsFfmpeg());
    }
}

// Alone in a folder, the program renders what it reads itself as it does beside its module;
// anything else fails with exit status 1 and one line naming where the module should be, and
// leaves nothing.
TEST_F(RenderMediaModuleTest, WithoutTheModuleOnlyWhatNeedsFfmpegFails)
{
    SKIP_WITHOUT_FFMPEG();
    ScratchFolder alone;
    const auto render = quoted(placeProgram(alone.path()));
    const auto missing =
        "FFmpeg media support (orvella-media.so) is missing: " + path(alone.file("orvella-media.so"));
    const auto reference = readAudio(inputs->file("reference.wav"));
    for (const auto& c : renders())
    {
        SCOPED_TRACE(c.name);
        ScratchFolder out;
        const auto outcome = shell(c.script(render, out));
        if (c.needsFfmpeg())
        {
            EXPECT_TRUE(failedSaying(outcome, c.refusal + missing));
            EXPECT_EQ(out.names(), juce::StringArray());
            continue;
        }
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(sameSamples(readAudio(out.file("out.wav")).samples, reference.samples));
    }
}

// In the place of the module, a file that is not one, or a module of another build (another
// interface version), is refused by name before anything in it is called; WAV files render.
TEST_F(RenderMediaModuleTest, AModuleThatCannotServeIsRefusedWithItsPath)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case
    {
        std::string name;
        std::function<void(const std::string& modulePath)> place;
        std::function<std::string(const std::string& modulePath)> reason;
    };
    const std::vector<Case> cases = {
        {"another build", [](const std::string& at) { copyFile(moduleOfAnotherBuild, at); },
         [](const std::string& at)
         {
             return "comes from another build (interface version " +
                    std::to_string(MediaSupport::interfaceVersion + 1) + ", this program's " +
                    std::to_string(MediaSupport::interfaceVersion) + "): " + at;
         }},
        {"no library", [](const std::string& at) { media::writeBytes(at, "these are not instructions\n"); },
         [](const std::string& at) { return "cannot be loaded from " + at + ": "; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder folder, out;
        const auto render = quoted(placeProgram(folder.path()));
        const auto modulePath = path(folder.file("orvella-media.so"));
        c.place(modulePath);
        for (const auto& r : renders())
        {
            SCOPED_TRACE(r.name);
            const auto outcome = shell(r.script(render, out));
            if (r.needsFfmpeg())
                EXPECT_TRUE(failedSaying(outcome, r.refusal + "FFmpeg media support (orvella-media.so) " +
                                                      c.reason(modulePath)));
            else
                EXPECT_EQ(outcome.status, 0) << outcome.err;
        }
    }
}

// Installed, the program is in bin/ and the module in lib/orvella/ beside it.
TEST_F(RenderMediaModuleTest, FromABinFolderTheModuleInLibOrvellaServes)
{
    SKIP_WITHOUT_FFMPEG();
    ScratchFolder prefix, out, logs;
    const auto render = quoted(placeProgram(prefix.file("bin")));
    const auto installed = path(prefix.file("lib/orvella/orvella-media.so"));
    copyFile(builtModule, installed);
    const auto log = logs.file("loader");
    const auto outcome = shell(loaderPrefix(log) + render + " --quiet " + quoted(input("scene.mp4")) + " " +
                               quoted(path(out.file("out.wav"))));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(mentions(loaderLog(log), "file=" + installed + " [0];  dynamically loaded by"));
}

// The module exports its entry point and nothing else, so none of its own copies of the plain
// media code or of the C++ library's templates stands in for the program's.
TEST_F(RenderMediaModuleTest, TheModuleExportsOnlyItsEntryPoint)
{
    const auto symbols = media::runTool({"nm", "-D", "--defined-only", "--format=posix", builtModule});
    ASSERT_EQ(symbols.status, 0) << symbols.output;
    EXPECT_EQ(symbols.output.substr(0, symbols.output.find(' ')) + "|" +
                  std::to_string(std::count(symbols.output.begin(), symbols.output.end(), '\n')),
              "orvella_media_module|1")
        << symbols.output;
}
