// The plug-in's window on a real (virtual) display: opened through JUCE's VST3 and LV2
// hosting of the built plug-ins, and in-process with the head view's OpenGL context running,
// while audio runs on a thread of its own. Opening and closing many times, two windows at
// once, and closing while a SOFA load runs or a frame is drawn must neither crash nor leak
// (the sanitizer build runs this same program, see docs/editor-window.md).
#include "BinaryData.h"
#include "ProcessorWithEditor.h"
#include "LumarindAudioProcessorEditor.h"
#include "OnScreenHarness.h"
#include "OptionGUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using headview::onMessageThread;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

// How often the window is opened and closed; the sanitizer build may ask for fewer rounds.
int openCloseRounds()
{
    return juce::SystemStats::getEnvironmentVariable("ORVELLA_WINDOW_ROUNDS", "100").getIntValue();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(const juce::String& formatName)
{
    static juce::VST3PluginFormat vst3;
    static juce::LV2PluginFormat lv2;
    juce::OwnedArray<juce::PluginDescription> found;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    onMessageThread(
        [&]
        {
            if (formatName == "VST3")
            {
                vst3.findAllTypesForFile(found, ORVELLA_VST3_PATH);
            }
            else
            {
                static const bool searched =
                    (lv2.searchPathsForPlugins(juce::FileSearchPath(ORVELLA_LV2_FOLDER), false, false), true);
                juce::ignoreUnused(searched);
                lv2.findAllTypesForFile(found, ORVELLA_LV2_URI);
            }
            if (found.isEmpty())
                return;
            auto& format = formatName == "VST3" ? static_cast<juce::AudioPluginFormat&>(vst3) : lv2;
            juce::String error;
            instance = format.createInstanceFromDescription(*found[0], sampleRate, blockSize, error);
            if (instance != nullptr)
            {
                instance->enableAllBuses();
                instance->prepareToPlay(sampleRate, blockSize);
            }
        });
    return instance;
}

// Blocks of quiet noise through a processor, on a thread of their own, as a host's audio
// thread runs while its user opens and closes windows.
class AudioThread
{
  public:
    explicit AudioThread(juce::AudioProcessor& processor)
        : thread(
              [this, &processor]
              {
                  juce::AudioBuffer<float> buffer(juce::jmax(4, processor.getTotalNumOutputChannels()),
                                                  blockSize);
                  juce::MidiBuffer midi;
                  juce::Random random(1);
                  while (running)
                  {
                      for (int c = 0; c < buffer.getNumChannels(); ++c)
                          for (int i = 0; i < blockSize; ++i)
                              buffer.setSample(c, i, 0.1f * (random.nextFloat() - 0.5f));
                      processor.processBlock(buffer, midi);
                      ++blocks;
                      std::this_thread::sleep_for(1ms);
                  }
              })
    {
    }
    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    std::atomic<int> blocks{0};

  private:
    std::atomic<bool> running{true};
    std::thread thread;
};

// The processor's window as a host shows it: on the desktop in a window of its own.
std::unique_ptr<juce::AudioProcessorEditor> showWindow(juce::AudioProcessor& processor, int x = 40,
                                                       int y = 40)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    onMessageThread(
        [&]
        {
            editor.reset(processor.createEditorIfNeeded());
            if (editor == nullptr)
                return;
            editor->setTopLeftPosition(x, y);
            editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
            editor->setVisible(true);
        });
    return editor;
}

// As hosts close a window: the processor is told first, then the window goes.
void closeWindow(std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    onMessageThread(
        [&]
        {
            editor->processor.editorBeingDeleted(editor.get());
            editor = nullptr;
        });
}

// JUCE 7.0.5's XEmbed host code, which its LV2 hosting uses, answers a client window's resize
// with an asynchronous call on itself and crashes if the window is deleted before that call
// runs. A JUCE-based LV2 host therefore takes the window off the desktop first and deletes it
// a moment later. (Doing so with a VST3 window would destroy the plug-in's native windows
// under it before the plug-in lets go of them.)
void closeHostedWindow(std::unique_ptr<juce::AudioProcessorEditor>& editor, const juce::String& format)
{
    if (format == "LV2")
    {
        onMessageThread(
            [&]
            {
                editor->setVisible(false);
                editor->removeFromDesktop();
            });
        std::this_thread::sleep_for(50ms);
    }
    closeWindow(editor);
}

