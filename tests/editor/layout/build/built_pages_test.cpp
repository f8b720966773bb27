// The pages as built: kit classes per page, worked rectangles, starting values and texts, the tab tree.
#include <fstream>
#include <sstream>

#include "build_test_support.h"
#include "editor/layout/build/converters.h"
#include "editor/layout/build/manifest.h"

namespace halvane_layout::testing {
namespace {

using counts = std::map<std::string, int>;

// The text a label, value menu or value box shows.
std::string shown(VSTGUI::CControl* c) {
  // Labels and menus are also CParamDisplay objects, so they have to be tried first; otherwise
  // they would be read through valueText instead of their own text.
  if (auto* l = dynamic_cast<VSTGUI::CTextLabel*>(c)) return l->getText();
  // Many menu entries end in blanks, which come back as part of the text, so the expected strings
  // below carry them too.
  if (auto* m = dynamic_cast<VSTGUI::COptionMenu*>(c)) return m->getEntry(m->getCurrentIndex());
  if (auto* d = dynamic_cast<VSTGUI::CParamDisplay*>(c)) return d->valueText();
  return "";
}

// Each test shapes `values` first and then calls build(), because it checks what the builders make
// of the program at that moment. After that it reads controls by page and role, or walks the list
// of built controls. Tests with several cases build again for each one, which replaces the editor,
// so control pointers from an earlier build must not be kept.
class built_pages : public built_fixture {
 protected:
  // A page's children by class as its table builds them, without the labels added after them as captions.
  counts own_children(page p) {
    // Counts every child, then takes one CTextLabel off for each caption that has a label on this
    // page. A count that reaches 0 is erased, because the expected maps leave absent classes out
    // and a leftover entry of 0 would make the comparison fail. A page with five labels and two
    // captions keeps 3.
    counts n = children_by_class(built().container(p));
    for (built_caption const& c : built().captions)
      if (c.on == p && c.label && --n["CTextLabel"] == 0) n.erase("CTextLabel");
    return n;
  }
};

TEST_F(built_pages, every_page_holds_its_controls_by_class) {
  build();
  struct expected {
    page p;
    counts by_class;
  };
  expected const table[] = {
      {page::ir1_edit, {{"CAnimKnob", 11}, {"COnOffButton", 6}, {"CHorizontalSlider", 3}, {"CMovieBitmap", 2},
                        {"CTextEdit", 11}, {"CParamDisplay", 1}, {"COptionMenu", 3}, {"CTabView", 1}}},
      {page::ir2_edit, {{"CAnimKnob", 11}, {"COnOffButton", 6}, {"CHorizontalSlider", 3}, {"CMovieBitmap", 2},
                        {"CTextEdit", 11}, {"CParamDisplay", 1}, {"COptionMenu", 3}, {"CTabView", 1}}},
      {page::ir1_file, {{"COnOffButton", 10}, {"CTextLabel", 3}, {"COptionMenu", 1}, {"CTextEdit", 5},
                        {"CHorizontalSlider", 5}}},
      {page::ir2_file, {{"COnOffButton", 10}, {"CTextLabel", 3}, {"COptionMenu", 1}, {"CTextEdit", 5},
                        {"CHorizontalSlider", 5}}},
      {page::ir1_eq, {{"COnOffButton", 1}, {"CAnimKnob", 1}, {"CTextLabel", 1}, {"CMovieBitmap", 1}, {"CTabView", 1}}},
      {page::ir2_eq, {{"COnOffButton", 1}, {"CAnimKnob", 1}, {"CTextLabel", 1}, {"CMovieBitmap", 1}, {"CTabView", 1}}},
      {page::splitmod, {{"CMovieBitmap", 1}, {"CTabView", 1}}},
      {page::chorus, {{"COptionMenu", 1}, {"CMovieBitmap", 1}, {"CTabView", 1}}},
      {page::delay, {{"COptionMenu", 1}, {"CMovieBitmap", 1}, {"CTabView", 1}}},
      {page::post_eq, {{"CAnimKnob", 2}, {"CParamDisplay", 2}, {"COnOffButton", 1}, {"COptionMenu", 1},
                       {"CMovieBitmap", 1}, {"CTabView", 1}}},
      {page::ir1_er, {{"CHorizontalSlider", 6}, {"CTextEdit", 6}, {"COptionMenu", 1}}},
      {page::ir2_er, {{"CHorizontalSlider", 6}, {"CTextEdit", 6}, {"COptionMenu", 1}}},
      {page::ir1_tail, {{"CHorizontalSlider", 4}, {"CTextEdit", 4}, {"COptionMenu", 2}}},
      {page::ir2_tail, {{"CHorizontalSlider", 4}, {"CTextEdit", 4}, {"COptionMenu", 2}}},
      {page::mixer, {{"CAnimKnob", 13}, {"COnOffButton", 4}, {"CTextLabel", 2}, {"CTextEdit", 10},
                     {"CParamDisplay", 7}, {"CVuMeter", 6}, {"COptionMenu", 2}, {"CMovieBitmap", 1}}},
      {page::chorus_post, {{"CAnimKnob", 7}, {"COnOffButton", 1}, {"CTextEdit", 7}}},
      {page::chorus_ir1, {{"CAnimKnob", 7}, {"COnOffButton", 1}, {"CTextEdit", 7}}},
      {page::chorus_ir2, {{"CAnimKnob", 7}, {"COnOffButton", 1}, {"CTextEdit", 7}}},
      {page::splitmod_ir1, {{"CAnimKnob", 5}, {"COnOffButton", 2}, {"CTextEdit", 5}}},
      {page::splitmod_ir2, {{"CAnimKnob", 5}, {"COnOffButton", 2}, {"CTextEdit", 5}}},
      {page::delay_post, {{"CAnimKnob", 11}, {"COnOffButton", 4}, {"COptionMenu", 2}, {"CTextEdit", 13}}},
      {page::delay_ir1, {{"CAnimKnob", 11}, {"COnOffButton", 4}, {"COptionMenu", 2}, {"CTextEdit", 13}}},
      {page::delay_ir2, {{"CAnimKnob", 11}, {"COnOffButton", 4}, {"COptionMenu", 2}, {"CTextEdit", 13}}},
      {page::post_eq_overview, {{"COnOffButton", 5}, {"CHorizontalSlider", 15}, {"CTextEdit", 15}, {"COptionMenu", 10}}},
      {page::ir1_eq_overview, {{"COnOffButton", 5}, {"CHorizontalSlider", 15}, {"CTextEdit", 16}, {"COptionMenu", 10},
                               {"CAnimKnob", 1}}},
      {page::ir2_eq_overview, {{"COnOffButton", 5}, {"CHorizontalSlider", 15}, {"CTextEdit", 16}, {"COptionMenu", 10},
                               {"CAnimKnob", 1}}},
      {page::frame, {{"CMovieBitmap", 9}, {"CMovieBitmapClickable", 1}, {"CTabView", 2}}},
      {page::presets, {{"COnOffButton", 50}, {"CTextEdit", 1}, {"CTextClickableLabel", 48}, {"COptionMenu", 1}}},
  };
  // Whole maps are compared, so a control too many, one too few or one of an unlisted class all
  // fail.
  for (expected const& e : table) EXPECT_EQ(own_children(e.p), e.by_class) << int(e.p);
  // Both IR slots share one layout per band. It has two more knobs, boxes and buttons than a post
  // EQ band: 9, 9 and 3 against 7, 7 and 1.
  counts const ir_band = {{"CAnimKnob", 9}, {"COnOffButton", 3}, {"CTextEdit", 9}, {"CTextLabel", 1},
                          {"CVerticalSwitch", 1}};
  counts const post_band = {{"CAnimKnob", 7}, {"COnOffButton", 1}, {"CTextEdit", 7}, {"CTextLabel", 1},
                            {"CVerticalSwitch", 1}};
  // Five bands for each of the three EQs, so fifteen pages are checked here in addition to the
  // table.
  for (int band = 0; band < 5; ++band) {
    EXPECT_EQ(own_children(ir_eq_band_page(0, band)), ir_band) << band;
    EXPECT_EQ(own_children(ir_eq_band_page(1, band)), ir_band) << band;
    EXPECT_EQ(own_children(post_eq_band_page(band)), post_band) << band;
  }
}

// Checks three sources of the starting tab: the options for the top and lower views, the program
// for the IR type views, and fixed starts for the rest. The three EQ views open on their last
// page, index 5 of 6.
TEST_F(built_pages, tab_tree_has_ten_tab_views_with_their_pages) {
  tab_tree_options options;
  options.presets_hidden = false;
  options.main_tab = 2;
  options.lower_tab = 1;
  options.hide_lower_pane = 0;
  // Only slot 2 gets a type, so its view must open on tab 2 while slot 1 stays on tab 0; mixed-up
  // slots would show.
  values.program.ir2_type = 2;
  build(0, options);
  struct expected {
    tab_view v;
    long pages;
    long selected;
  };
  expected const table[] = {{tab_view::top, 10, 2},     {tab_view::ir1_type, 3, 0}, {tab_view::ir2_type, 3, 2},
                            {tab_view::chorus, 3, 0},   {tab_view::splitmod, 2, 0}, {tab_view::delay, 3, 0},
                            {tab_view::post_eq, 6, 5},  {tab_view::ir1_eq, 6, 5},   {tab_view::ir2_eq, 6, 5},
                            {tab_view::lower, 2, 1}};
  for (expected const& e : table) {
    VSTGUI::CTabView* tabs = built().tabs(e.v);
    ASSERT_NE(tabs, nullptr) << int(e.v);
    EXPECT_EQ(tabs->getNbTabs(), e.pages) << int(e.v);
    EXPECT_EQ(tabs->getCurrentSelectedTab(), e.selected) << int(e.v);
  }
  EXPECT_TRUE(built().tabs(tab_view::lower)->isVisible());
  // With hide_lower_pane at 0 the pane is already open, so the button that would show it is
  // hidden.
  EXPECT_FALSE(at(page::frame, "show_lower_pane")->isVisible());
}

TEST_F(built_pages, hide_settings_choose_the_lower_pane_and_its_button) {
  struct row {
    int hide_lower_pane;
    bool presets_hidden;
    bool lower_visible;
    bool button_visible;
    long lower_pages;
  };
  // Value 1 hides the pane and shows its button, 0 does the reverse, and 2 shows both. Hidden
  // presets leave the lower view with one page instead of two.
  row const table[] = {{1, true, false, true, 1}, {0, true, true, false, 1}, {2, false, true, true, 2}};
  for (row const& r : table) {
    tab_tree_options options;
    options.hide_lower_pane = r.hide_lower_pane;
    options.presets_hidden = r.presets_hidden;
    // Tab 1 is asked for in every row, even where only one page exists. The selection then has to
    // fall back to page 0, which is why the last check expects lower_pages - 1.
    options.lower_tab = 1;
    build(0, options);
    EXPECT_EQ(built().tabs(tab_view::lower)->isVisible(), r.lower_visible) << r.hide_lower_pane;
    EXPECT_EQ(at(page::frame, "show_lower_pane")->isVisible(), r.button_visible) << r.hide_lower_pane;
    EXPECT_EQ(built().tabs(tab_view::lower)->getNbTabs(), r.lower_pages);
    EXPECT_EQ(built().tabs(tab_view::lower)->getCurrentSelectedTab(), r.lower_pages - 1);
  }
}

// Rectangles are left, top, right, bottom. The literal ones hold only for the standard 38 pixel
// knob: pre_delay runs from 4 to 42 and from 60 to 98, and its box starts at 98, directly under
// it. Sizes that depend on other bitmaps are read from the editor's size table instead.
TEST_F(built_pages, worked_rectangles_with_the_standard_knob) {
  build();
  // Stops at once if the knob has another width, since nearly every number below would then be off
  // for that one reason.
  ASSERT_EQ(editor->sizes().get(136).w, 38);
  int const sw = editor->sizes().get(139).w;  // small knob
  // Centres the small knob in the space of a standard one; a width of 28, for example, would give
  // an inset of 5 on each side. The division drops a half pixel when the difference is odd.
  int const d = (38 - sw) / 2;
  struct row {
    page p;
    char const* role;
    VSTGUI::CRect r;
  };
  row const table[] = {
      {page::ir1_edit, "pre_delay", {4, 60, 42, 98}},
      {page::ir1_edit, "gain_copy", {556, 60, 594, 98}},
      {page::ir1_edit, "pre_delay_box", {3, 98, 46, 114}},
      {page::ir1_edit, "attack_box", {186, 96, 229, 112}},
      {page::ir1_edit, "gain_box", {555, 96, 598, 112}},
      {page::ir1_edit, "normalisation_gain", {555, 106, 598, 122}},
      {page::ir1_edit, "topology_menu", {462, 98, 552, 114}},
      {page::ir2_edit, "stereo_width_box", {415, 98, 458, 114}},
      {page::ir1_eq, "eq_preview_label", {-1, 98, 45, 114}},
      {page::post_eq, "lfo2_rate_display", {47, 98, 93, 114}},
      {page::ir1_file, "ir_a_file_name", {54, 0, 554, 17}},  // to the sub-page's right edge
      {page::ir1_file, "head_tail_mix_box", {95, 17, 245, 29}},
      {page::ir1_file, "head_permit_box", {450, 17, 550, 29}},
      {page::ir1_er, "er_size_box", {25, 1, 95, 13}},
      {page::ir2_er, "room_design_menu", {463, 16, 463 + editor->sizes().get(147).w, 18 + editor->sizes().get(147).h}},
      {page::ir1_tail, "tail_variant_box", {413, 1, 443, 13}},
      {page::mixer, "ir1_balance_mod", {141 + d, 60 + d, 141 + d + sw, 60 + d + sw}},
      {page::mixer, "ir1_balance_live", {138, 72 + 38, 138 + 45, 88 + 38}},
      {page::mixer, "meter_ir2_left",
       {269 + editor->sizes().get(161).w, 98 - editor->sizes().get(161).h, 269 + 2 * editor->sizes().get(161).w, 98}},
  };
  for (row const& r : table) {
    VSTGUI::CControl* c = at(r.p, r.role);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getViewSize(), r.r) << r.role;
  }
  // The IR EQ band boxes and type label: lefts on their uneven steps, one row under the knobs.
  char const* const ir_eq_boxes[] = {"frequency_box",  "frequency_target_box", "frequency_sweep_start_box",
                                     "frequency_sweep_end_box", "gain_box", "gain_target_box",
                                     "gain_sweep_start_box", "gain_sweep_end_box", "q_box", "type_label"};
  // The lefts are written out because no single step gives them: counting 46 from 12 would put the
  // fourth box at 150, not 149. They pair by index with the roles above, and each box is 45 wide.
  int const lefts[] = {12, 58, 104, 149, 196, 242, 288, 333, 380, 426};
  // Band 2 stands in for the other bands; both slots are checked.
  for (int slot = 0; slot < 2; ++slot)
    for (size_t i = 0; i < std::size(lefts); ++i)
      EXPECT_EQ(at(ir_eq_band_page(slot, 2), ir_eq_boxes[i])->getViewSize(),
                (VSTGUI::CRect{lefts[i], 78, lefts[i] + 45, 94}))
          << ir_eq_boxes[i];
}

// Sets normalised parameters and engine values, then reads the texts that come out, such as 1500
// Hz as "1.5 kHz" and a normalisation of 1 as "+0.0 dB". Slot 2's paths and mode stay at their
// defaults, so its file rows show the prompt and the inactive notice.
TEST_F(built_pages, starting_values_and_texts) {
  values.set(8, 1.0f);    // Tressel IR
  values.set(16, 0.5f);   // resample 100 %
  values.set(17, 0.5f);
  values.set(21, 0.5f);
  values.set(9, 0.75f);
  values.set(335, 1.0f);
  // The full and edited lengths differ, so a box that works from the wrong one shows a different
  // time.
  values.full_ms = 2000;
  values.edited_ms = 1000;
  values.high_pass_hz = 1500.0f;
  std::strcpy(values.program.ir1a_path, "/a/b/stack.tir");
  std::strcpy(values.program.ir1b_path, "/a/b/stack R.wav");
  build();
  struct row {
    page p;
    char const* role;
    char const* text;
  };
  row const table[] = {
      {page::ir1_edit, "topology_menu", "Tressel IR     "},
      {page::ir1_edit, "resample_factor_box", "100%"},
      {page::ir1_edit, "crop_from_start_box", "0.500s"},
      {page::ir1_edit, "attack_box", "0.250s"},
      {page::ir1_edit, "stereo_width_box", "+50%"},
      {page::ir1_edit, "normalisation_gain", "+0.0 dB"},
      {page::ir1_edit, "ir_type_menu", "File     "},
      {page::ir1_file, "ir_a_file_name", "TIR1: /a/b/stack.tir"},
      {page::ir1_file, "ir_b_file_name", "IR1-B: /a/b/stack R.wav"},  // hidden in Tressel IR, built with its path
      {page::ir1_file, "high_pass_label", "HPF: 1.5 kHz"},
      {page::ir1_file, "sim_ts_mode_menu", "Sim-TS Off     "},
      {page::ir2_file, "ir_a_file_name", "IR2-A: Click eject to load impulse response audio file"},
      {page::ir2_file, "ir_b_file_name", "IR2-B: Inactive in Parallel Stereo mode"},
  };
  for (row const& r : table) {
    // The cast to the common base proves that the control can show text at all; the casts below
    // then find out which kind it is and where its text is kept.
    auto* c = dynamic_cast<VSTGUI::CParamDisplay*>(at(r.p, r.role));
    ASSERT_NE(c, nullptr) << r.role;
    std::string text;
    if (auto* l = dynamic_cast<VSTGUI::CTextLabel*>(c)) {
      text = l->getText();
    } else if (auto* m = dynamic_cast<VSTGUI::COptionMenu*>(c)) {
      text = m->getEntry(m->getCurrentIndex());
    } else {
      text = c->valueText();
    }
    EXPECT_EQ(text, r.text) << r.role;
  }
  EXPECT_EQ(at(page::ir1_edit, "attack")->getValue(), 0.5f);
  EXPECT_EQ(at(page::mixer, "gain_lock")->isVisible(), false);
  // The end crop's default is the top of its range, so it must not be left at 0.
  EXPECT_EQ(at(page::ir1_edit, "crop_from_end")->getDefaultValue(), 1.0f);
  EXPECT_EQ(at(page::ir1_edit, "topology_picture")->getValue(), 1.0f);
}

// Tag-less rows (labels, displays, meters) must not carry the kit's default 0, parameter 0's index, or the
// redraw of that parameter would reach them.
TEST_F(built_pages, every_control_carries_its_rows_tag) {
  build();
  // Compares each control with the table row it was made from, so new rows are covered without a
  // change here.
  for (built_control const& c : built().controls)
    EXPECT_EQ(c.control->getTag(), c.row->tag) << c.row->role << " on page " << static_cast<int>(c.on);
}

// Uses scheme 2 because in scheme 0 the offset is 0 and a builder that forgot the scheme would
// still pass.
TEST_F(built_pages, every_bitmap_comes_from_the_scheme) {
  build(2);
  for (built_control const& c : built().controls) {
    if (!c.row->bitmap || c.row->kind == control_class::CVuMeter) continue;  // meters keep theirs as LEDs
    auto* image = c.control->getBackground();
    ASSERT_NE(image, nullptr) << c.row->role;
    // Each scheme's bitmaps start 200 after the previous one's, so bitmap 136 in scheme 2 has to
    // come from resource 536.
    EXPECT_EQ(image->getResourceId(), 2 * 200 + c.row->bitmap) << c.row->role;
  }
  auto* label = dynamic_cast<VSTGUI::CTextLabel*>(at(page::ir1_file, "ir_a_file_name"));
  EXPECT_EQ(label->getFontColor(), (VSTGUI::CColor{0, 0, 0, 255}));
}

// The two slots get clearly different values, so a page that reads the other slot fails. Slot 0
// covers the edges: zero scales show as "1x1m", a separation of 0 as "None" and variant 0 as "1".
// Slot 1 covers ordinary values, such as 2500 ms shown as "2.50s" and variant 6 as "7".
TEST_F(built_pages, generator_and_mixer_pages_start_from_the_engine_and_the_program) {
  // The sign of the position becomes a side: -2.5 reads "2.5m L", while slot 1's +1.0 reads "1.0m
  // R".
  values.generator[0] = {.er_scale_x = 0.0f, .er_scale_y = 0.0f, .er_position_m = -2.5f, .er_separation_m = 0.0f,
                         .tail_variant = 0};
  values.generator[1] = {.er_scale_x = 20.0f, .er_scale_y = 30.0f, .er_depth = 4, .er_distance_m = 3.25f,
                         .er_position_m = 1.0f, .er_separation_m = 0.5f, .tail_length_ms = 2500.0f,
                         .tail_variant = 6};
  values.set(68, 0.5f);   // IR2 ER size: the engine's scales already hold it
  // Rounded to a whole percent, 0.426 shows as "43%".
  values.set(75, 0.426f);  // IR2 tail diffusion
  // Close enough to the top of the range for the box to show the word "Fast" in place of a number.
  values.set(77, 0.995f);  // IR2 diffuse length
  values.set(284, 1.0f);  // chain on
  values.set(345, 1.0f);  // flat balance
  values.set(6, 0.0f);    // modulation after the IRs
  // Balance is shown as the distance from the middle in hundredths: 0.75 is 0.25 above 0.5 and
  // reads "25R", and the 0.2 set next is 0.3 below it and reads "30L".
  values.set(12, 0.75f);
  values.set(48, 0.2f);
  values.set(11, 0.5f);
  values.set(13, 0.0f);
  values.program.ir2_er_room_number = 3;
  values.program.ir1_tail_tint = 12;
  values.program.ir2_tail_density = 6;
  build();
  struct row {
    page p;
    char const* role;
    char const* text;
  };
  row const table[] = {
      {page::ir1_er, "er_size_box", "1x1m"},
      {page::ir1_er, "er_position_box", "2.5m L"},
      {page::ir1_er, "er_separation_box", "None"},
      {page::ir1_tail, "tail_variant_box", "1"},
      {page::ir2_er, "er_size_box", "20x30m"},
      {page::ir2_er, "er_depth_box", "4"},
      {page::ir2_er, "er_distance_box", "3.2m"},
      {page::ir2_er, "er_position_box", "1.0m R"},
      {page::ir2_er, "er_separation_box", "0.50m"},
      {page::ir2_er, "room_design_menu", "Clear Room"},
      {page::ir2_tail, "tail_length_box", "2.50s"},
      {page::ir2_tail, "tail_diffusion_box", "43%"},
      {page::ir2_tail, "tail_diffuse_length_box", "Fast"},
      {page::ir2_tail, "tail_variant_box", "7"},
      {page::ir1_tail, "tail_character_menu", "Deep Chapel      "},
      {page::ir2_tail, "tail_density_menu", "Very Sparse      "},
      {page::mixer, "chain_label", "Chain IR1/IR2"},
      {page::mixer, "modulation_order_label", "Mod Post-IR"},
      {page::mixer, "mix_law_menu", "Flat Balance     "},
      {page::mixer, "ir1_balance_box", "25R"},
      {page::mixer, "ir2_balance_box", "30L"},
      {page::mixer, "ir1_gain_box", "0.0 dB"},
      {page::mixer, "ir1_balance_mod_box", "Off"},
  };
  for (row const& r : table) EXPECT_EQ(shown(at(r.p, r.role)), r.text) << r.role;
  // The flat law shows the mix boxes through their alternative converters.
  VSTGUI::CControl* share = at(page::mixer, "ir1_share");
  // The expected text comes from the converter itself, at the value the control really holds, so
  // the check is about which converter was chosen and not about its format.
  char flat[64] = {};
  converter_function(converter::percentStringConvert_ir1_ir2_line1_alt)(share->getValue(), flat);
  EXPECT_EQ(shown(share), flat);
  char raised[64] = {};
  converter_function(converter::percentStringConvert_ir1_ir2_line1)(share->getValue(), raised);
  // Shows that the two converters differ at this value; without that, the match above could also
  // pass with the wrong one.
  EXPECT_NE(shown(share), raised);
}

// The mix law's menu and the mix boxes' converters show the law the engine plays: Flat Balance above 0, so at a
// value between the two items (automation, a render field, a host that ignores the scale points) too.
TEST_F(built_pages, mix_law_menu_shows_the_law_that_plays) {
  // The 1e-6 row pins the limit: anything above 0 counts as flat, and rounding to the nearer item
  // would be wrong. The editor is built again for each law because the test looks at what building
  // chooses.
  struct row {
    float law;
    char const* item;
    bool flat;
  } const rows[] = {{0.0f, "Raised Centre     ", false}, {1e-6f, "Flat Balance     ", true},
                    {0.3f, "Flat Balance     ", true},    {1.0f, "Flat Balance     ", true}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.law);
    values.set(345, r.law);
    build();
    EXPECT_EQ(shown(at(page::mixer, "mix_law_menu")), r.item);
    VSTGUI::CControl* share = at(page::mixer, "ir1_share");
    char text[64] = {};
    converter_function(r.flat ? converter::percentStringConvert_ir1_ir2_line1_alt
                              : converter::percentStringConvert_ir1_ir2_line1)(share->getValue(), text);
    EXPECT_EQ(shown(share), text);
  }
}

