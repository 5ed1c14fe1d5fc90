#include "AllocationCounter.h"
#include "ProcessorTestSupport.h"
#include "SofaFixture.h"

#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

TEST(ProcessorRealtime, TheAudioPathNeverAllocates)
{
    sofa_fixture::TempDir folder;
    const auto sofaPath = folder.file("long.sofa");
    ASSERT_EQ(sofa_fixture::write(sofaPath, sofa_fixture::SofaFixture::numbered(6, 51200)), NC_NOERR);

    auto processor = makePreparedProcessor(48000.0, 4);
    juce::AudioBuffer<float> buffer(4, 20000);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    buffer.clear();

    struct Step
    {
        const char* what;
        int samples;
        std::function<void(LumarindAudioProcessor&)> before;
    };
    const std::vector<Step> steps = {
        {"first block with the pending rebuild", 512, [](auto&) {}},
        {"tiny block", 1, [](auto&) {}},
        {"block longer than the engine's limit", 20000, [](auto&) {}},
        {"format change", 333, [](auto& p) { p.setInputConfig(0); }},
        {"bass boost", 512, [](auto& p) { p.setBassBoost(3); }},
        {"gain and width", 512,
         [](auto& p)
         {
             p.setParameter(LumarindAudioProcessor::gainIndex, 0.2f);
             p.setParameter(LumarindAudioProcessor::widthIndex, 0.3f);
         }},
        {"filter type change", 512,
         [](auto& p)
         {
             p.idxDefaultFilterType = 1;
             p.filtersNeedRebuild = true;
         }},
        {"sample-rate change", 777, [](auto& p) { p.prepareToPlay(96000.0, 777); }},
        {"head tracker pose", 512,
         [](auto& p)
         {
             ASSERT_TRUE(p.headTracking.tracker().handleMessage(
                 juce::OSCMessage("/orvella/quaternion", 0.9f, 0.1f, -0.3f, 0.2f)));
         }},
        {"switch to 100-partition SOFA filters", 512,
         [&](auto& p)
         {
             ASSERT_EQ(p.loadSofaFile(sofaPath), 0);
             EXPECT_EQ(p.engine.sofaFilters->partitionCount(), 100);
             p.idxHrirType = 1;
             p.filtersNeedRebuild = true;
         }},
        {"sample-rate change with SOFA filters", 64, [](auto& p) { p.prepareToPlay(44100.0, 64); }},
        {"back to the built-in filters", 1024,
         [](auto& p)
         {
             p.idxHrirType = 0;
             p.filtersNeedRebuild = true;
         }},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.before(*processor);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(0, i, 0.1f * static_cast<float>(i % 17));
        midi.clear();
        midi.addEvent(juce::MidiMessage::controllerEvent(3, 16, 100), 0);
        midi.addEvent(juce::MidiMessage::controllerEvent(3, 18, 20), 5);
        midi.addEvent(juce::MidiMessage::controllerEvent(3, 50, 77), 6);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 4, 0, step.samples);

        allocations = 0;
        counting = true;
        processor->processBlock(block, midi);
        processor->processBlockBypassed(block, midi);
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
        if (processor->idxHrirType == 1)
        {
            EXPECT_EQ(processor->engine.activePartitions, 100) << "the SOFA filters are in use";
        }
    }
    EXPECT_EQ(processor->getParameter(LumarindAudioProcessor::rollIndex), (20.0f * 128.0f + 77.0f) / 16383.0f)
        << "the MIDI events, the 14-bit pair included, were really processed";
    EXPECT_EQ(processor->engine.activePartitions, 1);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
