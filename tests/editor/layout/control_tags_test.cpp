/*
 * Checks which table entry find_tag returns for a control number. The first test looks up single
 * numbers and compares name and handler, or expects null where no control has the number. The
 * second checks the arithmetic that places bands, octaves, browser lines and preset names inside
 * their runs of numbers. One entry can cover a whole run, so many numbers may lead to the same
 * name.
 */
#include "editor/layout/control_tags.h"

#include <gtest/gtest.h>

#include <string_view>

namespace halvane_layout {
namespace {

struct tag_case {
  int tag;
  std::string_view entry;  // empty: no control carries the number
  // Compared only when entry is not empty. A handler of none does not mean the number is free: 367
  // has the entry splash and still no handler.
  tag_handler handler;
};

// Many cases sit at the edge of a run or just beside it, where a wrong first number or length
// shows up: 365 is still a parameter, 366 belongs to nothing and 367 is the splash.
TEST(ControlTags, NumbersFindTheirEntry) {
  tag_case const cases[] = {
      {0, "parameter", tag_handler::parameter},
      {365, "parameter", tag_handler::parameter},
      {366, "", tag_handler::none},
      {367, "splash", tag_handler::none},
      {369, "ir1a_eject", tag_handler::element},
      {376, "ir1_page_menu", tag_handler::page_menu},
      {384, "ir2b_next", tag_handler::element},
      {386, "busy_lamp", tag_handler::none},
      {395, "ir2_tail_density_menu", tag_handler::element},
      {399, "mixer_page_menu", tag_handler::page_menu},
      {404, "initial_presets_setting", tag_handler::settings},
      {407, "", tag_handler::none},
      {409, "", tag_handler::none},
      {412, "", tag_handler::none},
      {414, "", tag_handler::none},
      {415, "presets_tab_setting", tag_handler::browser_menu},
      {431, "section_copy", tag_handler::copies},
      {456, "post_eq_overview_type_copy", tag_handler::copies},
      {506, "ir2_eq_overview_type_copy", tag_handler::copies},
      {507, "", tag_handler::none},
      {551, "", tag_handler::none},
      {553, "ir2_gain_copy", tag_handler::copies},
      {556, "left_note_menu", tag_handler::delay_note},
      {557, "", tag_handler::none},
      {559, "", tag_handler::none},
      {562, "right_note_menu", tag_handler::delay_note},
      {563, "", tag_handler::none},
      {571, "tempo_field", tag_handler::delay_note},
      {582, "ir1_edit_box", tag_handler::typed_entry},
      {593, "ir2_edit_box", tag_handler::typed_entry},
      {598, "mixer_box", tag_handler::typed_entry},
      {599, "", tag_handler::none},
      {600, "", tag_handler::none},
      {601, "mixer_box_second", tag_handler::typed_entry},
      {636, "ir1_eq_overview_box", tag_handler::typed_entry},
      {697, "ir1_eq_band_box", tag_handler::typed_entry},
      {777, "post_eq_band_box", tag_handler::typed_entry},
      {841, "ir2_splitmod_box", tag_handler::typed_entry},
      {847, "show_lower_pane", tag_handler::browser_menu},
      {852, "ir2_eq_preview", tag_handler::browser},
      {857, "location_submenus", tag_handler::none},
      {859, "location_menu_b", tag_handler::browser_menu},
      {860, "presets_submenus", tag_handler::none},
      {874, "browser_line", tag_handler::browser},
      {945, "browser_load_button", tag_handler::browser},
      {993, "preset_button", tag_handler::browser},
      {1041, "preset_name_label", tag_handler::browser},
      {1046, "post_eq_note_menu", tag_handler::none},
      {1115, "ir1_eq_octave_menu", tag_handler::eq_note},  // octave 4 of band 2
      {1191, "ir2_eq_octave_menu", tag_handler::eq_note},
      {1200, "glow_lamp", tag_handler::none},
      {1201, "", tag_handler::none},
      {-1, "", tag_handler::none},
      {-400, "", tag_handler::none},
  };
  for (tag_case const& c : cases) {
    tag_entry const* e = find_tag(c.tag);
    // A free number must give null, and the loop moves on before the entry is read.
    if (c.entry.empty()) {
      EXPECT_EQ(e, nullptr) << c.tag;
      continue;
    }
    // Has to be an ASSERT, since the next lines read through the pointer.
    ASSERT_NE(e, nullptr) << c.tag;
    EXPECT_EQ(e->name, c.entry) << c.tag;
    EXPECT_EQ(e->handler, c.handler) << c.tag;
  }
}

TEST(ControlTags, RunsFollowTheirRules) {
  // Typed-entry runs: IR2 Edit = IR1 + 11; band b of each EQ at its stride.
  EXPECT_EQ(tag::ir2_edit_box, tag::ir1_edit_box + 11);
  // The offset picks one end of each band's boxes: + 8 is the last of nine for IR1, no offset the
  // first of nine for IR2, + 6 the last of seven for the post EQ. For band 5 this gives 697, 734
  // and 777.
  for (int b = 1; b <= 5; ++b) {
    EXPECT_EQ(find_tag(653 + 9 * (b - 1) + 8)->name, "ir1_eq_band_box");
    EXPECT_EQ(find_tag(698 + 9 * (b - 1))->name, "ir2_eq_band_box");
    EXPECT_EQ(find_tag(743 + 7 * (b - 1) + 6)->name, "post_eq_band_box");
    // Nine octaves for each band, so band 5 with octave 8 is 1147 + 36 + 8 = 1191.
    for (int o = 0; o <= 8; ++o) EXPECT_EQ(find_tag(1147 + 9 * (b - 1) + o)->name, "ir2_eq_octave_menu");
  }
  // Browser load button of line 14, slot 3 is the last of the run.
  EXPECT_EQ(tag::browser_load_button + 14 * 4 + 3, find_tag(945)->last());
  // 48 names from 994 to 1041, starting right after the preset button at 993.
  EXPECT_EQ(tag::preset_name_label + 47, 1041);
}

}  // namespace
}  // namespace halvane_layout
