#include "ProcessorSetup.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace
{
RenderOptions parse(std::vector<std::string> arguments)
{
    arguments.insert(arguments.end(), {"in.wav", "out.wav"});
    const auto parsed = RenderOptions::parse(arguments);
    EXPECT_TRUE(parsed.options) << parsed.error;
    return parsed.options.value_or(RenderOptions{});
}

float parameter(LumarindAudioProcessor& processor, int index)
{
    return processor.getParameters()[index]->getValue();
}

// The state a user would save after turning the plug-in's dials and lists.
void configureByHand(LumarindAudioProcessor& processor)
{
    auto& parameters = processor.getParameters();
    parameters[LumarindAudioProcessor::yawIndex]->setValueNotifyingHost(0.2f);
    parameters[LumarindAudioProcessor::pitchIndex]->setValueNotifyingHost(0.55f);
    parameters[LumarindAudioProcessor::rollIndex]->setValueNotifyingHost(0.45f);
    parameters[LumarindAudioProcessor::widthIndex]->setValueNotifyingHost(0.7f);
    parameters[LumarindAudioProcessor::gainIndex]->setValueNotifyingHost(0.84f);
    processor.setBassBoost(2);
    processor.setInputConfig(0);
    processor.idxDefaultFilterType = 1;
    processor.filtersNeedRebuild = true;
}

juce::File saveState(LumarindAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    EXPECT_TRUE(file.replaceWithData(state.getData(), state.getSize()));
    return file;
}

struct Settings
{
    explicit Settings(LumarindAudioProcessor& p)
        : yaw(parameter(p, 0)), width(parameter(p, 1)), gain(parameter(p, 2)), pitch(parameter(p, 3)),
          roll(parameter(p, 4)), bass(p.idxBassBoost), inputConfig(p.idxInputConfig),
          filterType(p.idxDefaultFilterType), hrirType(p.idxHrirType), bassTarget(p.bassBoostTarget),
          wGainTarget(p.inputWGainTarget), reorderTarget(p.reorderTarget)
    {
    }
    bool operator==(const Settings&) const = default;

    float yaw, width, gain, pitch, roll;
    int bass, inputConfig, filterType, hrirType;
    float bassTarget, wGainTarget, reorderTarget;
};
} // namespace

TEST(ProcessorSetup, OptionsGiveTheParameterValuesOfTheEditorsDials)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int index;
        float value;
    };
    using P = LumarindAudioProcessor;
    const std::vector<Case> cases = {
        {{"--yaw", "-133"}, P::yawIndex, static_cast<float>(47.0 / 360.0)},
        {{"--yaw", "-180"}, P::yawIndex, 0.0f},
        {{"--yaw", "180"}, P::yawIndex, 1.0f},
        {{"--yaw", "0"}, P::yawIndex, 0.5f},
        {{"--pitch", "90"}, P::pitchIndex, 0.75f},
        {{"--roll", "-90"}, P::rollIndex, 0.25f},
        {{"--width", "0"}, P::widthIndex, 0.0f},
        {{"--width", "37"}, P::widthIndex, 0.37f},
        {{"--width", "100"}, P::widthIndex, 1.0f},
        {{"--gain", "0"}, P::gainIndex, 0.9f},
        {{"--gain", "-90"}, P::gainIndex, 0.0f},
        {{"--gain", "10"}, P::gainIndex, 1.0f},
        {{"--gain", "-6"}, P::gainIndex, 0.84f},
    };
    for (const auto& c : cases)
    {
        LumarindAudioProcessor processor;
        ASSERT_TRUE(ProcessorSetup::apply(parse(c.arguments), processor).isEmpty());
        EXPECT_FLOAT_EQ(parameter(processor, c.index), c.value) << ::testing::PrintToString(c.arguments);
    }
}

