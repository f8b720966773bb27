// Writes the .ttl files of an LV2 bundle from an effect's description and its registered parameters.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kits/aax/host_core/plugin_instance.h"
#include "kits/aax/host_core/recorded_description.h"
#include "kits/aax/lv2/lv2_layout.h"

namespace aax_lv2 {

// A value a control port offers by name.
struct scale_point {
  double value;
  std::string label;
};

struct bundle_source {
  aax_host::recorded_collection const* collection = nullptr;
  aax_host::effect_description const* effect = nullptr;
  std::vector<aax_host::parameter_info> parameters;  // registration order
  bool has_bypass = false;
  std::string bypass_id;
  // Display text of a parameter (by position) at a normalised value, for the labels of stepped parameters.
  std::function<std::string(int, double)> value_text;
  // The values a parameter (by position) takes as a few named choices; empty for any other. Its port offers
  // only these (lv2:enumeration) and is never declared on/off, whatever its step count.
  std::function<std::vector<scale_point>(int)> choices;
  // Whether a parameter (by position) plays on above 0 and off at 0, as a host reads a toggle: its port is on/off
  // (lv2:toggled) whatever its step count. A parameter of 2 steps without named choices always is.
  std::function<bool(int)> toggled;
  std::vector<file_property> files;  // offered as patch:writable file parameters
  std::string binary;      // path of the shared object inside the bundle
  std::string file_stem;   // the .ttl files are <stem>-<suffix>.ttl
  bool with_ui = false;    // the binary also offers the X11 editor (ui_uri) for every plug-in
  std::string license;     // doap:license of every plug-in; none when empty
  // The plug-ins' version, in the manifest (the URI holds the major one): even numbers mark a release, minor 0
  // an experimental plug-in that hosts may hide.
  int minor_version = 0, micro_version = 0;
};

// Writes manifest.ttl and one .ttl per configuration the effect offers into `folder` (which must exist).
// Throws std::runtime_error when a file cannot be written.
void write_bundle_ttl(std::string const& folder, bundle_source const& source);

}  // namespace aax_lv2
