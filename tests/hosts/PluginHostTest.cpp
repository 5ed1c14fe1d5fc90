// Loads the built VST3 and LV2 plug-ins through JUCE's hosting code, as a JUCE-based DAW
// would, and checks that each format presents and renders the processor faithfully.

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
const char* const lv2Uri = ORVELLA_LV2_URI;

// JUCE's hosting code runs on a message thread; the test's main thread is made one.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

juce::AudioPluginFormat& formatNamed(const juce::String& name)
{
    static juce::VST3PluginFormat vst3;
    static juce::LV2PluginFormat lv2;
    return name == "VST3" ? static_cast<juce::AudioPluginFormat&>(vst3) : lv2;
}

std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& formatName)
{
    auto& format = formatNamed(formatName);
    juce::OwnedArray<juce::PluginDescription> found;
    if (formatName == "VST3")
    {
        format.findAllTypesForFile(found, ORVELLA_VST3_PATH);
    }
    else
    {
        format.searchPathsForPlugins(juce::FileSearchPath(ORVELLA_LV2_FOLDER), false, false);
        format.findAllTypesForFile(found, lv2Uri);
    }
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription(*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "cannot instantiate the " << formatName << " plug-in: " << error;
    return instance;
}

juce::AudioProcessor::BusesLayout layout(int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(inputs));
    result.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(outputs));
    return result;
}

void prepare(juce::AudioPluginInstance& instance, int outputs)
{
    ASSERT_TRUE(instance.setBusesLayout(layout(4, outputs)));
    instance.prepareToPlay(sampleRate, blockSize);
}

// The plug-in's own parameters, without the host bypass that the wrappers add.
juce::Array<juce::AudioProcessorParameter*> ownParameters(juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            result.add(parameter);
    return result;
}

class PluginHost : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        instance = load(GetParam());
        ASSERT_NE(instance, nullptr) << GetParam() << " plug-in not found";
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_P(PluginHost, PresentsTheIdentityOfThePlugIn)
{
    const auto description = instance->getPluginDescription();
    EXPECT_EQ(description.name, "Orvella");
    EXPECT_EQ(description.manufacturerName, "Kestrava");
    EXPECT_EQ(description.version, "1.2.0");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_TRUE(instance->acceptsMidi());
    prepare(*instance, 2);
    EXPECT_EQ(instance->getLatencySamples(), 512);
}

TEST_P(PluginHost, AcceptsTheFourInputLayoutsAndRefusesStereo)
{
    EXPECT_TRUE(instance->checkBusesLayoutSupported(layout(4, 2)));
    EXPECT_FALSE(instance->checkBusesLayoutSupported(layout(2, 2)));
    EXPECT_FALSE(instance->checkBusesLayoutSupported(layout(1, 2)));
    // JUCE's LV2 wrapper publishes only the first channel configuration.
    if (juce::String(GetParam()) == "VST3")
    {
        EXPECT_TRUE(instance->checkBusesLayoutSupported(layout(4, 4)));
    }
}

TEST_P(PluginHost, ShowsTheFiveParameters)
{
    struct Expected
    {
        const char* name;
        float value;
        const char* text;
    };
    const Expected expected[] = {
        {"Yaw", 0.5f, "0.5"}, {"Width", 1.0f, "1"}, {"Gain", 0.9f, "0.9"}, {"Pitch", 0.5f, "0.5"}, {"Roll", 0.5f, "0.5"},
    };
    const auto parameters = ownParameters(*instance);
    ASSERT_EQ(parameters.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(parameters[i]->getName(100), expected[i].name);
        EXPECT_NEAR(parameters[i]->getValue(), expected[i].value, 1.0e-6);
        EXPECT_NEAR(parameters[i]->getDefaultValue(), expected[i].value, 1.0e-6);
        EXPECT_EQ(parameters[i]->getCurrentValueAsText(), expected[i].text);
    }
}

TEST_P(PluginHost, RendersTheSameSamplesAsTheProcessor)
{
    prepare(*instance, 2);
    const auto input = makeNoise(4, 48000, 1);
    const auto output = renderInBlocks(*instance, input, blockSize);
    const auto expected = renderInProcess(input, 2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(c, i), expected.getSample(c, i)) << "channel " << c << " sample " << i;
}

TEST_P(PluginHost, MidiControllerSteersTheYaw)
{
    prepare(*instance, 2);
    juce::AudioBuffer<float> buffer(4, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(10, 16, 127), 0);
    instance->processBlock(buffer, midi);
    midi.clear();
    instance->processBlock(buffer, midi);
    EXPECT_EQ(ownParameters(*instance)[0]->getValue(), 1.0f);
}

TEST_P(PluginHost, BypassPassesTheFirstTwoInputs)
{
    prepare(*instance, 2);
    auto* bypass = instance->getBypassParameter();
    if (bypass == nullptr)
        GTEST_SKIP() << GetParam() << " offers no bypass parameter: hosts bypass it themselves";
    bypass->setValueNotifyingHost(1.0f);

    const auto input = makeNoise(4, 4 * blockSize, 2);
    const auto output = renderInBlocks(*instance, input, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = blockSize; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(c, i), input.getSample(c, i)) << "channel " << c << " sample " << i;
}

TEST_P(PluginHost, StateRoundTripsThroughTheHost)
{
    ownParameters(*instance)[2]->setValueNotifyingHost(0.4f);
    ownParameters(*instance)[0]->setValueNotifyingHost(0.125f);
    juce::MemoryBlock state;
    instance->getStateInformation(state);

    auto restored = load(GetParam());
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    prepare(*restored, 2);
    juce::AudioBuffer<float> buffer(4, blockSize);
    juce::MidiBuffer midi;
    restored->processBlock(buffer, midi);
    EXPECT_NEAR(ownParameters(*restored)[2]->getValue(), 0.4f, 1.0e-6);
    EXPECT_NEAR(ownParameters(*restored)[0]->getValue(), 0.125f, 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P(Formats, PluginHost, ::testing::Values("VST3", "LV2"),
                         [](const auto& info) { return std::string(info.param); });
