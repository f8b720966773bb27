// The IR1 and IR2 Edit pages: one table for slot s. IR2's parameters are IR1's + 36, its value boxes
// IR1's + 11; everything else but the menus' tags and the page menu's texts is equal.
#pragma once

#include <array>

#include "editor/layout/control_row.h"

namespace halvane_layout {

// Builds the 37 rows of one slot's Edit page, with the same positions for both slots. Parameters
// are written as IR1 indices and pass through the local p, while the value boxes count up from a
// base tag chosen by slot. Knobs, sliders and buttons mostly carry the parameter as their tag;
// boxes have a separate tag and name the parameter in shows. Three rows that need more than one
// call or a longer setup are prepared first and then placed in the list by name. The text arrays
// supply the entries of the menus.
inline constexpr std::array<char const*, 5> topology_entries = {
    "Parallel Stereo     ", "True Stereo     ", "Mono - Stereo     ", "-", "Tressel IR     "};

inline constexpr std::array<char const*, 3> ir_type_entries = {"File     ", "ER     ", "Tail     "};

// The outer index is the slot. Both lists keep the same action at the same position, counting the
// "-" lines at 4, 9 and 11: position 8 is the EQ reset and position 10 the swap in either one. An
// entry added to one list needs its counterpart in the other.
inline constexpr std::array<std::array<char const*, 13>, 2> ir_edit_menu_entries = {{
    {"Copy IR1 settings to IR2: everything",
     "Copy IR1 settings to IR2: everything except EQ, delay and chorus",
     "Copy IR1 settings to IR2: everything except mixer",
     "Copy IR1 settings to IR2: everything except EQ, delay, chorus and mixer", "-",
     "Reset IR1 settings: everything", "Reset IR1 settings: everything except EQ, delay and chorus",
     "Reset IR1 settings: everything except EQ, delay chorus and mixer", "Reset IR1 settings: EQ only", "-",
     "Swap IR1/IR2 settings", "-", "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer"},
    {"Copy IR2 settings to IR1: everything",
     "Copy IR2 settings to IR1: everything except EQ, delay and chorus",
     "Copy IR2 settings to IR1: everything except mixer",
     "Copy IR2 settings to IR1: everything except EQ, delay, chorus and mixer", "-",
     "Reset IR2 settings: everything", "Reset IR2 settings: everything except EQ, delay and chorus",
     "Reset IR2 settings: everything except EQ, delay chorus and mixer", "Reset IR2 settings: EQ only", "-",
     "Swap IR1/IR2 settings", "-", "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer"},
}};

// The IR1 indices shifted by this step here and on the generator pages run from 7 to 41, so IR2
// gets 43 to 77 and the two ranges do not meet. The mixer table writes its IR2 parameters as plain
// numbers, such as 47 for 11 + 36, and does not follow a change made here.
inline constexpr int ir_slot_parameter_step = 36;  // IR2 parameter = IR1 parameter + 36

// Slot must be 0 or 1: it indexes ir_edit_menu_entries without a bounds check and is added
// straight to several tags.
constexpr std::array<control_row, 37> ir_edit_rows(int slot) {
  using namespace recipe;
  auto p = [slot](int ir1_index) { return ir1_index + ir_slot_parameter_step * slot; };
  // First of eleven consecutive tags, box to box + 10, used by the value boxes in rows 21 to 31.
  int const box = (slot == 0 ? tag::ir1_edit_box : tag::ir2_edit_box);

  // Boxes under the knob row: K + 5 wide, 16 high, top 60 + K (58 + K under the envelope knobs).
  auto box_at = [](extent left, extent top) -> rect_rule { return {left, top, left + 5 + K, top + 16}; };
  // The tag comes from the row number: row 22 gets box + 1 and row 29 gets box + 8. Renumbering a
  // row therefore moves its tag, and the boxes written out by hand (box + 3, + 6, + 9 and + 10)
  // have to keep to the same count. The index is an IR1 index, which p shifts here.
  auto time_box = [&](int row, char const* role, int index, extent left, extent top, value_source source) {
    return value_box(row, role, box + row - 21, box_at(left, top), source, p(index),
                     converter::string_convert_length_ms);
  };

  // The bitmap holds four pictures one above the other, so the rectangle is a quarter of its
  // height. topology_entries has five lines because its "-" counts too, which puts Tressel IR at
  // position 4, past the last picture when counting from 0. A menu position is thus no picture
  // number.
  control_row topology_picture =
      picture(12, "topology_picture", p(8), 171, 4, {464, 65, 464 + w(171), 65 + h(171) / 4},
              value_source::played_topology);

  // This knob's tag is not a parameter index, so the gain has to be named in shows: 11 for slot 0
  // and 47 for slot 1, the same parameters as the two gain knobs of the Mixer page. The default of
  // 0.3 matches those knobs as well.
  control_row gain_copy = large_knob(13, "gain_copy", tag::ir1_gain_copy + slot, 137, 556, 60, 0.3f);
  gain_copy.shows = p(11);

  control_row page = page_menu(37, slot == 0 ? tag::ir1_page_menu : tag::ir2_page_menu, 168,
                               ir_edit_menu_entries[static_cast<size_t>(slot)]);
  // Apart from tag and texts, this is the one setting in which the two page menus differ.
  page.transparent = slot == 1;

  // Row numbers follow the position in the list. The shape sliders at 187, 233 and 371 start one
  // pixel left of the attack, decay and release knobs, and each inversion button starts where its
  // slider's background, bitmap 185, ends. Moving one of these knobs means moving its slider,
  // button and box too.
  return {{
      large_knob(1, "pre_delay", p(20), 138, 4, 60, 0.0f),
      large_knob(2, "crop_from_start", p(17), 138, 50, 60, 0.0f),
      large_knob(3, "crop_from_end", p(18), 138, 96, 60, 1.0f),
      large_knob(4, "resample_factor", p(16), 137, 142, 60, 0.5f),
      button_at(5, "reverse", p(19), 197, 83, 45, 0.0f),
      large_knob(6, "attack", p(21), 138, 188, 60, 0.0f),
      large_knob(7, "decay", p(22), 138, 234, 60, 0.0f),
      large_knob(8, "sustain", p(23), 138, 280, 60, 1.0f),
      large_knob(9, "hold", p(24), 138, 326, 60, 1.0f),
      large_knob(10, "release", p(25), 138, 372, 60, 0.0f),
      large_knob(11, "stereo_width", p(9), 137, 418, 60, 0.5f),
      topology_picture,
      gain_copy,
      slider(14, "attack_shape", p(26), 185, 187, 187, 109, 0.0f),
      slider(15, "decay_shape", p(27), 185, 187, 233, 109, 0.0f),
      slider(16, "release_shape", p(28), 185, 187, 371, 109, 0.0f),
      button_at(17, "attack_shape_inverted", p(29), 186, 187 + w(185), 109, 0.0f),
      button_at(18, "decay_shape_inverted", p(30), 186, 233 + w(185), 109, 0.0f),
      button_at(19, "release_shape_inverted", p(31), 186, 371 + w(185), 109, 0.0f),
      button_at(20, "normalise", p(10), 202, 554, 45, 1.0f),
      scaled(value_box(21, "pre_delay_box", box, box_at(3, 60 + K), value_source::parameter, p(20),
                       converter::string_convert_length_ms),
             500.0f),
      time_box(22, "crop_from_start_box", 17, 49, 60 + K, value_source::squared_full_length),
      time_box(23, "crop_from_end_box", 18, 95, 60 + K, value_source::squared_full_length),
      scaled(value_box(24, "resample_factor_box", box + 3, box_at(140, 60 + K), value_source::parameter, p(16),
                       converter::percentStringConvert),
             1.0f, 0.5f),
      time_box(25, "attack_box", 21, 186, 58 + K, value_source::squared_edited_length),
      time_box(26, "decay_box", 22, 232, 58 + K, value_source::squared_edited_length),
      value_box(27, "sustain_box", box + 6, box_at(278, 58 + K), value_source::parameter, p(23),
                converter::string_convert_db),
      time_box(28, "hold_box", 24, 324, 58 + K, value_source::squared_edited_length),
      time_box(29, "release_box", 25, 370, 58 + K, value_source::squared_edited_length),
      value_box(30, "stereo_width_box", box + 9, box_at(415, 60 + K), value_source::parameter, p(9),
                converter::percentStringConvertWidth),
      value_box(31, "gain_box", box + 10, box_at(555, 58 + K), value_source::ir_gain_db, p(11),
                converter::string_show_db_gain),
      value_display(32, "normalisation_gain", {555, 68 + K, 560 + K, 84 + K}, value_source::normalisation_gain,
                    tag::none, converter::string_convert_db_zero_is_off_norm, paint::scheme_value_back),
      value_menu(33, "topology_menu", p(8), 147, {462, 60 + K, 552, 76 + K}, align::right, topology_entries,
                 value_source::topology_entry),
      value_menu(34, "ir_type_menu", tag::ir1_type_menu + slot, 190, bitmap_at(556, 134, 190), align::left,
                 ir_type_entries, value_source::ir_type),
      section_button(35, "slot_on", p(7), 143, 1.0f),
      busy_lamp(36, 568),
      page,
  }};
}

}  // namespace halvane_layout
