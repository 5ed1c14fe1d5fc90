#include "ArdourTools.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
// The export's file exists and has not changed for this long. A hung export leaves it as Ardour
// created it, a header without audio; one that runs, at any pace, writes its audio within
// seconds of creating it and ends within seconds of writing the last of it (at most 2.3 s and
// 3 s seen with both cores busy).
constexpr auto exportStall = std::chrono::seconds(15);

// A file that exists and whose size has not changed for the given time, checked at each call.
class UnchangedFile
{
public:
    UnchangedFile(juce::File watched, std::chrono::steady_clock::duration longest)
        : file(std::move(watched)), limit(longest)
    {
    }

    bool operator()()
    {
        const auto now = std::chrono::steady_clock::now();
        const auto size = file.existsAsFile() ? file.getSize() : -1;
        if (size != lastSize)
        {
            lastSize = size;
            since = now;
        }
        return size >= 0 && now - since > limit;
    }

private:
    juce::File file;
    std::chrono::steady_clock::duration limit;
    juce::int64 lastSize = -1;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
};

bool holdsAudio(const juce::File& file)
{
    std::unique_ptr<juce::InputStream> stream(file.createInputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    return reader != nullptr && reader->lengthInSamples > 0;
}
} // namespace

ArdourTools::ArdourTools(Programs toolPrograms, const juce::File& vst3, const juce::File& lv2,
                         const juce::File& scratchFolder)
    : programs(std::move(toolPrograms)), vst3Bundle(vst3), lv2Folder(lv2), scratch(scratchFolder),
      home(scratchFolder.getChildFile("home"))
{
    home.getChildFile(".config").createDirectory();
}

ArdourTools::Run ArdourTools::scanVst3() const
{
    return run({programs.vst3Scanner, "--force", "--quiet", vst3Bundle.getFullPathName().toStdString()}, 60);
}

ArdourTools::Run ArdourTools::makeSession(const std::string& script, const juce::File& sessionFolder) const
{
    const auto file = scratch.getNonexistentChildFile("script", ".lua");
    file.replaceWithText(script);
    constexpr int attempts = 4;
    Run result{};
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        sessionFolder.deleteRecursively();
        result = run({programs.lua, file.getFullPathName().toStdString()}, 120);
        if (!result.crashedOrHung())
            break;
        std::printf("ardour7-lua %s (attempt %d of %d)\n", result.exitCode == 124 ? "hung" : "crashed",
                    attempt + 1, attempts);
    }
    return result;
}

ArdourTools::Run ArdourTools::exportSnapshot(const juce::File& sessionFolder, const std::string& snapshot,
                                             const juce::File& output) const
{
    // About one export in ten hangs or crashes here, one in three at worst seen (on a loaded
    // machine); at that rate eight attempts leave one export in about seven thousand to fail
    // on its own.
    constexpr int attempts = 8;
    Run result{};
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        output.deleteFile();
        // A limit for a hang before the file exists: a run on two busy cores creates it within
        // 10 s.
        result = run({programs.exporter, "--bitdepth", "float", "--output",
                      output.getFullPathName().toStdString(), sessionFolder.getFullPathName().toStdString(),
                      snapshot},
                     120, UnchangedFile(output, exportStall));
        // The tool ends with success even when Ardour failed to start the export.
        const bool wroteNothing = result.exitCode == 0 && !holdsAudio(output);
        if (!result.crashedOrHung() && !wroteNothing)
            break;
        // How often Ardour fails shows in the test's output.
        std::printf("ardour7-export %s (attempt %d of %d)\n",
                    wroteNothing             ? "ended without writing audio"
                    : result.exitCode == 124 ? "hung"
                                             : "crashed",
                    attempt + 1, attempts);
    }
    return result;
}

// The command runs in a process group of its own, so that a hung run is ended whole, with its
// output in a file, so that it never blocks on a pipe the test is not reading while it waits.
ArdourTools::Run ArdourTools::run(const std::vector<std::string>& command, int timeLimitSeconds,
                                  const std::function<bool()>& stalled) const
{
    const auto path = [](const juce::File& file) { return file.getFullPathName().toStdString(); };
    std::vector<std::string> arguments{
        "env", "HOME=" + path(home), "XDG_CONFIG_HOME=" + path(home.getChildFile(".config")),
        "VST3_PATH=" + path(vst3Bundle.getParentDirectory()), "LV2_PATH=" + path(lv2Folder),
        // The scanner is not wrapped, as the other tools are, by a script that points the loader
        // at Ardour's libraries beside it.
        "LD_LIBRARY_PATH=" + path(juce::File(programs.vst3Scanner).getParentDirectory())};
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const auto log = scratch.getNonexistentChildFile("run", ".log");
    const int logFd = open(log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFd < 0)
        return {127, "cannot create " + log.getFullPathName().toStdString()};
    const pid_t child = fork();
    if (child == 0)
    {
        setpgid(0, 0);
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(logFd);
    if (child < 0)
        return {127, "cannot start " + command.front()};
    setpgid(child, child);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    int status = 0;
    bool hung = false;
    for (;;)
    {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() > deadline || (stalled && stalled()))
        {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto output = log.loadFileAsString().toStdString();
    log.deleteFile();
    if (hung)
        return {124, output + "\n(ended as hung)"};
    return {WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), output};
}
