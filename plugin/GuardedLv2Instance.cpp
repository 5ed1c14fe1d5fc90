#include "GuardedLv2Instance.h"

#include "Lv2FeaturesForJuce.h"
#include "ProcessorHandOff.h"

#include <lv2/atom/atom.h>
// The atom helpers declare their loop variables in parentheses, which GCC warns of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <optional>

namespace
{
// Room for the parameter changes JUCE reports after each block, well above the minimum size
// the bundle's description asks hosts for.
constexpr std::size_t atomScratchBytes = 16384;

const void* featureData(const LV2_Feature* const* features, const char* uri)
{
    const auto* feature = Lv2FeaturesForJuce::find(features, uri);
    return feature != nullptr ? feature->data : nullptr;
}

// The maximum block length among the host's options, in any of the numeric types hosts use.
std::optional<std::int64_t> announcedBlockLength(const LV2_URID_Map& map, const LV2_Options_Option* options)
{
    const auto urid = [&map](const char* uri) { return map.map(map.handle, uri); };
    const LV2_URID key = urid(LV2_BUF_SIZE__maxBlockLength);
    for (auto option = options; option->key != 0; ++option)
    {
        if (option->key != key || option->value == nullptr)
            continue;
        if (option->type == urid(LV2_ATOM__Int) && option->size >= sizeof(std::int32_t))
            return *static_cast<const std::int32_t*>(option->value);
        if (option->type == urid(LV2_ATOM__Long) && option->size >= sizeof(std::int64_t))
            return *static_cast<const std::int64_t*>(option->value);
        if (option->type == urid(LV2_ATOM__Float) && option->size >= sizeof(float))
            return static_cast<std::int64_t>(*static_cast<const float*>(option->value));
        if (option->type == urid(LV2_ATOM__Double) && option->size >= sizeof(double))
            return static_cast<std::int64_t>(*static_cast<const double*>(option->value));
    }
    return std::nullopt;
}
} // namespace

GuardedLv2Instance* GuardedLv2Instance::instantiate(const LV2_Descriptor& juce, double sampleRate,
                                                    const char* bundlePath,
                                                    const LV2_Feature* const* features)
{
    const auto* hostMap = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
    auto ownMap = hostMap == nullptr ? std::make_unique<Lv2UridTable>() : nullptr;
    const auto& map = hostMap != nullptr ? *hostMap : ownMap->map();
    const auto* options = static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
    const auto blockLength =
        (options != nullptr ? announcedBlockLength(map, options) : std::nullopt).value_or(defaultBlockLength);
    if (blockLength < 1 || blockLength > maxBlockLength)
        return nullptr;

    const Lv2FeaturesForJuce juceFeatures(features, map, static_cast<std::int32_t>(blockLength));
    ProcessorHandOff::take();
    LV2_Handle handle = juce.instantiate(&juce, sampleRate, bundlePath, juceFeatures.get());
    auto* processor = ProcessorHandOff::take();
    if (handle == nullptr)
        return nullptr;
    auto report = processor != nullptr ? std::make_unique<Lv2ParameterReport>(*processor, map, juce.URI) : nullptr;
    return new GuardedLv2Instance(juce, handle, static_cast<std::uint32_t>(blockLength),
                                  map.map(map.handle, LV2_ATOM__Sequence), std::move(report),
                                  std::move(ownMap));
}

GuardedLv2Instance::GuardedLv2Instance(const LV2_Descriptor& juceDescriptor, LV2_Handle juceInstance,
                                       std::uint32_t blockLength, LV2_URID sequence,
                                       std::unique_ptr<Lv2ParameterReport> parameterReport,
                                       std::unique_ptr<Lv2UridTable> uridTable)
    : ownMap(std::move(uridTable)), juce(juceDescriptor), handle(juceInstance), capacity(blockLength),
      sequenceType(sequence), silence(blockLength, 0.0f), scratch(blockLength, 0.0f),
      atomScratch(atomScratchBytes / sizeof(std::uint64_t)), report(std::move(parameterReport))
{
    noEvents.atom = {sizeof(LV2_Atom_Sequence_Body), sequenceType};
    // A host need not connect every port before it runs the plug-in.
    for (std::uint32_t port = 0; port < numAudioPorts; ++port)
        connect(port, nullptr);
    connect(atomOutputPort, nullptr);
}

GuardedLv2Instance::~GuardedLv2Instance()
{
    juce.cleanup(handle);
}

void GuardedLv2Instance::connect(std::uint32_t port, void* data)
{
    if (port < numAudioPorts)
    {
        hostAudio[port] = static_cast<float*>(data);
        void* standIn = port < numAudioInputs ? silence.data() : scratch.data();
        juce.connect_port(handle, port, data != nullptr ? data : standIn);
    }
    else if (port == atomInputPort)
    {
        hostAtomInput = static_cast<const LV2_Atom_Sequence*>(data);
        juce.connect_port(handle, port, data);
    }
    else if (port == atomOutputPort)
    {
        hostAtomOutput = data;
        juce.connect_port(handle, port, data != nullptr ? data : atomScratch.data());
    }
    else
    {
        juce.connect_port(handle, port, data);
    }
}

