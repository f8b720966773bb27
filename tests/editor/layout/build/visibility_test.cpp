// Which of the three groups on an IR file sub-page's second row shows, for each topology and Sim-TS mode,
// right after building and after the switches run.
#include "build_test_support.h"
#include "editor/layout/build/visibility.h"

namespace halvane_layout::testing {
namespace {

struct groups {
  bool ir_b;
  bool menu;
  bool detail;
  bool stacked;
  bool operator==(groups const&) const = default;
};

std::ostream& operator<<(std::ostream& o, groups const& g) {
  return o << "ir_b " << g.ir_b << " menu " << g.menu << " detail " << g.detail << " stacked " << g.stacked;
}

class second_row : public built_fixture {
 protected:
  // Whether every control of a group on the slot's file page is visible (and none is, when false).
  bool group_visible(int slot, visibility_group g) {
    int shown = 0, total = 0;
    for (built_control const& c : built().controls)
      if (c.on == file_page(slot) && c.row->group == g) {
        ++total;
        shown += c.control->isVisible();
      }
    EXPECT_TRUE(shown == 0 || shown == total) << "group half shown";
    return shown == total;
  }
  groups seen(int slot) {
    return {group_visible(slot, visibility_group::ir_b_file), group_visible(slot, visibility_group::sim_ts_menu),
            group_visible(slot, visibility_group::sim_ts_detail), group_visible(slot, visibility_group::stacked_ir)};
  }
};

struct case_row {
  float topology;
  float sim_ts_mode;
  groups expected;
};

constexpr case_row after_building[] = {
    {0.0f, 0.0f, {false, true, false, false}},        // Parallel Stereo, Sim-TS off: the menu alone
    {0.0f, 0.3f, {false, true, false, false}},        // below Sim-TS clear, which plays off: the menu alone
    {0.0f, 0.5f, {false, true, true, false}},         // Sim-TS clear: the details too
    {0.0f, 1.0f, {false, true, true, false}},
    {1.0f / 3.0f, 1.0f, {true, false, false, false}}, // True Stereo
    {2.0f / 3.0f, 0.5f, {true, false, false, false}}, // Mono to Stereo
    {2.0f / 3.0f, 0.0f, {true, false, false, false}},
    {1.0f, 1.0f, {false, false, false, true}},        // Tressel IR
    {1.0f, 0.5f, {false, false, false, true}},
    {0.1f, 0.0f, {false, false, false, true}},        // any other value counts as Tressel IR
};

TEST_F(second_row, after_building_for_each_topology_and_mode) {
  for (case_row const& c : after_building)
    for (int slot = 0; slot < 2; ++slot) {
      values.program = VST_Plugin_Program{};
      values.set(8 + 36 * slot, c.topology);
      values.set(332 + 5 * slot, c.sim_ts_mode);
      build();
      EXPECT_EQ(seen(slot), c.expected) << "slot " << slot << " topology " << c.topology << " mode " << c.sim_ts_mode;
      EXPECT_EQ(seen(1 - slot), (groups{false, true, false, false})) << "the other slot keeps its own";
    }
}

TEST_F(second_row, switches_follow_the_rule_and_keep_hidden_details_hidden) {
  values.set(332, 1.0f);
  build();
  ASSERT_EQ(seen(0), (groups{false, true, true, false}));
  show_second_row(built(), 0, topology_true_stereo, 1.0f);  // menu and all seven details go in one call
  EXPECT_EQ(seen(0), (groups{true, false, false, false}));
  show_second_row(built(), 0, topology_parallel, 0.0f);  // back with the mode now off: the menu alone
  EXPECT_EQ(seen(0), (groups{false, true, false, false}));
  show_second_row(built(), 0, topology_tressel, 0.0f);
  EXPECT_EQ(seen(0), (groups{false, false, false, true}));
  show_second_row(built(), 0, topology_mono_stereo, 0.0f);
  EXPECT_EQ(seen(0), (groups{true, false, false, false}));
}

// Each topology and mode, from the Sim-TS details shown and from them hidden: in Parallel Stereo a mode that plays
// Sim-TS shows them and one that plays it off leaves them as they were; elsewhere they go with the menu.
TEST_F(second_row, switches_for_each_topology_and_mode) {
  struct row {
    slot_topology topology;
    float mode;
    groups from_shown, from_hidden;
  } const table[] = {
      {topology_parallel, 0.0f, {false, true, true, false}, {false, true, false, false}},
      {topology_parallel, 0.3f, {false, true, true, false}, {false, true, false, false}},  // plays off
      {topology_parallel, 0.5f, {false, true, true, false}, {false, true, true, false}},
      {topology_parallel, 1.0f, {false, true, true, false}, {false, true, true, false}},
      {topology_true_stereo, 1.0f, {true, false, false, false}, {true, false, false, false}},
      {topology_mono_stereo, 0.0f, {true, false, false, false}, {true, false, false, false}},
      {topology_tressel, 0.5f, {false, false, false, true}, {false, false, false, true}},
  };
  build();
  for (row const& r : table)
    for (bool details_shown : {true, false}) {
      set_sim_ts_detail_visible(built(), 0, details_shown);
      show_second_row(built(), 0, r.topology, r.mode);
      EXPECT_EQ(seen(0), details_shown ? r.from_shown : r.from_hidden)
          << "topology " << r.topology << " mode " << r.mode << (details_shown ? ", details shown" : "");
    }
}

TEST_F(second_row, switches_without_their_controls_change_nothing) {
  built_editor empty;
  set_ir_b_file_controls_visible(empty, 0, false);
  set_stacked_controls_visible(empty, 1, true);
  set_sim_ts_controls_visible(empty, 0, true, 1.0f);
  SUCCEED();

  // Without the top tab view the IR-B switch does nothing, while the details still switch.
  build();
  built_editor partial = built();
  partial.tab_views.fill(nullptr);
  set_ir_b_file_controls_visible(partial, 0, true);
  EXPECT_FALSE(at(page::ir1_file, "ir_b_unload")->isVisible());
  set_sim_ts_detail_visible(partial, 0, true);
  EXPECT_TRUE(at(page::ir1_file, "sim_ts_gain")->isVisible());
}

// Each per-slot name switches its own group on its own slot and leaves the other slot alone.
TEST_F(second_row, named_switches_act_on_their_slot) {
  struct named {
    void (*flip)(built_editor&);  // True Stereo start: shows what is hidden, hides what is shown
    int slot;
    visibility_group group;
  } const table[] = {
      {[](built_editor& e) { set_ir1b_filecontrols_visible(e, false); }, 0, visibility_group::ir_b_file},
      {[](built_editor& e) { set_ir2b_filecontrols_visible(e, false); }, 1, visibility_group::ir_b_file},
      {[](built_editor& e) { set_ir1b_stscontrols_visible(e, true, 0.0f); }, 0, visibility_group::sim_ts_menu},
      {[](built_editor& e) { set_ir2b_stscontrols_visible(e, true, 0.0f); }, 1, visibility_group::sim_ts_menu},
      {[](built_editor& e) { set_ir1b_stscontrols_visible_active(e, true); }, 0, visibility_group::sim_ts_detail},
      {[](built_editor& e) { set_ir2b_stscontrols_visible_active(e, true); }, 1, visibility_group::sim_ts_detail},
      {[](built_editor& e) { set_ir1_stacked_filecontrols_visible(e, true); }, 0, visibility_group::stacked_ir},
      {[](built_editor& e) { set_ir2_stacked_filecontrols_visible(e, true); }, 1, visibility_group::stacked_ir},
  };
  for (named const& n : table) {
    values.set(8, 1.0f / 3.0f);
    values.set(44, 1.0f / 3.0f);
    build();
    bool const before = group_visible(n.slot, n.group);
    groups const other = seen(1 - n.slot);
    n.flip(built());
    EXPECT_NE(group_visible(n.slot, n.group), before) << "slot " << n.slot << " group " << int(n.group);
    EXPECT_EQ(seen(1 - n.slot), other) << "slot " << n.slot << " group " << int(n.group);
  }
}

}  // namespace
}  // namespace halvane_layout::testing
