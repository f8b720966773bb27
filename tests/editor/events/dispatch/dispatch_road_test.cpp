// Roads through the event entry: what reaches the parameters object, in order, and what the editor shows.
#include <lilv/lilv.h>

#include <cstdlib>
#include <map>
#include <set>

#include "editor/events/copies/copy_controls.h"
#include "editor/layout/pages/eq_band_pages.h"
#include "tests/editor/events/recording_editor.h"

namespace halvane_events::testing {
namespace {

using lines = std::vector<std::string>;

class road : public dispatch_fixture {};

TEST_F(road, choosing_true_stereo_for_ir1_step_by_step) {
  host.store(8, 0.0f);
  build();
  choose(page::ir1_edit, "topology_menu", 1);
  EXPECT_EQ(host.log, (lines{
                          "get 18",                        // the slot's IR type: File, so no refusal
                          "send ir1_topology 0.333333",    // the entry's unity value
                          "browser off",                   // every load radio off
                          "channel row 0", "display",      // the switch's own redraw of parameter 8
                          "channel row 0", "display",      // the entry's redraw of the tag
                          "cursor",
                      }));
  EXPECT_EQ(dynamic_cast<VSTGUI::COptionMenu*>(at(page::ir1_edit, "topology_menu"))->getCurrentIndex(), 1);
  EXPECT_FLOAT_EQ(at(page::ir1_edit, "topology_picture")->getValue(), 1.0f / 3.0f);
  EXPECT_TRUE(at(page::ir1_file, "ir_b_eject")->isVisible());
  EXPECT_FALSE(at(page::ir1_file, "sim_ts_mode_menu")->isVisible());
  EXPECT_STREQ(dynamic_cast<VSTGUI::CTextLabel*>(at(page::ir1_file, "ir_b_file_name"))->getText(),
               "IR1-B: Click eject to load impulse response audio file");
}

TEST_F(road, topology_switch_table) {
  struct row {
    int slot;
    float from;
    int type;
    long entry;
    lines sends;
    float stored;
    bool refused;
  };
  row const table[] = {
      // Into Tressel IR from True Stereo empties both files, IR-A first.
      {1, 1.0f / 3.0f, 0, 4, {"get 22", "send ir2_topology 1", "set 16 size 0 \"\"", "set 17 size 0 \"\""}, 1.0f, false},
      // Out of it too.
      {0, 1.0f, 0, 1, {"get 18", "send ir1_topology 0.333333", "set 14 size 0 \"\"", "set 15 size 0 \"\""}, 1.0f / 3.0f, false},
      // Tressel IR again keeps the files.
      {0, 1.0f, 0, 4, {"get 18", "send ir1_topology 1"}, 1.0f, false},
      // A generated IR refuses Tressel IR: True Stereo is sent and nothing is emptied.
      {0, 0.0f, 1, 4, {"get 18", "send ir1_topology 0.333333"}, 1.0f / 3.0f, true},
      // The separator sends Parallel Stereo.
      {0, 2.0f / 3.0f, 0, 3, {"get 18", "send ir1_topology 0"}, 0.0f, false},
  };
  for (row const& r : table) {
    host.reset();
    host.store(r.slot == 0 ? 8 : 44, r.from);
    (r.slot == 0 ? host.program.ir1_type : host.program.ir2_type) = r.type;
    build();
    auto* menu = dynamic_cast<VSTGUI::COptionMenu*>(at(edit_page(r.slot), "topology_menu"));
    if (r.entry == 3) {
      menu->setValue(3.0f);  // a separator is never chosen through the menu; its value still reaches us
      listener.valueChanged(menu);
    } else {
      menu->chooseEntry(r.entry);
    }
    EXPECT_EQ(host.sends_and_blocks(), r.sends) << r.slot << " " << r.entry;
    EXPECT_FLOAT_EQ(host.get_parameter(r.slot == 0 ? 8 : 44), r.stored);
    bool const messaged = std::count_if(host.log.begin(), host.log.end(),
                                        [](std::string const& l) { return l.rfind("message 0 Tressel IR", 0) == 0; });
    EXPECT_EQ(messaged, r.refused);
    int const t = VST_Plugin_Program::get_topology_from_unity(r.stored, false, true);
    EXPECT_EQ(menu->getCurrentIndex(), t) << "the menu shows what is stored";
  }
}

// The choices a host is offered for a parameter of the stereo plug-in, as it reads them from the LV2 bundle's
// .ttl: each scale point's label and value.
std::map<std::string, float> offered_to_a_host(std::string const& symbol) {
  struct world {
    LilvWorld* lilv;
    LilvPlugin const* plugin = nullptr;
    world() {
      setenv("LV2_PATH", HALVANE_BUILD_DIR, 1);
      lilv = lilv_world_new();
      lilv_world_load_all(lilv);
      LilvNode* uri = lilv_new_uri(lilv, "urn:com.quellwave.halvane:stereo");
      plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilv), uri);
      lilv_node_free(uri);
    }
    ~world() { lilv_world_free(lilv); }
  };
  static world const w;
  std::map<std::string, float> points;
  if (!w.plugin) return points;
  LilvNode* name = lilv_new_string(w.lilv, symbol.c_str());
  LilvPort const* port = lilv_plugin_get_port_by_symbol(w.plugin, name);
  lilv_node_free(name);
  LilvScalePoints* found = port ? lilv_port_get_scale_points(w.plugin, port) : nullptr;
  if (!found) return points;
  LILV_FOREACH(scale_points, i, found) {
    LilvScalePoint const* point = lilv_scale_points_get(found, i);
    points[lilv_node_as_string(lilv_scale_point_get_label(point))] =
        lilv_node_as_float(lilv_scale_point_get_value(point));
  }
  lilv_scale_points_free(found);
  return points;
}

