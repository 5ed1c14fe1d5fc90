// Loads the built LV2 bundle through lilv, as most Linux hosts do, and checks what such a host
// reads in its description and what it hears when it leaves ports unconnected, which LV2
// allows for optional ports and which hosts also do by mistake.

#include "HeapAllocations.h"
#include "HostTestSupport.h"
#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
const char* const inputSymbols[] = {"audio_in_1", "audio_in_2", "audio_in_3", "audio_in_4"};
const char* const outputSymbols[] = {"audio_out_1", "audio_out_2"};

// What a host leaves unconnected: connected to nothing (null) after instantiation, or never
// connected at all.
struct Unconnected
{
    std::set<std::string> symbols;
    bool neverConnected = false;
};

// Drives the plug-in through lilv over a whole signal and returns what arrives at the output
// ports the host connected. Output buffers start each block filled with NaN, as a host's
// might hold anything, so an output the plug-in fails to write shows.
class Session
{
public:
    explicit Session(const Unconnected& unconnectedPorts, const OfferedFeatures& offered = {})
        : host(ORVELLA_LV2_FOLDER, ORVELLA_LV2_URI), unconnected(unconnectedPorts)
    {
        ready = host.foundPlugin() && host.instantiate(sampleRate, blockSize, offered);
        if (!ready)
            return;
        host.connect("latency", &latency);
        host.connect("freeWheeling", &freeWheeling);
        host.connect("enabled", &enabled);
        connectOrLeave("in", atomInput.data());
        connectOrLeave("out", atomOutput.data());
        host.activate();
    }

    ~Session()
    {
        if (ready)
            host.deactivate();
    }

    bool isReady() const { return ready; }

    juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input, int length)
    {
        juce::AudioBuffer<float> output(2, input.getNumSamples());
        output.clear();
        for (int start = 0; start < input.getNumSamples(); start += length)
        {
            const int n = std::min(length, input.getNumSamples() - start);
            for (int c = 0; c < 4; ++c)
                connectOrLeave(inputSymbols[c], const_cast<float*>(input.getReadPointer(c, start)));
            for (int c = 0; c < 2; ++c)
            {
                std::fill_n(output.getWritePointer(c, start), n, std::numeric_limits<float>::quiet_NaN());
                connectOrLeave(outputSymbols[c], output.getWritePointer(c, start));
            }
            prepareAtomPorts();
            runCountingAllocations(n);
        }
        return output;
    }

    // The same as a host that connects buffers of its own once and copies the signal in and
    // out around each block. (They are as long as the whole signal, so that a plug-in that
    // loses track of them reads and writes the wrong samples rather than beyond the ends.)
    juce::AudioBuffer<float> renderThroughOwnBuffers(const juce::AudioBuffer<float>& input, int length)
    {
        juce::AudioBuffer<float> ownInput(4, input.getNumSamples()), ownOutput(2, input.getNumSamples());
        for (int c = 0; c < 4; ++c)
            connectOrLeave(inputSymbols[c], ownInput.getWritePointer(c));
        for (int c = 0; c < 2; ++c)
            connectOrLeave(outputSymbols[c], ownOutput.getWritePointer(c));
        juce::AudioBuffer<float> output(2, input.getNumSamples());
        for (int start = 0; start < input.getNumSamples(); start += length)
        {
            const int n = std::min(length, input.getNumSamples() - start);
            for (int c = 0; c < 4; ++c)
                ownInput.copyFrom(c, 0, input, c, start, n);
            for (int c = 0; c < 2; ++c)
                std::fill_n(ownOutput.getWritePointer(c), n, std::numeric_limits<float>::quiet_NaN());
            prepareAtomPorts();
            runCountingAllocations(n);
            for (int c = 0; c < 2; ++c)
                output.copyFrom(c, start, ownOutput, c, 0, n);
        }
        return output;
    }

    float reportedLatency() const { return latency; }
    int allocationsInRun() const { return allocations; }

