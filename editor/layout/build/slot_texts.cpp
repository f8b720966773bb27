/*
 * Turns a slot's topology, file paths and high-pass state into the label strings of its IR file
 * sub-page. Fixed words come from the slot's entry in file_texts, and paths are shortened by
 * crop_file_name. The build-time variant runs the redraw variant first and replaces one field, so
 * the two agree on the rest.
 */
#include "editor/layout/build/slot_texts.h"

#include <algorithm>
#include <cstdio>

#include "editor/layout/pages/ir_file_page.h"
#include "platform/file_paths.h"

namespace halvane_layout {
namespace {

std::string b_path_text(slot_file_texts const& t, std::string const& path_b) {
  return std::string(t.b_prefix) + (path_b.empty() ? t.eject_hint : crop_file_name(path_b, crop_path_length));
}

}  // namespace

file_name_texts file_name_texts_for(int slot, int topology, std::string const& path_a, std::string const& path_b) {
  slot_file_texts const& t = file_texts.at(static_cast<size_t>(slot));
  file_name_texts out;
  // An empty IR-A shows the eject hint, in the Tressel IR topology too.
  if (path_a.empty())
    out.a = t.a_empty;
  else
    out.a = std::string(topology == topology_tressel ? t.stacked_prefix : t.a_prefix) +
            crop_file_name(path_a, crop_path_length);
  // The parallel and mono-stereo topologies take fixed texts, so path_b plays no part in them.
  if (topology == topology_parallel)
    out.b = t.b_parallel;
  else if (topology == topology_mono_stereo)
    out.b = t.b_mono;
  else if (topology == topology_tressel)
    out.b = "";  // the IR-B label is hidden in the Tressel IR topology
  else
    out.b = b_path_text(t, path_b);
  return out;
}

file_name_texts built_file_name_texts(int slot, int topology, std::string const& path_a, std::string const& path_b) {
  file_name_texts out = file_name_texts_for(slot, topology, path_a, path_b);
  // The call above left this label empty, so it is filled here from the path.
  if (topology == topology_tressel) out.b = b_path_text(file_texts.at(static_cast<size_t>(slot)), path_b);
  return out;
}

std::string high_pass_text(bool on, float engine_hz) {
  if (!on) return "HPF: Off";
  // The floor is applied before the unit is chosen, so 0 gives "HPF: 20 Hz". Exactly 1000 stays in
  // Hz, 1500 gives "HPF: 1.5 kHz", and the integer cast drops fractions, so 440.9 reads 440.
  float const f = std::max(20.0f, engine_hz);
  char text[64];
  if (f > 1000.0f)
    std::snprintf(text, sizeof text, "HPF: %.1f kHz", static_cast<double>(f / 1000.0f));
  else
    std::snprintf(text, sizeof text, "HPF: %d Hz", static_cast<int>(f));
  return text;
}

}  // namespace halvane_layout
