// Loads the built VST2 plug-in the way a VST2 host does, through nothing but the plug-in's
// exported entry point and FST's declaration of the interface, and checks what such a host
// sees and hears. JUCE's own VST2 hosting code cannot load an FST build, so this host is ours.

#include "LumarindAudioProcessor.h"

#include <pluginterfaces/fst/fst.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using EntryPoint = AEffect* (*)(AEffectDispatcherProc);

struct HostLog
{
    std::vector<std::pair<int, float>> automation;
};
HostLog hostLog;

t_fstPtrInt hostCallback(AEffect*, int opcode, int index, t_fstPtrInt, void*, float value)
{
    switch (opcode)
    {
        case audioMasterVersion:
            return kVstVersion;
        case audioMasterAutomate:
            hostLog.automation.emplace_back(index, value);
            return 0;
        default:
            return 0;
    }
}

// One instance of the plug-in, opened and prepared at 48 kHz.
class Vst2Instance
{
public:
    Vst2Instance()
    {
        static void* library = dlopen(ORVELLA_VST2_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            throw std::runtime_error(std::string("cannot load the VST2 plug-in: ") + dlerror());
        auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
        if (entry == nullptr)
            throw std::runtime_error("the VST2 plug-in exports no VSTPluginMain");
        effect = entry(hostCallback);
        if (effect == nullptr)
            throw std::runtime_error("VSTPluginMain returned no effect");
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effSetBlockSize, 0, 512);
    }

    ~Vst2Instance()
    {
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
    }

    t_fstPtrInt dispatch(int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    std::string text(int opcode, int index = 0)
    {
        char buffer[256] = {};
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }

    bool setArrangement(int inputs, int outputs)
    {
        auto in = makeArrangement(inputs);
        auto out = makeArrangement(outputs);
        return dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<t_fstPtrInt>(in.data()), out.data()) != 0;
    }

    // Runs processReplacing over a whole signal in blocks and returns the outputs.
    std::vector<std::vector<float>> process(const std::vector<std::vector<float>>& input, int numOutputs,
                                            int blockSize)
    {
        const auto length = input[0].size();
        std::vector<std::vector<float>> output(static_cast<size_t>(numOutputs), std::vector<float>(length));
        for (size_t start = 0; start < length; start += static_cast<size_t>(blockSize))
        {
            const int n = static_cast<int>(std::min(static_cast<size_t>(blockSize), length - start));
            std::vector<float*> ins, outs;
            for (auto& channel : input)
                ins.push_back(const_cast<float*>(channel.data() + start));
            for (auto& channel : output)
                outs.push_back(channel.data() + start);
            effect->processReplacing(effect, ins.data(), outs.data(), n);
        }
        return output;
    }

    AEffect* effect = nullptr;

private:
    static std::vector<char> makeArrangement(int channels)
    {
        std::vector<char> bytes(offsetof(t_fstSpeakerArrangement, speakers) +
                                static_cast<size_t>(channels) * sizeof(t_fstSpeakerProperties));
        auto* arrangement = reinterpret_cast<t_fstSpeakerArrangement*>(bytes.data());
        arrangement->type = kSpeakerArrUserDefined;
        arrangement->numChannels = channels;
        return bytes;
    }
};

std::vector<std::vector<float>> noise(int channels, size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<std::vector<float>> signal(static_cast<size_t>(channels), std::vector<float>(length));
    for (auto& channel : signal)
        for (auto& sample : channel)
            sample = uniform(random);
    return signal;
}

// The same signal through the processor in this process, configured as the host configures
// the plug-in.
std::vector<std::vector<float>> processInProcess(const std::vector<std::vector<float>>& input, int numOutputs,
                                                 int blockSize)
{
    LumarindAudioProcessor processor;
    processor.setPlayConfigDetails(4, numOutputs, 48000.0, blockSize);
    processor.prepareToPlay(48000.0, blockSize);
    const auto length = input[0].size();
    std::vector<std::vector<float>> output(static_cast<size_t>(numOutputs), std::vector<float>(length));
    juce::AudioBuffer<float> buffer(4, blockSize);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < length; start += static_cast<size_t>(blockSize))
    {
        const int n = static_cast<int>(std::min(static_cast<size_t>(blockSize), length - start));
        buffer.setSize(4, n, false, false, true);
        for (int c = 0; c < 4; ++c)
            buffer.copyFrom(c, 0, input[static_cast<size_t>(c)].data() + start, n);
        processor.processBlock(buffer, midi);
        for (int c = 0; c < numOutputs; ++c)
            std::memcpy(output[static_cast<size_t>(c)].data() + start, buffer.getReadPointer(c),
                        static_cast<size_t>(n) * sizeof(float));
    }
    return output;
}
} // namespace

