// Loads the built VST3 and LV2 plug-ins through JUCE's hosting code, as a JUCE-based DAW
// would, and checks that each format presents and renders the processor faithfully.

#include "BinauralCues.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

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

// The plug-ins under test are the build's. The package test sets ORVELLA_TEST_INSTALLED_VST3
// to where the package put the VST3 bundle: then both formats are the installed ones, found
// where hosts look when no path is set.
const juce::String installedVst3 =
    juce::SystemStats::getEnvironmentVariable("ORVELLA_TEST_INSTALLED_VST3", {});

// A host's scan of its default VST3 folders must find exactly the installed bundle.
juce::String vst3Bundle(juce::VST3PluginFormat& vst3)
{
    if (installedVst3.isEmpty())
        return ORVELLA_VST3_PATH;
    juce::StringArray bundles;
    for (const auto& file : vst3.searchPathsForPlugins(vst3.getDefaultLocationsToSearch(), true, false))
        if (juce::File(file).getFileName() == "Orvella.vst3")
            bundles.add(file);
    if (bundles != juce::StringArray(installedVst3))
    {
        ADD_FAILURE() << "a scan of " << vst3.getDefaultLocationsToSearch().toString() << " finds ["
                      << bundles.joinIntoString(", ") << "] instead of " << installedVst3;
        return {};
    }
    return installedVst3;
}

juce::LV2PluginFormat& lv2Format()
{
    static juce::LV2PluginFormat lv2;
    return lv2;
}

bool lv2UriKnown()
{
    juce::OwnedArray<juce::PluginDescription> found;
    lv2Format().findAllTypesForFile(found, lv2Uri);
    return !found.isEmpty();
}

// JUCE's LV2 host reads ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2 when it starts and keeps
// the first bundle it meets for a URI, so an installed copy would quietly stand in for the
// build's bundle. Returns why the plug-in under test cannot be loaded, or nothing.
juce::String prepareLv2Host()
{
    static const juce::String error = []() -> juce::String
    {
        const auto defaults = lv2Format().getDefaultLocationsToSearch().toString();
        const bool installedCopy = lv2UriKnown();
        if (installedVst3.isNotEmpty())
            return installedCopy ? juce::String()
                                 : "no LV2 plug-in " + juce::String(lv2Uri) + " in " + defaults;
        if (installedCopy)
            return "an installed " + juce::String(lv2Uri) + " in " + defaults +
                   " hides the build's bundle from JUCE's LV2 host: remove it to test the build";
        lv2Format().searchPathsForPlugins(juce::FileSearchPath(ORVELLA_LV2_FOLDER), false, false);
        return {};
    }();
    return error;
}

