#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <vector>

// The features JUCE's LV2 wrapper is instantiated with. JUCE 7.0.5 refuses a host that offers
// no URID map, no options feature, no maximum block length among its options or no bounded
// block length, as FFmpeg's lv2 filter (and mpv through it) and lv2apply do. Our entry points
// bound every block JUCE runs themselves (they cut longer ones into pieces), so JUCE is given
// the host's features with the bounded block length added, the URID map the entry points use
// (the host's, or their own) and, first among the host's options, the block length they chose.
// It need only last as long as JUCE's instantiate: JUCE keeps a copy of the map and nothing
// else of it.
class Lv2FeaturesForJuce
{
public:
    Lv2FeaturesForJuce(const LV2_Feature* const* hostFeatures, const LV2_URID_Map& map,
                       std::int32_t blockLength);
    Lv2FeaturesForJuce(const Lv2FeaturesForJuce&) = delete;
    Lv2FeaturesForJuce& operator=(const Lv2FeaturesForJuce&) = delete;

    // Null-terminated, as LV2 passes features.
    const LV2_Feature* const* get() const;

    // The host's feature of this URI, or null.
    static const LV2_Feature* find(const LV2_Feature* const* features, const char* uri);

private:
    const std::int32_t maxBlockLength;
    std::vector<LV2_Options_Option> options;
    const LV2_Feature mapFeature;
    const LV2_Feature optionsFeature;
    const LV2_Feature boundedBlockLengthFeature;
    std::vector<const LV2_Feature*> features;
};
