#pragma once

// Media files for the tests, made with Debian's ffmpeg command from samples the tests write
// themselves. Tests that need ffmpeg skip when it is not installed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace media
{
// A fresh folder, removed with its contents afterwards.
class TempFolder
{
  public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvella-media-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create " << pattern;
        folder = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (folder / name).string(); }
    const std::filesystem::path& path() const { return folder; }

  private:
    std::filesystem::path folder;
};

struct ToolRun
{
    int status = -1;
    std::string output;
};

// Runs a program found on the PATH with stdin from /dev/null, stdout and stderr together in
// a file; returns its exit status (-1 when it could not start) and what it printed.
inline ToolRun runTool(const std::vector<std::string>& command)
{
    char pattern[] = "/tmp/orvella-tool-output-XXXXXX";
    const int capture = mkstemp(pattern);
    ToolRun run;
    if (capture < 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, capture, 1);
    posix_spawn_file_actions_adddup2(&actions, capture, 2);
    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(capture);
    if (spawned == 0)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::ifstream in(pattern, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(pattern);
    return run;
}

inline bool ffmpegInstalled()
{
    static const bool installed =
        runTool({"ffmpeg", "-version"}).status == 0 && runTool({"ffprobe", "-version"}).status == 0;
    return installed;
}

#define SKIP_WITHOUT_FFMPEG()                                                                                \
    if (!media::ffmpegInstalled())                                                                           \
    GTEST_SKIP() << "Debian's ffmpeg is not installed (tools/install-deps.sh installs it)"

// Runs ffmpeg quietly with these arguments (overwriting its output); fails the test with
// ffmpeg's messages when it fails.
inline ::testing::AssertionResult ffmpeg(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    const auto run = runTool(arguments);
    if (run.status != 0)
        return ::testing::AssertionFailure() << "ffmpeg failed (" << run.status << "): " << run.output;
    return ::testing::AssertionSuccess();
}

// A 360 video with a stereo fallback, as cameras write them: stream 0 a test picture, 1 a
// stereo AAC mix of `audio`, 2 `audio` itself in FLAC.
inline ::testing::AssertionResult writeVideoWithStereoAndScene(const std::string& audio, const std::string& out,
                                                               int seconds)
{
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=" + std::to_string(seconds), "-i",
                   audio, "-map", "0:v", "-map", "1:a", "-map", "1:a", "-c:v", "ffv1", "-c:a:0", "aac", "-ac:a:0",
                   "2", "-c:a:1", "flac", out});
}

// One value of ffprobe's report on a stream ("time_base", "start_pts", ...).
inline std::string probe(const std::string& file, int stream, const std::string& entry)
{
    auto run = runTool({"ffprobe", "-v", "error", "-select_streams", std::to_string(stream), "-show_entries",
                        "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", file});
    while (!run.output.empty() && (run.output.back() == '\n' || run.output.back() == '\r'))
        run.output.pop_back();
    return run.output;
}

inline std::string readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Samples as 24-bit integers, one vector per channel, and their WAV file.
using Channels = std::vector<std::vector<std::int32_t>>;

inline void writeWav24(const std::string& file, const Channels& channels, int sampleRate)
{
    const auto little = [](std::uint32_t value, int bytes)
    {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xff);
        return out;
    };
    const auto count = static_cast<std::uint32_t>(channels.size());
    const auto frames = static_cast<std::uint32_t>(channels.front().size());
    std::string data;
    data.reserve(frames * count * 3);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            data += little(static_cast<std::uint32_t>(channel[i]), 3);
    const std::string format =
        little(1, 2) + little(count, 2) + little(static_cast<std::uint32_t>(sampleRate), 4) +
        little(static_cast<std::uint32_t>(sampleRate) * count * 3, 4) + little(count * 3, 2) + little(24, 2);
    writeBytes(file, "RIFF" + little(static_cast<std::uint32_t>(4 + 24 + 8 + data.size()), 4) + "WAVE" +
                         "fmt " + little(16, 4) + format + "data" +
                         little(static_cast<std::uint32_t>(data.size()), 4) + data);
}

// What a reader makes of a 24-bit sample: exactly the integer over 2^23.
inline float asFloat(std::int32_t sample24)
{
    return static_cast<float>(sample24) / 8388608.0f;
}
} // namespace media