// Each menu of a host parameter stores, for each item, the value that a host's list of the parameter's choices
// gives the item's name, offers an item for every choice of that list, and shows the item again for the value
// stored. The menus: the topologies, the Sim-TS modes, the mix law, and the EQ overviews' band type menus (copies
// of the bands' type switches, under tags of their own).
TEST_F(road, menu_items_store_the_choices_a_host_offers_by_name) {
  struct row {
    int parameter;
    int menu_tag;
  };
  std::vector<row> rows = {{8, 8}, {44, 44}, {332, 332}, {337, 337}, {345, 345}};
  for (int band = 0; band < eq_bands; ++band) {
    rows.push_back({216 + 9 * band, 452 + band});  // post EQ
    rows.push_back({81 + 5 * band, 477 + band});   // IR1 EQ
    rows.push_back({107 + 5 * band, 502 + band});  // IR2 EQ
  }
  build();
  copy_controls copies(editor->built(), host, dispatch->redraw());
  copies.install(*dispatch);
  for (row const& r : rows) {
    std::string const id = parameter_at_index(r.parameter)->id;
    SCOPED_TRACE(id);
    std::map<std::string, float> const offered = offered_to_a_host(id);
    ASSERT_FALSE(offered.empty());
    auto* menu = with_tag<VSTGUI::COptionMenu>(r.menu_tag);
    ASSERT_NE(menu, nullptr);
    std::set<std::string> items;
    for (long item = 0; item < menu->getNbEntries(); ++item) {
      std::string text = menu->getEntry(item);
      if (text == "-") continue;
      text = text.substr(0, text.find_last_not_of(' ') + 1);
      SCOPED_TRACE(text);
      auto const choice = offered.find(text);
      ASSERT_NE(choice, offered.end()) << "a host is not offered this item";
      ASSERT_TRUE(menu->chooseEntry(item));
      EXPECT_FLOAT_EQ(host.get_parameter(r.parameter), choice->second);
      dispatch->redraw().redraw(r.parameter);
      EXPECT_EQ(menu->getCurrentIndex(), item);
      items.insert(text);
    }
    EXPECT_EQ(items.size(), offered.size()) << "a choice a host is offered has no item";
  }
}