TEST(Vst2Host, PresentsTheIdentityOfThePlugIn)
{
    Vst2Instance plugin;
    AEffect& e = *plugin.effect;
    EXPECT_EQ(e.magic, kEffectMagic);
    EXPECT_EQ(e.uniqueID, ('Q' << 24) | ('z' << 16) | ('l' << 8) | 't');
    EXPECT_EQ(e.numParams, 5);
    EXPECT_EQ(e.numPrograms, 1);
    EXPECT_EQ(e.numInputs, 4);
    EXPECT_EQ(e.numOutputs, 4);
    EXPECT_EQ(e.initialDelay, 512);
    EXPECT_TRUE(e.flags & effFlagsHasEditor);
    EXPECT_TRUE(e.flags & effFlagsCanReplacing);
    EXPECT_TRUE(e.flags & effFlagsProgramChunks);
    EXPECT_FALSE(e.flags & effFlagsIsSynth);
    EXPECT_NE(e.processReplacing, nullptr);

    EXPECT_EQ(plugin.text(effGetEffectName), "Orvella");
    EXPECT_EQ(plugin.text(effGetProductString), "Orvella");
    EXPECT_EQ(plugin.text(effGetVendorString), "Kestrava");
    EXPECT_EQ(plugin.dispatch(effGetVendorVersion), 120);
    EXPECT_EQ(plugin.dispatch(effGetPlugCategory), kPlugCategSpacializer);
    EXPECT_EQ(plugin.text(effGetProgramNameIndexed, 0), "Default");

    const char* names[] = {"Yaw", "Width", "Gain", "Pitch", "Roll"};
    const float defaults[] = {0.5f, 1.0f, 0.9f, 0.5f, 0.5f};
    const char* texts[] = {"0.5", "1", "0.9", "0.5", "0.5"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(plugin.text(effGetParamName, i), names[i]);
        EXPECT_EQ(e.getParameter(&e, i), defaults[i]);
        EXPECT_EQ(plugin.text(effGetParamDisplay, i), texts[i]);
    }
}

TEST(Vst2Host, AnswersCapabilityQueries)
{
    struct Case
    {
        const char* capability;
        int answer;
    };
    const Case cases[] = {
        {"receiveVstEvents", 1},   {"receiveVstMidiEvent", 1}, {"receiveVstMidiEvents", 1},
        {"receiveVstTimeInfo", 1}, {"conformsToWindowRules", 1}, {"bypass", 1},
        {"sendVstEvents", -1},     {"sendVstMidiEvent", -1},   {"sendVstMidiEvents", -1},
        {"openCloseAnyThread", -1}, {"offline", 0},            {"somethingElse", 0},
    };
    Vst2Instance plugin;
    for (const auto& c : cases)
        EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, const_cast<char*>(c.capability)), c.answer) << c.capability;
}

TEST(Vst2Host, AcceptsOnlyTheTwoChannelConfigurations)
{
    Vst2Instance plugin;
    EXPECT_TRUE(plugin.setArrangement(4, 2));
    EXPECT_TRUE(plugin.setArrangement(4, 4));
    EXPECT_FALSE(plugin.setArrangement(2, 2));
    EXPECT_FALSE(plugin.setArrangement(4, 8));
}

TEST(Vst2Host, RendersTheSameSamplesAsTheProcessor)
{
    const auto input = noise(4, 48000, 1);
    for (int outputs : {4, 2})
    {
        SCOPED_TRACE(outputs);
        Vst2Instance plugin;
        ASSERT_TRUE(plugin.setArrangement(4, outputs));
        plugin.dispatch(effMainsChanged, 0, 1);
        const auto output = plugin.process(input, outputs, 512);
        const auto expected = processInProcess(input, outputs, 512);
        for (int c = 0; c < outputs; ++c)
            for (size_t i = 0; i < input[0].size(); ++i)
                ASSERT_EQ(output[static_cast<size_t>(c)][i], expected[static_cast<size_t>(c)][i])
                    << "channel " << c << " sample " << i;
    }
}

TEST(Vst2Host, MidiControllersReachTheProcessor)
{
    Vst2Instance plugin;
    plugin.dispatch(effMainsChanged, 0, 1);
    hostLog.automation.clear();

    t_fstMidiEvent controller{};
    controller.type = kVstMidiType;
    controller.byteSize = sizeof(controller);
    controller.midiData[0] = 0xb9;
    controller.midiData[1] = 16;
    controller.midiData[2] = 127;
    struct
    {
        int numEvents;
        t_fstPtrInt reserved;
        t_fstEvent* events[1];
    } events{1, 0, {reinterpret_cast<t_fstEvent*>(&controller)}};
    plugin.dispatch(effProcessEvents, 0, 0, &events);
    plugin.process(noise(4, 256, 2), 4, 256);

    EXPECT_EQ(plugin.effect->getParameter(plugin.effect, 0), 1.0f);
    ASSERT_FALSE(hostLog.automation.empty()) << "the host must hear of the change";
    EXPECT_EQ(hostLog.automation.back(), std::make_pair(0, 1.0f));
}

TEST(Vst2Host, ProgramChunksCarryTheSavedState)
{
    Vst2Instance plugin;
    void* chunk = nullptr;
    const auto size = plugin.dispatch(effGetChunk, 0, 0, &chunk);
    ASSERT_NE(chunk, nullptr);

    LumarindAudioProcessor reference;
    juce::MemoryBlock expected;
    reference.getStateInformation(expected);
    ASSERT_EQ(static_cast<size_t>(size), expected.getSize());
    EXPECT_EQ(std::memcmp(chunk, expected.getData(), expected.getSize()), 0);

    reference.setParameter(LumarindAudioProcessor::gainIndex, 0.4f);
    reference.setParameter(LumarindAudioProcessor::yawIndex, 0.125f);
    juce::MemoryBlock changed;
    reference.getStateInformation(changed);
    plugin.dispatch(effSetChunk, 0, static_cast<t_fstPtrInt>(changed.getSize()), changed.getData());
    EXPECT_FLOAT_EQ(plugin.effect->getParameter(plugin.effect, 2), 0.4f);
    EXPECT_FLOAT_EQ(plugin.effect->getParameter(plugin.effect, 0), 0.125f);
}

TEST(Vst2Host, BypassPassesTheFirstTwoInputs)
{
    Vst2Instance plugin;
    plugin.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(plugin.dispatch(effSetBypass, 0, 1), 1);
    const auto input = noise(4, 1024, 3);
    const auto output = plugin.process(input, 4, 256);
    EXPECT_EQ(output[0], input[0]);
    EXPECT_EQ(output[1], input[1]);
    EXPECT_EQ(output[2], std::vector<float>(1024, 0.0f));
}