std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& formatName)
{
    static juce::VST3PluginFormat vst3;
    auto& format = formatName == "VST3" ? static_cast<juce::AudioPluginFormat&>(vst3) : lv2Format();
    juce::OwnedArray<juce::PluginDescription> found;
    if (formatName == "VST3")
    {
        format.findAllTypesForFile(found, vst3Bundle(vst3));
    }
    else if (const auto error = prepareLv2Host(); error.isNotEmpty())
    {
        ADD_FAILURE() << error;
    }
    else
    {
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

// VST3 speaker arrangements are the canonical sets (four channels: quadraphonic, which the
// plug-in accepts as well as its own first-order Ambisonics). JUCE's LV2 host describes the
// four input ports, which carry no speaker designations, in a set of its own; that set is
// taken as the host declares it.
juce::AudioProcessor::BusesLayout layout(const juce::AudioPluginInstance& instance, int inputs, int outputs)
{
    const auto declared = instance.getBusesLayout();
    auto set = [&](int channels, const juce::AudioChannelSet& declaredSet)
    {
        const bool lv2 = instance.getPluginDescription().pluginFormatName == "LV2";
        return lv2 && channels > 2 && declaredSet.size() == channels ? declaredSet
                                                                     : juce::AudioChannelSet::canonicalChannelSet(channels);
    };
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add(set(inputs, declared.getMainInputChannelSet()));
    result.outputBuses.add(set(outputs, declared.getMainOutputChannelSet()));
    return result;
}

void prepare(juce::AudioPluginInstance& instance, int outputs)
{
    ASSERT_TRUE(instance.setBusesLayout(layout(instance, 4, outputs)))
        << instance.getBusesLayout().inputBuses[0].getDescription() << " / "
        << instance.getBusesLayout().outputBuses[0].getDescription();
    instance.prepareToPlay(sampleRate, blockSize);
}

// The parameters a host offers for automation, without the bypass that the wrappers add.
// (JUCE's VST3 wrapper also carries hidden, non-automatable parameters that bring MIDI
// controllers into VST3, which has no controller events of its own.)
juce::Array<juce::AudioProcessorParameter*> ownParameters(juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter() && parameter->isAutomatable())
            result.add(parameter);
    return result;
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : ownParameters(instance))
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

void runOneBlock(juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer(4, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock(buffer, midi);
}

// Each format wraps the processor's own state in its host-side state: VST3 as the
// component state inside JUCE's XML, LV2 as a base64 property of a Turtle preset. These
// take the processor's bytes out of, and put them into, a host's state.
constexpr const char* lv2StateKey = "StateString> \"";

juce::MemoryBlock processorStateOf(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState, processorState;
    instance.getStateInformation(hostState);
    if (instance.getPluginDescription().pluginFormatName == "VST3")
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
        if (xml == nullptr || xml->getChildByName("IComponent") == nullptr)
            return {};
        processorState.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText());
        // JUCE appends data of its own behind the processor's envelope.
        const auto length = juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(processorState.getData(), 4));
        processorState.setSize(std::min<size_t>(processorState.getSize(), 8 + length + 1));
    }
    else
    {
        const auto text = hostState.toString();
        const auto start = text.indexOf(lv2StateKey);
        if (start < 0)
            return {};
        const auto value = text.substring(start + (int) std::strlen(lv2StateKey)).upToFirstOccurrenceOf("\"", false, false);
        processorState.fromBase64Encoding(value);
    }
    return processorState;
}

