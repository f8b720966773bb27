// The chorus sub-pages (Post, IR1, IR2) and the split-modulation sub-pages (IR1, IR2). Both stand on a
// 46-pixel grid from x = 16 with value boxes under the knob row; on/off buttons are centred on the square a
// knob would take in their column and raised by 2 pixels.
#pragma once

#include <array>

#include "editor/layout/control_row.h"
#include "editor/layout/pages/eq_band_pages.h"

namespace halvane_layout {

// Which chorus: 0 Post, 1 IR1, 2 IR2.
struct chorus_section {
  int16_t parameters;  // feedback; width + 1, dry + 2, wet + 3, delay + 4, depth + 5, rate + 6, on/off + 7
  int16_t boxes;       // dry, wet, feedback, width, delay, depth, rate
};

inline constexpr std::array<chorus_section, 3> chorus_sections = {{{260, 825}, {268, 811}, {276, 818}}};

// On/off button in the knob column at x, centred on the knob square by the button's width.
constexpr rect_rule centred_button(extent column, int bitmap) {
  extent const left = column + K / 2 - w(bitmap) / 2;
  extent const top = 38 + K / 2 - w(bitmap) / 2;
  return {left, top, left + w(bitmap), top + h(bitmap) / 2};
}

constexpr std::array<control_row, 15> chorus_rows(int section) {
  using namespace recipe;
  using cv = converter;
  chorus_section const& s = chorus_sections.at(static_cast<size_t>(section));
  int const P = s.parameters, T = s.boxes;

  extent const rate_left = 384 + K / 2 - w(small_knob_bitmap) / 2;
  extent const rate_top = 40 + K / 2 - w(small_knob_bitmap) / 2;
  auto box = [](int row, char const* role, int tag, int left, int shows, converter convert) {
    return value_box(row, role, tag, box_under(left, 40), value_source::parameter, shows, convert);
  };

  return {{
      large_knob(1, "dry", P + 2, 138, 16, 40, 1.0f),
      large_knob(2, "wet", P + 3, 138, 62, 40, 0.8f),
      button(3, "on", P + 7, 144, centred_button(108, 144), 0.0f),
      large_knob(4, "feedback", P, 138, 200, 40, 0.25f),
      large_knob(5, "width", P + 1, 138, 246, 40, 0.75f),
      large_knob(6, "delay", P + 4, 138, 292, 40, 0.5f),
      large_knob(7, "depth", P + 5, 138, 338, 40, 0.5f),
      knob(8, "rate", P + 6, 139,
           {rate_left, rate_top, rate_left + w(small_knob_bitmap), rate_top + w(small_knob_bitmap)}, 0.5f),
      box(9, "dry_box", T, 13, P + 2, cv::string_convert_db),
      box(10, "wet_box", T + 1, 59, P + 3, cv::string_convert_db),
      box(11, "feedback_box", T + 2, 197, P, cv::string_convert_db),
      box(12, "width_box", T + 3, 242, P + 1, cv::chorus_width_str),
      box(13, "delay_box", T + 4, 289, P + 4, cv::chorus_delay_ms_str),
      box(14, "depth_box", T + 5, 335, P + 5, cv::chorus_delay_mod_ms_str),
      box(15, "rate_box", T + 6, 381, P + 6, cv::chorus_delay_mod_rate_hz_str),
  }};
}

// Slot 0 or 1.
constexpr std::array<control_row, 12> splitmod_rows(int slot) {
  using namespace recipe;
  using cv = converter;
  int const P = 346 + 7 * slot;  // split point; section 1 on, rate, depth; section 2 on, rate, depth
  int const T = (slot == 0 ? tag::ir1_splitmod_box : tag::ir2_splitmod_box);

  // The plain kit button: its mouse events are not offered to the host first.
  auto section_on = [](int row, char const* role, int tag, int column) {
    control_row c = button(row, role, tag, 144, centred_button(column, 144), 0.0f);
    c.host_bound = false;
    return c;
  };
  auto box = [](int row, char const* role, int tag, int left, int shows, converter convert) {
    return value_box(row, role, tag, box_under(left, 40), value_source::parameter, shows, convert);
  };

  return {{
      large_knob(1, "split_point", P, 138, 16, 40, 0.0f),
      section_on(2, "section1_on", P + 1, 108),
      large_knob(3, "section1_rate", P + 2, 138, 154, 40, 0.0f),
      large_knob(4, "section1_depth", P + 3, 138, 200, 40, 0.0f),
      section_on(5, "section2_on", P + 4, 246),
      large_knob(6, "section2_rate", P + 5, 138, 292, 40, 0.0f),
      large_knob(7, "section2_depth", P + 6, 138, 338, 40, 0.0f),
      value_box(8, "split_point_box", T, {0, 40 + K, 33 + K, 56 + K}, value_source::split_point, P,
                cv::string_convert_length_ms_inc_air_inactive),
      box(9, "section1_rate_box", T + 1, 151, P + 2, cv::chorus_delay_mod_rate_hz_str),
      box(10, "section1_depth_box", T + 2, 197, P + 3, cv::pitch_mod_delay_mod_ms_str),
      box(11, "section2_rate_box", T + 3, 289, P + 5, cv::chorus_delay_mod_rate_hz_str),
      box(12, "section2_depth_box", T + 4, 335, P + 6, cv::pitch_mod_delay_mod_ms_str),
  }};
}

}  // namespace halvane_layout
