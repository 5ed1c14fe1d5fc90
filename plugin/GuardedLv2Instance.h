#pragma once

#include "Lv2ParameterReport.h"
#include "Lv2UridTable.h"

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One instance of the LV2 plug-in as a host holds it: JUCE's instance, and stand-ins for the
// ports the host leaves unconnected. LV2 allows a host to leave a port unconnected (null),
// but JUCE 7.0.5 copies every audio input through its pointer and writes the atom output
// through its pointer, so a host doing so would crash. Every audio port and the atom output
// are therefore connected to a stand-in at instantiation, and again whenever the host
// connects one to nothing: silence for an input, scratch for an output, sized for the longest
// block the host announced, so that run() never allocates. A block longer than announced is
// run in pieces of the announced length, the most JUCE's wrapper and the processor were prepared
// for. A host that announces no block length (FFmpeg's lv2 filter, lv2apply) gets a default
// one, with the same pieces beyond it, and one that offers no URID map (lv2apply) a map of the
// plug-in's own. It also answers the hosts' patch:Get requests, which JUCE ignores (see
// Lv2ParameterReport).
class GuardedLv2Instance
{
public:
    // JUCE's ports: the audio inputs, the audio outputs, then the atom input and output.
    static constexpr std::uint32_t numAudioInputs = 4;
    static constexpr std::uint32_t numAudioOutputs = 2;
    static constexpr std::uint32_t numAudioPorts = numAudioInputs + numAudioOutputs;
    static constexpr std::uint32_t atomInputPort = numAudioPorts;
    static constexpr std::uint32_t atomOutputPort = numAudioPorts + 1;
    // The longest block a host may announce; the audio path and the stand-ins are allocated
    // for it.
    static constexpr std::int64_t maxBlockLength = std::int64_t{1} << 20;
    // The block length for a host that announces none: longer than most hosts' blocks, so
    // that they seldom run in pieces, and short enough to cost little memory.
    static constexpr std::int64_t defaultBlockLength = 8192;

    // Null when the host announces an unusable block length or JUCE refuses it.
    static GuardedLv2Instance* instantiate(const LV2_Descriptor& juce, double sampleRate,
                                           const char* bundlePath, const LV2_Feature* const* features);
    ~GuardedLv2Instance();
    GuardedLv2Instance(const GuardedLv2Instance&) = delete;
    GuardedLv2Instance& operator=(const GuardedLv2Instance&) = delete;

    void connect(std::uint32_t port, void* data);
    void activate();
    void run(std::uint32_t sampleCount);
    void deactivate();

    // What JUCE's state interface and editor expect where a host passes the instance.
    LV2_Handle juceHandle() const;

private:
    GuardedLv2Instance(const LV2_Descriptor& juce, LV2_Handle handle, std::uint32_t blockLength,
                       LV2_URID sequenceType, std::unique_ptr<Lv2ParameterReport> report,
                       std::unique_ptr<Lv2UridTable> ownMap);

    bool usesStandIn() const;
    void silenceHostOutputs(std::uint32_t sampleCount);
    void resetAtomScratch();
    void runRestInPieces(std::uint32_t sampleCount, std::uint32_t outputCapacity);
    void appendScratchEvents(std::uint32_t offset, std::uint32_t outputCapacity);

    // JUCE's instance holds a copy of the map it was given; the table behind ours (null when
    // the host gave one) is kept until after JUCE's instance is gone.
    const std::unique_ptr<Lv2UridTable> ownMap;
    const LV2_Descriptor& juce;
    const LV2_Handle handle;
    const std::uint32_t capacity;
    const LV2_URID sequenceType;
    std::vector<float> silence;
    std::vector<float> scratch;
    std::vector<std::uint64_t> atomScratch; // 64-bit words: atoms are 8-byte aligned
    LV2_Atom_Sequence noEvents{};
    const std::unique_ptr<Lv2ParameterReport> report; // null if JUCE's processor was not found
    std::array<float*, numAudioPorts> hostAudio{};
    const LV2_Atom_Sequence* hostAtomInput = nullptr;
    void* hostAtomOutput = nullptr;
};
