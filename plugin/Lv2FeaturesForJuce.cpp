#include "Lv2FeaturesForJuce.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// Ours first: JUCE takes the first option of a key, and stops at the first without a value.
std::vector<LV2_Options_Option> optionsForJuce(const LV2_Feature* hostOptions, const LV2_URID_Map& map,
                                               const std::int32_t& maxBlockLength)
{
    std::vector<LV2_Options_Option> options{
        {LV2_OPTIONS_INSTANCE, 0, map.map(map.handle, LV2_BUF_SIZE__maxBlockLength), sizeof(maxBlockLength),
         map.map(map.handle, LV2_ATOM__Int), &maxBlockLength}};
    if (hostOptions != nullptr && hostOptions->data != nullptr)
        for (auto option = static_cast<const LV2_Options_Option*>(hostOptions->data); option->key != 0;
             ++option)
            if (option->value != nullptr)
                options.push_back(*option);
    options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    return options;
}
} // namespace

Lv2FeaturesForJuce::Lv2FeaturesForJuce(const LV2_Feature* const* hostFeatures, const LV2_URID_Map& map,
                                       std::int32_t blockLength)
    : maxBlockLength(blockLength),
      options(optionsForJuce(find(hostFeatures, LV2_OPTIONS__options), map, maxBlockLength)),
      // LV2 hands feature data over as void*; JUCE only reads the map.
      mapFeature{LV2_URID__map, const_cast<LV2_URID_Map*>(&map)},
      optionsFeature{LV2_OPTIONS__options, options.data()},
      boundedBlockLengthFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr}
{
    const LV2_Feature* ours[] = {&mapFeature, &optionsFeature, &boundedBlockLengthFeature};
    const auto replaced = [&ours](const LV2_Feature& feature) {
        const auto sameUri = [&feature](const LV2_Feature* own) { return std::strcmp(own->URI, feature.URI) == 0; };
        return std::any_of(std::begin(ours), std::end(ours), sameUri);
    };
    for (auto feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
        if (!replaced(**feature))
            features.push_back(*feature);
    features.insert(features.end(), std::begin(ours), std::end(ours));
    features.push_back(nullptr);
}

const LV2_Feature* const* Lv2FeaturesForJuce::get() const
{
    return features.data();
}

const LV2_Feature* Lv2FeaturesForJuce::find(const LV2_Feature* const* features, const char* uri)
{
    for (auto feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp((*feature)->URI, uri) == 0)
            return *feature;
    return nullptr;
}