private:
    void runCountingAllocations(int length)
    {
        const HeapAllocations heap;
        host.run(static_cast<std::uint32_t>(length));
        allocations += heap.count();
    }

    void connectOrLeave(const char* symbol, void* data)
    {
        if (unconnected.symbols.count(symbol) == 0)
            host.connect(symbol, data);
        else if (!unconnected.neverConnected)
            host.connect(symbol, nullptr);
    }

    // An empty event sequence in, and the whole capacity announced for the one coming out.
    void prepareAtomPorts()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*>(atomInput.data());
        in->atom = {sizeof(LV2_Atom_Sequence_Body), host.urid(LV2_ATOM__Sequence)};
        in->body = {0, 0};
        auto* out = reinterpret_cast<LV2_Atom*>(atomOutput.data());
        *out = {static_cast<std::uint32_t>(atomOutput.size() * sizeof(std::uint64_t) - sizeof(LV2_Atom)),
                host.urid(LV2_ATOM__Chunk)};
    }

    LilvHost host;
    Unconnected unconnected;
    bool ready = false;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    int allocations = 0;
    std::vector<std::uint64_t> atomInput = std::vector<std::uint64_t>(64);
    std::vector<std::uint64_t> atomOutput = std::vector<std::uint64_t>(2048);
};

// A host that asks the plug-in for its parameters' values, as Ardour and jalv do with patch:Get,
// and sets them with patch:Set; the audio is silence. Each block's answers are the patch:Set
// messages the plug-in writes to its event output.
class ParameterExchange
{
public:
    ParameterExchange() : host(ORVELLA_LV2_FOLDER, ORVELLA_LV2_URI)
    {
        ready = host.foundPlugin() && host.instantiate(sampleRate, blockSize);
        if (!ready)
            return;
        for (const char* symbol : inputSymbols)
            host.connect(symbol, silence.data());
        for (const char* symbol : outputSymbols)
            host.connect(symbol, discarded.data());
        host.connect("latency", &latency);
        host.connect("in", atomInput.data());
        host.connect("out", atomOutput.data());
        host.activate();
        lv2_atom_forge_init(&forge, &host.uridMap());
        startInput();
    }

    ~ParameterExchange()
    {
        if (ready)
            host.deactivate();
    }

    static constexpr std::uint32_t longestBlock = 8 * blockSize;

    bool isReady() const { return ready; }
    LilvHost& plugin() { return host; }

    // The URI the plug-in's description gives a parameter.
    static std::string uri(const char* parameterId) { return std::string(ORVELLA_LV2_URI) + ":" + parameterId; }

    void set(const char* parameterId, float value)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &object, 0, host.urid(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, host.urid(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, host.urid(uri(parameterId).c_str()));
        lv2_atom_forge_key(&forge, host.urid(LV2_PATCH__value));
        lv2_atom_forge_float(&forge, value);
        lv2_atom_forge_pop(&forge, &object);
    }

    // Without a parameter, the request is for all of them.
    void get(const char* parameterId = nullptr)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &object, 0, host.urid(LV2_PATCH__Get));
        if (parameterId != nullptr)
        {
            lv2_atom_forge_key(&forge, host.urid(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, host.urid(uri(parameterId).c_str()));
        }
        lv2_atom_forge_pop(&forge, &object);
    }

    // Runs one block of the given length (at most longestBlock) with the messages given since
    // the last, offering outputCapacity bytes for the answers, and returns the values the
    // plug-in reported, by parameter URI, in order.
    std::vector<std::pair<std::string, float>> run(std::uint32_t outputCapacity = 16384,
                                                   std::uint32_t length = blockSize)
    {
        lv2_atom_forge_pop(&forge, &inputFrame);
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(atomOutput.data());
        out->atom = {outputCapacity, host.urid(LV2_ATOM__Chunk)};
        host.run(length);
        startInput();

        std::vector<std::pair<std::string, float>> reported;
        EXPECT_EQ(out->atom.type, host.urid(LV2_ATOM__Sequence));
        EXPECT_LE(out->atom.size, outputCapacity) << "the plug-in wrote beyond the space it was given";
        if (out->atom.type != host.urid(LV2_ATOM__Sequence) || out->atom.size > outputCapacity)
            return reported;
        for (const auto* event = lv2_atom_sequence_begin(&out->body);
             !lv2_atom_sequence_is_end(&out->body, out->atom.size, event); event = lv2_atom_sequence_next(event))
            if (const auto value = readSet(event->body))
                reported.push_back(*value);
        return reported;
    }

