#pragma once

#include <lv2/urid/urid.h>

#include <functional>
#include <map>
#include <string>

// A URID map of the plug-in's own, for a host that offers none: lv2apply instantiates with no
// features at all, and JUCE's wrapper cannot start without a map. Such a host exchanges no
// events or state with the plug-in, so the numbers are the plug-in's alone. JUCE and our entry
// points map their URIs while they are instantiated, never on the audio thread.
class Lv2UridTable
{
public:
    Lv2UridTable() = default;
    Lv2UridTable(const Lv2UridTable&) = delete;
    Lv2UridTable& operator=(const Lv2UridTable&) = delete;

    const LV2_URID_Map& map() const;

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);

    std::map<std::string, LV2_URID, std::less<>> urids;
    const LV2_URID_Map feature{this, mapUri};
};
