// What the view's bulk passes over its controls need to know: which host parameter each control kind may be
// bound to, the controls that mirror a parameter under a tag of their own, and which sliders drag at a zoom
// of their own. Parameters are named by identifier and resolved against the parameter table at compile time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/parameter_table.h"

namespace bulk_setup {

enum class bound_kind : uint8_t { knob, slider, button, none };

// One identifier, or a run of five bands: prefix + '1'..'5' + suffix.
struct id_pattern {
  std::string_view prefix;
  std::string_view suffix = {};
  int bands = 0;  // 0: the prefix is the whole identifier
};

constexpr int index_of(std::string_view id) {
  for (parameter_row const& row : parameter_table)
    if (id == row.id) return row.index;
  return -1;
}

// Index of band b (0-based) of a pattern; the identifier itself when it has no bands.
constexpr int index_of(id_pattern const& p, int b) {
  if (p.bands == 0) return index_of(p.prefix);
  for (parameter_row const& row : parameter_table) {
    std::string_view const id = row.id;
    if (id.size() == p.prefix.size() + 1 + p.suffix.size() && id.starts_with(p.prefix) &&
        id[p.prefix.size()] == static_cast<char>('1' + b) && id.ends_with(p.suffix))
      return row.index;
  }
  return -1;
}

constexpr int count_of(id_pattern const& p) { return p.bands == 0 ? 1 : p.bands; }

// Parameters whose own control (tag = index) is an on/off button.
inline constexpr id_pattern button_parameters[] = {
    {"master_stereo_mono"}, {"master_mixer_modulation_order"},
    {"ir1_toggle"}, {"ir1_normalise"}, {"ir1_stereo_mono"}, {"ir1_reverse"},
    {"ir1_adshr_a_alpha_inv"}, {"ir1_adshr_d_alpha_inv"}, {"ir1_adshr_r_alpha_inv"}, {"ir1_cross_channel"},
    {"ir2_toggle"}, {"ir2_normalise"}, {"ir2_stereo_mono"}, {"ir2_reverse"},
    {"ir2_adshr_a_alpha_inv"}, {"ir2_adshr_d_alpha_inv"}, {"ir2_adshr_r_alpha_inv"}, {"ir2_cross_channel"},
    {"ir1_flt_master_toggle"}, {"ir1_flt", "_toggle", 5}, {"ir2_flt_master_toggle"}, {"ir2_flt", "_toggle", 5},
    {"ir1_flt", "_freq_mod_shape", 5}, {"ir2_flt", "_freq_mod_shape", 5},
    {"ir1_flt", "_gain_mod_shape", 5}, {"ir2_flt", "_gain_mod_shape", 5},
    {"flt_master_toggle"}, {"flt", "_toggle", 5},
    {"chorus_master_toggle"}, {"chorus_ir1_toggle"}, {"chorus_ir2_toggle"}, {"ir1_ir2_chain"},
    {"master_delay_l_toggle"}, {"master_delay_r_toggle"}, {"master_delay_l_tempo_lock"}, {"master_delay_r_tempo_lock"},
    {"ir1_delay_l_toggle"}, {"ir1_delay_r_toggle"}, {"ir1_delay_l_tempo_lock"}, {"ir1_delay_r_tempo_lock"},
    {"ir2_delay_l_toggle"}, {"ir2_delay_r_toggle"}, {"ir2_delay_l_tempo_lock"}, {"ir2_delay_r_tempo_lock"},
    {"ir1_sts_high_pass_toggle"}, {"ir2_sts_high_pass_toggle"},
    {"ir1_stacked_head_permit_mod"}, {"ir2_stacked_head_permit_mod"},
};

// Parameters whose own control is a horizontal slider.
inline constexpr id_pattern slider_parameters[] = {
    {"ir1_adshr_a_alpha"}, {"ir1_adshr_d_alpha"}, {"ir1_adshr_r_alpha"},
    {"ir1_er_size"}, {"ir1_er_diffusion"}, {"ir1_er_distance"}, {"ir1_er_position"}, {"ir1_er_separation"},
    {"ir1_er_depth"}, {"ir1_tail_length"}, {"ir1_tail_diffusion"}, {"ir1_tail_diffuse_length"},
    {"ir2_adshr_a_alpha"}, {"ir2_adshr_d_alpha"}, {"ir2_adshr_r_alpha"},
    {"ir2_er_size"}, {"ir2_er_diffusion"}, {"ir2_er_distance"}, {"ir2_er_position"}, {"ir2_er_separation"},
    {"ir2_er_depth"}, {"ir2_tail_length"}, {"ir2_tail_diffusion"}, {"ir2_tail_diffuse_length"},
    {"ir1_sts_relative_gain"}, {"ir1_sts_high_pass_freq"}, {"ir1_sts_pre_delay"},
    {"ir2_sts_relative_gain"}, {"ir2_sts_high_pass_freq"}, {"ir2_sts_pre_delay"},
    {"ir1_stacked_head_tail_mix"}, {"ir2_stacked_head_tail_mix"}, {"ir1_stacked_rate"}, {"ir2_stacked_rate"},
};

// Parameters no control is bound to: their controls keep the kit's own mouse handling.
inline constexpr id_pattern unbound_parameters[] = {
    {"master_wet_lock_ignore"}, {"ir1_topology"}, {"ir2_topology"}, {"ir1_tail_variant"},
    {"ir2_tail_variant"}, {"ir1_flt", "_mode", 5}, {"ir2_flt", "_mode", 5}, {"flt", "_mode", 5},
    {"master_gain_lock_status"}, {"master_mix_lock_status"}, {"ir1_sts_toggle"}, {"ir2_sts_toggle"},
    {"automated_prog_num_sel"}, {"master_ir1_ir2_mix_law"},
    {"pitch_mod_ir1_split_point"}, {"pitch_mod_ir1_section1_toggle"}, {"pitch_mod_ir1_section1_mod_rate"},
    {"pitch_mod_ir1_section1_mod_depth"}, {"pitch_mod_ir1_section2_toggle"}, {"pitch_mod_ir1_section2_mod_rate"},
    {"pitch_mod_ir1_section2_mod_depth"},
    {"pitch_mod_ir2_split_point"}, {"pitch_mod_ir2_section1_toggle"}, {"pitch_mod_ir2_section1_mod_rate"},
    {"pitch_mod_ir2_section1_mod_depth"}, {"pitch_mod_ir2_section2_toggle"}, {"pitch_mod_ir2_section2_mod_rate"},
    {"pitch_mod_ir2_section2_mod_depth"},
};

// Controls that mirror a parameter under their own tags, first_tag + band for a run of bands. The display's
// IR EQ master toggles (418, 419) and chain toggles (424, 425) are not among them: they keep the kit's own
// mouse handling.
struct mirror_row {
  int first_tag;
  bound_kind kind;
  id_pattern bound_to;
};

inline constexpr mirror_row mirror_rows[] = {
    {416, bound_kind::button, {"ir1_toggle"}},
    {417, bound_kind::button, {"ir2_toggle"}},
    {420, bound_kind::button, {"flt_master_toggle"}},
    {421, bound_kind::button, {"chorus_master_toggle"}},
    {422, bound_kind::button, {"chorus_ir1_toggle"}},
    {423, bound_kind::button, {"chorus_ir2_toggle"}},
    {426, bound_kind::button, {"master_delay_l_toggle"}},
    {427, bound_kind::button, {"master_delay_r_toggle"}},
    {428, bound_kind::button, {"ir1_delay_l_toggle"}},
    {429, bound_kind::button, {"ir1_delay_r_toggle"}},
    {430, bound_kind::button, {"ir2_delay_l_toggle"}},
    {431, bound_kind::button, {"ir2_delay_r_toggle"}},
    {432, bound_kind::button, {"flt", "_toggle", 5}},
    {437, bound_kind::slider, {"flt", "_gain", 5}},
    {442, bound_kind::slider, {"flt", "_freq", 5}},
    {447, bound_kind::slider, {"flt", "_q", 5}},
    {457, bound_kind::button, {"ir1_flt", "_toggle", 5}},
    {462, bound_kind::slider, {"ir1_flt", "_gain", 5}},
    {467, bound_kind::slider, {"ir1_flt", "_freq", 5}},
    {472, bound_kind::slider, {"ir1_flt", "_q", 5}},
    {482, bound_kind::button, {"ir2_flt", "_toggle", 5}},
    {487, bound_kind::slider, {"ir2_flt", "_gain", 5}},
    {492, bound_kind::slider, {"ir2_flt", "_freq", 5}},
    {497, bound_kind::slider, {"ir2_flt", "_q", 5}},
    {552, bound_kind::knob, {"ir1_gain"}},
    {553, bound_kind::knob, {"ir2_gain"}},
};

// Sliders that drag always fine, at the dial zoom divided by the row's divisor; in this order. A row names
// either its parameters' own sliders (first_tag -1) or a run of mirror tags.
struct slider_zoom_row {
  int first_tag;  // -1: the sliders tagged with the pattern's parameters
  id_pattern sliders;
  int count;      // mirror tags from first_tag
  float divisor;
};

inline constexpr slider_zoom_row slider_zoom_rows[] = {
    {-1, {"ir1_adshr_a_alpha"}, 1, 1.0f},
    {-1, {"ir1_adshr_d_alpha"}, 1, 1.0f},
    {-1, {"ir1_adshr_r_alpha"}, 1, 1.0f},
    {-1, {"ir2_adshr_a_alpha"}, 1, 1.0f},
    {-1, {"ir2_adshr_d_alpha"}, 1, 1.0f},
    {-1, {"ir2_adshr_r_alpha"}, 1, 1.0f},
    {437, {}, 15, 1.0f},  // post EQ gain, frequency and Q mirrors
    {462, {}, 15, 1.0f},  // IR1 EQ
    {487, {}, 15, 1.0f},  // IR2 EQ
    {-1, {"ir1_stacked_head_tail_mix"}, 1, 1.5f},
    {-1, {"ir2_stacked_head_tail_mix"}, 1, 1.5f},
    {-1, {"ir1_stacked_rate"}, 1, 2.5f},
    {-1, {"ir2_stacked_rate"}, 1, 2.5f},
};

struct binding {
  bound_kind kind = bound_kind::none;
  int index = -1;  // parameter the control edits
};

inline constexpr int first_mirror_tag = 416;
inline constexpr int last_mirror_tag = 553;

// Every tag's binding and slider zoom, worked out once from the tables above.
struct binding_map {
  std::array<binding, last_mirror_tag + 1> by_tag{};
  std::array<float, last_mirror_tag + 1> zoom_divisor{};  // 0: the slider keeps the kit's zoom and mode
  int buttons = 0, sliders = 0, unbound = 0, mirrors = 0;  // resolved entries, for the checks below
};

constexpr binding_map make_binding_map() {
  binding_map m;
  for (int i = 0; i < host_parameter_count; ++i) m.by_tag[static_cast<size_t>(i)] = {bound_kind::knob, i};
  auto mark = [&m](auto const& patterns, bound_kind kind, int& resolved) {
    for (id_pattern const& p : patterns)
      for (int b = 0; b < count_of(p); ++b)
        if (int const i = index_of(p, b); i >= 0) {
          m.by_tag[static_cast<size_t>(i)] = {kind, kind == bound_kind::none ? -1 : i};
          ++resolved;
        }
  };
  mark(button_parameters, bound_kind::button, m.buttons);
  mark(slider_parameters, bound_kind::slider, m.sliders);
  mark(unbound_parameters, bound_kind::none, m.unbound);
  for (mirror_row const& r : mirror_rows)
    for (int b = 0; b < count_of(r.bound_to); ++b)
      if (int const i = index_of(r.bound_to, b); i >= 0) {
        m.by_tag[static_cast<size_t>(r.first_tag + b)] = {r.kind, i};
        ++m.mirrors;
      }
  for (slider_zoom_row const& r : slider_zoom_rows) {
    if (r.first_tag < 0) {
      if (int const i = index_of(r.sliders, 0); i >= 0) m.zoom_divisor[static_cast<size_t>(i)] = r.divisor;
    } else {
      for (int t = r.first_tag; t < r.first_tag + r.count; ++t) m.zoom_divisor[static_cast<size_t>(t)] = r.divisor;
    }
  }
  return m;
}

inline constexpr binding_map bindings = make_binding_map();

static_assert(bindings.buttons == 76, "76 parameters have an on/off button");
static_assert(bindings.sliders == 34, "34 parameters have a slider");
static_assert(bindings.unbound == 40, "40 parameters have no bound control");
static_assert(bindings.mirrors == 74, "74 mirror controls");

// What a control with this tag is bound to: its own parameter or the one it mirrors; {none, -1} for any
// other tag.
constexpr binding binding_of(long tag) {
  return tag >= 0 && tag <= last_mirror_tag ? bindings.by_tag[static_cast<size_t>(tag)] : binding{};
}

// The divisor of a slider's zoom; 0 for a slider that keeps the kit's zoom and mode.
constexpr float slider_zoom_divisor(long tag) {
  return tag >= 0 && tag <= last_mirror_tag ? bindings.zoom_divisor[static_cast<size_t>(tag)] : 0.0f;
}

}  // namespace bulk_setup