private:
    void startInput()
    {
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(atomInput.data()),
                                  atomInput.size() * sizeof(std::uint64_t));
        lv2_atom_forge_sequence_head(&forge, &inputFrame, 0);
    }

    std::optional<std::pair<std::string, float>> readSet(const LV2_Atom& atom)
    {
        if (atom.type != host.urid(LV2_ATOM__Object))
            return std::nullopt;
        const auto& object = reinterpret_cast<const LV2_Atom_Object&>(atom);
        if (object.body.otype != host.urid(LV2_PATCH__Set))
            return std::nullopt;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(&object, host.urid(LV2_PATCH__property), &property, host.urid(LV2_PATCH__value), &value,
                            0);
        if (property == nullptr || value == nullptr || property->type != host.urid(LV2_ATOM__URID) ||
            value->type != host.urid(LV2_ATOM__Float))
            return std::nullopt;
        return std::pair{host.uriOf(reinterpret_cast<const LV2_Atom_URID*>(property)->body),
                         reinterpret_cast<const LV2_Atom_Float*>(value)->body};
    }

    LilvHost host;
    bool ready = false;
    float latency = 0.0f;
    std::vector<float> silence = std::vector<float>(longestBlock, 0.0f);
    std::vector<float> discarded = std::vector<float>(longestBlock, 0.0f);
    std::vector<std::uint64_t> atomInput = std::vector<std::uint64_t>(512);
    std::vector<std::uint64_t> atomOutput = std::vector<std::uint64_t>(4096);
    LV2_Atom_Forge forge{};
    LV2_Atom_Forge_Frame inputFrame{};
};

// The parameters' IDs and the values the processor itself starts with.
std::map<std::string, float> processorDefaults()
{
    LumarindAudioProcessor processor;
    std::map<std::string, float> values;
    for (auto* parameter : processor.getParameters())
        values[dynamic_cast<juce::AudioProcessorParameterWithID&>(*parameter).paramID.toStdString()] =
            parameter->getValue();
    return values;
}

// The last value reported for each parameter, by ID.
std::map<std::string, float> lastValues(const std::vector<std::pair<std::string, float>>& reported)
{
    std::map<std::string, float> values;
    const auto prefix = ParameterExchange::uri("");
    for (const auto& [uri, value] : reported)
        values[uri.substr(0, prefix.size()) == prefix ? uri.substr(prefix.size()) : uri] = value;
    return values;
}
} // namespace

TEST(Lv2Host, DescriptionPresentsAnAmbisonicsInputAndTwoEars)
{
    LilvHost host(ORVELLA_LV2_FOLDER, ORVELLA_LV2_URI);
    ASSERT_TRUE(host.foundPlugin());
    struct Expected
    {
        const char* symbol;
        std::uint32_t index;
        bool isInput;
        std::string designation;
    };
    // No speaker designations on the B-format channels, so that hosts do not route W and Y
    // as a left and a right channel; the ears are left and right.
    const Expected expected[] = {
        {"audio_in_1", 0, true, ""},
        {"audio_in_2", 1, true, ""},
        {"audio_in_3", 2, true, ""},
        {"audio_in_4", 3, true, ""},
        {"audio_out_1", 4, false, LV2_PORT_GROUPS__left},
        {"audio_out_2", 5, false, LV2_PORT_GROUPS__right},
    };
    for (const auto& port : expected)
    {
        SCOPED_TRACE(port.symbol);
        const auto description = host.describe(port.symbol);
        ASSERT_TRUE(description.exists);
        EXPECT_EQ(description.index, port.index);
        EXPECT_EQ(description.isInput, port.isInput);
        EXPECT_TRUE(description.isAudio);
        EXPECT_EQ(description.designation, port.designation);
        EXPECT_FALSE(description.connectionOptional) << "hosts are asked to connect every audio port";
    }
    EXPECT_FALSE(host.describe("audio_in_5").exists);
    EXPECT_FALSE(host.describe("audio_out_3").exists);
    const auto atomOutput = host.describe("out");
    EXPECT_EQ(atomOutput.index, 7u);
    EXPECT_FALSE(atomOutput.isInput);
}

