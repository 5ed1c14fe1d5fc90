// The Standalone player on a two-hour, four-channel 96 kHz file (24-bit RF64, 8.3 GB), played
// at 96 kHz and resampled to 48 kHz:
//   - time to first audio: from open() until a device callback delivers the file's first
//     sound (open, play, the reading thread's first chunk, the next callback);
//   - seek latency: from seek() until a callback delivers the sought position;
//   - memory: what opening and playing the file (with seeks) adds to the process's resident
//     memory.
// The device is emulated on the benchmark's thread: a callback of 512 samples right after the
// request and then one every 512 samples' time, as a device calls. Each case runs with the
// file's pages in the page cache (warm) and evicted before each request (cold: the first
// chunk comes from the disk).
//
// The file is silent but for two seconds of noise every ten minutes (it is sparse, so it
// takes about 30 MB of disk): a request is delivered when the callback's output stops being
// silent. Run a Release build: build/bench/orvella_player_bench
#include "FilePlayer.h"
#include "ResidentMemory.h"
#include "SparseRf64.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int fileRate = 96000;
constexpr juce::int64 fileFrames = juce::int64{2} * 3600 * fileRate;
constexpr int deviceBlock = 512;
constexpr int islandFrames = 2 * fileRate;
constexpr int numIslands = 12;

juce::int64 islandStart(int island)
{
    return island * juce::int64{600} * fileRate;
}

// Made once, beside the build (a real disk, where eviction from the page cache means
// something), and removed when the program ends.
class BenchFile
{
  public:
    BenchFile()
    {
        folder = juce::File::getCurrentWorkingDirectory().getChildFile("orvella-player-bench-files");
        folder.createDirectory();
        file = folder.getChildFile("two-hours-96k.wav");
        if (!sparse_rf64::create(file, 4, fileRate, fileFrames))
            std::abort();
        std::mt19937 random(5);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        juce::AudioBuffer<float> noise(4, islandFrames);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < islandFrames; ++i)
                noise.setSample(c, i, uniform(random));
        for (int island = 0; island < numIslands; ++island)
            if (!sparse_rf64::writeFrames(file, islandStart(island), noise))
                std::abort();
        ::sync();
    }
    ~BenchFile() { folder.deleteRecursively(); }

    juce::File folder;
    juce::File file;
};

const juce::File& benchFile()
{
    static const BenchFile made;
    return made.file;
}

void evictFromPageCache(const juce::File& file)
{
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (descriptor >= 0)
    {
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
        ::close(descriptor);
    }
}

// The device: a callback now and then one every block, until a callback's output is not
// silent. Seconds from `since`, or a negative number after five seconds of silence.
double secondsUntilSound(FilePlayer& player, double deviceRate, Clock::time_point since)
{
    juce::AudioBuffer<float> out(4, deviceBlock);
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(deviceBlock / deviceRate));
    auto next = Clock::now();
    for (;;)
    {
        player.read(out.getArrayOfWritePointers(), 4, deviceBlock);
        const auto now = Clock::now();
        if (out.getMagnitude(0, deviceBlock) > 0.0f)
            return std::chrono::duration<double>(now - since).count();
        if (now - since > std::chrono::seconds(5))
            return -1.0;
        next += period;
        std::this_thread::sleep_until(next);
    }
}

// Plays on for `seconds` in real time, as the device would.
void playFor(FilePlayer& player, double deviceRate, double seconds)
{
    juce::AudioBuffer<float> out(4, deviceBlock);
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(deviceBlock / deviceRate));
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (auto next = Clock::now(); next < end; next += period)
    {
        player.read(out.getArrayOfWritePointers(), 4, deviceBlock);
        std::this_thread::sleep_until(next + period);
    }
}

void TimeToFirstAudio(benchmark::State& state)
{
    const double deviceRate = static_cast<double>(state.range(0));
    const bool cold = state.range(1) != 0;
    const auto& file = benchFile();
    double slowest = 0.0;
    for (auto _ : state)
    {
        FilePlayer player;
        player.prepare(deviceRate, deviceBlock);
        if (cold)
            evictFromPageCache(file);
        const auto start = Clock::now();
        if (auto error = player.open(file); error.isNotEmpty())
            return state.SkipWithError(error.toRawUTF8());
        player.play();
        const double seconds = secondsUntilSound(player, deviceRate, start);
        if (seconds < 0.0)
            return state.SkipWithError("no sound within five seconds");
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
    }
    state.counters["slowest_ms"] = slowest * 1000.0;
}

void SeekLatency(benchmark::State& state)
{
    const double deviceRate = static_cast<double>(state.range(0));
    const bool cold = state.range(1) != 0;
    const auto& file = benchFile();
    FilePlayer player;
    player.prepare(deviceRate, deviceBlock);
    if (auto error = player.open(file); error.isNotEmpty())
        return state.SkipWithError(error.toRawUTF8());
    player.play();

    int island = 1;
    double slowest = 0.0;
    for (auto _ : state)
    {
        // Play silence a minute after the island before, so that the sound of the sought
        // island tells its arrival.
        player.seek(islandStart(island - 1) + juce::int64{60} * fileRate);
        playFor(player, deviceRate, 0.1);
        if (cold)
            evictFromPageCache(file);

        const auto target = islandStart(island);
        const auto start = Clock::now();
        player.seek(target);
        const double seconds = secondsUntilSound(player, deviceRate, start);
        if (seconds < 0.0)
            return state.SkipWithError("the sought sound did not come within five seconds");
        // The sound is the island's: at most one callback's worth past the target.
        if (const auto at = player.position();
            at < target || at > target + 2 * deviceBlock * fileRate / deviceRate)
            return state.SkipWithError("the sound came from somewhere else");
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
        island = island % (numIslands - 1) + 1;
    }
    state.counters["slowest_ms"] = slowest * 1000.0;
}

void MemoryAdded(benchmark::State& state)
{
    const double deviceRate = static_cast<double>(state.range(0));
    const auto& file = benchFile();
    for (auto _ : state)
    {
        // Freed heap pages would otherwise be reused unseen.
        ::malloc_trim(0);
        const auto before = residentBytes();
        FilePlayer player;
        player.prepare(deviceRate, deviceBlock);
        if (auto error = player.open(file); error.isNotEmpty())
            return state.SkipWithError(error.toRawUTF8());
        player.play();
        playFor(player, deviceRate, 1.0);
        for (int island = 1; island < numIslands; ++island)
        {
            player.seek(islandStart(island));
            playFor(player, deviceRate, 0.2);
        }
        state.counters["added_MB"] = static_cast<double>(residentBytes() - before) / 1.0e6;
        state.counters["player_buffers_MB"] = static_cast<double>(player.bufferBytes()) / 1.0e6;
    }
}
} // namespace

BENCHMARK(TimeToFirstAudio)
    ->ArgsProduct({{96000, 48000}, {0, 1}})
    ->ArgNames({"device_rate", "cold"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(SeekLatency)
    ->ArgsProduct({{96000, 48000}, {0, 1}})
    ->ArgNames({"device_rate", "cold"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(MemoryAdded)
    ->Arg(96000)
    ->Arg(48000)
    ->ArgNames({"device_rate"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
