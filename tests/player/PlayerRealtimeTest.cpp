// The audio thread's side of the player never allocates, never takes a lock (but the
// processor's callback lock, as in any JUCE host) and never touches a file, whatever the
// message thread asks meanwhile: seeks, loops, the end of the file, a resampled file, a file
// that disappears.
#include "AllocationCounter.h"
#include "AudioThreadCalls.h"
#include "PlayerAudioCallback.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr double rate = 48000.0;
// Long enough that the reading thread is still reading when the file disappears.
constexpr int fileLength = 5 * 48000;

struct Calls
{
    int allocations = 0;
    int mallocs = 0;
    int locks = 0;
    int files = 0;

    Calls& operator+=(const Calls& more)
    {
        allocations += more.allocations;
        mallocs += more.mallocs;
        locks += more.locks;
        files += more.files;
        return *this;
    }
};

// What `audioThreadWork` calls on this thread.
template<class Work>
Calls count(Work&& audioThreadWork)
{
    const int allocationsBefore = allocations;
    const int mallocsBefore = heapCalls;
    const int locksBefore = mutexLocks;
    const int filesBefore = fileCalls;
    counting = true;
    audioThreadWork();
    counting = false;
    return {allocations - allocationsBefore, heapCalls - mallocsBefore, mutexLocks - locksBefore,
            fileCalls - filesBefore};
}

// Plays `count` samples in blocks as takeSamples does, counting only the reads themselves.
Calls countedPlay(FilePlayer& player, int samples, int available = std::numeric_limits<int>::max())
{
    juce::AudioBuffer<float> out(4, 512);
    Calls calls;
    for (int done = 0; done < samples; done += 512)
    {
        const int wanted = std::min(512, available - done);
        if (wanted > 0)
            waitForSamples(player, wanted);
        calls += count([&] { player.read(out.getArrayOfWritePointers(), 4, 512); });
    }
    return calls;
}

void expectNone(const Calls& calls, const char* what)
{
    EXPECT_EQ(calls.allocations, 0) << what;
    EXPECT_EQ(calls.mallocs, 0) << what;
    EXPECT_EQ(calls.locks, 0) << what;
    EXPECT_EQ(calls.files, 0) << what;
}
} // namespace

TEST(PlayerRealtime, TheCountersSeeWhatTheyCount)
{
    std::unique_ptr<int> allocated;
    const auto byNew = count([&] { allocated = std::make_unique<int>(1); });
    EXPECT_EQ(byNew.allocations, 1);
    EXPECT_EQ(byNew.mallocs, 1);
    juce::HeapBlock<float> block;
    const auto byJuce = count([&] { block.malloc(100); });
    EXPECT_EQ(byJuce.allocations, 0);
    EXPECT_EQ(byJuce.mallocs, 1);
    std::mutex mutex;
    EXPECT_EQ(count([&] { const std::lock_guard lock(mutex); }).locks, 1);
    const juce::File root("/");
    EXPECT_EQ(count([&] { EXPECT_TRUE(root.exists()); }).files, 1);
    char byte = 0;
    EXPECT_EQ(
        count([&] { EXPECT_EQ(juce::FileInputStream(juce::File("/proc/self/stat")).read(&byte, 1), 1); })
            .files,
        2);
    for (auto* openFile : {&::open, &::open64})
    {
        int descriptor = -1;
        EXPECT_EQ(count([&] { descriptor = openFile("/proc/self/stat", O_RDONLY); }).files, 1);
        EXPECT_GE(descriptor, 0);
        ::close(descriptor);
    }
}

TEST(PlayerRealtime, ReadingNeitherAllocatesNorLocksNorTouchesFiles)
{
    ScratchFolder folder;
    const auto file = folder.file("noise.wav");
    writeAudio(file, makeNoise(4, fileLength, 2), rate);
    FilePlayer player;
    player.prepare(rate, 512);
    ASSERT_EQ(player.open(file), "");

    expectNone(countedPlay(player, 2048), "before play");
    player.play();
    expectNone(countedPlay(player, 5000), "playing");
    player.seek(fileLength - 3000);
    expectNone(count([&] { player.read(nullptr, 0, 0); }), "dropping what the seek made stale");
    expectNone(countedPlay(player, 1000), "after a seek");
    player.setLooping(true);
    expectNone(countedPlay(player, 5000), "across the loop");
    player.setLooping(false);
    player.seek(fileLength - 1000);
    expectNone(countedPlay(player, 3000, 1000), "to the end and past it");
    EXPECT_FALSE(player.isPlaying());

    player.prepare(44100.0, 512);
    player.seek(0);
    player.play();
    expectNone(countedPlay(player, 5000), "resampling");

    // The reading thread notices; the audio thread only sees the ring fall silent.
    ASSERT_TRUE(file.deleteFile());
    Calls whileDisappearing;
    EXPECT_TRUE(waitUntil(
        [&]
        {
            whileDisappearing += countedPlay(player, 512, 0);
            return !player.isPlaying();
        }));
    expectNone(whileDisappearing, "while the file disappears");
    EXPECT_NE(player.takePlaybackError(), "");
}

TEST(PlayerRealtime, TheDeviceCallbackTakesNoLockButTheProcessorsCallbackLock)
{
    ScratchFolder folder;
    const auto file = folder.file("noise.wav");
    writeAudio(file, makeNoise(4, fileLength, 2), rate);
    LumarindAudioProcessor processor;
    FilePlayer player;
    PlayerAudioCallback callback(processor, player);
    callback.prepare(rate, 512);
    ASSERT_EQ(player.open(file), "");
    player.play();

    // Three prepared blocks in each call: three slices, each under the callback lock.
    const int block = 3 * 512;
    juce::AudioBuffer<float> in = makeNoise(4, block, 3);
    juce::AudioBuffer<float> out(4, block);
    const auto callOnce = [&](int inputs)
    {
        callback.audioDeviceIOCallbackWithContext(in.getArrayOfReadPointers(), inputs,
                                                  out.getArrayOfWritePointers(), 4, block, {});
    };
    for (auto source : {PlayerAudioCallback::Source::file, PlayerAudioCallback::Source::liveInput})
    {
        callback.setSource(source);
        for (int i = 0; i < 8; ++i)
        {
            waitForSamples(player, block);
            const auto calls = count([&] { callOnce(4); });
            EXPECT_EQ(calls.allocations, 0);
            EXPECT_EQ(calls.mallocs, 0);
            EXPECT_EQ(calls.locks, 3);
            EXPECT_EQ(calls.files, 0);
        }
    }

    // MIDI controllers waiting in the queue are taken without allocating. (Turning a dial,
    // JUCE's parameter notifies its listeners under their lock, as it does in any host.)
    for (int i = 0; i < 100; ++i)
        callback.handleIncomingMidiMessage(nullptr, juce::MidiMessage::controllerEvent(1, 16, i));
    const auto calls = count([&] { callOnce(2); });
    EXPECT_EQ(calls.allocations, 0);
    EXPECT_EQ(calls.mallocs, 0);
    EXPECT_EQ(calls.files, 0);
}