// The whole screen as the user would see it, through ImageMagick.
juce::Image screenshot(const juce::String& name)
{
    const auto file = juce::File(ORVELLA_TEST_OUTPUT_DIR).getChildFile(name + ".png");
    file.deleteFile();
    juce::ChildProcess grab;
    if (!grab.start(juce::StringArray{"import", "-window", "root", file.getFullPathName()}) ||
        !grab.waitForProcessToFinish(20000))
        return {};
    return juce::ImageFileFormat::loadFrom(file);
}

// Share of the pixels of `area` on screen that match the window's background picture there
// within a small tolerance (the X server may dither nothing, but JPEG decoders may differ).
double shareOfBackground(const juce::Image& screen, juce::Point<int> windowOrigin, juce::Rectangle<int> area)
{
    const auto background = juce::ImageCache::getFromMemory(BinaryData::InterfaceOrvellatete3D_nue_jpg,
                                                            BinaryData::InterfaceOrvellatete3D_nue_jpgSize);
    int matching = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto got = screen.getPixelAt(windowOrigin.x + x, windowOrigin.y + y);
            const auto want = background.getPixelAt(x, y);
            if (std::abs(got.getRed() - want.getRed()) <= 8 &&
                std::abs(got.getGreen() - want.getGreen()) <= 8 &&
                std::abs(got.getBlue() - want.getBlue()) <= 8)
                ++matching;
        }
    return static_cast<double>(matching) / area.getWidth() / area.getHeight();
}

class HostedWindow : public testing::TestWithParam<const char*>
{
  protected:
    void SetUp() override
    {
        instance = loadPlugin(GetParam());
        ASSERT_NE(instance, nullptr) << GetParam() << " plug-in not found";
    }
    void TearDown() override
    {
        onMessageThread([this] { instance = nullptr; });
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_P(HostedWindow, ShowsThePlugInsOwnWindow)
{
    ASSERT_TRUE(instance->hasEditor());
    AudioThread audio(*instance);
    auto editor = showWindow(*instance);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 520);
    EXPECT_EQ(editor->getHeight(), 400);
    std::this_thread::sleep_for(1500ms);
    juce::Point<int> origin;
    onMessageThread([&] { origin = editor->getScreenPosition(); });
    const auto screen = screenshot(juce::String("window-") + GetParam());
    ASSERT_TRUE(screen.isValid());
    // JUCE 7.0.5's LV2 host embeds a plug-in's window in two XEmbed steps that a bare X
    // server without a window manager leaves unmapped: its frame stays black, whatever the
    // plug-in draws. Debian's jalv.gtk3 shows the LV2 window (lv2-in-debian-hosts.sh).
    if (juce::String(GetParam()) == "LV2")
    {
        closeHostedWindow(editor, GetParam());
        return;
    }
    // The strips the window's background shows without any control over it: title, input
    // meter scale and the corner under the width dial.
    for (auto area : {juce::Rectangle<int>(190, 2, 120, 24), juce::Rectangle<int>(0, 300, 15, 100),
                      juce::Rectangle<int>(100, 60, 30, 200)})
        EXPECT_GT(shareOfBackground(screen, origin, area), 0.95) << area.toString();
    closeHostedWindow(editor, GetParam());
    EXPECT_GT(audio.blocks.load(), 10);
}

TEST_P(HostedWindow, OpensAndClosesManyTimesWhileAudioRuns)
{
    AudioThread audio(*instance);
    const int rounds = openCloseRounds();
    for (int round = 0; round < rounds; ++round)
    {
        auto editor = showWindow(*instance);
        ASSERT_NE(editor, nullptr) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 7 * 10));
        closeHostedWindow(editor, GetParam());
    }
    EXPECT_GT(audio.blocks.load(), rounds);
}

TEST_P(HostedWindow, TwoInstancesShowTheirWindowsAtOnce)
{
    auto second = loadPlugin(GetParam());
    ASSERT_NE(second, nullptr);
    auto audio1 = std::make_unique<AudioThread>(*instance);
    auto audio2 = std::make_unique<AudioThread>(*second);
    for (bool firstClosesFirst : {true, false})
    {
        auto window1 = showWindow(*instance, 20, 20);
        auto window2 = showWindow(*second, 600, 20);
        ASSERT_TRUE(window1 != nullptr && window2 != nullptr);
        std::this_thread::sleep_for(400ms);
        closeHostedWindow(firstClosesFirst ? window1 : window2, GetParam());
        std::this_thread::sleep_for(200ms);
        closeHostedWindow(firstClosesFirst ? window2 : window1, GetParam());
    }
    audio1 = nullptr;
    audio2 = nullptr;
    onMessageThread([&] { second = nullptr; });
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedWindow, testing::Values("VST3", "LV2"),
                         [](const auto& info) { return std::string(info.param); });