TEST_F(road, load_and_unload_each_of_the_four_files) {
  struct row {
    page p;
    char const* role;
    float topology;
    lines log;
  };
  row const table[] = {
      {page::ir1_file, "ir_a_unload", 0.0f, {"set 14 size 1 \"\"", "browser off"}},
      {page::ir1_file, "ir_b_unload", 0.0f, {"set 15 size 1 \"\"", "browser off"}},
      {page::ir2_file, "ir_a_unload", 0.0f, {"set 16 size 1 \"\"", "browser off"}},
      {page::ir2_file, "ir_b_unload", 0.0f, {"set 17 size 1 \"\"", "browser off"}},
      {page::ir1_file, "ir_a_eject", 0.0f,
       {"home pref", "send ir1_toggle 1", "get 14", "start folder /a/b/", "load 0A dialog", "browser off"}},
      {page::ir1_file, "ir_b_eject", 1.0f / 3.0f,
       {"send ir1_toggle 1", "home pref", "get 15", "start folder /a/b/", "load 0B dialog", "browser off"}},
      {page::ir2_file, "ir_a_eject", 0.0f,
       {"home pref", "send ir2_toggle 1", "get 16", "start folder /a/b/", "load 1A dialog", "browser off"}},
      {page::ir2_file, "ir_b_eject", 1.0f / 3.0f,
       {"send ir2_toggle 1", "home pref", "get 17", "start folder /a/b/", "load 1B dialog", "browser off"}},
      // IR-B is not heard in Parallel Stereo, Mono - Stereo or Tressel IR: only the load buttons are reset.
      {page::ir1_file, "ir_b_eject", 0.0f, {"browser off"}},
      {page::ir1_file, "ir_b_eject", 2.0f / 3.0f, {"browser off"}},
      {page::ir2_file, "ir_b_next", 0.9f, {"browser off"}},
      {page::ir2_file, "ir_b_next", 1.0f, {"browser off"}},
      {page::ir1_file, "ir_b_eject", 0.2f, {"browser off"}},  // a value that plays Tressel IR
      {page::ir1_file, "ir_a_next", 0.0f, {"send ir1_toggle 1", "load 0A next", "browser off"}},
      {page::ir2_file, "ir_b_previous", 0.5f, {"send ir2_toggle 1", "load 1B previous", "browser off"}},
  };
  for (row const& r : table) {
    host.reset();
    host.home = 1;
    int const slot = slot_of(r.p);
    host.store(slot == 0 ? 7 : 43, 0.0f);  // the slot is off
    host.store(slot == 0 ? 8 : 44, r.topology);
    for (int b = block::ir1a_path; b <= block::ir2b_path; ++b) std::strcpy(host.path_field(b), "/a/b/c.wav");
    build();
    user_sets(at(r.p, r.role), 1.0f);
    lines seen(host.log.begin(), host.log.end());
    std::erase_if(seen, [](std::string const& l) { return l == "cursor" || l == "display" || l.rfind("channel", 0) == 0; });
    EXPECT_EQ(seen, r.log) << r.role << " slot " << slot;
  }
}

TEST_F(road, a_failing_file_step_names_its_button) {
  host.load_failure = "No more files";
  host.store(44, 1.0f / 3.0f);
  build();
  user_sets(at(page::ir2_file, "ir_a_next"), 1.0f);
  EXPECT_NE(std::find(host.log.begin(), host.log.end(), "message 0 No more files: Seen during ir2a arrow right"),
            host.log.end());
  EXPECT_EQ(host.log.back(), "cursor");
  EXPECT_EQ(host.log[host.log.size() - 2], "browser off");
}