// Note menus and tempo fields show the program's words, each from its own line's blocks.
TEST_F(built_pages, delay_pages_show_each_lines_note_and_tempo) {
  // Notes are matched by the exact pair, not by its worth: 2 over 16 is the item shown as "1/8",
  // while 1 over 8 finds no item and falls back to the first, "1/64".
  values.program.master_delay_l_note_num = 2;  // the eighth note
  values.program.master_delay_l_note_den = 16;
  values.program.master_delay_r_note_num = 1;  // 1/8 is no item: the first
  values.program.master_delay_r_note_den = 8;
  values.program.ir1_delay_r_note_num = 16;
  values.program.ir1_delay_r_note_den = 16;
  // A zero denominator matches no item either, so the menu shows its first entry.
  values.program.ir2_delay_l_note_den = 0;
  values.program.ir1_delay_l_tempo = 97.456f;
  values.program.ir2_delay_r_tempo = 240.0f;
  build();
  struct row {
    page p;
    char const* role;
    char const* text;
  };
  // Lines that were not set are checked too: the master's left tempo still shows its starting 120.
  // The others are rounded to two decimals, so 97.456 reads "97.46".
  row const table[] = {
      {page::delay_post, "left_note", "1/8     "},   {page::delay_post, "right_note", "1/64     "},
      {page::delay_ir1, "right_note", "1/1     "},   {page::delay_ir2, "left_note", "1/64     "},
      {page::delay_ir1, "left_tempo", "97.46"},     {page::delay_ir2, "right_tempo", "240.00"},
      {page::delay_post, "left_tempo", "120.00"},
  };
  for (row const& r : table) {
    VSTGUI::CControl* c = at(r.p, r.role);
    auto* edit = dynamic_cast<VSTGUI::CTextEdit*>(c);
    // Tempo fields are text edits and are read through shownText; the note menus go through shown.
    EXPECT_EQ(edit ? edit->shownText() : shown(c), r.text) << int(r.p) << " " << r.role;
  }
  EXPECT_EQ(at(page::delay_ir2, "left_tempo")->getTag(), 570);
}

