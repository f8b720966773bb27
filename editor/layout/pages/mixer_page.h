// The Mixer page: slot levels, balances and their modulation, the IR1/IR2 mix, master gain and dry/wet,
// the chain and modulation-order switches, six level meters and the page menu.
#pragma once

#include <array>

#include "editor/layout/control_row.h"
#include "editor/layout/pages/eq_band_pages.h"

namespace halvane_layout {

// Builds the single table of the Mixer page, which covers both slots at once and so writes
// parameters as plain indices, 11 for IR1's gain and 47 for IR2's. Boxes made by typed have a tag
// of their own, while those made by display are given only a parameter to show. Where a knob has
// two lines of text, two rows share the same left edge and the second is set lower. Meters, switch
// labels and lock buttons have helpers of their own, and mixer_rows puts all of them in row order.
inline constexpr std::array<char const*, 2> mix_law_entries = {"Raised Centre     ", "Flat Balance     "};
inline constexpr std::array<char const*, 3> mixer_menu_entries = {
    "Reset Mixer", "-", "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer"};
inline constexpr std::array<char const*, 2> chain_texts = {"Chain inactive", "Chain IR1/IR2"};
inline constexpr std::array<char const*, 2> modulation_order_texts = {"Mod Post-IR", "Mod Pre-IR"};

// It also serves as the tag of the mix law menu in row 41.
inline constexpr int mix_law_parameter = 345;  // where it plays Flat Balance, the mix boxes use their _alt converters
// Rows 10, 29 and 30 write this index as a plain 3, so a new value has to be entered there too.
inline constexpr int mix_parameter = 3;        // master_ir1_ir2_mix, which the live mix boxes move from
inline constexpr int meter_leds = 2000;

namespace mixer_detail {

// Each box is 16 pixels high but the second line starts only 12 lower: the first spans 60 + K to
// 76 + K, the second 72 + K to 88 + K, so they overlap by 4 pixels.
constexpr rect_rule box_at(int left, bool second_line) {
  int const down = second_line ? 12 : 0;
  return {left, 60 + down + K, left + 7 + K, 76 + down + K};
}

// Always on the first line. Tag and shows are different numbers: IR1's gain box has tag 594 and
// shows parameter 11.
constexpr control_row typed(int row, char const* role, int left, int tag, value_source source, int shows,
                            converter convert) {
  return recipe::value_box(row, role, tag, box_at(left, false), source, shows, convert);
}

// alt comes before source, so rows 22 and 27 pass cv::none just to reach the source. Only the four
// IR1/IR2 share rows give a second converter; in the others convert_alt stays none.
constexpr control_row display(int row, char const* role, int left, bool second_line, int shows, converter convert,
                            converter alt = converter::none, value_source source = value_source::parameter) {
  control_row c = recipe::value_display(row, role, box_at(left, second_line), source, shows, convert, paint::white);
  c.convert_alt = alt;
  return c;
}

// Meter standing on the knob row's bottom line; right-channel meters use the 162/164 pair.
constexpr control_row meter(int row, char const* role, extent left, bool right_channel) {
  // Filled in by hand, so each field not set below keeps the default of control_row.
  control_row c;
  // The row number is kept in eight bits and must stay below 256.
  c.row = static_cast<uint8_t>(row);
  c.role = role;
  c.kind = control_class::CVuMeter;
  // The height is taken upwards from 60 + K, so a taller bitmap grows towards the top. Both
  // channels are measured on bitmap 161, which means 162 has to have the same size.
  c.rect = {left, 60 + K - h(161), left + w(161), 60 + K};
  c.bitmap = right_channel ? 162 : 161;
  c.bitmap2 = right_channel ? 164 : 163;
  c.frames = meter_leds;
  c.style = style::meter;
  return c;
}

// The parameter given here is the tag of the button beside the label, 284 for the chain and 6 for
// the modulation order, so text and button follow the same value.
constexpr control_row switch_label(int row, char const* role, rect_rule r, int parameter, text_list texts) {
  control_row c = recipe::label(row, role, r, align::left, texts);
  c.source = value_source::text_by_parameter;
  c.shows = parameter;
  return c;
}

// A lock status is a blend of the locked and the program's own value, not a switch: the button shows the nearer
// end of it.
constexpr control_row lock_switch(int row, char const* role, int tag, extent left) {
  control_row c = recipe::button_at(row, role, tag, 191, left, 110, 0.0f);
  // The parameter is named as the source explicitly, because the button has to follow a value that
  // can lie between its two ends.
  c.source = value_source::parameter;
  c.hidden = true;
  return c;
}

}  // namespace mixer_detail

// The box tags do not follow the row numbers as they do on the Edit pages: the gain boxes are 594
// to 596, the phase boxes 597 and 598, the LFO rate 601 and the balance boxes 602 to 605. They end
// just below 606, where the gain boxes of the post EQ overview begin, so there is no room to
// extend them upwards.
constexpr std::array<control_row, 45> mixer_rows() {
  using namespace recipe;
  using namespace mixer_detail;
  using cv = converter;
  // The five small knobs set modulation amounts and phases and default to 0, unlike the large
  // knobs, whose defaults are 0.3 or 0.5.
  auto small = [](int row, char const* role, int tag, int left) {
    return knob(row, role, tag, 139, small_knob_at(left, 60), 0.0f);
  };
  // Width of one meter, used to set each right meter directly against its left one. If it were 10,
  // the pairs would start at 88 and 98, 279 and 289, and 558 and 568.
  extent const Wm = w(161);
  // Under a balance modulation knob, the first line is a typed box for the parameter and the
  // second shows the live balance, both with the same shows, 13 or 49. Under the mix knob both
  // lines show parameter 3, while the pair beside it names parameter 4 and reads live_mix.
  return {{
      large_knob(1, "lfo_rate", 213, 138, 5, 60, 0.5f),
      large_knob(2, "ir1_gain", 11, 137, 51, 60, 0.3f),
      large_knob(3, "ir1_balance", 12, 137, 97, 60, 0.5f),
      small(4, "ir1_balance_mod", 13, 141),
      small(5, "ir1_balance_mod_phase", 14, 187),
      large_knob(6, "ir2_gain", 47, 137, 237, 60, 0.3f),
      large_knob(7, "ir2_balance", 48, 137, 283, 60, 0.5f),
      small(8, "ir2_balance_mod", 49, 325),
      small(9, "ir2_balance_mod_phase", 50, 371),
      large_knob(10, "ir1_ir2_mix", 3, 137, 421, 60, 0.5f),
      small(11, "ir1_ir2_mix_mod", 4, 465),
      large_knob(12, "master_gain", 0, 138, 511, 60, 0.5f),
      large_knob(13, "dry_wet", 1, 137, 557, 60, 0.5f),
      button_at(14, "chain", 284, 172, 234, 112, 0.0f),
      switch_label(15, "chain_label", {234 + w(172), 111, 334 + w(172), 111 + h(172) / 2}, 284, chain_texts),
      button_at(16, "modulation_order", 6, 207, 1, 113, 0.0f),
      switch_label(17, "modulation_order_label", {w(207) + 3, 116, w(207) + 103, 128}, 6, modulation_order_texts),
      typed(18, "lfo_rate_box", 1, 601, value_source::parameter, 213, cv::string_convert_lfo_rate_1_to_10_hz),
      typed(19, "ir1_gain_box", 47, 594, value_source::ir_gain_db, 11, cv::string_show_db_gain),
      typed(20, "ir1_balance_box", 93, 602, value_source::parameter, 12, cv::string_convert_balance),
      typed(21, "ir1_balance_mod_box", 138, 603, value_source::parameter, 13, cv::string_convert_balance_mod_line1),
      display(22, "ir1_balance_live", 138, true, 13, cv::string_convert_balance_mod_line2, cv::none,
              value_source::live_balance),
      typed(23, "ir1_balance_mod_phase_box", 184, 597, value_source::parameter, 14, cv::string_convert_unity_degrees),
      typed(24, "ir2_gain_box", 233, 595, value_source::ir_gain_db, 47, cv::string_show_db_gain),
      typed(25, "ir2_balance_box", 279, 604, value_source::parameter, 48, cv::string_convert_balance),
      typed(26, "ir2_balance_mod_box", 323, 605, value_source::parameter, 49, cv::string_convert_balance_mod_line1),
      display(27, "ir2_balance_live", 323, true, 49, cv::string_convert_balance_mod_line2, cv::none,
              value_source::live_balance),
      typed(28, "ir2_balance_mod_phase_box", 368, 598, value_source::parameter, 50, cv::string_convert_unity_degrees),
      display(29, "ir1_share", 416, false, 3, cv::percentStringConvert_ir1_ir2_line1,
            cv::percentStringConvert_ir1_ir2_line1_alt),
      display(30, "ir2_share", 416, true, 3, cv::percentStringConvert_ir1_ir2_line2,
            cv::percentStringConvert_ir1_ir2_line2_alt),
      display(31, "ir1_share_mod", 460, false, 4, cv::percentStringConvert_ir1_ir2_mod_line1,
            cv::percentStringConvert_ir1_ir2_mod_line1_alt, value_source::live_mix),
      display(32, "ir2_share_mod", 460, true, 4, cv::percentStringConvert_ir1_ir2_mod_line2,
            cv::percentStringConvert_ir1_ir2_mod_line2_alt, value_source::live_mix),
      typed(33, "master_gain_box", 506, 596, value_source::master_gain_db, 0, cv::string_show_db_gain),
      display(34, "dry_wet_box", 552, false, 1, cv::percentStringConvert_dry_wet_db),
      meter(35, "meter_ir1_left", 88, false),
      meter(36, "meter_ir1_right", 88 + Wm, true),
      meter(37, "meter_ir2_left", 269 + Wm, false),
      meter(38, "meter_ir2_right", 269 + 2 * Wm, true),
      meter(39, "meter_master_left", 538 + 2 * Wm, false),
      meter(40, "meter_master_right", 538 + 3 * Wm, true),
      value_menu(41, "mix_law_menu", mix_law_parameter, 147, bitmap_at(416, 124, 147), align::right, mix_law_entries,
                 value_source::switch_state),
      page_menu(42, tag::mixer_page_menu, 169, mixer_menu_entries),
      busy_lamp(43, 586),
      lock_switch(44, "gain_lock", 330, 527),
      lock_switch(45, "dry_wet_lock", 331, 573),
  }};
}

}  // namespace halvane_layout
