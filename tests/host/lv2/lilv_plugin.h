// A host's first steps: a liblilv world loaded from LV2_PATH as it stands, and one plug-in found in it.
#pragma once

#include <lilv/lilv.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

// A new world in `world` (the caller frees it) and the plug-in of `uri` in it; null when the world lacks it.
inline LilvPlugin const* load_lv2_plugin(LilvWorld*& world, char const* uri) {
  world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* node = lilv_new_uri(world, uri);
  LilvPlugin const* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
  lilv_node_free(node);
  return plugin;
}

// The plug-in installed as the README says, into `folder`: the shipped settings beside the bundle, the factory folder
// in a library of its own, the preferences in a folder of their own; then found as load_lv2_plugin finds it.
inline LilvPlugin const* load_installed_lv2_plugin(LilvWorld*& world, char const* uri,
                                                   testing_support::scoped_environment& env, std::string const& folder) {
  env.set("HALVANE_PREFERENCES_DIR", folder + "/preferences");
  env.set("HALVANE_BUNDLE_DIR", HALVANE_BUILD_DIR "/halvane.lv2");
  env.set("HALVANE_LIBRARY_DIR", folder + "/library");
  std::filesystem::create_directories(folder + "/library");
  std::filesystem::copy(HALVANE_BUILD_DIR "/Library", folder + "/library", std::filesystem::copy_options::recursive);
  env.set("LV2_PATH", HALVANE_BUILD_DIR);
  return load_lv2_plugin(world, uri);
}