// Band boxes and type labels show the editor's display biquad of their own band.
TEST_F(built_pages, eq_band_pages_show_their_display_biquad) {
  values.set(216, 1.0f);  // post band 1: low shelf
  values.set(96, 0.5f);   // IR1 band 4: high cut
  // The same 0.5 gives a high cut on IR1's band 4 but leaves this band a peak, so the type depends
  // on the band's place as well as on the value.
  values.set(112, 0.5f);  // IR2 band 3: the middle band stays a peak
  build();
  struct row {
    page p;
    char const* text;
  };
  row const table[] = {{post_eq_band_page(0), "L. Shelf"}, {ir_eq_band_page(0, 3), "H. Cut"},
                       {ir_eq_band_page(1, 2), "Peak"}, {ir_eq_band_page(0, 0), "Peak"}};
  for (row const& r : table) EXPECT_EQ(shown(at(r.p, "type_label")), r.text) << int(r.p);

  // `eq` is 0 for the post EQ, 1 for IR1 and 2 for IR2, and `number` counts bands from 0, so {1,
  // 3} is band 4 of IR1.
  struct band {
    int eq;
    int number;
    page p;
  };
  band const bands[] = {{0, 0, post_eq_band_page(0)}, {1, 3, ir_eq_band_page(0, 3)}, {2, 2, ir_eq_band_page(1, 2)}};
  for (band const& b : bands) {
    // Boxes are compared with the biquad that `values` holds and not with literals, so the check
    // stays valid if the filter's ranges change.
    halvane_dsp::biquad_filter const* biquad = values.display_biquad(b.eq, b.number);
    ASSERT_NE(biquad, nullptr);
    EXPECT_FLOAT_EQ(at(b.p, "frequency_box")->getValue(), biquad->get_freq_f0()) << int(b.p);
    EXPECT_FLOAT_EQ(at(b.p, "q_box")->getValue(), biquad->get_q()) << int(b.p);
    EXPECT_FLOAT_EQ(at(b.p, "gain_box")->getValue(), biquad->get_gain_db()) << int(b.p);
  }
  // Bands differ, so a box reading another band's biquad shows.
  EXPECT_NE(at(ir_eq_band_page(1, 0), "frequency_box")->getValue(),
            at(ir_eq_band_page(1, 4), "frequency_box")->getValue());
}

