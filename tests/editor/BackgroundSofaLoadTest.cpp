// Dropped SOFA files load in the background: the window keeps running while a large set
// loads, the newest drop (or "Clear SOFA") is what stays, and the panel may close in the
// middle of a load. The MIT KEMAR set of Debian's libmysofa1 package (a data file only) is
// the large set: stored at 44100 Hz, it is also resampled for the 48000 Hz host.
#include "DragAndDrop.h"
#include "LumarindAudioProcessorEditor.h"
#include "OptionGUI.h"
#include "OptionPanelTestSupport.h"

#include <cstdio>
#include <fstream>

using namespace option_panel_test;

namespace
{
const juce::String title = "SOFA DRAG-AND-DROP ZONE\n\n";

juce::String loadingMessage(const juce::String& path)
{
    return title + "Loading ...\n\n" + (path.isEmpty() ? juce::String() : path + "\n\n");
}

juce::String loadedMessage(const juce::String& path, const char* rate, const char* length)
{
    return concatenate({title, "SOFA loaded: ", path, "\n\n", "Sampling freq: ", rate, " Hz\n\n",
                        "Filter size: ", length, " samples", "\n\n"});
}

const juce::String defaultMessage =
    concatenate({title, "Using default HRTF\n\n", "Drag-and-drop SOFA file here"});

DragAndDrop& zoneOf(OptionGUI& panel)
{
    return *dynamic_cast<DragAndDrop*>(panel.getChildComponent(0));
}

// "Clear SOFA", the panel's sixth child.
juce::TextButton& clearButtonOf(OptionGUI& panel)
{
    return *dynamic_cast<juce::TextButton*>(panel.getChildComponent(5));
}

class BackgroundSofaLoad : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kemarPath))
            GTEST_SKIP() << kemarPath << " is not installed (Debian package libmysofa1)";
        ASSERT_TRUE(dir.valid());
        small = writeSet(dir, "small.sofa", 256);
        other = writeSet(dir, "other.sofa", 300);
        open();
    }

    // A new processor with the panel open on it.
    void open()
    {
        panel.reset();
        processor = preparedProcessor(48000.0);
        panel = std::make_unique<OptionGUI>(processor.get());
        dispatchPending();
    }

    void drop(const juce::String& path) { zoneOf(*panel).filesDropped({path}, 200, 150); }

    sofa_fixture::TempDir dir;
    juce::String small, other;
    std::unique_ptr<LumarindAudioProcessor> processor;
    std::unique_ptr<OptionGUI> panel;
};
} // namespace

