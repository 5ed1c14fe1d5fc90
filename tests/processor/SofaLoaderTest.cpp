// The processor's SOFA loads run one at a time and the newest request decides what ends up
// loaded, whether it came from a drop (background) or a state restore (calling thread).
// The MIT KEMAR set of Debian's libmysofa1 package (a data file only) is the slow load that
// newer requests overtake; where a test must look between the end of an overtaken load and
// the newer one's, the reader stand-in holds each load open until the test lets it go.
#include "ProcessorTestSupport.h"
#include "SofaFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <thread>

namespace
{
constexpr const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

int countThreads()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
}

int countOpenFiles()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator()));
}

// Polls without a message loop: the loader needs none unless something listens.
bool waitUntilIdle(const SofaLoader& loader, std::chrono::seconds timeout = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (loader.isLoading())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A state whose only SOFA elements are the path and the type.
juce::MemoryBlock stateNaming(const std::string& path, int hrirType)
{
    auto source = std::make_unique<LumarindAudioProcessor>();
    source->setSofaPresetName(path);
    source->idxHrirType = hrirType;
    juce::MemoryBlock state;
    source->getStateInformation(state);
    return state;
}

class SofaLoaderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kemarPath))
            GTEST_SKIP() << kemarPath << " is not installed (Debian package libmysofa1)";
        ASSERT_TRUE(dir.valid());
        small = write("small.sofa", 256);
        other = write("other.sofa", 300);
        processor = makePreparedProcessor(48000.0);
    }

    std::string write(const std::string& name, size_t samples)
    {
        const auto path = dir.file(name);
        EXPECT_EQ(sofa_fixture::write(path, sofa_fixture::SofaFixture::numbered(4, samples)), NC_NOERR);
        return path;
    }

    sofa_fixture::TempDir dir;
    std::string small, other;
    std::unique_ptr<LumarindAudioProcessor> processor;
};
} // namespace

