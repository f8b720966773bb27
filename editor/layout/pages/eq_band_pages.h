// The EQ band pages: one table for IR EQ band n of slot s (ten pages) and one for post-EQ band n (five).
// Knobs stand in 46-pixel columns; small knobs are set in by d so they centre on a large knob's square.
// The value boxes step right by uneven amounts, as the pages were drawn.
#pragma once

#include <array>
#include <optional>

#include "editor/layout/control_row.h"

namespace halvane_layout {

inline constexpr std::array<float, 5> band_frequency_defaults = {0.2f, 0.4f, 0.6f, 0.8f, 0.95f};

inline constexpr int eq_bands = 5;

// Which band of which equaliser (0 post, 1 IR1, 2 IR2; band 0 to 4) a parameter belongs to.
struct eq_band_ref {
  int eq;
  int band;
  constexpr bool operator==(eq_band_ref const&) const = default;
};

// Runs of band parameters: `per_band` consecutive indices per band from `first`, five bands.
struct eq_band_run {
  int eq;
  int first;
  int per_band;
};
inline constexpr std::array<eq_band_run, 9> eq_band_runs = {{
    {0, 215, 9},  // post: on, type, frequency and its modulation, gain and its modulation, Q
    {1, 80, 5},   // IR1: on, type, frequency, gain, Q
    {1, 131, 6},  // IR1 sweeps: frequency target, start, end; gain target, start, end
    {1, 191, 1},  // IR1 frequency sweep shapes
    {1, 201, 1},  // IR1 gain sweep shapes
    {2, 106, 5},
    {2, 161, 6},
    {2, 196, 1},
    {2, 206, 1},
}};

// The band a parameter belongs to; none for the EQ master switches, the LFO rates and every other index.
constexpr std::optional<eq_band_ref> eq_band_of(int index) {
  for (eq_band_run const& r : eq_band_runs)
    if (index >= r.first && index < r.first + eq_bands * r.per_band) return eq_band_ref{r.eq, (index - r.first) / r.per_band};
  return std::nullopt;
}

// Lefts of the value boxes and the type label under the knob row.
inline constexpr std::array<int, 10> ir_eq_box_lefts = {12, 58, 104, 149, 196, 242, 288, 333, 380, 426};
inline constexpr std::array<int, 8> post_eq_box_lefts = {13, 59, 104, 151, 197, 242, 289, 335};

// Small knob in the 46-pixel column at x, set in by d on both axes.
constexpr rect_rule small_knob_at(extent left, extent top) {
  return {left + d, top + d, left + d + w(small_knob_bitmap), top + d + w(small_knob_bitmap)};
}

// Value box of width 7 + K, 16 high, under a knob row that starts at y.
constexpr rect_rule box_under(int left, int knob_top) {
  return {left, knob_top + K, left + 7 + K, knob_top + 16 + K};
}

// Slot 0 or 1, band 0 to 4.
constexpr std::array<control_row, 23> ir_eq_band_rows(int slot, int band) {
  using namespace recipe;
  int const P = 80 + 26 * slot + 5 * band;   // on, type, frequency, gain, Q
  int const M = 131 + 30 * slot + 6 * band;  // frequency target, start, end; gain target, start, end
  int const F = 191 + 5 * slot + band;       // frequency sweep shape
  int const G = 201 + 5 * slot + band;       // gain sweep shape
  int const T = 653 + 45 * slot + 9 * band;  // value boxes

  auto small = [](int row, char const* role, int tag, int strip, int left, float default_value) {
    return knob(row, role, tag, strip, small_knob_at(left, 40), default_value);
  };
  auto box = [](int row, char const* role, int tag, value_source source, int shows, converter convert) {
    return value_box(row, role, tag, box_under(ir_eq_box_lefts[static_cast<size_t>(row - 12)], 40), source, shows,
                     convert);
  };

  control_row type_label = label(21, "type_label", box_under(ir_eq_box_lefts[9], 40), align::centre);
  type_label.source = value_source::biquad_type_text;
  type_label.shows = P + 1;
  type_label.back = paint::scheme_value_back;

  return {{
      large_knob(1, "frequency", P + 2, 138, 14, 40, band_frequency_defaults[static_cast<size_t>(band)]),
      small(2, "frequency_target", M, 139, 60, 0.0f),
      small(3, "frequency_sweep_start", M + 1, 139, 106, 0.0f),
      small(4, "frequency_sweep_end", M + 2, 139, 152, 1.0f),
      large_knob(5, "gain", P + 3, 137, 198, 40, 0.5f),
      small(6, "gain_target", M + 3, 140, 244, 0.0f),
      small(7, "gain_sweep_start", M + 4, 139, 290, 0.0f),
      small(8, "gain_sweep_end", M + 5, 139, 336, 1.0f),
      large_knob(9, "q", P + 4, 138, 382, 40, 0.5f),
      vertical_switch(10, "type", P + 1, 133, 3, {428, 42, 468, 74}, 0.0f),
      button(11, "band_on", P, 144,
             {474 + K / 2 - w(144) / 2, 38 + K / 2 - w(144) / 2, 474 + K / 2 - w(144) / 2 + w(144),
              38 + K / 2 - w(144) / 2 + h(144) / 2},
             0.0f),
      box(12, "frequency_box", T, value_source::biquad_freq, P + 2, converter::string_convert_freq),
      box(13, "frequency_target_box", T + 1, value_source::biquad_freq_to, M, converter::string_convert_freq_to_mod),
      box(14, "frequency_sweep_start_box", T + 2, value_source::squared_edited_length, M + 1,
          converter::string_convert_length_ms),
      box(15, "frequency_sweep_end_box", T + 3, value_source::squared_edited_length, M + 2,
          converter::string_convert_length_ms),
      box(16, "gain_box", T + 4, value_source::biquad_gain, P + 3, converter::string_convert_gain),
      box(17, "gain_target_box", T + 5, value_source::biquad_gain_to, M + 3, converter::string_convert_gain_mod_to),
      box(18, "gain_sweep_start_box", T + 6, value_source::squared_edited_length, M + 4,
          converter::string_convert_length_ms),
      box(19, "gain_sweep_end_box", T + 7, value_source::squared_edited_length, M + 5,
          converter::string_convert_length_ms),
      box(20, "q_box", T + 8, value_source::biquad_q, P + 4, converter::string_convert_q),
      type_label,
      button_at(22, "frequency_sweep_shape", F, 205, 143, 26, 0.0f),
      button_at(23, "gain_sweep_shape", G, 205, 327, 26, 0.0f),
  }};
}

// Band 0 to 4.
constexpr std::array<control_row, 17> post_eq_band_rows(int band) {
  using namespace recipe;
  int const P = 215 + 9 * band;  // on, type, frequency, its depth and phase, gain, its depth and phase, Q
  int const T = 743 + 7 * band;

  auto small = [](int row, char const* role, int tag, int left) {
    return knob(row, role, tag, 139, small_knob_at(left, 40), 0.0f);
  };
  auto box = [](int row, char const* role, int tag, value_source source, int shows, converter convert) {
    return value_box(row, role, tag, box_under(post_eq_box_lefts[static_cast<size_t>(row - 10)], 40), source, shows,
                     convert);
  };

  // Centred on x = 384 + K/2; the top is worked out with half the bitmap's width, not half a frame.
  extent const on_left = 384 + K / 2 - w(144) / 2;
  extent const on_top = 40 + K / 2 - w(144) / 2 - 2;

  control_row type_label = label(17, "type_label", box_under(post_eq_box_lefts[7], 40), align::centre);
  type_label.source = value_source::biquad_type_text;
  type_label.shows = P + 1;
  type_label.back = paint::scheme_value_back;

  return {{
      large_knob(1, "gain", P + 5, 137, 16, 40, 0.5f),
      small(2, "gain_mod_depth", P + 6, 62),
      small(3, "gain_mod_phase", P + 7, 108),
      large_knob(4, "frequency", P + 2, 138, 154, 40, band_frequency_defaults[static_cast<size_t>(band)]),
      small(5, "frequency_mod_depth", P + 3, 200),
      small(6, "frequency_mod_phase", P + 4, 246),
      large_knob(7, "q", P + 8, 138, 292, 40, 0.5f),
      vertical_switch(8, "type", P + 1, 133, 3, {338, 42, 378, 74}, 0.0f),
      button(9, "band_on", P, 144, {on_left, on_top, on_left + w(144), on_top + h(144) / 2}, 0.0f),
      box(10, "gain_box", T, value_source::biquad_gain, P + 5, converter::string_convert_gain),
      box(11, "gain_mod_depth_box", T + 1, value_source::biquad_gain_mod, P + 6, converter::string_convert_gain_mod),
      box(12, "gain_mod_phase_box", T + 2, value_source::biquad_gain_mod_phase, P + 7,
          converter::string_convert_unity_degrees),
      box(13, "frequency_box", T + 3, value_source::biquad_freq, P + 2, converter::string_convert_freq),
      box(14, "frequency_mod_depth_box", T + 4, value_source::biquad_freq_mod, P + 3, converter::string_convert_freq_mod),
      box(15, "frequency_mod_phase_box", T + 5, value_source::biquad_freq_mod_phase, P + 4,
          converter::string_convert_unity_degrees),
      box(16, "q_box", T + 6, value_source::biquad_q, P + 8, converter::string_convert_q),
      type_label,
  }};
}

}  // namespace halvane_layout
