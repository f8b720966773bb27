// Control tags: the number by which the event dispatch tells one control from another.
//
// 0 to 365 are parameter indices; 366 to 1200 are editor elements. Each entry is a run of like tags
// (count 1 for a single tag), in ascending order; numbers that no entry covers are carried by no control.
// Several controls may share one tag (the ten busy lamps, the columns of one browser line).
//
//   X(name, first tag, count, handled by)
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace halvane_layout {

// Which dispatcher acts on a tag.
enum class tag_handler : uint8_t {
  none,            // the control only shows something, or acts by itself
  parameter,       // sent to the host as a parameter change
  element,         // IR slot controls: files, IR type and generator menus
  page_menu,       // copy, paste, reset and swap commands of the page menus
  settings,        // settings page switches
  copies,          // controls that mirror a parameter shown elsewhere
  delay_note,      // delay note menus and tempo fields
  typed_entry,     // value boxes that accept a typed value
  browser_menu,    // browser menu, saved locations, lower pane, batch export
  browser,         // browser list, scrolling, load buttons, preset buttons and name, EQ preview knobs
  preset_menu,     // preset and bank menus
  eq_note,         // octave sub-menus of the EQ band note menus
};

// clang-format off
#define HALVANE_CONTROL_TAGS(X) \
  X(parameter, 0, 366, parameter) \
  X(splash, 367, 1, none) \
  X(ir1a_unload, 368, 1, element) \
  X(ir1a_eject, 369, 1, element) \
  X(ir1a_previous, 370, 1, element) \
  X(ir1a_next, 371, 1, element) \
  X(ir1b_unload, 372, 1, element) \
  X(ir1b_eject, 373, 1, element) \
  X(ir1b_previous, 374, 1, element) \
  X(ir1b_next, 375, 1, element) \
  X(ir1_page_menu, 376, 1, page_menu) \
  X(ir2a_unload, 377, 1, element) \
  X(ir2a_eject, 378, 1, element) \
  X(ir2a_previous, 379, 1, element) \
  X(ir2a_next, 380, 1, element) \
  X(ir2b_unload, 381, 1, element) \
  X(ir2b_eject, 382, 1, element) \
  X(ir2b_previous, 383, 1, element) \
  X(ir2b_next, 384, 1, element) \
  X(ir2_page_menu, 385, 1, page_menu) \
  X(busy_lamp, 386, 1, none) \
  X(display, 387, 1, none) \
  X(ir1_type_menu, 388, 1, element) \
  X(ir2_type_menu, 389, 1, element) \
  X(ir1_room_menu, 390, 1, element) \
  X(ir2_room_menu, 391, 1, element) \
  X(ir1_tail_character_menu, 392, 1, element) \
  X(ir1_tail_density_menu, 393, 1, element) \
  X(ir2_tail_character_menu, 394, 1, element) \
  X(ir2_tail_density_menu, 395, 1, element) \
  X(chorus_page_menu, 396, 1, page_menu) \
  X(delay_page_menu, 397, 1, page_menu) \
  X(post_eq_page_menu, 398, 1, page_menu) \
  X(mixer_page_menu, 399, 1, page_menu) \
  X(latency_setting, 400, 1, settings) \
  X(sample_rate_normalisation_setting, 401, 1, settings) \
  X(home_folder_setting, 402, 1, settings) \
  X(wet_lock_setting, 403, 1, settings) \
  X(initial_presets_setting, 404, 1, settings) \
  X(auto_pairing_setting, 405, 1, settings) \
  X(dial_mode_setting, 406, 1, settings) \
  X(colour_scheme_setting, 408, 1, settings) \
  X(display_selection_setting, 413, 1, settings) \
  X(presets_tab_setting, 415, 1, browser_menu) \
  X(section_copy, 416, 16, copies) \
  X(post_eq_overview_band_copy, 432, 5, copies) \
  X(post_eq_overview_slider_copy, 437, 15, copies) \
  X(post_eq_overview_type_copy, 452, 5, copies) \
  X(ir1_eq_overview_band_copy, 457, 5, copies) \
  X(ir1_eq_overview_slider_copy, 462, 15, copies) \
  X(ir1_eq_overview_type_copy, 477, 5, copies) \
  X(ir2_eq_overview_band_copy, 482, 5, copies) \
  X(ir2_eq_overview_slider_copy, 487, 15, copies) \
  X(ir2_eq_overview_type_copy, 502, 5, copies) \
  X(ir1_gain_copy, 552, 1, copies) \
  X(ir2_gain_copy, 553, 1, copies) \
  X(left_note_menu, 554, 3, delay_note) \
  X(right_note_menu, 560, 3, delay_note) \
  X(tempo_field, 566, 6, delay_note) \
  X(ir1_edit_box, 572, 11, typed_entry) \
  X(ir2_edit_box, 583, 11, typed_entry) \
  X(mixer_box, 594, 5, typed_entry) \
  X(mixer_box_second, 601, 5, typed_entry) \
  X(post_eq_overview_box, 606, 15, typed_entry) \
  X(ir1_eq_overview_box, 621, 16, typed_entry) \
  X(ir2_eq_overview_box, 637, 16, typed_entry) \
  X(ir1_eq_band_box, 653, 45, typed_entry) \
  X(ir2_eq_band_box, 698, 45, typed_entry) \
  X(post_eq_band_box, 743, 35, typed_entry) \
  X(ir1_delay_box, 778, 11, typed_entry) \
  X(ir2_delay_box, 789, 11, typed_entry) \
  X(post_delay_box, 800, 11, typed_entry) \
  X(ir1_chorus_box, 811, 7, typed_entry) \
  X(ir2_chorus_box, 818, 7, typed_entry) \
  X(post_chorus_box, 825, 7, typed_entry) \
  X(ir1_splitmod_box, 832, 5, typed_entry) \
  X(ir2_splitmod_box, 837, 5, typed_entry) \
  X(preset_name_field, 842, 1, browser) \
  X(previous_program, 843, 1, browser) \
  X(next_program, 844, 1, browser) \
  X(file_filter_field, 845, 1, browser) \
  X(browser_folder, 846, 1, browser) \
  X(show_lower_pane, 847, 1, browser_menu) \
  X(browser_scroll_slider, 848, 1, browser) \
  X(browser_scroll_up, 849, 1, browser) \
  X(browser_scroll_down, 850, 1, browser) \
  X(ir1_eq_preview, 851, 1, browser) \
  X(ir2_eq_preview, 852, 1, browser) \
  X(browser_menu, 853, 1, browser_menu) \
  X(location_menu_a, 854, 3, browser_menu) \
  X(location_submenus, 857, 1, none) \
  X(location_menu_b, 858, 2, browser_menu) \
  X(presets_submenus, 860, 1, none) \
  X(preset_menu, 861, 1, preset_menu) \
  X(preset_swap_menu, 862, 1, preset_menu) \
  X(bank_menu, 863, 1, preset_menu) \
  X(recent_bank_menu, 864, 2, preset_menu) \
  X(favourite_bank_menu, 866, 3, preset_menu) \
  X(factory_bank_menu, 869, 1, preset_menu) \
  X(batch_export_menu, 870, 1, browser_menu) \
  X(browser_line, 871, 15, browser) \
  X(browser_load_button, 886, 60, browser) \
  X(preset_button, 946, 48, browser) \
  X(preset_name_label, 994, 48, browser) \
  X(post_eq_note_menu, 1042, 5, none) \
  X(ir1_eq_note_menu, 1047, 5, none) \
  X(ir2_eq_note_menu, 1052, 5, none) \
  X(post_eq_octave_menu, 1057, 45, eq_note) \
  X(ir1_eq_octave_menu, 1102, 45, eq_note) \
  X(ir2_eq_octave_menu, 1147, 45, eq_note) \
  X(glow_lamp, 1192, 9, none)
// clang-format on

namespace tag {
#define HALVANE_TAG_ENUM(name, first, count, handler) name = first,
enum : int { HALVANE_CONTROL_TAGS(HALVANE_TAG_ENUM) };
#undef HALVANE_TAG_ENUM
inline constexpr int none = -1;  // a control without a tag
inline constexpr int last_parameter = 365;
inline constexpr int highest = 1200;
}  // namespace tag

struct tag_entry {
  std::string_view name;
  int first;
  int count;
  tag_handler handler;
  constexpr int last() const { return first + count - 1; }
  constexpr bool holds(int t) const { return t >= first && t <= last(); }
};

#define HALVANE_TAG_ENTRY(name, first, count, handler) tag_entry{#name, first, count, tag_handler::handler},
inline constexpr std::array tag_table = {HALVANE_CONTROL_TAGS(HALVANE_TAG_ENTRY)};
#undef HALVANE_TAG_ENTRY

// The entry that holds a tag, or null for a negative tag, a tag above 1200 or a number no control carries.
constexpr tag_entry const* find_tag(int t) {
  for (tag_entry const& e : tag_table)
    if (e.holds(t)) return &e;
  return nullptr;
}

// Whether any control may carry the number (kept free of pointers so that checks at compile time also
// hold in sanitizer builds).
constexpr bool is_known_tag(int t) {
  for (tag_entry const& e : tag_table)
    if (e.holds(t)) return true;
  return false;
}

constexpr bool is_parameter_tag(int t) { return t >= 0 && t <= tag::last_parameter; }

namespace tag_checks {

constexpr bool ascending_without_overlap() {
  for (size_t i = 1; i < tag_table.size(); ++i)
    if (tag_table[i].first <= tag_table[i - 1].last()) return false;
  return true;
}

constexpr bool within_ranges() {
  for (tag_entry const& e : tag_table) {
    if (e.count < 1 || e.first < 0 || e.last() > tag::highest) return false;
    bool parameters = e.handler == tag_handler::parameter;
    if (parameters != (e.first <= tag::last_parameter)) return false;  // parameters below 366, elements above
    if (parameters && (e.first != 0 || e.last() != tag::last_parameter)) return false;
  }
  return true;
}

constexpr bool names_unique() {
  for (size_t i = 0; i < tag_table.size(); ++i)
    for (size_t j = i + 1; j < tag_table.size(); ++j)
      if (tag_table[i].name == tag_table[j].name) return false;
  return true;
}

}  // namespace tag_checks

static_assert(tag_checks::ascending_without_overlap(), "tags are listed in order and no number is listed twice");
static_assert(tag_checks::within_ranges(), "parameter tags are 0-365, element tags 366-1200");
static_assert(tag_checks::names_unique(), "every tag entry has its own name");

}  // namespace halvane_layout