void GuardedLv2Instance::activate()
{
    if (juce.activate != nullptr)
        juce.activate(handle);
}

void GuardedLv2Instance::run(std::uint32_t sampleCount)
{
    // A block longer than the host announced would run off the stand-ins: the host gets
    // silence instead.
    if (sampleCount > capacity && usesStandIn())
    {
        silenceHostOutputs(sampleCount);
        return;
    }
    if (hostAtomOutput == nullptr)
        resetAtomScratch();
    if (report != nullptr && hostAtomInput != nullptr)
        report->readRequests(*hostAtomInput);
    // JUCE overwrites the space the host announced with the size it used.
    const auto outputCapacity = hostAtomOutput != nullptr ? static_cast<LV2_Atom*>(hostAtomOutput)->size : 0;
    juce.run(handle, std::min(sampleCount, capacity));
    if (sampleCount > capacity)
        runRestInPieces(sampleCount, outputCapacity);
    if (report != nullptr && hostAtomOutput != nullptr)
        report->answer(*static_cast<LV2_Atom_Sequence*>(hostAtomOutput), outputCapacity);
}

// The rest of a block longer than announced, after its first piece: JUCE has applied all of the
// block's incoming events at its start, as it does within any block, so the later pieces get
// none; what JUCE reports in them goes to the scratch and is added to the host's events at the
// piece's time. Every port of the host is connected (a block this long with a stand-in never
// runs), and all of them are handed back to JUCE as the host connected them.
void GuardedLv2Instance::runRestInPieces(std::uint32_t sampleCount, std::uint32_t outputCapacity)
{
    juce.connect_port(handle, atomInputPort, &noEvents);
    juce.connect_port(handle, atomOutputPort, atomScratch.data());
    for (std::uint32_t offset = capacity; offset < sampleCount;)
    {
        const auto length = std::min(sampleCount - offset, capacity);
        for (std::uint32_t port = 0; port < numAudioPorts; ++port)
            juce.connect_port(handle, port, hostAudio[port] + offset);
        resetAtomScratch();
        juce.run(handle, length);
        appendScratchEvents(offset, outputCapacity);
        offset += length;
    }
    for (std::uint32_t port = 0; port < numAudioPorts; ++port)
        juce.connect_port(handle, port, hostAudio[port]);
    juce.connect_port(handle, atomInputPort, const_cast<LV2_Atom_Sequence*>(hostAtomInput));
    juce.connect_port(handle, atomOutputPort, hostAtomOutput);
}

// Events that do not fit into the space the host gave are dropped, as JUCE drops those it
// cannot write.
void GuardedLv2Instance::appendScratchEvents(std::uint32_t offset, std::uint32_t outputCapacity)
{
    auto& output = *static_cast<LV2_Atom_Sequence*>(hostAtomOutput);
    auto& written = *reinterpret_cast<LV2_Atom_Sequence*>(atomScratch.data());
    if (output.atom.type != sequenceType || output.atom.size > outputCapacity ||
        written.atom.type != sequenceType)
        return;
    for (auto* event = lv2_atom_sequence_begin(&written.body);
         !lv2_atom_sequence_is_end(&written.body, written.atom.size, event);
         event = lv2_atom_sequence_next(event))
    {
        event->time.frames += offset;
        lv2_atom_sequence_append_event(&output, outputCapacity, event);
    }
}

void GuardedLv2Instance::deactivate()
{
    if (juce.deactivate != nullptr)
        juce.deactivate(handle);
}

LV2_Handle GuardedLv2Instance::juceHandle() const
{
    return handle;
}

bool GuardedLv2Instance::usesStandIn() const
{
    return hostAtomOutput == nullptr ||
           std::any_of(hostAudio.begin(), hostAudio.end(), [](const float* port) { return port == nullptr; });
}

void GuardedLv2Instance::silenceHostOutputs(std::uint32_t sampleCount)
{
    for (std::uint32_t port = numAudioInputs; port < numAudioPorts; ++port)
        if (hostAudio[port] != nullptr)
            std::fill(hostAudio[port], hostAudio[port] + sampleCount, 0.0f);
    if (hostAtomOutput != nullptr)
    {
        auto* sequence = static_cast<LV2_Atom_Sequence*>(hostAtomOutput);
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        sequence->atom.type = sequenceType;
        sequence->body = {0, 0};
    }
}

// Hosts announce the space of an atom output before every block; for the scratch, that is
// done here.
void GuardedLv2Instance::resetAtomScratch()
{
    auto* atom = reinterpret_cast<LV2_Atom*>(atomScratch.data());
    atom->size = static_cast<std::uint32_t>(atomScratchBytes - sizeof(LV2_Atom));
    atom->type = 0;
}
