// Copy controls through the event entry: the value reaches the mirrored parameter under its identifier, the
// section's page is shown, and the parameter is redrawn so the original and the copy agree.
#include <cstdio>

#include "editor/events/copies/copy_controls.h"
#include "tests/editor/events/recording_editor.h"

namespace halvane_events::testing {
namespace {

using lines = std::vector<std::string>;

class copies_road : public dispatch_fixture {
 protected:
  void build_with_copies() {
    build();
    copies = std::make_unique<copy_controls>(editor->built(), host, dispatch->redraw());
    copies->install(*dispatch);
  }
  // The built controls carrying a tag (original controls carry their parameter's index).
  std::vector<VSTGUI::CControl*> tagged(int tag) { return editor->built().with_tag(tag); }

  std::unique_ptr<copy_controls> copies;
};

// The section buttons of the display area, as the mirror table gives them.
TEST_F(copies_road, section_buttons_switch_their_section_and_show_its_page) {
  struct row {
    long tag;
    char const* id;
    int index;
    tab_view tabs;
    long page;
  };
  row const table[] = {
      {416, "ir1_toggle", 7, tab_view::none, 0},
      {417, "ir2_toggle", 43, tab_view::none, 0},
      {418, "ir1_flt_master_toggle", 79, tab_view::none, 0},
      {419, "ir2_flt_master_toggle", 105, tab_view::none, 0},
      {420, "flt_master_toggle", 214, tab_view::none, 0},
      {421, "chorus_master_toggle", 267, tab_view::chorus, 0},
      {422, "chorus_ir1_toggle", 275, tab_view::chorus, 1},
      {423, "chorus_ir2_toggle", 283, tab_view::chorus, 2},
      {424, "ir1_ir2_chain", 284, tab_view::none, 0},
      {425, "ir1_ir2_chain", 284, tab_view::none, 0},
      {426, "master_delay_l_toggle", 286, tab_view::delay, 0},
      {427, "master_delay_r_toggle", 292, tab_view::delay, 0},
      {428, "ir1_delay_l_toggle", 301, tab_view::delay, 1},
      {429, "ir1_delay_r_toggle", 307, tab_view::delay, 1},
      {430, "ir2_delay_l_toggle", 316, tab_view::delay, 2},
      {431, "ir2_delay_r_toggle", 322, tab_view::delay, 2},
  };
  for (row const& r : table) {
    SCOPED_TRACE(r.tag);
    host.reset();
    build_with_copies();
    VSTGUI::CTabView* tabs = r.tabs == tab_view::none ? nullptr : editor->built().tabs(r.tabs);
    if (r.tabs != tab_view::none) {
      ASSERT_NE(tabs, nullptr);
      tabs->selectTab((r.page + 1) % 3);
    }
    // The overview's buttons belong to the display area, not to the built pages.
    VSTGUI::CControl copy(VSTGUI::CRect(0, 0, 1, 1), &listener, r.tag);
    user_sets(&copy, 1.0f);

    EXPECT_EQ(host.sends_and_blocks(), lines{std::string("send ") + r.id + " 1"});
    EXPECT_EQ(host.get_parameter(r.index), 1.0f);
    EXPECT_EQ(host.redrawn, (std::vector<int>{r.index, 11, 47})) << "the mirror first, then both IR gains";
    ASSERT_FALSE(tagged(r.index).empty());
    for (VSTGUI::CControl* original : tagged(r.index)) {
      if (dynamic_cast<VSTGUI::COnOffButton*>(original)) {
        EXPECT_EQ(original->getValue(), 1.0f);
      }
    }
    if (tabs) {
      EXPECT_EQ(tabs->getCurrentSelectedTab(), r.page);
    }
  }
}

// Every band control of the three EQ overview pages against the rule that maps a band to its parameters.
TEST_F(copies_road, eq_overview_copies_set_their_band_parameter_and_the_band_page_follows) {
  struct eq_row {
    int base;       // tag of band 1's on/off copy
    int slot;       // 0 post, 1 IR1, 2 IR2
    int first;      // band 1's on/off parameter
    int step;       // parameters per band
    int offset[5];  // on, gain, frequency, Q, type from the band's on/off
  };
  eq_row const eqs[] = {
      {432, 0, 215, 9, {0, 5, 2, 8, 1}},
      {457, 1, 80, 5, {0, 3, 2, 4, 1}},
      {482, 2, 106, 5, {0, 3, 2, 4, 1}},
  };
  char const* const names[] = {"toggle", "gain", "freq", "q", "mode"};
  for (eq_row const& eq : eqs) {
    host.reset();
    build_with_copies();
    for (int control = 0; control < 5; ++control) {
      for (int band = 1; band <= 5; ++band) {
        int const tag = eq.base + 5 * control + band - 1;
        SCOPED_TRACE(tag);
        int const index = eq.first + eq.step * (band - 1) + eq.offset[control];
        char id[32];
        if (eq.slot == 0)
          std::snprintf(id, sizeof id, "flt%d_%s", band, names[control]);
        else
          std::snprintf(id, sizeof id, "ir%d_flt%d_%s", eq.slot, band, names[control]);
        // A type menu sends its item halved; the middle band offers only "Peak".
        bool const is_type = control == 4;
        float const set = is_type ? (band == 3 ? 0.0f : 2.0f) : control == 0 ? 1.0f : 0.25f;
        float const sent = is_type ? set * 0.5f : set;

        std::vector<VSTGUI::CControl*> const copy = tagged(tag);
        ASSERT_EQ(copy.size(), 1u);
        host.log.clear();
        host.redrawn.clear();
        user_sets(copy[0], set);

        char expected[64];
        std::snprintf(expected, sizeof expected, "send %s %.6g", id, sent);
        EXPECT_EQ(host.sends_and_blocks(), lines{expected});
        EXPECT_FLOAT_EQ(host.get_parameter(index), sent);
        EXPECT_EQ(host.redrawn, (std::vector<int>{index, 11, 47}));
        EXPECT_FLOAT_EQ(copy[0]->getValue(), set);
        std::vector<VSTGUI::CControl*> const originals = tagged(index);
        ASSERT_FALSE(originals.empty());
        for (VSTGUI::CControl* original : originals) EXPECT_FLOAT_EQ(original->getValue(), sent);
      }
    }
  }
}

// The other way: a change on the band page reaches its overview copy through the entry's redraw.
TEST_F(copies_road, a_band_page_change_shows_on_the_overview) {
  build_with_copies();
  std::vector<VSTGUI::CControl*> const originals = tagged(122);  // ir2_flt4_mode
  ASSERT_FALSE(originals.empty());
  user_sets(originals[0], 0.5f);
  std::vector<VSTGUI::CControl*> const copy = tagged(482 + 19 + 4);
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_FLOAT_EQ(copy[0]->getValue(), 1.0f) << "item 1 of the type menu";
  EXPECT_EQ(host.redrawn, (std::vector<int>{11, 47, 122}));
}

TEST_F(copies_road, every_event_redraws_both_ir_gains_and_the_master_gain_box_its_gain) {
  build_with_copies();
  struct row {
    long tag;
    std::vector<int> redrawn;
  };
  row const table[] = {
      {386, {11, 47}},          // a busy lamp
      {552, {11, 47}},          // the IR1 gain copy has no mirror step of its own
      {596, {11, 47, 0}},       // the master gain box
      {415, {11, 47}}, {507, {11, 47}},  // just outside the copy tags
  };
  for (row const& r : table) {
    host.redrawn.clear();
    host.log.clear();
    VSTGUI::CControl c(VSTGUI::CRect(0, 0, 1, 1), &listener, r.tag);
    user_sets(&c, 0.5f);
    EXPECT_EQ(host.redrawn, r.redrawn) << r.tag;
  }
  EXPECT_FALSE(mirror_of(415).has_value());
  EXPECT_FALSE(mirror_of(507).has_value());
  EXPECT_FALSE(mirror_of(-416).has_value());
}

// The layout's overview rows start each copy from the parameter the dispatch sends it to.
TEST_F(copies_road, each_built_copy_starts_from_the_parameter_it_mirrors) {
  build_with_copies();
  int seen = 0;
  for (built_control const& c : editor->built().controls) {
    long const tag = c.control->getTag();
    if (tag < 416 || tag > 506) continue;
    ++seen;
    std::optional<copy_mirror> const m = mirror_of(tag);
    ASSERT_TRUE(m.has_value()) << tag;
    EXPECT_EQ(c.row->shows, m->index) << tag;
  }
  EXPECT_EQ(seen, 75) << "three overview pages of 25 copies";
}

}  // namespace
}  // namespace halvane_events::testing
