#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
// The atom helpers (which the forge includes) declare their loop variables in parentheses,
// which GCC warns of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/urid/urid.h>

#include <cstdint>
#include <vector>

// Answers a host's patch:Get with the parameters' current values. JUCE's LV2 wrapper reports
// a parameter only when it changes and ignores patch:Get, so a host that asks (Ardour when it
// shows its controls, jalv when it starts) would never learn the values a plug-in starts with,
// restores from a saved state or holds after automation. Each requested parameter is answered
// with a patch:Set carrying the value JUCE itself would report, appended to the events JUCE
// has just written: nothing is allocated or locked on the audio thread.
class Lv2ParameterReport
{
public:
    // Maps the URIs through the host; the parameters' URIs are the ones JUCE writes into the
    // plug-in's description: the plug-in's URI, a colon and the parameter's ID.
    Lv2ParameterReport(juce::AudioProcessor& processor, const LV2_URID_Map& map, const char* pluginUri);

    // Audio thread: notes the patch:Get messages among a block's incoming events.
    void readRequests(const LV2_Atom_Sequence& input);
    // Audio thread: appends the answers to the block's outgoing events, as far as the space the
    // host gave for them (capacity, in bytes after the atom header) allows. A request that does
    // not fit is answered in a later block.
    void answer(LV2_Atom_Sequence& output, std::uint32_t capacity);

private:
    struct Reported
    {
        juce::AudioProcessorParameter* parameter;
        const juce::RangedAudioParameter* ranged; // null when the value is reported as it is
        LV2_URID urid;
    };

    void request(const LV2_Atom_Object& get);
    bool append(LV2_Atom_Sequence& output, std::uint32_t capacity, std::int64_t frame, const Reported& reported);

    std::vector<Reported> parameters;
    std::vector<char> requested; // per parameter
    bool anyRequested = false;
    LV2_Atom_Forge forge; // its atom types are the host's
    LV2_URID pluginUrid, blankType; // older hosts send objects as blank nodes
    LV2_URID patchGet, patchSet, patchProperty, patchValue, patchSubject;
};