TEST(ProcessorSetup, OptionsSelectTheListEntriesOfTheOptionsPanel)
{
    LumarindAudioProcessor processor;
    ASSERT_TRUE(ProcessorSetup::apply(
                    parse({"--bass", "9", "--input-format", "fuma", "--hrtf", "youtube360"}), processor)
                    .isEmpty());
    EXPECT_EQ(processor.idxBassBoost, 3);
    EXPECT_EQ(processor.bassBoostTarget, 4.0f);
    EXPECT_EQ(processor.idxInputConfig, 0);
    EXPECT_EQ(processor.inputWGainTarget, 1.0f);
    EXPECT_EQ(processor.reorderTarget, 0.0f);
    EXPECT_EQ(processor.idxDefaultFilterType, 1);
    EXPECT_EQ(processor.idxHrirType, 0);
    EXPECT_TRUE(processor.filtersNeedRebuild);

    LumarindAudioProcessor other;
    ASSERT_TRUE(ProcessorSetup::apply(
                    parse({"--bass", "off", "--input-format", "ambix", "--hrtf", "kestrava"}), other)
                    .isEmpty());
    EXPECT_EQ(other.idxBassBoost, 0);
    EXPECT_EQ(other.idxInputConfig, 1);
    EXPECT_EQ(other.idxDefaultFilterType, 0);
}

TEST(ProcessorSetup, StateFileReproducesThePluginsSettings)
{
    ScratchFolder folder;
    LumarindAudioProcessor plugin;
    configureByHand(plugin);
    const auto file = saveState(plugin, folder.file("plugin.state"));

    LumarindAudioProcessor restored;
    ASSERT_TRUE(
        ProcessorSetup::apply(parse({"--state", file.getFullPathName().toStdString()}), restored).isEmpty());
    EXPECT_TRUE(Settings(restored) == Settings(plugin));
    EXPECT_EQ(restored.idxInputConfig, 0);
    EXPECT_EQ(restored.idxDefaultFilterType, 1);
}

TEST(ProcessorSetup, ExplicitOptionsOverrideTheStateAndLeaveTheRestOfIt)
{
    ScratchFolder folder;
    LumarindAudioProcessor plugin;
    configureByHand(plugin);
    const auto file = saveState(plugin, folder.file("plugin.state"));

    LumarindAudioProcessor processor;
    ASSERT_TRUE(ProcessorSetup::apply(parse({"--state", file.getFullPathName().toStdString(), "--yaw", "0",
                                             "--input-format", "ambix", "--hrtf", "kestrava"}),
                                      processor)
                    .isEmpty());
    EXPECT_EQ(parameter(processor, LumarindAudioProcessor::yawIndex), 0.5f);
    EXPECT_EQ(processor.idxInputConfig, 1);
    EXPECT_EQ(processor.idxDefaultFilterType, 0);
    EXPECT_EQ(parameter(processor, LumarindAudioProcessor::pitchIndex), parameter(plugin, 3));
    EXPECT_EQ(parameter(processor, LumarindAudioProcessor::gainIndex), parameter(plugin, 2));
    EXPECT_EQ(processor.idxBassBoost, 2);
}

TEST(ProcessorSetup, RefusesStateFilesThatAreMissingOrNotAPluginState)
{
    ScratchFolder folder;
    const auto garbage = folder.file("garbage.state");
    garbage.replaceWithText("not a state at all");
    // A valid envelope around some other plug-in's XML.
    const auto foreign = folder.file("foreign.state");
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("PARAMETERS"), block);
        foreign.replaceWithData(block.getData(), block.getSize());
    }
    folder.file("folder.state").createDirectory();

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing.state", "cannot read the state file " +
                              folder.file("missing.state").getFullPathName().toStdString() +
                              ": no such file"},
        {"folder.state", "it is a folder"},
        {"garbage.state", "is not a saved Orvella state"},
        {"foreign.state", "is not a saved Orvella state"},
    };
    for (const auto& [name, message] : cases)
    {
        LumarindAudioProcessor processor;
        const auto error = ProcessorSetup::apply(
            parse({"--state", folder.file(name).getFullPathName().toStdString()}), processor);
        EXPECT_TRUE(error.contains(message)) << name << ": " << error;
    }
}