TEST_F(road, ir_type_and_generator_menus) {
  // A generated IR leaves Tressel IR for True Stereo, from any value that plays Tressel IR.
  for (float const tressel : {0.2f, 1.0f}) {
    SCOPED_TRACE(tressel);
    host.reset();
    host.store(8, tressel);
    std::strcpy(host.program.ir1a_path, "/a/stack.tir");
    build();
    choose(page::ir1_edit, "ir_type_menu", 1);
    EXPECT_EQ(host.sends_and_blocks(), (lines{"set 14 size 1 \"\"", "set 15 size 1 \"\"", "send ir1_topology 0.333333",
                                              "set 18 size 4 1.000000"}));
    EXPECT_EQ(editor->built().tabs(tab_view::ir1_type)->getCurrentSelectedTab(), 1);
  }
  host.log.clear();
  choose(page::ir1_edit, "ir_type_menu", 0);
  EXPECT_EQ(host.sends_and_blocks(), (lines{"set 18 size 4 0.000000"}));
  EXPECT_EQ(editor->built().tabs(tab_view::ir1_type)->getCurrentSelectedTab(), 0);

  host.log.clear();
  choose(page::ir2_edit, "ir_type_menu", 2);  // IR2 stores the type first
  EXPECT_EQ(host.sends_and_blocks(), (lines{"set 22 size 4 2.000000", "set 16 size 1 \"\"", "set 17 size 1 \"\""}));

  // Generator menus (their pages come later) send the item as an integer.
  VSTGUI::COptionMenu character(VSTGUI::CRect(0, 0, 10, 10), &listener, tag::ir1_tail_character_menu);
  for (int i = 0; i < 6; ++i) character.addEntry("x");
  host.log.clear();
  character.chooseEntry(5);
  EXPECT_EQ(host.sends_and_blocks(), (lines{"set 20 size 4 5"}));
}

TEST_F(road, plain_parameters_and_their_special_forms) {
  build();
  struct row {
    int tag;
    float value;
    lines sends;
  };
  row const table[] = {
      {20, 0.25f, {"send ir1_pre_delay 0.25"}},
      {332, 1.0f, {"send ir1_sts_toggle 0.5"}},
      {337, 2.0f, {"send ir2_sts_toggle 1"}},
      {354, 1.0f, {"send pitch_mod_ir2_section1_toggle 1", "send ir2_stacked_head_permit_mod 0"}},
      {354, 0.0f, {"send pitch_mod_ir2_section1_toggle 0"}},
      {40, 0.5f, {"send ir1_tail_variant 0.5"}},
      {342, 0.5f, {"send automated_prog_num_sel 0.5"}},
      {552, 0.75f, {"send ir1_gain 0.75"}},
  };
  for (row const& r : table) {
    host.log.clear();
    VSTGUI::CControl control(VSTGUI::CRect(0, 0, 1, 1), &listener, r.tag);
    control.setMax(4.0f);
    control.setValue(r.value);
    listener.valueChanged(&control);
    EXPECT_EQ(host.sends_and_blocks(), r.sends) << r.tag;
    EXPECT_EQ(host.log.back(), "cursor");
  }
  EXPECT_FLOAT_EQ(at(page::ir1_edit, "gain_copy")->getValue(), 0.75f) << "the copy shows what was stored";
}

TEST_F(road, tags_outside_every_table_do_nothing_but_the_fixed_steps) {
  build();
  for (long t : {-1L, -366L, 366L, 407L, 1201L, 100000L}) {
    host.log.clear();
    VSTGUI::CControl stray(VSTGUI::CRect(0, 0, 1, 1), &listener, t);
    listener.valueChanged(&stray);
    EXPECT_EQ(host.sends_and_blocks(), lines{}) << t;
    EXPECT_EQ(host.log.back(), "cursor");
  }
  host.log.clear();
  dispatch->redraw().redraw(-1);
  dispatch->redraw().redraw(-400);
  dispatch->redraw().redraw(366);
  dispatch->redraw().redraw(1 << 30);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(road, without_a_parameters_object_only_copies_redraw_and_cursor_run) {
  host.has_parameters = false;
  build();
  user_sets(at(page::ir1_edit, "pre_delay"), 0.5f);
  user_sets(at(page::ir1_file, "ir_a_unload"), 1.0f);
  EXPECT_EQ(host.sends_and_blocks(), lines{});
  EXPECT_EQ(host.log.back(), "cursor");
}

}  // namespace
}  // namespace halvane_events::testing
