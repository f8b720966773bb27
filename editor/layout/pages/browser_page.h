// The "Browser" page of the lower pane: the folder text and filter field, the parent line, fifteen list lines
// of an icon and five text columns with four load radios each, the scroll buttons and slider, and the browser
// menu with its sub-menus. All texts of a line and its icon share the line's tag, so a click anywhere on a
// line is one event.
#pragma once

#include <array>
#include <cstdint>

#include "editor/layout/control_tags.h"
#include "editor/layout/rect_rule.h"

namespace halvane_layout {

inline constexpr int browser_page_lines = 15;
inline constexpr int browser_page_slots = 4;  // IR1-A, IR1-B, IR2-A, IR2-B

enum class browser_kind : uint8_t {
  folder_text,    // CTextLabel
  filter_edit,    // CTextEdit on the value-box colour
  icon,           // CMovieBitmapClickable, three pictures: folder, file, parent
  line_text,      // CTextClickableLabel
  radio,          // COnOffButton_aax_ext, starts off
  scroll_button,  // COnOffButton_aax_ext
  scroll_slider,  // CVerticalSlider, 1.0 at the top
  menu,           // COptionMenu drawn as its bitmap only
};

struct browser_row {
  char const* role = "";
  browser_kind kind = browser_kind::folder_text;
  int tag = tag::none;
  rect_rule rect{};
  int16_t bitmap = 0;   // scheme bitmap offset
  int16_t bitmap2 = 0;  // the slider's handle
  char const* text = "";
  float value = 0.0f;   // starting value of icons, buttons and the slider
  int8_t line = -1;     // list line 0..14, -1 for the page's own controls
  int8_t column = -1;   // text column 0..4 (name, kHz, bits, seconds, channels) or radio slot 0..3
};

// The text columns of a list line: left, width and placeholder.
struct browser_column {
  int16_t left, width;
  char const* placeholder;
};
inline constexpr std::array<browser_column, 5> browser_columns = {{
    {110, 306, "Browser line"},
    {416, 46, "BR-line"},
    {462, 46, "SR-line"},
    {508, 56, "Length-line"},
    {545, 33, "Length-line"},
}};

inline constexpr int browser_line_top = 56;      // line L stands at 56 + 16 L
inline constexpr int browser_line_step = 16;
inline constexpr int browser_line_height = 15;
inline constexpr int browser_icon_left = 94;
inline constexpr int browser_radio_left = 8;
inline constexpr int browser_radio_top = 57;     // radios of line L at 57 + L (h/2 + 3)
inline constexpr int browser_radio_gap = 5;      // between neighbouring radios
inline constexpr int browser_radio_pair_gap = 10;  // more between IR1-B and IR2-A

inline constexpr int browser_rows = 4 + browser_page_lines * (1 + 5 + browser_page_slots) + 4;

constexpr rect_rule browser_radio_rect(int line, int slot) {
  extent const left = browser_radio_left + slot * (w(172) + browser_radio_gap) + (slot >= 2 ? browser_radio_pair_gap : 0);
  extent const top = browser_radio_top + line * (h(172) / 2) + 3 * line;
  // One picture of the two-frame strip; the two sides are equal for a square radio.
  return {left, top, left + w(172), top + h(172) / 2};
}

constexpr std::array<browser_row, browser_rows> browser_page_rows() {
  std::array<browser_row, browser_rows> rows{};
  int n = 0;
  rows[n++] = {"folder_text", browser_kind::folder_text, tag::none, {161, 26, 161 + 342, 26 + 12}, 0, 0,
               "Current directory text"};
  rows[n++] = {"filter", browser_kind::filter_edit, tag::file_filter_field, {508, 26, 508 + 80, 26 + 18}, 0, 0,
               "File Filter Text"};
  rows[n++] = {"parent_icon", browser_kind::icon, tag::browser_folder,
               {browser_icon_left, 41, browser_icon_left + w(178), 41 + h(178) / 3}, 178, 0, "", 2.0f};
  rows[n++] = {"parent_text", browser_kind::line_text, tag::browser_folder, {110, 41, 110 + 306, 41 + 15}, 0, 0,
               "Parent directory"};
  for (int line = 0; line < browser_page_lines; ++line) {
    int const top = browser_line_top + browser_line_step * line;
    int const tag = tag::browser_line + line;
    rows[n++] = {"line_icon", browser_kind::icon, tag,
                 {browser_icon_left, top, browser_icon_left + w(178), top + h(178) / 3}, 178, 0, "", 0.0f,
                 static_cast<int8_t>(line)};
    for (int c = 0; c < 5; ++c) {
      browser_column const& col = browser_columns[static_cast<size_t>(c)];
      rows[n++] = {"line_text", browser_kind::line_text, tag,
                   {col.left, top, col.left + col.width, top + browser_line_height}, 0, 0, col.placeholder, 0.0f,
                   static_cast<int8_t>(line), static_cast<int8_t>(c)};
    }
  }
  for (int line = 0; line < browser_page_lines; ++line)
    for (int slot = 0; slot < browser_page_slots; ++slot)
      rows[n++] = {"radio", browser_kind::radio, tag::browser_load_button + browser_page_slots * line + slot,
                   browser_radio_rect(line, slot), 172, 0, "", 0.0f, static_cast<int8_t>(line),
                   static_cast<int8_t>(slot)};
  rows[n++] = {"scroll_up", browser_kind::scroll_button, tag::browser_scroll_up, bitmap_at(584, 59, 173, 2), 173};
  rows[n++] = {"scroll_down", browser_kind::scroll_button, tag::browser_scroll_down, bitmap_at(584, 281, 174, 2),
               174};
  rows[n++] = {"scroll_slider", browser_kind::scroll_slider, tag::browser_scroll_slider, bitmap_at(584, 69, 175),
               175, 176, "", 1.0f};
  rows[n++] = {"menu", browser_kind::menu, tag::browser_menu, bitmap_at(2, 5, 177), 177};
  return rows;
}

inline constexpr auto browser_page = browser_page_rows();

// The browser menu (853): sub-menus stand at entries 0, 1, 2 and 10 and are not placed in the page.
inline constexpr std::array<char const*, 13> browser_menu_entries = {
    "Load User Defined Locations", "Edit User Defined Locations", "Set Lost Files Recursive Search Locations", "-",
    "Go to Local Drives", "Go to IR1a Current Location", "Go to IR1b Current Location",
    "Go to IR2a Current Location", "Go to IR2b Current Location", "-", "Pro Tools Presets (TFX)", "-",
    "Hide Browser"};
inline constexpr std::array<char const*, 2> edit_locations_entries = {"Delete Saved Browser Location",
                                                                       "Save Current Browser Location"};
inline constexpr char const* delete_search_location_entry = "Delete Search Location";
inline constexpr char const* tfx_batch_entry = "Create TFX Files for All IRs in Folder from Current IR";
inline constexpr int browser_locations = 10;  // saved locations and search locations

// Sub-menu tags.
namespace browser_menu_tag {
inline constexpr int load = 854, save = 855, remove = 856, edit = 857, search = 858, search_remove = 859,
                     tfx = 870;
}

}  // namespace halvane_layout