TEST(Lv2Host, PortsLeftUnconnectedReadAsSilenceAndWriteNowhere)
{
    struct Case
    {
        const char* what;
        Unconnected unconnected;
    };
    const Case cases[] = {
        {"W input connected to nothing", {{"audio_in_1"}}},
        {"Y input never connected", {{"audio_in_2"}, true}},
        {"every input connected to nothing", {{"audio_in_1", "audio_in_2", "audio_in_3", "audio_in_4"}}},
        {"left ear connected to nothing", {{"audio_out_1"}}},
        {"right ear never connected", {{"audio_out_2"}, true}},
        {"both ears and an input connected to nothing", {{"audio_out_1", "audio_out_2", "audio_in_3"}}},
        {"event output connected to nothing", {{"out"}}},
        {"event output never connected", {{"out"}, true}},
    };
    const auto input = makeNoise(4, 16 * blockSize, 11);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Session session(c.unconnected);
        ASSERT_TRUE(session.isReady());
        const auto output = session.render(input, blockSize);

        // The processor's own rendering with silence on the unconnected inputs.
        auto heard = input;
        for (int channel = 0; channel < 4; ++channel)
            if (c.unconnected.symbols.count(inputSymbols[channel]) != 0)
                heard.clear(channel, 0, heard.getNumSamples());
        const auto expected = renderInProcess(heard, 2, blockSize);
        for (int ear = 0; ear < 2; ++ear)
        {
            if (c.unconnected.symbols.count(outputSymbols[ear]) != 0)
                continue;
            juce::AudioBuffer<float> one(1, output.getNumSamples()), reference(1, output.getNumSamples());
            one.copyFrom(0, 0, output, ear, 0, output.getNumSamples());
            reference.copyFrom(0, 0, expected, ear, 0, output.getNumSamples());
            EXPECT_TRUE(sameSamples(one, reference, 1)) << "ear " << ear;
        }
        EXPECT_EQ(session.reportedLatency(), 512.0f);
    }
}

TEST(Lv2Host, BlockLongerThanAnnouncedWithAnUnconnectedInputGivesSilence)
{
    // The host breaks its own word; the stand-in for the input is only as long as the block
    // it announced, so the plug-in answers with silence rather than read beyond it.
    Session session({{"audio_in_2"}});
    ASSERT_TRUE(session.isReady());
    const auto output = session.render(makeNoise(4, 4 * blockSize, 12), 2 * blockSize);
    for (int ear = 0; ear < 2; ++ear)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(ear, i), 0.0f) << "ear " << ear << " sample " << i;
}

TEST(Lv2Host, BlocksLongerThanAnnouncedWithEveryPortConnectedGiveTheProcessorsOutput)
{
    // The host breaks its own word but gives the plug-in every buffer: it must hear what the
    // processor makes of its signal. The plug-in runs such a block in pieces of the announced
    // length, for which JUCE's wrapper was prepared: a block of whole pieces allocates nothing.
    // (JUCE's wrapper allocates in any block longer than the one before it, so a shorter last
    // piece costs an allocation in the next block, as varying blocks within the announced length
    // do.)
    struct Case
    {
        const char* what;
        int length;
        bool wholePieces;
    };
    const Case cases[] = {
        {"one sample more than announced", blockSize + 1, false},
        {"twice the announced length", 2 * blockSize, true},
        {"five and a bit times the announced length", 5 * blockSize + 37, false},
        {"eight times the announced length", 8 * blockSize, true},
    };
    const auto input = makeNoise(4, 24 * blockSize, 13);
    const auto expected = renderInProcess(input, 2, blockSize);
    for (const auto& c : cases)
        for (const bool ownBuffers : {false, true})
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(ownBuffers ? "buffers connected once" : "buffers connected for every block");
            Session session({});
            ASSERT_TRUE(session.isReady());
            const auto output = ownBuffers ? session.renderThroughOwnBuffers(input, c.length)
                                           : session.render(input, c.length);
            EXPECT_TRUE(sameSamples(output, expected, 2));
            EXPECT_EQ(session.reportedLatency(), 512.0f);
            if (c.wholePieces)
            {
                EXPECT_EQ(session.allocationsInRun(), 0);
            }
        }
}

TEST(Lv2Host, HostsThatOfferLessThanJuceRequiresHearTheProcessorsOutput)
{
    // JUCE's wrapper alone refuses these hosts; the entry points stand in with a URID map and a
    // block length of their own, and cut longer blocks into pieces of that length, so that each
    // hears what the processor makes of its signal, in blocks of any length. Pieces of one
    // length allocate nothing (JUCE's wrapper allocates for a block longer than the one before).
    constexpr int defaultBlockLength = 8192; // the entry points' own, for hosts that announce none
    struct Case
    {
        const char* what;
        OfferedFeatures offered;
        Unconnected unconnected;
        int length;
    };
    const Case cases[] = {
        {"no features at all, one sample a block and no event ports, as lv2apply",
         {false, false, false, false}, {{"in", "out"}, true}, 1},
        {"URID map and bounded block length but no options, as FFmpeg's lv2 filter",
         {true, false, false, true}, {}, 4096},
        {"the same in blocks of twice the default length", {true, false, false, true}, {}, 2 * defaultBlockLength},
        {"the same in blocks a little longer than the default",
         {true, false, false, true}, {}, defaultBlockLength + 100},
        {"options with a nominal block length only", {true, true, false, false}, {}, 3 * defaultBlockLength},
    };
    const auto input = makeNoise(4, 6 * defaultBlockLength, 14);
    const auto expected = renderInProcess(input, 2, blockSize);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Session session(c.unconnected, c.offered);
        ASSERT_TRUE(session.isReady());
        EXPECT_TRUE(sameSamples(session.render(input, c.length), expected, 2));
        EXPECT_EQ(session.reportedLatency(), 512.0f);
        if (c.length <= defaultBlockLength || c.length % defaultBlockLength == 0)
        {
            EXPECT_EQ(session.allocationsInRun(), 0);
        }
    }
}

