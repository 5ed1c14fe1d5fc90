// orvella-render as a whole process, as a user runs it: what start-up costs next to the
// render itself. Each iteration starts the program and waits for it (wall time):
//   - Help: `orvella-render --help`, nothing but loading and starting;
//   - Wav: a 60 s 4-channel 24-bit WAV file at 48 kHz rendered to a 24-bit WAV file (the
//     renderer's goal: 500 times real time, 0.120 s, on the slower CI machine);
//   - OpusWebm: the same sound as Opus in WebM (ambiX, mapping family 2), which loads the
//     media module and FFmpeg's libraries.
// The times that count are the real (wall) times; the CPU column is the benchmark's own. The
// inputs are made once in a folder beside the build with sox and ffmpeg, and removed when the
// program ends. Run a Release build, on an idle machine:
// build/bench/orvella_render_start_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
const std::string program = ORVELLA_RENDER_BINARY;

// Runs a command (found on PATH) with all three streams on /dev/null; its exit status, or -1.
int run(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        const int null = open("/dev/null", O_RDWR);
        for (int stream = 0; stream < 3; ++stream)
            dup2(null, stream);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class Inputs
{
  public:
    Inputs() : folder(std::filesystem::current_path() / "orvella-render-start-bench-files")
    {
        std::filesystem::create_directories(folder);
        made = run({"sox", "-n", "-r", "48000", "-b", "24", "-c", "4", file("scene.wav"), "synth", "60",
                    "pinknoise", "vol", "0.3"}) == 0 &&
               run({"ffmpeg", "-nostdin", "-y", "-i", file("scene.wav"), "-c:a", "libopus", "-mapping_family",
                    "2", "-b:a", "256k", file("scene.webm")}) == 0;
    }
    ~Inputs()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string file(const std::string& name) const { return (folder / name).string(); }
    bool ready() const { return made; }

  private:
    std::filesystem::path folder;
    bool made = false;
};

const Inputs& inputs()
{
    static const Inputs made;
    return made;
}

void timeRuns(benchmark::State& state, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    for (auto _ : state)
        if (run(command) != 0)
        {
            state.SkipWithError("orvella-render failed");
            break;
        }
}

void Help(benchmark::State& state)
{
    timeRuns(state, {"--help"});
}

void Render(benchmark::State& state, const char* input)
{
    if (!inputs().ready())
    {
        state.SkipWithError("sox or ffmpeg could not make the inputs");
        return;
    }
    timeRuns(state, {"--quiet", inputs().file(input), inputs().file("binaural.wav")});
}

void Wav(benchmark::State& state)
{
    Render(state, "scene.wav");
}

void OpusWebm(benchmark::State& state)
{
    Render(state, "scene.webm");
}
} // namespace

BENCHMARK(Help)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Wav)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpusWebm)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
