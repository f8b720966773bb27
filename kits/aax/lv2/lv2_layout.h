// How an effect's instances appear as LV2 plug-ins: one plug-in per stem configuration, and the port list
// of each. The .ttl writer and the running front both take their port numbers from here.
//
// Ports, in order: audio inputs, audio outputs, one control input per host parameter (registration order,
// the master bypass left out), "enabled" (lv2:enabled: the front's own click-free bypass), one control output
// per meter, "latency" (lv2:latency), "control", an optional atom input for the host transport
// (time:Position), for file choices (patch:Set of a file property, handed to the plug-in as a custom-data
// block) and for requests of them (patch:Get), "notify", an optional atom output on which the files the
// plug-in holds are reported (patch:Set), and "freewheel" (lv2:freeWheeling), on which a host says that it runs
// offline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kits/aax/aax_types.h"
#include "kits/aax/host_core/plugin_instance.h"

namespace aax_lv2 {

struct configuration {
  AAX_EStemFormat input, output;
  char const* suffix;  // of the plug-in URI and the .ttl file name
  char const* label;   // appended to the effect's name
};
inline constexpr configuration configurations[3] = {
    {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, "mono", "mono"},
    {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, "mono-stereo", "mono to stereo"},
    {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, "stereo", "stereo"},
};

// The plug-in URI of a configuration: "urn:" + effect identifier + ":" + suffix.
std::string plugin_uri(std::string const& effect_id, configuration const& c);

// A file the plug-in takes as a custom-data block holding its path (NUL-padded to the block's size).
struct file_property {
  char const* key;    // property URI: "urn:" + effect identifier + ":" + key
  char const* label;
  AAX_CTypeID block;  // custom-data block that takes the path
  uint32_t size;      // bytes of that block; paths are at most size - 1 bytes
};
// The URI of the editor's X11 UI: "urn:" + effect identifier + ":ui".
std::string ui_uri(std::string const& effect_id);
std::string property_uri(std::string const& effect_id, file_property const& f);

// The key under which the plug-in's state (its chunk record) is saved: "urn:" + effect identifier + ":state".
std::string state_key_uri(std::string const& effect_id);
// The key of the control ports' values the front last saw, saved beside the chunk: "urn:" + effect identifier
// + ":state-ports-seen" (after the chunk's key both in mapping and in text order, so that hosts that sort a
// state's properties either way save them in the same order).
std::string ports_seen_key_uri(std::string const& effect_id);

struct port_layout {
  uint32_t audio_in = 0, audio_out = 0, controls = 0, meters = 0;

  uint32_t first_audio_in() const { return 0; }
  uint32_t first_audio_out() const { return audio_in; }
  uint32_t first_control() const { return audio_in + audio_out; }
  uint32_t enabled() const { return first_control() + controls; }
  uint32_t first_meter() const { return enabled() + 1; }
  uint32_t latency() const { return first_meter() + meters; }
  uint32_t control() const { return latency() + 1; }
  uint32_t notify() const { return control() + 1; }
  uint32_t freewheel() const { return notify() + 1; }
  uint32_t count() const { return freewheel() + 1; }
};

// The host parameters that get control ports: every registered one but the master bypass.
std::vector<int> control_parameters(std::vector<aax_host::parameter_info> const& parameters, bool has_bypass,
                                    std::string const& bypass_id);

// A parameter of 3 to 127 steps is offered as an enumeration of its steps. A port value v stands for step
// min(steps - 1, floor(v * steps)), so every value of the range names a step and the top value the last one;
// the plug-in is handed the middle of that step, which its own reading of the value puts in the same step.
// The scale points sit at the middles too. Other parameters: 0.
int32_t enumerated_steps(aax_host::parameter_info const& p);
float step_middle(int32_t steps, int32_t step);
float port_to_parameter(int32_t enumerated_steps, float port_value);

// Port symbols: the parameter identifier made a valid, unique LV2 symbol.
std::vector<std::string> control_symbols(std::vector<aax_host::parameter_info> const& parameters,
                                         std::vector<int> const& controls);

}  // namespace aax_lv2