TEST(WindowInProcess, ClosesWhileASofaLoadRuns)
{
    if (!juce::File(kemarPath).existsAsFile())
        GTEST_SKIP() << kemarPath << " is missing (Debian package libmysofa-data)";
    auto processor = std::make_unique<ProcessorWithEditor>();
    processor->setPlayConfigDetails(4, 2, sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    auto audio = std::make_unique<AudioThread>(*processor);
    for (int round = 0; round < 3; ++round)
    {
        auto editor = showWindow(*processor);
        ASSERT_NE(editor, nullptr);
        onMessageThread(
            [&]
            {
                // The drop zone fills the options panel, the window's last-but-one child.
                auto* panel =
                    dynamic_cast<OptionGUI*>(editor->getChildComponent(editor->getNumChildComponents() - 2));
                ASSERT_NE(panel, nullptr);
                auto* zone = dynamic_cast<juce::FileDragAndDropTarget*>(panel->getChildComponent(0));
                ASSERT_NE(zone, nullptr);
                zone->filesDropped(juce::StringArray(kemarPath), 10, 10);
                EXPECT_TRUE(processor->sofaLoader.isLoading()) << "the load runs in the background";
            });
        closeWindow(editor);
    }
    const auto until = juce::Time::getMillisecondCounter() + 60000;
    while (processor->sofaLoader.isLoading() && juce::Time::getMillisecondCounter() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(processor->sofaLoader.isLoading());
    std::this_thread::sleep_for(200ms); // the loader's message to the closed window's zone
    EXPECT_TRUE(processor->sofaLoaded) << "the load completes into the processor";
    audio = nullptr;
    onMessageThread([&] { processor = nullptr; });
}

TEST(WindowInProcess, ClosesWhileTheHeadViewDraws)
{
    ProcessorWithEditor processor;
    processor.setPlayConfigDetails(4, 2, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    AudioThread audio(processor);
    for (int round = 0; round < 20; ++round)
    {
        auto editor = showWindow(processor);
        ASSERT_NE(editor, nullptr);
        // Parameter changes make every tick ask the head view for a frame.
        for (int step = 0; step < round % 5 + 1; ++step)
        {
            processor.getParameters()[LumarindAudioProcessor::yawIndex]->setValueNotifyingHost(
                static_cast<float>((round * 5 + step) % 37) / 36.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(13 * step));
        }
        closeWindow(editor);
    }
    EXPECT_EQ(processor.getActiveEditor(), nullptr);
}

TEST(WindowInProcess, ResetButtonTakesClicksOverTheHeadView)
{
    // The head view's OpenGL surface is a native window of its own over the editor's; the
    // reset button lies on it, and a real click there must still reach the button.
    ProcessorWithEditor processor;
    for (int index : {LumarindAudioProcessor::yawIndex, LumarindAudioProcessor::pitchIndex,
                      LumarindAudioProcessor::rollIndex})
        processor.getParameters()[index]->setValueNotifyingHost(0.2f);
    auto editor = showWindow(processor, 100, 100);
    ASSERT_NE(editor, nullptr);
    std::this_thread::sleep_for(1s);
    juce::Point<int> target;
    bool headViewShown = false;
    onMessageThread(
        [&]
        {
            target = editor->localPointToGlobal(juce::Point<int>(359, 247));
            auto* view = editor->getChildComponent(0);
            headViewShown = view->getBounds() == juce::Rectangle<int>(143, 43, 250, 250) &&
                            view->getBounds().contains(359, 247);
        });
    ASSERT_TRUE(headViewShown);
    juce::ChildProcess xdotool;
    ASSERT_TRUE(xdotool.start(juce::StringArray{"xdotool", "mousemove", juce::String(target.x),
                                                juce::String(target.y), "sleep", "0.3", "click", "1"}));
    ASSERT_TRUE(xdotool.waitForProcessToFinish(10000));
    const auto until = juce::Time::getMillisecondCounter() + 5000;
    while (processor.getParameter(LumarindAudioProcessor::yawIndex) != 0.5f &&
           juce::Time::getMillisecondCounter() < until)
        std::this_thread::sleep_for(10ms);
    for (int index : {LumarindAudioProcessor::yawIndex, LumarindAudioProcessor::pitchIndex,
                      LumarindAudioProcessor::rollIndex})
        EXPECT_EQ(processor.getParameters()[index]->getValue(), 0.5f) << index;
    closeWindow(editor);
}
