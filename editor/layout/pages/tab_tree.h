// The editor's tab tree: the tab views and their pages in building order, the controls the page frames
// carry (page menus, busy lamps, EQ switches and preview knobs, the post EQ's rate knobs), the glow lamps
// over the top tabs and the show-lower-pane button.
#pragma once

#include <array>

#include "editor/layout/colour_schemes.h"
#include "editor/layout/control_row.h"
#include "editor/layout/pages/page_ids.h"

namespace halvane_layout {

enum class tab_position : uint8_t { top, bottom };

struct tab_view_row {
  tab_view id;
  char const* kit_class;       // CTabView, or the forms that also switch the display's mode
  page container;              // page (or frame) the tab view is added to
  rect_rule rect;
  int16_t tab_buttons;         // bitmap of the tab buttons, 0 for none
  int16_t background;          // 0 for none
  tab_position position;
  uint8_t title_size;          // kNormalFont size of the titles, 0 when the view shows no titles
  int8_t title_selected;       // scheme words of the selected and the other titles, -1 for none
  int8_t title_other;
  align tabs;                  // alignment of the tab buttons
};

// W is the top tab view's page width: the width of the page the sub-tab view is added to.
inline constexpr std::array<tab_view_row, 10> tab_views = {{
    {tab_view::top, "CTabView_ext1", page::frame, {12, 7, 12 + w(152), 7 + h(148) / 2 + h(152)}, 148, 0,
     tab_position::top, 10, tab_title_selected, tab_title_other, align::centre},
    {tab_view::ir1_type, "CTabView", page::ir1_edit, {0, 117, w(198), 117 + h(198)}, 0, 198,
     tab_position::bottom, 0, -1, -1, align::left},
    {tab_view::ir2_type, "CTabView", page::ir2_edit, {0, 117, w(198), 117 + h(198)}, 0, 198,
     tab_position::bottom, 0, -1, -1, align::left},
    {tab_view::chorus, "CTabView", page::chorus,
     {PW / 2 - w(157) / 2, 25, PW / 2 - w(157) / 2 + w(157), 25 + h(150) / 2 + h(157)}, 150, 157,
     tab_position::bottom, 9, subtab_title_selected, subtab_title_other, align::left},
    {tab_view::splitmod, "CTabView_ext2", page::splitmod,
     {PW / 2 - w(213) / 2, 25, PW / 2 - w(213) / 2 + w(213), 25 + h(150) / 2 + h(213)}, 150, 213,
     tab_position::bottom, 9, subtab_title_selected, subtab_title_other, align::left},
    {tab_view::delay, "CTabView", page::delay,
     {PW / 2 - w(189) / 2, 25, PW / 2 - w(189) / 2 + w(189), 25 + h(150) / 2 + h(189)}, 150, 188,
     tab_position::bottom, 9, subtab_title_selected, subtab_title_other, align::left},
    // Right-aligned inside the page, its panels clear of the page's frame line; 22 pixels past its right edge
    // the last band tabs would be cut off.
    {tab_view::post_eq, "CTabView", page::post_eq, {PW - 4 - w(158), 24, PW - 4, 24 + h(149) / 2 + h(158)}, 149,
     158, tab_position::bottom, 9, subtab_title_selected, subtab_title_other, align::left},
    {tab_view::ir1_eq, "CTabView", page::ir1_eq, {50, 24, 50 + w(159), 24 + h(149) / 2 + h(158)}, 149, 158,
     tab_position::bottom, 9, subtab_title_selected, subtab_title_other, align::left},
    {tab_view::ir2_eq, "CTabView", page::ir2_eq, {50, 24, 50 + w(159), 24 + h(149) / 2 + h(158)}, 149, 158,
     tab_position::bottom, 9, subtab_title_selected, subtab_title_other, align::left},
    {tab_view::lower, "CTabView", page::frame, {12, 407, 12 + w(179), 407 + h(148) / 2 + h(179)}, 148, 0,
     tab_position::top, 10, tab_title_selected, tab_title_other, align::centre},
}};

struct page_row {
  page id;
  tab_view parent;
  char const* title;
  int16_t background;
  char const* builder;  // the view's name of the page's builder; build_tab_tree fills the page by this row
};

// Pages in the order they are made and added to their tab view; "Presets" is added to the lower tab view
// only while presets are not hidden.
inline constexpr std::array<page_row, 44> pages = {{
    {page::ir1_edit, tab_view::top, "IR1 Edit", 152, "set_up_tab_ir_1"},
    {page::ir1_eq, tab_view::top, "IR1 EQ", 154, "set_up_tab_ir1_eq"},
    {page::ir2_edit, tab_view::top, "IR2 Edit", 152, "set_up_tab_ir_2"},
    {page::ir2_eq, tab_view::top, "IR2 EQ", 154, "set_up_tab_ir2_eq"},
    {page::splitmod, tab_view::top, "SplitMod", 212, "set_up_tab_splitmod"},
    {page::chorus, tab_view::top, "Chorus", 156, "set_up_tab_chorus"},
    {page::delay, tab_view::top, "Delay", 188, "set_up_tab_delay"},
    {page::post_eq, tab_view::top, "Post EQ", 153, "set_up_tab_eq"},
    {page::mixer, tab_view::top, "Mixer", 155, "set_up_tab_mixer"},
    {page::settings, tab_view::top, "Settings", 160, "set_up_tab_settings"},
    {page::ir1_file, tab_view::ir1_type, "", 198, "set_up_tab_ir_1_type_subtab_ir"},
    {page::ir1_er, tab_view::ir1_type, "", 199, "set_up_tab_ir_1_type_subtab_er"},
    {page::ir1_tail, tab_view::ir1_type, "", 204, "set_up_tab_ir_1_type_subtab_tail"},
    {page::ir2_file, tab_view::ir2_type, "", 198, "set_up_tab_ir_2_type_subtab_ir"},
    {page::ir2_er, tab_view::ir2_type, "", 199, "set_up_tab_ir_2_type_subtab_er"},
    {page::ir2_tail, tab_view::ir2_type, "", 204, "set_up_tab_ir_2_type_subtab_tail"},
    {page::chorus_post, tab_view::chorus, "Post", 157, "set_up_tab_chorus_subtab_master"},
    {page::chorus_ir1, tab_view::chorus, "IR1", 157, "set_up_tab_chorus_subtab_ir1"},
    {page::chorus_ir2, tab_view::chorus, "IR2", 157, "set_up_tab_chorus_subtab_ir2"},
    {page::splitmod_ir1, tab_view::splitmod, "IR1", 213, "set_up_tab_splitmod_subtab_ir1"},
    {page::splitmod_ir2, tab_view::splitmod, "IR2", 213, "set_up_tab_splitmod_subtab_ir2"},
    {page::delay_post, tab_view::delay, "Post", 189, "set_up_tab_delay_subtab_master"},
    {page::delay_ir1, tab_view::delay, "IR1", 189, "set_up_tab_delay_subtab_ir1"},
    {page::delay_ir2, tab_view::delay, "IR2", 189, "set_up_tab_delay_subtab_ir2"},
    {page::post_eq_band1, tab_view::post_eq, "1", 158, "set_up_tab_eq_tab_1"},
    {page::post_eq_band2, tab_view::post_eq, "2", 158, "set_up_tab_eq_tab_2"},
    {page::post_eq_band3, tab_view::post_eq, "3", 158, "set_up_tab_eq_tab_3"},
    {page::post_eq_band4, tab_view::post_eq, "4", 158, "set_up_tab_eq_tab_4"},
    {page::post_eq_band5, tab_view::post_eq, "5", 158, "set_up_tab_eq_tab_5"},
    {page::post_eq_overview, tab_view::post_eq, "1-5", 208, "set_up_tab_eq_tab_star"},
    {page::ir1_eq_band1, tab_view::ir1_eq, "1", 159, "set_up_tab_ir1_eq_tab_1"},
    {page::ir1_eq_band2, tab_view::ir1_eq, "2", 159, "set_up_tab_ir1_eq_tab_2"},
    {page::ir1_eq_band3, tab_view::ir1_eq, "3", 159, "set_up_tab_ir1_eq_tab_3"},
    {page::ir1_eq_band4, tab_view::ir1_eq, "4", 159, "set_up_tab_ir1_eq_tab_4"},
    {page::ir1_eq_band5, tab_view::ir1_eq, "5", 159, "set_up_tab_ir1_eq_tab_5"},
    {page::ir1_eq_overview, tab_view::ir1_eq, "1-5", 192, "set_up_tab_ir1_eq_tab_star"},
    {page::ir2_eq_band1, tab_view::ir2_eq, "1", 159, "set_up_tab_ir2_eq_tab_1"},
    {page::ir2_eq_band2, tab_view::ir2_eq, "2", 159, "set_up_tab_ir2_eq_tab_2"},
    {page::ir2_eq_band3, tab_view::ir2_eq, "3", 159, "set_up_tab_ir2_eq_tab_3"},
    {page::ir2_eq_band4, tab_view::ir2_eq, "4", 159, "set_up_tab_ir2_eq_tab_4"},
    {page::ir2_eq_band5, tab_view::ir2_eq, "5", 159, "set_up_tab_ir2_eq_tab_5"},
    {page::ir2_eq_overview, tab_view::ir2_eq, "1-5", 192, "set_up_tab_ir2_eq_tab_star"},
    {page::browser, tab_view::lower, "Browser", 179, "set_up_file_browser"},
    {page::presets, tab_view::lower, "Presets", 180, "set_up_presets_browser"},
}};

// ---- Page menu entries ("-" is a separator and counts as an entry) ----

inline constexpr std::array<char const*, 13> chorus_menu_entries = {
    "Copy Post Chorus to clipboard", "Copy IR1 Chorus to clipboard", "Copy IR2 Chorus to clipboard",
    "Paste to Post Chorus from clipboard", "Paste to IR1 Chorus from clipboard",
    "Paste to IR2 Chorus from clipboard", "-", "Reset All Choruses", "Reset Post Chorus", "Reset IR1 Chorus",
    "Reset IR2 Chorus", "-", "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer"};

inline constexpr std::array<char const*, 13> delay_menu_entries = {
    "Copy Post Delay to clipboard", "Copy IR1 Delay to clipboard", "Copy IR2 Delay to clipboard",
    "Paste to Post Delay from clipboard", "Paste to IR1 Delay from clipboard",
    "Paste to IR2 Delay from clipboard", "-", "Reset All Delays", "Reset Post Delay", "Reset IR1 Delay",
    "Reset IR2 delay", "-", "Reset Program: IR1, IR2, Delays, Post EQ, Mixer"};

inline constexpr std::array<char const*, 3> post_eq_menu_entries = {
    "Reset Post EQ", "-", "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer"};

// ---- Page frames ----

// The IR1 or IR2 EQ page around its band sub-tab view.
constexpr std::array<control_row, 4> ir_eq_frame_rows(int slot) {
  using namespace recipe;
  control_row preview = knob(2, "eq_preview", tag::ir1_eq_preview + slot, 139,
                             {6, 64, 6 + w(139), 64 + h(139) / knob_frames}, 0.0f);
  preview.source = value_source::eq_preview;
  preview.shows = tag::none;
  return {{
      section_button(1, "eq_on", slot == 0 ? 79 : 105, 143, 0.0f),
      preview,
      label(3, "eq_preview_label", {-1, 98, 45, 114}, align::centre),
      busy_lamp(4, 568),
  }};
}

inline constexpr std::array<control_row, 1> splitmod_frame_rows = {{recipe::busy_lamp(1, 586)}};

inline constexpr std::array<control_row, 2> chorus_frame_rows = {{
    recipe::page_menu(1, tag::chorus_page_menu, 168, chorus_menu_entries),
    recipe::busy_lamp(2, 586),
}};

inline constexpr std::array<control_row, 2> delay_frame_rows = {{
    recipe::page_menu(1, tag::delay_page_menu, 168, delay_menu_entries),
    recipe::busy_lamp(2, 586),
}};

constexpr control_row lfo_rate_display(int row, char const* role, extent left, int parameter) {
  using namespace recipe;
  control_row c = value_display(row, role, {left, 60 + K, left + 8 + K, 76 + K}, value_source::lfo_rate_hz,
                                parameter, converter::string_convert_lfo_rate, paint::white);
  return c;
}

inline constexpr std::array<control_row, 7> post_eq_frame_rows = {{
    recipe::large_knob(1, "lfo1_rate", 211, 138, 4, 60, 0.5f),
    recipe::large_knob(2, "lfo2_rate", 212, 138, 50, 60, 0.5f),
    lfo_rate_display(3, "lfo1_rate_display", 1, 211),
    lfo_rate_display(4, "lfo2_rate_display", 47, 212),
    recipe::section_button(5, "eq_on", 214, 143, 0.0f),
    recipe::page_menu(6, tag::post_eq_page_menu, 169, post_eq_menu_entries),
    recipe::busy_lamp(7, 568),
}};

// ---- The frame: glow lamps over the first nine top tabs, and the show-lower-pane button ----

// Lamp k stands over top tab k; the Chorus and Delay lamps carry each other's place in the tag order.
inline constexpr std::array<int, 9> glow_lamp_tags = {1192, 1193, 1194, 1195, 1196, 1198, 1197, 1199, 1200};

constexpr std::array<control_row, 10> frame_rows() {
  using namespace recipe;
  std::array<control_row, 10> rows{};
  for (int k = 0; k < 9; ++k) {
    extent left = 18 + 17 * k + k * w(209);
    rows[static_cast<size_t>(k)] = picture(k + 1, "glow_lamp", glow_lamp_tags[static_cast<size_t>(k)], 209, 2,
                                           bitmap_at(left, 4, 209, 2), value_source::none);
  }
  control_row pane = picture(10, "show_lower_pane", tag::show_lower_pane, 210, 1,
                             {311 - w(210) / 2, 401, 311 - w(210) / 2 + w(210), 401 + h(210)}, value_source::none);
  pane.kind = control_class::CMovieBitmapClickable;
  rows[9] = pane;
  return rows;
}

}  // namespace halvane_layout
