// The full refresh and the tagged redraw: the order of the steps as the parameters object and the services see
// it, and what the element controls show afterwards.
#include "editor/events/dispatch/editor_refresh.h"

#include <algorithm>

#include "tests/editor/events/recording_editor.h"

namespace halvane_events::testing {
namespace {

using lines = std::vector<std::string>;

class refresh : public dispatch_fixture {
 protected:
  void build_refresh() {
    build();
    updater = std::make_unique<editor_refresh>(editor->built(), host, host, dispatch->redraw());
  }
  std::unique_ptr<editor_refresh> updater;
};

TEST_F(refresh, full_refresh_runs_its_steps_in_order) {
  build_refresh();
  updater->update_all_elements();
  auto const idle = std::find(host.log.begin(), host.log.end(), "tags idle");
  ASSERT_NE(idle, host.log.end());
  // Step 2 marks the display, resets the channel rows of both topologies, IR1's first, and hands each tempo
  // field to the element handler after its lock; nothing else.
  lines const parameters(host.log.begin(), idle);
  EXPECT_TRUE(std::all_of(parameters.begin(), parameters.end(), [](std::string const& l) {
    return l == "display" || l.rfind("channel row", 0) == 0 || l.rfind("element ", 0) == 0;
  }));
  lines fields;
  std::copy_if(parameters.begin(), parameters.end(), std::back_inserter(fields),
               [](std::string const& l) { return l.rfind("element", 0) == 0; });
  EXPECT_EQ(fields, (lines{"element 566", "element 567", "element 568", "element 569", "element 570", "element 571"}));
  auto const row0 = std::find(parameters.begin(), parameters.end(), "channel row 0");
  auto const row1 = std::find(parameters.begin(), parameters.end(), "channel row 1");
  ASSERT_NE(row1, parameters.end());
  EXPECT_LT(row0, row1);
  EXPECT_EQ(lines(idle, host.log.end()), (lines{
                                             "tags idle",
                                             "preset names", "preset radios", "browser off",  // step 5
                                             "display",                                       // step 6
                                             "get 18", "get 22", "get 21", "get 25",          // IR types, rooms
                                             "get 20", "get 19", "get 24", "get 23",          // tail menus
                                             "get 26", "get 27", "get 30", "get 31", "get 34", "get 35",  // notes L
                                             "get 28", "get 29", "get 32", "get 33", "get 36", "get 37",  // notes R
                                             "get 38", "get 39", "get 40", "get 41", "get 42", "get 43",  // tempos
                                             "tags idle",
                                         }));
}

TEST_F(refresh, every_element_control_shows_the_program_afterwards) {
  build_refresh();
  VST_Plugin_Program& p = host.program;
  host.store(20, 0.7f);  // a parameter: step 2
  p.ir1_type = 1;
  p.ir2_type = 2;
  p.ir1_er_room_number = 3;
  p.ir2_er_room_number = 1;
  p.ir1_tail_tint = 2;
  p.ir2_tail_density = 1;
  p.master_delay_l_note_num = 1, p.master_delay_l_note_den = 32;  // item 1
  p.ir2_delay_r_note_num = 12, p.ir2_delay_r_note_den = 16;       // item 11
  p.ir1_delay_l_note_num = 1, p.ir1_delay_l_note_den = 8;         // no item: 0
  p.ir2_delay_r_tempo = 97.5f;
  updater->update_all_elements();

  EXPECT_FLOAT_EQ(with_tag<VSTGUI::CControl>(20)->getValue(), 0.7f);
  EXPECT_EQ(editor->built().tabs(tab_view::ir1_type)->getCurrentSelectedTab(), 1);
  EXPECT_EQ(editor->built().tabs(tab_view::ir2_type)->getCurrentSelectedTab(), 2);
  struct shown {
    int tag;
    float value;
  };
  for (shown const s : {shown{388, 1}, shown{389, 2}, shown{390, 3}, shown{391, 1}, shown{392, 2}, shown{395, 1},
                        shown{554, 1}, shown{562, 11}, shown{555, 0}})
    EXPECT_EQ(with_tag<VSTGUI::COptionMenu>(s.tag)->getValue(), s.value) << s.tag;
  EXPECT_STREQ(with_tag<VSTGUI::CTextEdit>(571)->getText(), "97.50");
  EXPECT_STREQ(with_tag<VSTGUI::CTextEdit>(566)->getText(), "120.00");
}

TEST_F(refresh, tagged_redraw_rows) {
  struct row {
    int tag;
    int32_t word;        // what the tag's block holds
    long tab_before;     // the slot's type sub-page before
    long tab_after;      // -1: no type sub-page
    float menu_after;    // -1: no menu
    char const* text;    // null: no tempo field
  };
  row const table[] = {
      {388, 1, 0, 1, 1.0f, nullptr},  // ER: the sub-page and the menu's item
      {388, 7, 2, 2, 2.0f, nullptr},  // no such type: the sub-page stays, the menu refuses the item
      {389, 2, 0, 2, 2.0f, nullptr},
      {389, 0, 1, 0, 0.0f, nullptr},
      {390, 4, -1, -1, 4.0f, nullptr},
      {391, 2, -1, -1, 2.0f, nullptr},
  };
  for (row const& r : table) {
    host.reset();
    int const slot = r.tag == 388 || r.tag == 390 ? 0 : 1;
    build_refresh();
    if (r.tab_before >= 0) {
      editor->built().tabs(slot == 0 ? tab_view::ir1_type : tab_view::ir2_type)->selectTab(r.tab_before);
      with_tag<VSTGUI::COptionMenu>(r.tag)->setValue(static_cast<float>(r.tab_before));
      (slot == 0 ? host.program.ir1_type : host.program.ir2_type) = r.word;
    } else {
      (slot == 0 ? host.program.ir1_er_room_number : host.program.ir2_er_room_number) = r.word;
    }
    updater->redraw_tagged_parameter(r.tag);
    if (r.tab_after >= 0) {
      EXPECT_EQ(editor->built().tabs(slot == 0 ? tab_view::ir1_type : tab_view::ir2_type)->getCurrentSelectedTab(),
                r.tab_after)
          << r.tag << " " << r.word;
    }
    EXPECT_EQ(with_tag<VSTGUI::COptionMenu>(r.tag)->getValue(), r.menu_after) << r.tag << " " << r.word;
  }

  // The tempo fields show their block with two decimals; a block that is not delivered shows 0.
  host.reset();
  build_refresh();
  host.program.ir1_delay_l_tempo = 120.0f;
  host.program.master_delay_r_tempo = 33.333f;
  updater->redraw_tagged_parameter(568);
  updater->redraw_tagged_parameter(567);
  EXPECT_STREQ(with_tag<VSTGUI::CTextEdit>(568)->getText(), "120.00");
  EXPECT_STREQ(with_tag<VSTGUI::CTextEdit>(567)->getText(), "33.33");

  // Tags outside the table read nothing.
  host.log.clear();
  for (int t : {387, 392, 554, 565, 572, -1}) updater->redraw_tagged_parameter(t);
  EXPECT_TRUE(host.log.empty());
}

// Step 4 runs after the topology entries of step 2, so the IR-B controls end as the file names set them,
// even where the topology entry changed nothing (here: its picture is missing, which stops that entry).
TEST_F(refresh, ir_b_visibility_is_the_file_names_own) {
  for (float topology : {1.0f / 3.0f, 0.0f}) {
    host.reset();
    host.store(8, topology == 0.0f ? 1.0f / 3.0f : 0.0f);  // the editor opens with the other visibility
    build_refresh();
    auto& controls = editor->built().controls;
    VSTGUI::CControl* picture = at(page::ir1_edit, "topology_picture");
    std::erase_if(controls, [&](built_control const& c) { return c.control == picture; });
    host.store(8, topology);
    updater->update_all_elements();
    bool const shown = topology != 0.0f;
    for (char const* role : {"ir_b_file_name", "ir_b_eject", "ir_b_unload", "ir_b_previous", "ir_b_next"})
      EXPECT_EQ(at(page::ir1_file, role)->isVisible(), shown) << role << " " << topology;
    EXPECT_EQ(at(page::ir1_file, "sim_ts_mode_menu")->isVisible(), !shown);
    EXPECT_STREQ(dynamic_cast<VSTGUI::CTextLabel*>(at(page::ir1_file, "ir_b_file_name"))->getText(),
                 shown ? "IR1-B: Click eject to load impulse response audio file"
                       : "IR1-B: Inactive in Parallel Stereo mode");
  }
}

// The file-name redraw of each slot: the two labels' texts and which of the second row's groups shows, for
// every topology, an empty IR-A and a path too long to show whole.
TEST_F(refresh, file_name_labels_and_groups_follow_the_topology) {
  std::string const hundred(100, 'p');
  struct {
    int slot;
    float topology;
    std::string a, b;
    std::string a_text, b_text;
    bool b_files, sts, stacked;
  } const cases[] = {
      {0, 1.0f, "", "", "IR1-A: Click eject to load impulse response audio file", "", false, false, true},
      {0, 1.0f, "/x/h.tir", "", "TIR1: /x/h.tir", "", false, false, true},
      {0, 0.0f, "/a/b", "", "IR1-A: ", "IR1-B: Inactive in Parallel Stereo mode", false, true, false},
      {0, 1.0f / 3.0f, "/x/h.wav", "", "IR1-A: /x/h.wav", "IR1-B: Click eject to load impulse response audio file",
       true, false, false},
      {0, 2.0f / 3.0f, "/x/h.wav", "/x/r.wav", "IR1-A: /x/h.wav", "IR1-B: Inactive in Mono to Stereo mode", true,
       false, false},
      {1, 1.0f / 3.0f, hundred, "/b/r.wav", "IR2-A: ppp..." + hundred.substr(31), "IR2-B: /b/r.wav", true, false,
       false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.a + " topology " + std::to_string(c.topology));
    host.reset();
    host.store(c.slot == 0 ? 8 : 44, c.topology);
    std::strcpy(host.path_field(block::file_path(c.slot, 0)), c.a.c_str());
    std::strcpy(host.path_field(block::file_path(c.slot, 1)), c.b.c_str());
    build_refresh();
    updater->redraw_filename_text(c.slot);
    page const files = file_page(c.slot);
    EXPECT_STREQ(dynamic_cast<VSTGUI::CTextLabel*>(at(files, "ir_a_file_name"))->getText(), c.a_text.c_str());
    EXPECT_STREQ(dynamic_cast<VSTGUI::CTextLabel*>(at(files, "ir_b_file_name"))->getText(), c.b_text.c_str());
    for (char const* role : {"ir_b_file_name", "ir_b_eject"}) EXPECT_EQ(at(files, role)->isVisible(), c.b_files) << role;
    EXPECT_EQ(at(files, "sim_ts_mode_menu")->isVisible(), c.sts);
    EXPECT_EQ(at(files, "head_tail_mix")->isVisible(), c.stacked);
  }
}

}  // namespace
}  // namespace halvane_events::testing
