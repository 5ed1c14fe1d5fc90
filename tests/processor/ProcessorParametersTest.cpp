#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The processor's own index-based interface is what the editor and the state code use;
// hosts see the same values through the parameter objects.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
struct FreshParameter
{
    int index;
    const char* name;
    float value;
    const char* text;
};

// Everything a host can observe about the processor's option and display fields, to show
// that a call changed nothing.
struct ObservableFields
{
    explicit ObservableFields(LumarindAudioProcessor& p)
        : values(parameterValues(p)), gainTarget(p.gainTarget), bassBoostTarget(p.bassBoostTarget),
          idxBassBoost(p.idxBassBoost), idxInputConfig(p.idxInputConfig), inputWGainTarget(p.inputWGainTarget),
          reorderTarget(p.reorderTarget), needsGuiUpdate(p.needsGuiUpdate), filtersNeedRebuild(p.filtersNeedRebuild)
    {
    }
    bool operator==(const ObservableFields&) const = default;

    std::array<float, LumarindAudioProcessor::numParameters> values;
    float gainTarget, bassBoostTarget;
    int idxBassBoost, idxInputConfig;
    float inputWGainTarget, reorderTarget;
    bool needsGuiUpdate, filtersNeedRebuild;
};
} // namespace

TEST(ProcessorParameters, FreshProcessorPresentsItsFiveParametersInOrder)
{
    LumarindAudioProcessor processor;
    const FreshParameter expected[] = {
        {0, "Yaw", 0.5f, "0.5"}, {1, "Width", 1.0f, "1"}, {2, "Gain", 0.9f, "0.9"},
        {3, "Pitch", 0.5f, "0.5"}, {4, "Roll", 0.5f, "0.5"},
    };

    ASSERT_EQ(processor.getNumParameters(), 5);
    ASSERT_EQ(processor.getParameters().size(), 5);
    for (const auto& p : expected)
    {
        SCOPED_TRACE(p.name);
        auto* hostParameter = processor.getParameters()[p.index];
        EXPECT_EQ(processor.getParameterName(p.index), p.name);
        EXPECT_EQ(hostParameter->getName(100), p.name);
        EXPECT_EQ(processor.getParameter(p.index), p.value);
        EXPECT_EQ(hostParameter->getValue(), p.value);
        EXPECT_EQ(processor.getParameterDefaultValue(p.index), p.value);
        EXPECT_EQ(hostParameter->getDefaultValue(), p.value);
        EXPECT_EQ(processor.getParameterText(p.index), p.text);
        EXPECT_EQ(hostParameter->getCurrentValueAsText(), p.text);
    }

    EXPECT_EQ(processor.getName(), "Orvella");
    EXPECT_EQ(processor.getLatencySamples(), 512);
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_EQ(processor.getProgramName(3), "Default");
    EXPECT_EQ(processor.idxInputConfig, 1);
    EXPECT_EQ(processor.inputWGainTarget, 0.70710677f);
    EXPECT_EQ(processor.reorderTarget, 1.0f);
    EXPECT_TRUE(processor.needsGuiUpdate);
    EXPECT_FALSE(processor.filtersNeedRebuild);
    EXPECT_EQ(processor.gainTarget, 1.0f);
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(processor.getInputChannelName(0), "1");
    EXPECT_EQ(processor.getOutputChannelName(3), "4");
}

TEST(ProcessorParameters, IndicesOutsideTheTableAreInert)
{
    LumarindAudioProcessor processor;
    for (int index : {-1, 5, 7, 1000})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(processor.getParameterName(index), "");
        EXPECT_EQ(processor.getParameterText(index), "");
        EXPECT_EQ(processor.getParameter(index), 0.0f);
        EXPECT_EQ(processor.getParameterDefaultValue(index), 0.0f);
    }

    processor.needsGuiUpdate = false;
    const ObservableFields before(processor);
    processor.setParameter(7, 0.3f);
    processor.setParameter(-1, 0.3f);
    EXPECT_TRUE(ObservableFields(processor) == before);
}

TEST(ProcessorParameters, GainMapsOntoDecibels)
{
    struct Case
    {
        float value;
        double linear;
    };
    const Case cases[] = {{0.9f, 1.0}, {0.0f, std::pow(10.0, -4.5)}, {1.0f, std::pow(10.0, 0.5)},
                          {0.6f, std::pow(10.0, -1.5)}};
    LumarindAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const float before = processor.gainCurrent;
        processor.setParameter(LumarindAudioProcessor::gainIndex, c.value);
        EXPECT_NEAR(processor.gainTarget, c.linear, c.linear * 2.0e-6);
        EXPECT_EQ(processor.gainCurrent, before) << "the audio path glides the gain, setParameter must not";
    }
}

