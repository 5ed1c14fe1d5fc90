#include "AllocationCounter.h"
#include "LumarindAudioProcessorEditor.h"
#include "OptionPanelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace juce
{
// JUCE's own step of its message loop (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

TEST(EditorRealtime, TheAudioPathNeverAllocatesWhileTheWindowIsOpen)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = option_panel_test::preparedProcessor();
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::atomic<int> audioAllocations{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(4, 512);
            juce::MidiBuffer midi;
            midi.ensureSize(256);
            while (running)
            {
                for (int c = 0; c < 4; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample(c, i, 0.2f * std::sin(0.01f * static_cast<float>(i + c)));
                midi.clear();
                midi.addEvent(juce::MidiMessage::controllerEvent(1, 17, blocks % 128), 3);
                allocations = 0;
                counting = true;
                processor->processBlock(buffer, midi);
                counting = false;
                audioAllocations += allocations.load();
                ++blocks;
            }
        });

    // Windows opened and closed while the audio runs, each used as a user would: the real
    // timer ticking, dials moved, the views switched, the options panel opened, painting.
    auto image = juce::Image(juce::Image::ARGB, 520, 400, true, juce::SoftwareImageType());
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        const auto until = juce::Time::getMillisecondCounter() + 120;
        while (juce::Time::getMillisecondCounter() < until)
        {
            while (juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
            for (auto* child : editor->getChildren())
                if (auto* dial = dynamic_cast<juce::Slider*>(child))
                    dial->setValue(dial->getMinimum() +
                                       (round * 7 % 100) / 100.0 * (dial->getMaximum() - dial->getMinimum()),
                                   juce::sendNotificationSync);
            processor->idxGUI = round % 2;
            processor->requestGuiUpdate();
            dynamic_cast<LumarindAudioProcessorEditor&>(*editor).timerCallback();
            juce::Graphics g(image);
            editor->paintEntireComponent(g, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        processor->editorBeingDeleted(editor.get());
        editor = nullptr;
    }
    running = false;
    audio.join();
    EXPECT_EQ(audioAllocations.load(), 0);
    EXPECT_GT(blocks.load(), 100) << "the audio thread really ran alongside the windows";
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