TEST_F(BackgroundSofaLoad, TheWindowKeepsRunningWhileALargeSetLoads)
{
    const auto dropped = std::chrono::steady_clock::now();
    drop(kemarPath);
    const auto returned = std::chrono::steady_clock::now();
    EXPECT_TRUE(processor->sofaLoader.isLoading()) << "the drop returned before the set was loaded";
    EXPECT_EQ(zoneOf(*panel).getMessage(), loadingMessage(kemarPath));

    // Messages posted during the load are delivered during the load: the message thread is free.
    int deliveredWhileLoading = 0;
    double longestWaitMs = 0.0;
    auto posted = std::chrono::steady_clock::now();
    bool pending = false;
    while (processor->sofaLoader.isLoading())
    {
        if (!pending)
        {
            pending = true;
            posted = std::chrono::steady_clock::now();
            juce::MessageManager::callAsync(
                [&]
                {
                    pending = false;
                    if (processor->sofaLoader.isLoading())
                        ++deliveredWhileLoading;
                    const std::chrono::duration<double, std::milli> wait =
                        std::chrono::steady_clock::now() - posted;
                    longestWaitMs = std::max(longestWaitMs, wait.count());
                });
        }
        dispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto loaded = std::chrono::steady_clock::now();
    dispatchPending();

    using ms = std::chrono::duration<double, std::milli>;
    std::printf("drop returned after %.2f ms; KEMAR loaded after %.0f ms; %d messages delivered meanwhile, "
                "the longest after %.2f ms\n",
                ms(returned - dropped).count(), ms(loaded - dropped).count(), deliveredWhileLoading,
                longestWaitMs);
    EXPECT_GE(deliveredWhileLoading, 5);
    EXPECT_EQ(zoneOf(*panel).getMessage(), loadedMessage(kemarPath, "44100", "512"));
    EXPECT_TRUE(processor->sofaLoaded.get());
    EXPECT_EQ(processor->idxHrirType.get(), 1);
}

TEST_F(BackgroundSofaLoad, TheLastDropWins)
{
    const juce::String clear = "(Clear SOFA)";
    struct Case
    {
        const char* description;
        std::vector<juce::String> actions;
        juce::String finalPath;
        bool finallyLoaded;
    };
    const Case cases[] = {
        {"a small set dropped while KEMAR loads", {kemarPath, small}, small, true},
        {"KEMAR dropped after a small set", {small, kemarPath}, kemarPath, true},
        {"three drops in quick succession", {kemarPath, other, small}, small, true},
        {"Clear SOFA while KEMAR loads", {kemarPath, clear}, "", false},
        {"a drop after Clear SOFA while KEMAR loads", {kemarPath, clear, other}, other, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        open();
        for (const auto& action : c.actions)
        {
            if (action == clear)
                clearButtonOf(*panel).triggerClick();
            else
                drop(action);
            dispatchPending();
        }
        if (c.actions.back() != clear)
        {
            EXPECT_EQ(zoneOf(*panel).getMessage(), loadingMessage(c.finalPath)) << "the newest drop is named";
        }
        ASSERT_TRUE(runUntilLoaded(*processor));
        dispatchPending();

        EXPECT_EQ(processor->getSofaPresetName(), c.finalPath);
        EXPECT_EQ(processor->sofaLoaded.get(), c.finallyLoaded);
        EXPECT_EQ(processor->idxHrirType.get(), c.finallyLoaded ? 1 : 0);
        const auto expected = !c.finallyLoaded           ? defaultMessage
                              : c.finalPath == kemarPath ? loadedMessage(kemarPath, "44100", "512")
                              : c.finalPath == small     ? loadedMessage(small, "48000", "256")
                                                         : loadedMessage(other, "48000", "300");
        EXPECT_EQ(zoneOf(*panel).getMessage(), expected);
    }
}

// Closing the window mid-load destroys the panel; the load carries on into the processor,
// and the next panel shows its result. Run under AddressSanitizer and ThreadSanitizer to see
// that nothing touches the destroyed panel.
TEST_F(BackgroundSofaLoad, ClosingThePanelDuringALoadLetsItComplete)
{
    drop(kemarPath);
    ASSERT_TRUE(processor->sofaLoader.isLoading());
    panel.reset();
    ASSERT_TRUE(runUntilLoaded(*processor));
    dispatchPending();

    EXPECT_TRUE(processor->sofaLoaded.get()) << processor->getSofaLoadError();
    EXPECT_EQ(processor->getSofaPresetName(), juce::String(kemarPath));
    EXPECT_EQ(processor->idxHrirType.get(), 1);
    EXPECT_TRUE(processor->filtersNeedRebuild.get());

    OptionGUI reopened(processor.get());
    EXPECT_EQ(zoneOf(reopened).getMessage(), loadedMessage(kemarPath, "44100", "512"));
}

// The same with the whole plug-in window: its panel is the one the drop went to.
TEST_F(BackgroundSofaLoad, ClosingTheWindowDuringALoadLetsItComplete)
{
    panel.reset();
    auto window = std::make_unique<LumarindAudioProcessorEditor>(*processor);
    OptionGUI* options = nullptr;
    for (auto* child : window->getChildren())
        if (auto* candidate = dynamic_cast<OptionGUI*>(child))
            options = candidate;
    ASSERT_NE(options, nullptr);
    zoneOf(*options).filesDropped({kemarPath}, 200, 150);
    ASSERT_TRUE(processor->sofaLoader.isLoading());
    window.reset();
    ASSERT_TRUE(runUntilLoaded(*processor));
    dispatchPending();

    EXPECT_TRUE(processor->sofaLoaded.get()) << processor->getSofaLoadError();
    EXPECT_EQ(processor->getSofaPresetName(), juce::String(kemarPath));
    LumarindAudioProcessorEditor reopened(*processor);
    for (auto* child : reopened.getChildren())
    {
        if (auto* candidate = dynamic_cast<OptionGUI*>(child))
        {
            EXPECT_EQ(zoneOf(*candidate).getMessage(), loadedMessage(kemarPath, "44100", "512"));
        }
    }
}

// A file that crashes or hangs the reader program ends that program only: the window goes on,
// the built-in filters stay, and the zone's warning carries the reason as its tooltip.
TEST_F(BackgroundSofaLoad, AFileThatCrashesOrHangsTheReaderIsExplainedInTheZone)
{
    processor->sofaReaderProcess.setProgram(ORVELLA_SOFA_READER_STAND_IN);
    processor->sofaReaderProcess.setTimeLimit(std::chrono::milliseconds(500));
    const struct
    {
        const char* behaviour;
        const char* reason;
    } cases[] = {
        {"segv", "the SOFA reader stopped: crashed on this file (SIGSEGV)"},
        {"sleep", "the SOFA reader stopped: timed out after 0.5 s"},
        {"garbage", "the SOFA reader stopped: malformed answer (not an answer of the SOFA reader)"},
    };
    for (const auto& c : cases)
    {
        const auto path = dir.file(std::string(c.behaviour) + ".sofa");
        std::ofstream(path) << c.behaviour;
        drop(path);
        ASSERT_TRUE(runUntilLoaded(*processor)) << c.behaviour;
        dispatchPending();

        EXPECT_FALSE(processor->sofaLoaded.get()) << c.behaviour;
        EXPECT_EQ(processor->idxHrirType.get(), 1) << c.behaviour;
        EXPECT_TRUE(zoneOf(*panel).getMessage().contains("Could not load " + juce::String(path))) << c.behaviour;
        EXPECT_EQ(zoneOf(*panel).getTooltip(), c.reason);
    }
}
