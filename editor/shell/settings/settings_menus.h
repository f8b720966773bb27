// The Settings page as data: its nine option menus in building order with their places, backgrounds and
// entries, the latency of each latency entry, and the slots of the two MIDI CC assignment menus.
#pragma once

#include <array>
#include <span>

#include "editor/layout/control_tags.h"

namespace settings_page {

// The menus in building order.
enum menu : int {
  presets_visibility, sample_rate_normalisation, latency, auto_pairing, home_folder,
  dial_mode, wet_lock, display_selection, colour_scheme,
  menu_count
};

struct menu_row {
  menu which;
  long tag;
  bool left_edge;  // x is the menu's left edge; otherwise its right edge
  int x, y;        // y: top
  int background;  // scheme bitmap offset: 146 menu background A, 147 B
  std::span<char const* const> entries;
};

// Entry texts end in blanks so that the right-aligned text stands clear of the menu's edge.
inline constexpr std::array<char const*, 2> presets_entries = {"Show Menu     ", "Hide Menu     "};
inline constexpr std::array<char const*, 3> sample_rate_entries = {
    "Host Rate Independent     ", "Host Rate Dependent     ", "Downsample if >48kHz     "};
inline constexpr std::array<char const*, 8> latency_entries = {
    "Zero delay     ",       "128 samples     ",  "256 samples     ",  "512 samples     ",
    "1024 samples     ",     "2048 samples     ", "4096 samples     ", "8192 samples     "};
inline constexpr std::array<int, 8> latency_samples = {0, 128, 256, 512, 1024, 2048, 4096, 8192};
inline constexpr std::array<char const*, 2> pairing_entries = {"Off     ", "Attempt Pairing     "};
inline constexpr std::array<char const*, 4> home_folder_entries = {
    "Most Recent     ", "Current IR     ", "User Default     ", "Set Default     "};
inline constexpr std::array<char const*, 3> dial_mode_entries = {"Circular     ", "Rel. Circular     ",
                                                                 "Slider     "};
inline constexpr std::array<char const*, 3> wet_lock_entries = {"Off (Insert)     ", "Wet (Send)     ",
                                                                "Bank Default     "};
inline constexpr std::array<char const*, 2> display_entries = {"Multiple      ", "IRx-All Only      "};
inline constexpr std::array<char const*, 9> colour_scheme_entries = {
    "Deep Blue      ",  "Neon Blue      ",    "Elegant Green      ", "Classic Green      ", "Deep Purple      ",
    "Dark Orange      ", "Light Orange      ", "Dark Red      ",      "Light Red      "};

namespace tag = halvane_layout::tag;

inline constexpr int menu_a = 146;
inline constexpr int menu_b = 147;
inline constexpr int row1 = 59;
inline constexpr int row2 = 98;

inline constexpr std::array<menu_row, menu_count> menus = {{
    {presets_visibility, tag::presets_tab_setting, false, 136, row1, menu_a, presets_entries},
    {sample_rate_normalisation, tag::sample_rate_normalisation_setting, false, 504, row1, menu_a,
     sample_rate_entries},
    {latency, tag::latency_setting, false, 504, row2, menu_a, latency_entries},
    {auto_pairing, tag::auto_pairing_setting, false, 274, row1, menu_a, pairing_entries},
    {home_folder, tag::home_folder_setting, false, 274, row2, menu_a, home_folder_entries},
    {dial_mode, tag::dial_mode_setting, false, 367, row1, menu_b, dial_mode_entries},
    {wet_lock, tag::wet_lock_setting, false, 367, row2, menu_b, wet_lock_entries},
    {display_selection, tag::display_selection_setting, true, 507, row1, menu_b, display_entries},
    {colour_scheme, tag::colour_scheme_setting, true, 507, row2, menu_b, colour_scheme_entries},
}};

constexpr bool menus_in_order() {
  for (int m = 0; m < menu_count; ++m)
    if (menus[static_cast<size_t>(m)].which != m) return false;
  return true;
}
static_assert(menus_in_order(), "rows are listed in menu order");
static_assert(latency_entries.size() == latency_samples.size());

// The busy lamp: its left edge and top, its two-frame bitmap.
inline constexpr int lamp_left = 586;
inline constexpr int lamp_top = 4;
inline constexpr int lamp_bitmap = 142;

// The parameter index each slot of a CC assignment menu stands for; -1 for a slot without one.
inline constexpr std::array<int, 48> cc_slot_parameters = {
    -1, 0,   1,   11,  47,  12,  48,  3,   213, -1,  217, 226, 235, 244, 253, 220,
    229, 238, 247, 256, -1,  262, 263, 270, 271, 278, 279, -1,  285, 291, 297, 300,
    306, 312, 315, 321, 327, -1,  21,  22,  23,  24,  25,  57,  58,  59,  60,  61};

// The slot's parameter index; -1 for a slot without one, -2 for a slot outside the menu.
constexpr int cc_parameter_of_slot(int slot) {
  if (slot < 0 || slot >= static_cast<int>(cc_slot_parameters.size())) return -2;
  return cc_slot_parameters[static_cast<size_t>(slot)];
}

// The slot carrying a parameter index; 0, the first slot without a parameter, for any other index.
constexpr int cc_slot_of_parameter(int index) {
  if (index < 0) return 0;
  for (size_t s = 0; s < cc_slot_parameters.size(); ++s)
    if (cc_slot_parameters[s] == index) return static_cast<int>(s);
  return 0;
}

}  // namespace settings_page
