// The "Presets" page of the lower pane: previous and next program buttons and the name field of the current
// program, the 48 programs as three columns of sixteen radios with their name lines, and the presets menu, whose
// entries all open sub-menus (the menus below; sub-menus are not placed in the view).
#pragma once

#include <array>

#include "editor/layout/control_row.h"

namespace halvane_layout {

inline constexpr int preset_programs = 48;
inline constexpr int preset_column_rows = 16;
inline constexpr int preset_recent_entries = 10;

// ---- Menus: the presets menu (860) and its sub-menus in building order ----

inline constexpr std::array<char const*, 4> presets_menu_entries = {"Current Preset", "Current Bank of Presets", "-",
                                                                    "Factory Presets"};
inline constexpr std::array<char const*, 7> current_preset_entries = {
    "Copy", "Paste", "Clear", "-", "Swap with", "-", "Save Preset to Pro Tools .tfx file"};
inline constexpr std::array<char const*, 9> current_bank_entries = {
    "Load FXB Bank of Presets", "Save Presets as FXB Bank", "Recent", "Favourites", "-",
    "Clear All Presets in Bank", "-", "Save All Presets as Individual Pro Tools .tfx files",
    "Save All Presets as One Pro Tools .tfx file"};
inline constexpr std::array<char const*, 3> recent_tail_entries = {"-", "Clear List", "Clear Recent Item"};
inline constexpr std::array<char const*, 3> favourites_tail_entries = {"-", "Set Entry", "Clear Entry"};
inline constexpr std::array<char const*, 4> factory_bank_entries = {
    "Static and Modulated Selection Set 1", "Static and Modulated Selection Set 2",
    "Customisable Early Reflections Set", "Customisable Synthetic Tails Set"};

// One menu of the tree: `numbered` entries first ("%d" becomes 1, 2, ... `count`), then the fixed ones. A
// sub-menu is the entry `position` of its parent, under the parent's entry text there.
struct preset_menu_row {
  int tag;
  int parent;            // tag::none for the placed presets menu
  int position;          // its entry in the parent
  char const* numbered;  // null for none
  int count;
  text_list entries;
};

inline constexpr std::array<preset_menu_row, 10> preset_menus = {{
    {tag::presets_submenus, tag::none, 0, nullptr, 0, presets_menu_entries},
    {tag::preset_menu, tag::presets_submenus, 0, nullptr, 0, current_preset_entries},
    {tag::preset_swap_menu, tag::preset_menu, 4, "Current with %d", preset_programs, {}},
    {tag::bank_menu, tag::presets_submenus, 1, nullptr, 0, current_bank_entries},
    {tag::recent_bank_menu, tag::bank_menu, 2, "Empty", preset_recent_entries, recent_tail_entries},
    {tag::recent_bank_menu + 1, tag::recent_bank_menu, 12, "Empty", preset_recent_entries, {}},
    {tag::favourite_bank_menu, tag::bank_menu, 3, "%d: Empty", preset_recent_entries, favourites_tail_entries},
    {tag::favourite_bank_menu + 1, tag::favourite_bank_menu, 11, "Select FXB for %d", preset_recent_entries, {}},
    {tag::favourite_bank_menu + 2, tag::favourite_bank_menu, 12, "Clear %d", preset_recent_entries, {}},
    {tag::factory_bank_menu, tag::presets_submenus, 3, nullptr, 0, factory_bank_entries},
}};

// ---- Controls ----

inline constexpr std::array<char const*, 1> preset_name_placeholder = {"Preset name"};
inline constexpr std::array<char const*, 1> preset_line_placeholder = {"Browser line"};

// Radio p of column c = p / 16 stands at x 2 + 200c; down a column each radio is half of element 172's height
// plus 3 lower, and each column starts 256 higher than where the one before it ended. The radio is half of
// element 172's height wide and its width high.
constexpr rect_rule preset_radio_rect(int p) {
  int const c = p / preset_column_rows;
  extent const left = 2 + 200 * c;
  extent const top = extent(41 + 3 * p - 256 * c) + p * (h(172) / 2);
  return {left, top, left + h(172) / 2, top + w(172)};
}

constexpr std::array<control_row, 3 + 2 * preset_programs + 1> presets_rows() {
  using namespace recipe;
  std::array<control_row, 3 + 2 * preset_programs + 1> rows{};
  auto plain_button = [](int row, char const* role, int t, int bitmap, rect_rule r) {
    control_row c = button(row, role, t, bitmap, r, no_default);
    c.source = value_source::none;
    c.shows = tag::none;
    return c;
  };
  rows[0] = plain_button(1, "previous_program", tag::previous_program, 165, {0, 24, w(165), 24 + h(165) / 2});
  rows[1] = plain_button(2, "next_program", tag::next_program, 166, {w(165), 24, 2 * w(165), 24 + h(165) / 2});

  control_row name = value_box(3, "preset_name", tag::preset_name_field,
                               {2 * w(165) + 3, 24, 2 * w(165) + 203, 42}, value_source::none, tag::none,
                               converter::none);
  name.alignment = align::left;
  name.transparent = false;  // filled with its back colour, unlike the page's other texts
  name.frame_colour = paint::scheme_value_back;
  name.texts = preset_name_placeholder;
  rows[2] = name;

  for (int p = 0; p < preset_programs; ++p) {
    control_row radio = plain_button(4 + p, "preset_radio", tag::preset_button + p, 172, preset_radio_rect(p));
    radio.source = value_source::zero;
    rows[static_cast<size_t>(3 + p)] = radio;

    int const c = p / preset_column_rows, r = p % preset_column_rows;
    extent const left = 16 + 200 * c, top = 40 + 16 * r;
    rows[static_cast<size_t>(3 + preset_programs + p)] =
        clickable_line(4 + preset_programs + p, "preset_line", tag::preset_name_label + p,
                       {left, top, left + 182, top + 15}, preset_line_placeholder);
  }

  control_row menu = page_menu(4 + 2 * preset_programs, tag::presets_submenus, 181, {});
  menu.role = "presets_menu";
  rows.back() = menu;
  return rows;
}

}  // namespace halvane_layout
