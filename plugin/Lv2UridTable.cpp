#include "Lv2UridTable.h"

const LV2_URID_Map& Lv2UridTable::map() const
{
    return feature;
}

// URIDs start at 1: 0 means no URI.
LV2_URID Lv2UridTable::mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& urids = static_cast<Lv2UridTable*>(handle)->urids;
    return urids.try_emplace(uri, static_cast<LV2_URID>(urids.size() + 1)).first->second;
}