TEST(Lv2Host, AnswersPatchGetWithTheParametersCurrentValues)
{
    const auto defaults = processorDefaults();
    ASSERT_EQ(defaults.size(), 5u);
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> setEarlier; // in a block before the request
        const char* asked;                                     // null: every parameter
        std::map<std::string, float> changed;                  // expected besides the defaults
    };
    const Case cases[] = {
        {"every parameter, on insert", {}, nullptr, {}},
        {"every parameter, after the host set two", {{"yaw", 0.75f}, {"gain", 0.25f}}, nullptr,
         {{"yaw", 0.75f}, {"gain", 0.25f}}},
        {"one parameter", {{"width", 0.5f}}, "width", {{"width", 0.5f}}},
        {"one parameter never set", {}, "roll", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParameterExchange exchange;
        ASSERT_TRUE(exchange.isReady());
        for (const auto& [id, value] : c.setEarlier)
            exchange.set(id, value);
        exchange.run();
        exchange.get(c.asked);
        const auto answered = lastValues(exchange.run());

        auto expected = defaults;
        for (const auto& [id, value] : c.changed)
            expected[id] = value;
        if (c.asked != nullptr)
            expected = {{c.asked, expected[c.asked]}};
        EXPECT_EQ(answered, expected);
    }
}

TEST(Lv2Host, AnswersPatchGetInBlocksLongerThanAnnounced)
{
    // A host that sets and asks in blocks longer than it announced: the value set takes effect
    // and the request is answered in the block that carries it.
    ParameterExchange exchange;
    ASSERT_TRUE(exchange.isReady());
    exchange.set("roll", 0.625f);
    exchange.run(16384, 4 * blockSize + 100);
    exchange.get();
    auto expected = processorDefaults();
    expected["roll"] = 0.625f;
    EXPECT_EQ(lastValues(exchange.run(16384, 4 * blockSize + 100)), expected);
}

TEST(Lv2Host, AnswersPatchGetWithRestoredValues)
{
    // JUCE reports the restored values once, in the block after the restore; a host that asks
    // later (Ardour when its controls are shown) must still learn every value, the defaults
    // among them.
    ParameterExchange saved;
    ASSERT_TRUE(saved.isReady());
    saved.set("pitch", 0.125f);
    saved.set("width", 0.375f);
    saved.run();
    const auto state = saved.plugin().saveState();
    ASSERT_NE(state, nullptr);

    ParameterExchange restored;
    ASSERT_TRUE(restored.isReady());
    restored.plugin().restoreState(*state);
    restored.run();
    restored.get();
    auto expected = processorDefaults();
    expected["pitch"] = 0.125f;
    expected["width"] = 0.375f;
    EXPECT_EQ(lastValues(restored.run()), expected);
}

TEST(Lv2Host, AnswersThatDoNotFitComeInLaterBlocks)
{
    // Room for two answers only: the rest follows in the next blocks, and the plug-in never
    // writes beyond the space offered. A patch:Set event: the event header, the object's body,
    // and two properties whose values (a URID, a float) are padded to 8 bytes.
    ParameterExchange exchange;
    ASSERT_TRUE(exchange.isReady());
    exchange.run();
    exchange.get();
    const std::uint32_t setEvent =
        sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body) + 2 * (sizeof(LV2_Atom_Property_Body) + 8);
    const std::uint32_t roomForTwo = sizeof(LV2_Atom_Sequence_Body) + 2 * setEvent;
    std::vector<std::size_t> perBlock;
    std::map<std::string, float> answered;
    for (int block = 0; block < 4; ++block)
    {
        const auto reported = exchange.run(roomForTwo);
        perBlock.push_back(reported.size());
        for (const auto& [id, value] : lastValues(reported))
            answered[id] = value;
    }
    EXPECT_EQ(perBlock, (std::vector<std::size_t>{2, 2, 1, 0}));
    EXPECT_EQ(answered, processorDefaults());
}