TEST_F(SofaLoaderTest, BackgroundLoadSetsTheTypeAndRequestsARebuildWhenDone)
{
    struct Case
    {
        const char* description;
        std::string path;
        int hrirType;
        bool loaded;
        SofaLoader::LoadedSet set;
    };
    const Case cases[] = {
        {"a set", small, 1, true, {48000, 256}},
        {"the KEMAR set, stored at 44100 Hz", kemarPath, 1, true, {44100, 512}},
        {"an empty path empties the set", "", 0, false, {0, 0}},
        {"a missing file", dir.file("missing.sofa"), 1, false, {0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        processor->idxHrirType = 1 - c.hrirType;
        processor->filtersNeedRebuild = false;
        processor->sofaLoader.loadInBackground(c.path, c.hrirType);
        ASSERT_TRUE(waitUntilIdle(processor->sofaLoader));
        EXPECT_EQ(processor->sofaLoaded.get(), c.loaded) << processor->getSofaLoadError();
        EXPECT_EQ(processor->getSofaPresetName(), juce::String(c.path));
        EXPECT_EQ(processor->idxHrirType.get(), c.hrirType);
        EXPECT_TRUE(processor->filtersNeedRebuild.get());
        EXPECT_EQ(processor->sofaLoader.loadedSet().sampleRate, c.set.sampleRate);
        EXPECT_EQ(processor->sofaLoader.loadedSet().irLength, c.set.irLength);
        EXPECT_EQ(processor->sofaLoader.requestedPath(), juce::String(c.path));
    }
}

TEST_F(SofaLoaderTest, TheLastOfManyRequestsWins)
{
    processor->sofaLoader.loadInBackground(kemarPath, 1);
    for (int i = 0; i < 20; ++i)
        processor->sofaLoader.loadInBackground(i % 2 == 0 ? small : other, 1);
    processor->sofaLoader.loadInBackground(small, 1);
    EXPECT_TRUE(processor->sofaLoader.isLoading());
    ASSERT_TRUE(waitUntilIdle(processor->sofaLoader));
    EXPECT_EQ(processor->getSofaPresetName(), juce::String(small));
    EXPECT_TRUE(processor->sofaLoaded.get());
    EXPECT_EQ(processor->sofaLoader.loadedSet().irLength, 256);
}

// A restore loads on the host's thread while a dropped file is still loading, or still
// waiting behind one: the restore is newer, so its file stays, and the older drop's type
// is not applied over the restored one.
TEST_F(SofaLoaderTest, RestoreOvertakesEarlierDrops)
{
    struct Case
    {
        const char* description;
        bool secondDropWaiting;
        bool restoreOnAnotherThread;
    };
    const Case cases[] = {
        {"restore while a drop loads", false, false},
        {"restore while one drop loads and another waits", true, false},
        {"restore on another thread while drops load and wait", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        processor = makePreparedProcessor(48000.0);
        processor->sofaLoader.loadInBackground(kemarPath, 1);
        if (c.secondDropWaiting)
            processor->sofaLoader.loadInBackground(other, 1);

        const auto state = stateNaming(small, 0);
        const auto restore = [&]
        { processor->setStateInformation(state.getData(), static_cast<int>(state.getSize())); };
        if (c.restoreOnAnotherThread)
            std::thread(restore).join();
        else
            restore();

        ASSERT_TRUE(waitUntilIdle(processor->sofaLoader));
        EXPECT_EQ(processor->getSofaPresetName(), juce::String(small));
        EXPECT_TRUE(processor->sofaLoaded.get());
        EXPECT_EQ(processor->sofaLoader.loadedSet().irLength, 256);
        EXPECT_EQ(processor->idxHrirType.get(), 0) << "the restored type, not the drops'";
    }
}

TEST_F(SofaLoaderTest, ADropAfterARestoreWins)
{
    const auto state = stateNaming(small, 0);
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    processor->sofaLoader.loadInBackground(other, 1);
    ASSERT_TRUE(waitUntilIdle(processor->sofaLoader));
    EXPECT_EQ(processor->getSofaPresetName(), juce::String(other));
    EXPECT_EQ(processor->sofaLoader.loadedSet().irLength, 300);
    EXPECT_EQ(processor->idxHrirType.get(), 1);
}

// The processor waits for a running load before it goes, so the load never touches freed
// memory (AddressSanitizer shows it); nothing of the load outlives the processor: no thread,
// no open file.
TEST_F(SofaLoaderTest, ProcessorDestroyedDuringALoadLeavesNothingBehind)
{
    const int threadsBefore = countThreads();
    const int filesBefore = countOpenFiles();
    processor->sofaLoader.loadInBackground(kemarPath, 1);
    while (processor->getSofaPresetName() != kemarPath)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(processor->sofaLoader.isLoading());
    EXPECT_EQ(countThreads(), threadsBefore + 1);
    processor.reset();
    EXPECT_EQ(countThreads(), threadsBefore);
    EXPECT_EQ(countOpenFiles(), filesBefore);
}

namespace
{
using namespace std::chrono_literals;

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A read the reader stand-in holds open: its "SOFA file" is a named pipe, from which the
// stand-in learns what to answer only once the test writes it. Until then the read, and the
// load around it, stays in progress for as long as the test needs, whatever the machine's
// speed.
class HeldRead
{
  public:
    explicit HeldRead(std::string pipePath) : path(std::move(pipePath))
    {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    ~HeldRead()
    {
        // A test that stopped half way lets the read end (as a malformed answer) rather than
        // leave it to the time limit.
        if (writeEnd < 0)
            writeEnd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writeEnd >= 0)
            ::close(writeEnd);
    }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

    // Whether the stand-in has opened the pipe, waiting at most `timeout`: opening the write
    // end without blocking succeeds only once a reader has it open.
    bool waitUntilReading(std::chrono::milliseconds timeout = 10s)
    {
        return waitFor(
            [this]
            {
                if (writeEnd < 0)
                    writeEnd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                return writeEnd >= 0;
            },
            timeout);
    }

    // Lets the stand-in answer with its small valid set (two measurements of 8 samples).
    bool release()
    {
        if (!waitUntilReading())
            return false;
        const bool written = ::write(writeEnd, "valid", 5) == 5;
        ::close(writeEnd);
        writeEnd = -1;
        return written;
    }

    const std::string path;

  private:
    int writeEnd = -1;
};
} // namespace

// A dropped file still loading when a newer request arrives ends after it was made: its set
// goes into the engine (a started load cannot be stopped) but the options stay the newer
// request's, so from the moment it ends until the newer load ends the processor keeps the
// type it had and no rebuild is asked for; an audio block in between would otherwise switch
// to the overtaken set. The overtaken load is held until the newer request is made, and the
// newer one until what the overtaken one left has been looked at.
TEST(SofaLoaderOvertaken, ALoadOvertakenByANewerRequestLeavesTheTypeAndTheRebuildAlone)
{
    struct Case
    {
        const char* description;
        bool byRestore; // else by a newer drop
        int finalType;
    };
    const Case cases[] = {
        {"a newer drop", false, 1},
        {"a state restore on the host's thread", true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        sofa_fixture::TempDir dir;
        ASSERT_TRUE(dir.valid());
        auto processor = makePreparedProcessor(48000.0);
        processor->sofaReaderProcess.setProgram(ORVELLA_SOFA_READER_STAND_IN);
        processor->sofaReaderProcess.setTimeLimit(10s);
        processor->idxHrirType = 0;
        processor->filtersNeedRebuild = false;

        const auto newerPath = dir.file("newer.sofa");
        const auto state = stateNaming(newerPath, 0);
        // Declared before the reads it may wait on: a test that stops half way ends those
        // first and then joins it.
        std::jthread restoring;
        HeldRead overtaken(dir.file("overtaken.sofa")), newer(newerPath);
        processor->sofaLoader.loadInBackground(overtaken.path, 1);
        ASSERT_TRUE(overtaken.waitUntilReading());

        if (c.byRestore)
            restoring = std::jthread(
                [&] { processor->setStateInformation(state.getData(), static_cast<int>(state.getSize())); });
        else
            processor->sofaLoader.loadInBackground(newer.path, 1);
        ASSERT_TRUE(
            waitFor([&] { return processor->sofaLoader.requestedPath() == juce::String(newer.path); }));
        ASSERT_TRUE(overtaken.release());

        // The newer read starts only after the overtaken load has ended, all of it.
        ASSERT_TRUE(newer.waitUntilReading());
        EXPECT_EQ(processor->idxHrirType.get(), 0) << "the overtaken drop's type";
        EXPECT_FALSE(processor->filtersNeedRebuild.get()) << "a rebuild for the overtaken set";
        EXPECT_TRUE(processor->sofaLoader.isLoading()) << "the overtaken load ended the newer one";
        EXPECT_EQ(processor->sofaLoader.requestedPath(), juce::String(newer.path));

        // Then the newer request's outcome: its set, its type and a rebuild.
        ASSERT_TRUE(newer.release());
        if (restoring.joinable())
            restoring.join();
        ASSERT_TRUE(waitUntilIdle(processor->sofaLoader));
        EXPECT_TRUE(processor->sofaLoaded.get()) << processor->getSofaLoadError();
        EXPECT_EQ(processor->getSofaPresetName(), juce::String(newer.path));
        EXPECT_EQ(processor->idxHrirType.get(), c.finalType);
        EXPECT_TRUE(processor->filtersNeedRebuild.get());
    }
}
