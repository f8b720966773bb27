// The pages as built: kit classes per page, worked rectangles, starting values and texts, the tab tree.
#include <fstream>
#include <sstream>

#include "build_test_support.h"
#include "editor/layout/build/manifest.h"

namespace halvane_layout::testing {
namespace {

using counts = std::map<std::string, int>;

class built_pages : public built_fixture {};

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
      {page::frame, {{"CMovieBitmap", 9}, {"CMovieBitmapClickable", 1}, {"CTabView", 2}}},
  };
  for (expected const& e : table) EXPECT_EQ(children_by_class(built().container(e.p)), e.by_class) << int(e.p);
}

TEST_F(built_pages, tab_tree_has_ten_tab_views_with_their_pages) {
  tab_tree_options options;
  options.presets_hidden = false;
  options.main_tab = 2;
  options.lower_tab = 1;
  options.hide_lower_pane = 0;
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
  row const table[] = {{1, true, false, true, 1}, {0, true, true, false, 1}, {2, false, true, true, 2}};
  for (row const& r : table) {
    tab_tree_options options;
    options.hide_lower_pane = r.hide_lower_pane;
    options.presets_hidden = r.presets_hidden;
    options.lower_tab = 1;
    build(0, options);
    EXPECT_EQ(built().tabs(tab_view::lower)->isVisible(), r.lower_visible) << r.hide_lower_pane;
    EXPECT_EQ(at(page::frame, "show_lower_pane")->isVisible(), r.button_visible) << r.hide_lower_pane;
    EXPECT_EQ(built().tabs(tab_view::lower)->getNbTabs(), r.lower_pages);
    EXPECT_EQ(built().tabs(tab_view::lower)->getCurrentSelectedTab(), r.lower_pages - 1);
  }
}

TEST_F(built_pages, worked_rectangles_with_the_standard_knob) {
  build();
  ASSERT_EQ(editor->sizes().get(136).w, 38);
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
  };
  for (row const& r : table) {
    VSTGUI::CControl* c = at(r.p, r.role);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getViewSize(), r.r) << r.role;
  }
}

TEST_F(built_pages, starting_values_and_texts) {
  values.set(8, 1.0f);    // Tressel IR
  values.set(16, 0.5f);   // resample 100 %
  values.set(17, 0.5f);
  values.set(21, 0.5f);
  values.set(9, 0.75f);
  values.set(335, 1.0f);
  values.full_ms = 2000;
  values.edited_ms = 1000;
  values.high_pass_hz = 1500.0f;
  std::strcpy(values.program.ir1a_path, "/a/b/stack.tir");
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
      {page::ir1_file, "high_pass_label", "HPF: 1.5 kHz"},
      {page::ir1_file, "sim_ts_mode_menu", "Sim-TS Off     "},
      {page::ir2_file, "ir_a_file_name", "IR2-A: Click eject to load impulse response audio file"},
      {page::ir2_file, "ir_b_file_name", "IR2-B: Inactive in Parallel Stereo mode"},
  };
  for (row const& r : table) {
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
  EXPECT_EQ(at(page::ir1_edit, "crop_from_end")->getDefaultValue(), 1.0f);
  EXPECT_EQ(at(page::ir1_edit, "topology_picture")->getValue(), 1.0f);
}

TEST_F(built_pages, every_bitmap_comes_from_the_scheme) {
  build(2);
  for (built_control const& c : built().controls) {
    if (!c.row->bitmap) continue;
    auto* image = c.control->getBackground();
    ASSERT_NE(image, nullptr) << c.row->role;
    EXPECT_EQ(image->getResourceId(), 2 * 200 + c.row->bitmap) << c.row->role;
  }
  auto* label = dynamic_cast<VSTGUI::CTextLabel*>(at(page::ir1_file, "ir_a_file_name"));
  EXPECT_EQ(label->getFontColor(), (VSTGUI::CColor{0, 0, 0, 255}));
}

// The manifest of the default program in scheme 0. After an intended layout change, write it again with
//   build/tools/halvane_layout_manifest build/Halvane.bundle/Contents/Resources 0 > <the golden file>
TEST_F(built_pages, manifest_matches_the_golden_file) {
  build();
  std::ifstream golden(HALVANE_GOLDEN_DIR "/manifest_scheme0.txt");
  ASSERT_TRUE(golden) << "golden manifest missing";
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(manifest(built()), expected.str());
}

}  // namespace
}  // namespace halvane_layout::testing