// Overview copies show the band's parameter; a band note menu holds nine octaves of twelve notes, each
// octave under its own tag.
TEST_F(built_pages, eq_overviews_copy_their_bands) {
  // The gain is checked through its overview copy, which has a tag of its own, 462 for band 1,
  // instead of the parameter's index.
  values.set(83, 0.25f);  // IR1 band 1 gain
  values.set(81, 1.0f);   // IR1 band 1 type: low shelf
  build();
  std::vector<VSTGUI::CControl*> gains;
  for (built_control const& c : built().controls)
    if (c.on == page::ir1_eq_overview && std::string_view(c.row->role) == "gain") gains.push_back(c.control);
  ASSERT_EQ(gains.size(), 5u);
  EXPECT_EQ(gains[0]->getValue(), 0.25f);
  EXPECT_EQ(gains[0]->getTag(), 457 + 5);
  for (built_control const& c : built().controls) {
    // The last digit of a row's number is its band, so this keeps only the controls of the first
    // band.
    if (c.on != page::ir1_eq_overview || c.row->row % 10 != 0) continue;
    std::string_view const role = c.row->role;
    if (role == "type") {
      EXPECT_EQ(shown(c.control), "L. Shelf     ");
    }
    if (role == "frequency_box") {
      EXPECT_FLOAT_EQ(c.control->getValue(), values.display_biquad(1, 0)->get_freq_f0());
    }
  }
  struct row {
    page p;
    int band;
    int first_octave_tag;
  };
  // Each band takes nine tags, one per octave, so band index 2 starts 18 after its EQ's first tag
  // and index 4 starts 36 after. Five bands use 45, which is the distance from 1057 to 1102 and
  // from there to 1147.
  row const table[] = {{page::post_eq_overview, 0, 1057}, {page::ir1_eq_overview, 2, 1102 + 18},
                       {page::ir2_eq_overview, 4, 1147 + 36}};
  for (row const& r : table) {
    VSTGUI::COptionMenu* menu = nullptr;
    for (built_control const& c : built().controls)
      if (c.on == r.p && std::string_view(c.row->role) == "note_menu" && c.row->row % 10 == r.band)
        menu = dynamic_cast<VSTGUI::COptionMenu*>(c.control);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getNbEntries(), 9);
    for (int octave = 0; octave < 9; ++octave) {
      VSTGUI::COptionMenu* sub = menu->getSubMenu(octave);
      ASSERT_NE(sub, nullptr);
      EXPECT_EQ(sub->getTag(), r.first_octave_tag + octave);
      EXPECT_EQ(sub->getNbEntries(), 12);
    }
    // Octaves here start at A, not at C, so the first entry of submenu 4 is A4 at 440 Hz.
    EXPECT_STREQ(menu->getSubMenu(4)->getEntry(0), "A4 (440.0Hz)");
  }
}

// The manifest of the default program in scheme 0. After an intended layout change, write it again with
//   build/tools/halvane_layout_manifest build/Halvane.bundle/Contents/Resources 0 > <the golden file>
TEST_F(built_pages, manifest_matches_the_golden_file) {
  // Nothing is set in `values` beforehand, because the golden file describes the default program;
  // any value set here would show up as a difference.
  build();
  std::ifstream golden(HALVANE_GOLDEN_DIR "/manifest_scheme0.txt");
  // A file that cannot be opened stops the test with its own message, before it could look like a
  // layout difference.
  ASSERT_TRUE(golden) << "golden manifest missing";
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(manifest(built()), expected.str());
}

}  // namespace
}  // namespace halvane_layout::testing
