// The early-reflection and tail sub-pages of slot s: sliders for the generators' parameters, boxes with
// the values the engine computes from them (room size, distance, position, separation, depth, tail length and
// variant) or with the parameters themselves (the diffusions and the diffuse length), and menus for the
// program words that are not host parameters.
#pragma once

#include <array>

#include "editor/layout/control_row.h"
#include "editor/layout/pages/ir_edit_page.h"

namespace halvane_layout {

// Builds the control tables for the two sub-pages that shape a generated impulse response. er_rows
// and tail_rows write each parameter as its IR1 index and shift it to the wanted slot through a
// local p. A slider carries the parameter as its tag, while its value box has no tag and points at
// the same parameter through shows, so the two numbers have to change together. The word menus use
// tags of their own instead of parameter indices. The helpers in generator_detail fix the bitmaps,
// alignment and colours that these rows share.
inline constexpr std::array<char const*, 10> room_design_entries = {
    "Grand Hall", "Roman Dome", "Chamber", "Clear Room", "Drum Room",
    "Auditorium", "Basilica", "Atrium", "Plate Casing", "Canyon"};

inline constexpr std::array<char const*, 13> tail_character_entries = {
    "White      ", "Spacious      ", "Furnished      ", "Bright Plate      ", "Airy Room      ",
    "Clear Studio      ", "Thin Highs      ", "Rich Chamber      ", "Small Room      ", "Cathedral      ",
    "Stone Church      ", "Bright Chapel      ", "Deep Chapel      "};

// The size is written out, as in the two lists above: one text too many does not compile, but one
// too few leaves a null pointer as the last entry.
inline constexpr std::array<char const*, 7> tail_density_entries = {
    "Dense      ", "Grainy      ", "Reflective      ", "Sparse Head      ",
    "Sparse Body      ", "Sparse Full      ", "Very Sparse      "};

namespace generator_detail {

// Left-aligned on white.
constexpr control_row box(int row, char const* role, rect_rule r, value_source source, int shows, converter convert) {
  // With tag::none the box has no number of its own; shows alone ties it to a parameter.
  control_row c = recipe::value_box(row, role, tag::none, r, source, shows, convert);
  c.alignment = align::left;
  c.back = paint::white;
  return c;
}

constexpr control_row slider(int row, char const* role, int tag, extent left, extent top, float default_value,
                             int background = 194) {
  // The qualified name is needed, because a plain slider would find this function first.
  return recipe::slider(row, role, tag, background, 193, left, top, default_value);
}

// Menus of program words: W147 wide, H147 + 2 high.
constexpr control_row word_menu(int row, char const* role, int tag, extent left, extent top, text_list entries) {
  // Bitmap 147 sets both the picture and the size of the rectangle, so a different bitmap has to
  // be changed in every place here.
  return recipe::value_menu(row, role, tag, 147, {left, top, left + w(147), top + h(147) + 2}, align::left,
                            entries, value_source::program_word);
}

}  // namespace generator_detail

// Slot is 0 or 1 and is not checked. For slot 1 the size slider and its box both get 32 + 36 = 68.
// The room menu's tag moves by 1 per slot, not by 36, since it is no parameter.
constexpr std::array<control_row, 13> er_rows(int slot) {
  using namespace generator_detail;
  auto p = [slot](int ir1_index) { return ir1_index + ir_slot_parameter_step * slot; };
  return {{
      slider(1, "er_size", p(32), 95, 1, 0.5f),
      box(2, "er_size_box", {25, 1, 95, 13}, value_source::er_size, p(32), converter::reflection_square_dimensions),
      slider(3, "er_diffusion", p(33), 95, 19, 0.5f),
      box(4, "er_diffusion_box", {51, 17, 81, 29}, value_source::parameter, p(33), converter::reflection_diffusion),
      slider(5, "er_depth", p(37), 511, 1, 0.5f, 195),
      box(6, "er_depth_box", {496, 1, 511, 13}, value_source::er_depth, p(37), converter::reflection_depth),
      slider(7, "er_distance", p(34), 280, 1, 0.5f),
      box(8, "er_distance_box", {233, 1, 275, 13}, value_source::er_distance, p(34), converter::reflection_distance),
      slider(9, "er_position", p(35), 280, 17, 0.5f),
      box(10, "er_position_box", {233, 17, 275, 29}, value_source::er_position, p(35), converter::reflection_position),
      slider(11, "er_separation", p(36), 373, 17, 0.5f),
      box(12, "er_separation_box", {427, 1, 459, 13}, value_source::er_separation, p(36),
          converter::reflection_separation),
      word_menu(13, "room_design_menu", tag::ir1_room_menu + slot, 463, 16, room_design_entries),
  }};
}

// The tail's parameters, 38 to 41, follow directly on the early reflections' 32 to 37; in slot 1
// they become 74 to 77.
constexpr std::array<control_row, 10> tail_rows(int slot) {
  using namespace generator_detail;
  auto p = [slot](int ir1_index) { return ir1_index + ir_slot_parameter_step * slot; };
  // Holds the character menu's tag; the density menu takes the next number, so the tag after each
  // of these two constants must stay reserved for it.
  int const menus = slot == 0 ? tag::ir1_tail_character_menu : tag::ir2_tail_character_menu;  // character, density
  return {{
      box(1, "tail_length_box", {35, 1, 80, 13}, value_source::tail_length, p(38), converter::string_convert_length_ms_2dp),
      slider(2, "tail_length", p(38), 3, 17, 0.5f),
      word_menu(3, "tail_character_menu", menus, 94, 16, tail_character_entries),
      word_menu(4, "tail_density_menu", menus + 1, 463, 16, tail_density_entries),
      box(5, "tail_diffusion_box", {237, 1, 267, 13}, value_source::parameter, p(39), converter::percentStringConvert),
      slider(6, "tail_diffusion", p(39), 188, 17, 0.5f),
      slider(7, "tail_diffuse_length", p(41), 279, 17, 1.0f),
      box(8, "tail_diffuse_length_box", {327, 1, 357, 13}, value_source::parameter, p(41),
          converter::string_convert_diffuse),
      slider(9, "tail_variant", p(40), 371, 17, 0.0f),
      box(10, "tail_variant_box", {413, 1, 443, 13}, value_source::tail_variant_number, p(40),
          converter::string_convert_digit),
  }};
}

}  // namespace halvane_layout
