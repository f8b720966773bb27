// A host's first steps: a liblilv world loaded from LV2_PATH as it stands, and one plug-in found in it.
#pragma once

#include <lilv/lilv.h>

// A new world in `world` (the caller frees it) and the plug-in of `uri` in it; null when the world lacks it.
inline LilvPlugin const* load_lv2_plugin(LilvWorld*& world, char const* uri) {
  world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* node = lilv_new_uri(world, uri);
  LilvPlugin const* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
  lilv_node_free(node);
  return plugin;
}