TEST(ProcessorParameters, EverySetRaisesTheGuiRequest)
{
    LumarindAudioProcessor processor;
    for (int index = 0; index < LumarindAudioProcessor::numParameters; ++index)
    {
        processor.needsGuiUpdate = false;
        processor.setParameter(index, 0.25f);
        EXPECT_TRUE(processor.needsGuiUpdate) << index;
        EXPECT_EQ(processor.getParameter(index), 0.25f);
    }
}

TEST(ProcessorParameters, NonFiniteAndOutOfRangeValuesAreTamed)
{
    struct Case
    {
        float value;
        float expectedYaw;
        float expectedGain;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{nan, 0.5f, 0.9f}, {inf, 1.0f, 1.0f}, {-inf, 0.0f, 0.0f}, {1.5f, 1.0f, 1.0f},
                          {-0.25f, 0.0f, 0.0f}};
    LumarindAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        processor.setParameter(LumarindAudioProcessor::yawIndex, c.value);
        processor.setParameter(LumarindAudioProcessor::gainIndex, c.value);
        EXPECT_EQ(processor.getParameter(LumarindAudioProcessor::yawIndex), c.expectedYaw);
        EXPECT_EQ(processor.getParameter(LumarindAudioProcessor::gainIndex), c.expectedGain);
        EXPECT_TRUE(std::isfinite(processor.gainTarget.get()));
    }
}

TEST(ProcessorParameters, HostParametersConvertTextBothWays)
{
    LumarindAudioProcessor processor;
    auto* yaw = processor.getParameters()[LumarindAudioProcessor::yawIndex];
    EXPECT_EQ(yaw->getText(0.25f, 100), "0.25");
    EXPECT_EQ(yaw->getText(0.1234567f, 100), "0.123457");
    EXPECT_EQ(yaw->getText(1.0f, 100), "1");
    EXPECT_EQ(yaw->getText(0.123f, 3), "0.1");
    EXPECT_FLOAT_EQ(yaw->getValueForText("0.75"), 0.75f);
    EXPECT_FLOAT_EQ(yaw->getValueForText(" 0.3 "), 0.3f);
    EXPECT_EQ(yaw->getValueForText("7"), 1.0f);
    EXPECT_EQ(yaw->getValueForText("-2"), 0.0f);
    EXPECT_EQ(yaw->getValueForText("abc"), 0.0f);

    yaw->setValueNotifyingHost(0.75f);
    EXPECT_EQ(processor.getParameter(LumarindAudioProcessor::yawIndex), 0.75f);
    EXPECT_EQ(processor.getParameterText(LumarindAudioProcessor::yawIndex), "0.75");
}

TEST(ProcessorParameters, BassBoostTable)
{
    struct Case
    {
        int index;
        float target;
    };
    const Case cases[] = {{0, 0.0f}, {1, 1.0f}, {2, 2.0f}, {3, 4.0f}, {9, 0.0f}, {-1, 0.0f}};
    LumarindAudioProcessor processor;
    for (const auto& c : cases)
    {
        processor.setBassBoost(c.index);
        EXPECT_EQ(processor.idxBassBoost, c.index);
        EXPECT_EQ(processor.bassBoostTarget, c.target) << c.index;
    }
}

TEST(ProcessorParameters, InputFormatTable)
{
    struct Case
    {
        int index;
        float wGain;
        float reorder;
    };
    const Case cases[] = {{0, 1.0f, 0.0f}, {1, 0.70710677f, 1.0f}, {-1, 1.0f, 0.0f}, {2, 1.0f, 0.0f}};
    LumarindAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        processor.needsGuiUpdate = false;
        processor.setInputConfig(c.index);
        EXPECT_EQ(processor.idxInputConfig, c.index);
        EXPECT_EQ(processor.inputWGainTarget, c.wGain);
        EXPECT_EQ(processor.reorderTarget, c.reorder);
        EXPECT_TRUE(processor.needsGuiUpdate);
    }
}

TEST(ProcessorParameters, PrepareToPlayRecordsTheRateAndRequestsFilters)
{
    LumarindAudioProcessor processor;
    processor.prepareToPlay(96000.7, 256);
    EXPECT_EQ(processor.currentSampleRate, 96000);
    EXPECT_TRUE(processor.filtersNeedRebuild);
    EXPECT_EQ(processor.getLatencySamples(), 512);

    processor.prepareToPlay(std::numeric_limits<double>::quiet_NaN(), 256);
    EXPECT_EQ(processor.currentSampleRate, 96000) << "an unusable rate keeps the last good one";
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
