/*
 * Opens editor views on the fixture's recording parameters object and checks what passes between
 * the two over a view's life. State flows in through the data blocks a test answers and the
 * settings it writes before open(), and flows out as recorded calls. The pointer from open() calls
 * forget() when it goes out of scope, so a closing block ends the inner scope and its calls can be
 * read afterwards. The recorder outlives each view and keeps the calls of earlier ones.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "editor/shell/view/tab_views.h"
#include "platform/typed_settings.h"
#include "tests/editor/shell/view/view_fixture.h"

namespace {

TEST_F(view_test, opening_and_closing_hand_the_editor_state_block_back_and_forth) {
  // The browser lists the IR1-A file's folder: 60 entries, so the kept offset is one it can show.
  testing_support::temp_folder folder;
  // Numbers start at 10, so each name has two digits and sorting by name matches sorting by
  // number, from ir10 to ir69.
  for (int i = 0; i < 60; ++i) std::ofstream(folder.path() + "/ir" + std::to_string(10 + i) + ".wav") << "x";
  // A throwaway view supplies a valid start-up block to edit, and is gone by the end of this
  // statement. Its own calls stay in the recorder, which is why the checks below look only at the
  // last ones.
  auto state = std::make_unique<EngineStateBlock>(*open()->plugin_snapshot);
  std::snprintf(state->current_program.ir1a_path, program_path_bytes, "%s/ir10.wav", folder.path().c_str());
  parameters.answer(block_engine_state, *state);
  // The third value is the main tab and the fifth the browser's scroll offset; both must reappear
  // in the view opened next.
  EditorGuiState kept{0.25f, 0.75f, 3, 0, 42, 0, {0, 0, 0}};
  parameters.answer(block_gui_state, kept);
  {
    auto view = open();
    EXPECT_EQ(view->browser_scroll_offset, 42);
    EXPECT_FLOAT_EQ(view->ir1_eq_preview_position, 0.25f);
    EXPECT_FLOAT_EQ(view->ir2_eq_preview_position, 0.75f);
    ASSERT_NE(view->top_tab_view, nullptr);
    EXPECT_EQ(static_cast<VSTGUI::CTabView*>(view->top_tab_view)->getCurrentSelectedTab(), 3);

    // The open view announced itself: block 6 with the open flag, then block 53 with no data, in that order.
    auto const& calls = parameters.calls;
    ASSERT_GE(calls.size(), 2u);
    // These references point into the recorder's vector and a further recorded call may move its
    // elements, so they are read before the view is changed below.
    recorded_call const& last = calls.back();
    recorded_call const& before = calls[calls.size() - 2];
    EXPECT_EQ(before.kind, 's');
    EXPECT_EQ(before.block, uint32_t(block_gui_state));
    EXPECT_EQ(gui_state_of(before).open, 1);
    EXPECT_EQ(last.kind, 's');
    EXPECT_EQ(last.block, uint32_t(block_editor_opened));
    EXPECT_TRUE(last.bytes.empty());

    view->ir1_eq_preview_position = 0.5f;
    view->browser_scroll_offset = 7;
    view->top_tab_view->selectTab(9);
  }
  // The view closed at the brace above, so the newest call is the one it made on closing. It must
  // carry the values changed while open, and the untouched 0.75 unchanged.
  recorded_call const& closing = parameters.calls.back();
  ASSERT_EQ(closing.kind, 's');
  ASSERT_EQ(closing.block, uint32_t(block_gui_state));
  EditorGuiState const sent = gui_state_of(closing);
  EXPECT_EQ(sent.open, 0);
  EXPECT_EQ(sent.main_tab, 9);
  EXPECT_EQ(sent.browser_scroll_offset, 7);
  EXPECT_FLOAT_EQ(sent.ir1_eq_preview_position, 0.5f);
  EXPECT_FLOAT_EQ(sent.ir2_eq_preview_position, 0.75f);
}

TEST_F(view_test, settings_choose_scheme_and_knob_mode_with_their_fall_backs) {
  struct setting_case {
    int scheme, dials;
    int expected_base;
    long expected_mode;
  };
  // Scheme 8 is taken and gives bitmap base 1600, while 9 and -1 fall back to base 0. Dials mode 5
  // falls back to 2, the same result as asking for 2.
  for (setting_case c : {setting_case{8, 1, 1600, 1}, {9, 5, 0, 2}, {-1, 2, 0, 2}}) {
    ASSERT_TRUE(set_data_in_registry_int("ColourScheme", c.scheme));
    ASSERT_TRUE(set_data_in_registry_int("DialsMode", c.dials));
    auto view = open();
    EXPECT_EQ(view->bitmap_base, c.expected_base) << c.scheme;
    EXPECT_EQ(view->getKnobMode(), c.expected_mode) << c.dials;
  }
}

TEST_F(view_test, a_new_instance_shows_the_first_page_and_the_start_up_state) {
  auto view = open();  // no block answers: nothing published yet
  EXPECT_EQ(static_cast<VSTGUI::CTabView*>(view->top_tab_view)->getCurrentSelectedTab(), 0);
  EngineStateBlock const& s = *view->plugin_snapshot;
  EXPECT_EQ(s.internal_rate, 44100);
  EXPECT_EQ(s.ir_length_ms[0], 44100);
  EXPECT_EQ(s.ir_picture_floor_db[1], -80);
  EXPECT_EQ(s.current_program_index, 0);
  EXPECT_EQ(std::memcmp(&s.current_program, view->default_program, sizeof s.current_program), 0);
}

TEST_F(view_test, hidden_presets_page_is_freed_by_the_view) {
  ASSERT_TRUE(set_data_in_registry_int("HidePresets", 1));
  auto view = open();
  EXPECT_EQ(view->presets_hidden, 1);
  // With no parent container to release the page, the view has to do it.
  ASSERT_NE(view->presets_container, nullptr);
  EXPECT_EQ(view->presets_container->getParentView(), nullptr);  // never added; the sanitizer sees it freed
}

TEST_F(view_test, engine_state_block_of_another_size_is_ignored) {
  auto view = open();
  auto published = std::make_unique<EngineStateBlock>(*view->plugin_snapshot);
  published->partition_size = 4096;
  published->ir_busy = 1;

  // A reported size short of the whole block leaves the copy as it was.
  std::vector<unsigned char> half(reinterpret_cast<unsigned char*>(published.get()),
                                  reinterpret_cast<unsigned char*>(published.get()) + sizeof(EngineStateBlock) / 2);
  // The recorder returns AAX_SUCCESS for the half block too, so the reported size is the sole sign
  // that it is incomplete.
  parameters.answers[block_engine_state] = half;
  view->update_plugin_snapshot();
  EXPECT_NE(view->plugin_snapshot->partition_size, 4096);

  parameters.answer(block_engine_state, *published);
  view->update_plugin_snapshot();
  EXPECT_EQ(view->plugin_snapshot->partition_size, 4096);
  EXPECT_EQ(view->plugin_snapshot->ir_busy, 1);
}

TEST_F(view_test, parameter_bridge_addresses_only_host_parameters) {
  auto view = open();
  // Opening the view records calls of its own; they are dropped so that the emptiness check below
  // covers just the bridge.
  parameters.calls.clear();
  EXPECT_EQ(view->get_parameter(366), 0.0f);
  EXPECT_EQ(view->get_parameter(-1), 0.0f);
  view->set_parameter(366, 0.5f);
  view->set_parameter(-1, 0.5f);
  view->set_parameter(40, 0.5f);  // tail variants travel by data blocks
  view->set_parameter(76, 0.5f);
  EXPECT_TRUE(parameters.calls.empty());
  view->set_parameter(5, 0.25f);
  ASSERT_EQ(parameters.calls.size(), 1u);
  EXPECT_EQ(parameters.calls[0].kind, 'p');
  // 0.25 is exact in binary, so widening the float to double loses nothing.
  EXPECT_DOUBLE_EQ(parameters.calls[0].value, 0.25);

  struct id_case {
    char const* id;
    bool redrawn;
  };
  // A negative index means no redraw, and known ids such as ir1_tail_variant get it just as an
  // unknown one does.
  for (id_case c : {id_case{"ir1_pre_delay", true}, {"automated_prog_num_sel", true},
                    {"master_ir1_ir2_mix_law", true}, {"pitch_mod_ir1_section1_mod_rate", true},
                    {"ir1_stacked_depth", false}, {"ir1_tail_variant", false}, {"no_such_parameter", false}})
    EXPECT_EQ(RodaZavo_View::redrawn_index_of(c.id) >= 0, c.redrawn) << c.id;
}

}  // namespace