void restoreProcessorState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& processorState)
{
    juce::MemoryBlock hostState;
    if (instance.getPluginDescription().pluginFormatName == "VST3")
    {
        juce::XmlElement xml("VST3PluginState");
        xml.createNewChildElement("IComponent")->addTextElement(processorState.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary(xml, hostState);
    }
    else
    {
        instance.getStateInformation(hostState);
        auto text = hostState.toString();
        const auto start = text.indexOf(lv2StateKey) + (int) std::strlen(lv2StateKey);
        const auto end = text.indexOfChar(start, '"');
        text = text.replaceSection(start, end - start, processorState.toBase64Encoding());
        hostState.replaceAll(text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    instance.setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    runOneBlock(instance);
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
    if (description.pluginFormatName == "VST3") // JUCE's LV2 host reads no version
    {
        EXPECT_EQ(description.version, "1.2.0");
    }
    EXPECT_FALSE(description.isInstrument);
    EXPECT_TRUE(instance->acceptsMidi());
    prepare(*instance, 2);
    juce::AudioBuffer<float> buffer(4, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock(buffer, midi); // LV2 reports latency through a port written by run()
    EXPECT_EQ(instance->getLatencySamples(), 512);
}

TEST_P(PluginHost, PresentsTheInputAsFirstOrderAmbisonics)
{
    // What a host sees before it asks for anything: both buses in use, four B-format
    // channels in, the two ears out. No input channel is a loudspeaker position a host could
    // route a left or right channel to.
    const auto declared = instance->getBusesLayout();
    const auto input = declared.getMainInputChannelSet();
    EXPECT_EQ(input.size(), 4) << input.getDescription();
    for (auto speaker : {juce::AudioChannelSet::left, juce::AudioChannelSet::right, juce::AudioChannelSet::leftSurround,
                         juce::AudioChannelSet::rightSurround, juce::AudioChannelSet::centre})
        EXPECT_EQ(input.getChannelIndexForType(speaker), -1) << input.getDescription();
    EXPECT_EQ(declared.getMainOutputChannelSet(), juce::AudioChannelSet::stereo());
    if (juce::String(GetParam()) == "VST3") // VST3 has an arrangement for it: first-order ACN
    {
        EXPECT_EQ(input, juce::AudioChannelSet::ambisonic(1)) << input.getDescription();
    }
}

TEST_P(PluginHost, AcceptsFourInputsWithTwoOrFourOutputsOnly)
{
    struct Case
    {
        int inputs, outputs;
        bool accepted;
    };
    // LV2 ports are fixed, so an LV2 host only ever has the 4-in, 2-out layout.
    const bool lv2 = juce::String(GetParam()) == "LV2";
    const Case cases[] = {{4, 2, true}, {4, 4, !lv2}, {2, 2, false}, {1, 2, false},
                          {4, 1, false}, {4, 3, false}, {4, 8, false}, {6, 2, false}};
    for (const auto& c : cases)
        EXPECT_EQ(instance->checkBusesLayoutSupported(layout(*instance, c.inputs, c.outputs)), c.accepted)
            << c.inputs << " in, " << c.outputs << " out";
    if (!lv2)
    {
        auto ambisonics = layout(*instance, 4, 2);
        ambisonics.inputBuses.getReference(0) = juce::AudioChannelSet::ambisonic(1);
        EXPECT_TRUE(instance->checkBusesLayoutSupported(ambisonics));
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
        auto* parameter = parameterNamed(*instance, expected[i].name);
        ASSERT_NE(parameter, nullptr);
        if (juce::String(GetParam()) == "VST3") // JUCE's LV2 host sorts parameters by name
        {
            EXPECT_EQ(parameters[i], parameter);
        }
        EXPECT_NEAR(parameter->getValue(), expected[i].value, 1.0e-6);
        EXPECT_NEAR(parameter->getDefaultValue(), expected[i].value, 1.0e-6);
        EXPECT_EQ(parameter->getCurrentValueAsText(), expected[i].text);
    }
}

TEST_P(PluginHost, RendersTheSameSamplesAsTheProcessor)
{
    prepare(*instance, 2);
    const auto input = makeNoise(4, 48000, 1);
    const auto output = renderInBlocks(*instance, input, blockSize);
    EXPECT_TRUE(sameSamples(output, renderInProcess(input, 2, blockSize), 2));
}

TEST_P(PluginHost, MidiControllerSteersTheYaw)
{
    // Yaw 1.0 turns the field half round: the rendering must match the processor's own
    // rendering of the same controller message, and differ from the unturned one.
    prepare(*instance, 2);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(10, 16, 127), 0);
    const auto input = makeNoise(4, 8 * blockSize, 5);
    const auto output = renderInBlocks(*instance, input, blockSize, midi);
    EXPECT_TRUE(sameSamples(output, renderInProcess(input, 2, blockSize, midi), 2));
    EXPECT_FALSE(sameSamples(output, renderInProcess(input, 2, blockSize), 2));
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
    prepare(*instance, 2);
    parameterNamed(*instance, "Gain")->setValueNotifyingHost(0.4f);
    parameterNamed(*instance, "Yaw")->setValueNotifyingHost(0.125f);
    runOneBlock(*instance); // LV2 delivers parameter changes with the next run()
    juce::MemoryBlock hostState;
    instance->getStateInformation(hostState);

    auto restored = load(GetParam());
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    prepare(*restored, 2);
    runOneBlock(*restored);
    EXPECT_NEAR(parameterNamed(*restored, "Gain")->getValue(), 0.4f, 1.0e-6);
    EXPECT_NEAR(parameterNamed(*restored, "Yaw")->getValue(), 0.125f, 1.0e-6);
    EXPECT_EQ(processorStateOf(*restored), processorStateOf(*instance));
}

// A project that chooses the parametric decoder, restored through the host while it plays a
// source on the left: once the plug-in has prepared the decoder (in the background, while the
// linear decode plays), the source is heard with the head's time difference of about 700 us,
// where the linear decode gives under 500; the host is still told 512 samples of latency, and
// the choice is saved again with the project.
TEST_P(PluginHost, PlaysTheParametricDecoderAProjectChooses)
{
    prepare(*instance, 2);
    LumarindAudioProcessor configured;
    configured.setDecoder(1);
    juce::MemoryBlock state;
    configured.getStateInformation(state);
    restoreProcessorState(*instance, state);

    // A quarter of a second at a time, ambiX from 90 degrees: W and Y alike.
    constexpr int chunk = 12288;
    const auto noise = makeNoise(1, chunk, 4);
    juce::AudioBuffer<float> source(4, chunk);
    source.clear();
    source.copyFrom(0, 0, noise, 0, 0, chunk);
    source.copyFrom(1, 0, noise, 0, 0, chunk);
    double itd = 0.0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (itd < 620e-6 && std::chrono::steady_clock::now() < giveUp)
    {
        const auto heard = renderInBlocks(*instance, source, blockSize);
        const std::vector<double> left(heard.getReadPointer(0), heard.getReadPointer(0) + chunk);
        const std::vector<double> right(heard.getReadPointer(1), heard.getReadPointer(1) + chunk);
        itd = binaural_cues::measure(left, right, sampleRate).itdSeconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(itd, 620e-6) << "the parametric decoder is heard";
    EXPECT_LT(itd, 760e-6);
    EXPECT_EQ(instance->getLatencySamples(), 512);
    EXPECT_EQ(processorStateOf(*instance), state);
}

TEST(PluginHostFormats, StateSavedInOneFormatRestoresInTheOther)
{
    // A session moved between formats carries the processor's own state: every setting,
    // options included, arrives, and the other format then renders what the processor would.
    LumarindAudioProcessor configured;
    configured.setPlayConfigDetails(4, 2, sampleRate, blockSize);
    configured.setParameter(LumarindAudioProcessor::yawIndex, 0.3f);
    configured.setParameter(LumarindAudioProcessor::widthIndex, 0.6f);
    configured.setParameter(LumarindAudioProcessor::gainIndex, 0.85f);
    configured.setBassBoost(2);
    configured.setInputConfig(0);
    configured.idxDefaultFilterType = 1;
    configured.idxGUI = 1;
    juce::MemoryBlock original;
    configured.getStateInformation(original);
    configured.prepareToPlay(sampleRate, blockSize);
    const auto input = makeNoise(4, 16 * blockSize, 9);
    const auto expected = renderInBlocks(configured, input, blockSize);

    for (const auto& [from, to] : {std::pair{"VST3", "LV2"}, std::pair{"LV2", "VST3"}})
    {
        SCOPED_TRACE(juce::String(from) + " -> " + to);
        auto source = load(from);
        auto target = load(to);
        ASSERT_TRUE(source != nullptr && target != nullptr);
        restoreProcessorState(*source, original);
        const auto carried = processorStateOf(*source);
        EXPECT_EQ(carried, original);

        restoreProcessorState(*target, carried);
        EXPECT_EQ(processorStateOf(*target), original);
        EXPECT_NEAR(parameterNamed(*target, "Width")->getValue(), 0.6f, 1.0e-6);
        prepare(*target, 2);
        EXPECT_TRUE(sameSamples(renderInBlocks(*target, input, blockSize), expected, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PluginHost, ::testing::Values("VST3", "LV2"),
                         [](const auto& info) { return std::string(info.param); });
