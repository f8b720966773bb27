// The delay sub-pages (Post, IR1, IR2): the left channel's controls on the left half, the right channel's
// 322 pixels further right, the dry knob between them. Note lengths and tempos are words of the program
// read through data blocks, not host parameters.
#pragma once

#include <array>

#include "editor/layout/control_row.h"
#include "editor/layout/pages/eq_band_pages.h"

namespace halvane_layout {

inline constexpr std::array<char const*, 14> note_length_entries = {
    "1/64     ", "1/32     ", "1/16     ", "1/8     ", "3/16     ", "1/4     ", "5/16     ",
    "3/8     ",  "7/16     ", "1/2     ",  "5/8     ", "3/4     ",  "7/8     ", "1/1     "};

// Which delay: 0 Post, 1 IR1, 2 IR2.
struct delay_section {
  int16_t parameters;        // dry; left on, depth, rate, feedback, cross, wet (+1..+6); right the same
                             // (+7..+12); left and right tempo lock (+13, +14)
  int16_t boxes;             // dry, left wet, right wet, left feedback, left cross, right feedback,
                             // right cross, left depth, left rate, right depth, right rate
  int16_t note_blocks[2];    // numerator data block of the left and right channel; the denominator follows
  int16_t tempo_blocks[2];   // tempo data block, left and right
  char const* menu_index[2]; // the view's note-menu index functions, left and right
};

inline constexpr std::array<delay_section, 3> delay_sections = {{
    {285, 800, {26, 28}, {38, 39},
     {"calculate_delay_menu_index_master_l", "calculate_delay_menu_index_master_r"}},
    {300, 778, {30, 32}, {40, 41}, {"calculate_delay_menu_index_ir1_l", "calculate_delay_menu_index_ir1_r"}},
    {315, 789, {34, 36}, {42, 43}, {"calculate_delay_menu_index_ir2_l", "calculate_delay_menu_index_ir2_r"}},
}};

inline constexpr int delay_channel_shift = 322;  // right channel's columns = left's + 322

constexpr std::array<control_row, 30> delay_rows(int section) {
  using namespace recipe;
  using cv = converter;
  delay_section const& s = delay_sections.at(static_cast<size_t>(section));
  int const B = s.parameters, T = s.boxes;
  int const R = 6;  // right channel parameter = left + 6

  auto note_menu = [section](int row, char const* role, int tag, int left) {
    control_row c = value_menu(row, role, tag + section, 190, bitmap_at(left, 40, 190), align::right,
                               note_length_entries, value_source::delay_note_index);
    return c;
  };
  auto tempo_field = [section](int row, char const* role, int tag, int left) {
    control_row c = value_box(row, role, tag + 2 * section, {left, 76, left + 40, 94}, value_source::delay_tempo_text,
                              tag::none, cv::none);
    c.style = style::plain;
    c.alignment = align::left;
    c.frame_colour = paint::scheme_value_back;
    return c;
  };
  auto rate_knob = [](int row, char const* role, int tag, int column) {
    extent const left = column + K / 2 - w(small_knob_bitmap) / 2;
    extent const top = 40 + K / 2 - w(small_knob_bitmap) / 2;
    return knob(row, role, tag, 139, {left, top, left + w(small_knob_bitmap), top + w(small_knob_bitmap)}, 0.5f);
  };
  auto box = [](int row, char const* role, int tag, int left, int width_over_k, int shows, converter convert) {
    return value_box(row, role, tag, {left, 40 + K, left + width_over_k + K, 56 + K}, value_source::parameter, shows,
                     convert);
  };
  int const shift = delay_channel_shift;

  return {{
      note_menu(1, "left_note", tag::left_note_menu, 2),
      note_menu(2, "right_note", tag::right_note_menu, 2 + shift),
      button_at(3, "left_tempo_lock", B + 13, 191, 33, 61, 1.0f),
      button_at(4, "right_tempo_lock", B + 14, 191, 33 + shift, 61, 1.0f),
      tempo_field(5, "left_tempo", tag::tempo_field, 5),
      tempo_field(6, "right_tempo", tag::tempo_field + 1, 5 + shift),
      large_knob(7, "dry", B, 138, 280, 40, 1.0f),
      large_knob(8, "left_feedback", B + 4, 138, 142, 40, 0.25f),
      large_knob(9, "left_cross_feedback", B + 5, 138, 188, 40, 0.25f),
      large_knob(10, "right_feedback", B + 4 + R, 138, 142 + shift, 40, 0.25f),
      large_knob(11, "right_cross_feedback", B + 5 + R, 138, 188 + shift, 40, 0.25f),
      large_knob(12, "left_wet", B + 6, 138, 234, 40, 0.8f),
      large_knob(13, "right_wet", B + 6 + R, 138, 234 + shift, 40, 0.8f),
      large_knob(14, "left_depth", B + 2, 138, 50, 40, 0.5f),
      rate_knob(15, "left_rate", B + 3, 96),
      large_knob(16, "right_depth", B + 2 + R, 138, 50 + shift, 40, 0.5f),
      rate_knob(17, "right_rate", B + 3 + R, 96 + shift),
      // The right switch stands at 366, not at the left's 221 + 322.
      button_at(18, "left_on", B + 1, 201, 221, 8, 0.0f),
      button_at(19, "right_on", B + 1 + R, 201, 366, 8, 0.0f),
      box(20, "dry_box", T, 277, 6, B, cv::string_convert_db),
      box(21, "left_wet_box", T + 1, 231, 6, B + 6, cv::string_convert_db),
      box(22, "right_wet_box", T + 2, 553, 7, B + 6 + R, cv::string_convert_db),
      box(23, "left_feedback_box", T + 3, 139, 7, B + 4, cv::string_convert_db),
      box(24, "left_cross_feedback_box", T + 4, 185, 7, B + 5, cv::string_convert_db),
      box(25, "right_feedback_box", T + 5, 461, 7, B + 4 + R, cv::string_convert_db),
      box(26, "right_cross_feedback_box", T + 6, 507, 7, B + 5 + R, cv::string_convert_db),
      box(27, "left_depth_box", T + 7, 47, 7, B + 2, cv::chorus_delay_mod_ms_str),
      box(28, "left_rate_box", T + 8, 93, 7, B + 3, cv::chorus_delay_mod_rate_hz_str),
      box(29, "right_depth_box", T + 9, 369, 7, B + 2 + R, cv::chorus_delay_mod_ms_str),
      box(30, "right_rate_box", T + 10, 415, 7, B + 3 + R, cv::chorus_delay_mod_rate_hz_str),
  }};
}

}  // namespace halvane_layout
