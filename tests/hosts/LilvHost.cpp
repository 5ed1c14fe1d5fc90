#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{
struct NodeDeleter
{
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;
} // namespace

LilvHost::LilvHost(const char* bundleFolder, const char* pluginUri) : world(lilv_world_new())
{
    const Node path(lilv_new_string(world, bundleFolder));
    lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path.get());
    lilv_world_load_all(world);
    const Node uri(uriNode(pluginUri));
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri.get());
}

LilvHost::~LilvHost()
{
    if (instance != nullptr)
        lilv_instance_free(instance);
    lilv_world_free(world);
}

bool LilvHost::foundPlugin() const
{
    return plugin != nullptr;
}

LilvHost::PortDescription LilvHost::describe(const char* symbol) const
{
    const Node symbolNode(lilv_new_string(world, symbol));
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbolNode.get());
    if (port == nullptr)
        return {false, 0, false, false, false, {}};

    const Node input(uriNode(LV2_CORE__InputPort)), audio(uriNode(LV2_CORE__AudioPort)),
        optional(uriNode(LV2_CORE__connectionOptional)), designationKey(uriNode(LV2_CORE__designation));
    const Node designation(lilv_port_get(plugin, port, designationKey.get()));
    return {true,
            lilv_port_get_index(plugin, port),
            lilv_port_is_a(plugin, port, input.get()),
            lilv_port_is_a(plugin, port, audio.get()),
            lilv_port_has_property(plugin, port, optional.get()),
            designation != nullptr ? lilv_node_as_uri(designation.get()) : ""};
}

bool LilvHost::instantiate(double sampleRate, std::int32_t maxBlockLength, const OfferedFeatures& offered)
{
    blockLength = maxBlockLength;
    const auto lengthKey =
        offered.maxBlockLength ? LV2_BUF_SIZE__maxBlockLength : LV2_BUF_SIZE__nominalBlockLength;
    LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, urid(lengthKey), sizeof(blockLength), urid(LV2_ATOM__Int), &blockLength},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    std::vector<const LV2_Feature*> features;
    for (const auto& [offers, feature] :
         {std::pair{offered.uridMap, &mapFeature}, std::pair{offered.options, &optionsFeature},
          std::pair{offered.boundedBlockLength, &boundedFeature}})
        if (offers)
            features.push_back(feature);
    features.push_back(nullptr);
    // lv2apply, which offers nothing, passes no list at all.
    instance = lilv_plugin_instantiate(plugin, sampleRate, features.size() > 1 ? features.data() : nullptr);
    return instance != nullptr;
}

void LilvHost::connect(const char* symbol, void* data)
{
    lilv_instance_connect_port(instance, describe(symbol).index, data);
}

void LilvHost::activate()
{
    lilv_instance_activate(instance);
}

void LilvHost::run(std::uint32_t sampleCount)
{
    lilv_instance_run(instance, sampleCount);
}

void LilvHost::deactivate()
{
    lilv_instance_deactivate(instance);
}

LV2_URID LilvHost::urid(const char* uri)
{
    return urids.try_emplace(uri, static_cast<LV2_URID>(urids.size() + 1)).first->second;
}

std::string LilvHost::uriOf(LV2_URID urid) const
{
    for (const auto& [uri, mapped] : urids)
        if (mapped == urid)
            return uri;
    return {};
}

LV2_URID_Map& LilvHost::uridMap()
{
    return map;
}

// Only the state interface's part is of interest; the control ports' values are the host's.
LilvHost::State LilvHost::saveState()
{
    return State(lilv_state_new_from_instance(plugin, instance, &map, nullptr, nullptr, nullptr, nullptr,
                                              noPortValue, this, 0, nullptr));
}

void LilvHost::restoreState(const LilvState& state)
{
    lilv_state_restore(&state, instance, nullptr, nullptr, 0, nullptr);
}

const void* LilvHost::noPortValue(const char*, void*, std::uint32_t* size, std::uint32_t* type)
{
    *size = 0;
    *type = 0;
    return nullptr;
}

LV2_URID LilvHost::mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<LilvHost*>(handle)->urid(uri);
}

LilvNode* LilvHost::uriNode(const char* uri) const
{
    return lilv_new_uri(world, uri);
}
