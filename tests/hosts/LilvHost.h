#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A minimal LV2 host on lilv, the library most Linux hosts load LV2 plug-ins with: it reads
// the bundle's description from disk, instantiates the plug-in with the features JUCE's
// plug-ins require (URID map, options carrying the block length, bounded block length) or
// with fewer, as other hosts do, and connects ports by symbol, or leaves them unconnected.
// What a host offers at instantiation; by default all that JUCE's own wrapper requires.
struct OfferedFeatures
{
    bool uridMap = true;
    bool options = true;
    bool maxBlockLength = true; // among the options; without it they carry a nominal length
    bool boundedBlockLength = true;
};

class LilvHost
{
public:
    LilvHost(const char* bundleFolder, const char* pluginUri);
    ~LilvHost();
    LilvHost(const LilvHost&) = delete;
    LilvHost& operator=(const LilvHost&) = delete;

    bool foundPlugin() const;

    // What the description says of a port.
    struct PortDescription
    {
        bool exists;
        std::uint32_t index;
        bool isInput, isAudio, connectionOptional;
        std::string designation; // empty without one
    };
    PortDescription describe(const char* symbol) const;

    bool instantiate(double sampleRate, std::int32_t maxBlockLength, const OfferedFeatures& offered = {});
    void connect(const char* symbol, void* data);
    void activate();
    void run(std::uint32_t sampleCount);
    void deactivate();

    LV2_URID urid(const char* uri);
    LV2_URID_Map& uridMap();
    std::string uriOf(LV2_URID urid) const; // empty if never mapped

    // The plug-in's state as lilv takes it for a host's saved session, and its restoration.
    struct StateDeleter
    {
        void operator()(LilvState* state) const { lilv_state_free(state); }
    };
    using State = std::unique_ptr<LilvState, StateDeleter>;
    State saveState();
    void restoreState(const LilvState& state);

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const void* noPortValue(const char* symbol, void* host, std::uint32_t* size, std::uint32_t* type);
    LilvNode* uriNode(const char* uri) const;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::unordered_map<std::string, LV2_URID> urids;
    LV2_URID_Map map{this, mapUri};
    std::int32_t blockLength = 0;
};
