/*
 * Drives the editor's doIdleStuff by hand on a clock the tests set, and checks what a pass reads
 * from the plug-in, writes back to it and shows. A test opens a view, scripts the plug-in's
 * replies with parameters.answer, moves now on and calls doIdleStuff, then looks at the recorded
 * gets ('g') and sets ('s') or at the view itself. Throttled work is due only when more than 200
 * ms have passed, so the tests step now by 201 before a pass that must do it. The later tests also
 * script the file chooser, the message boxes or the dialog tool.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/display/view/window_notice.h"
#include "kits/gui/draw_context.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "tests/editor/shell/view/view_fixture.h"

namespace {

class idle_test : public view_test {
 protected:
  // Counts the reads in the call log so far, so a test needs a count from before a pass, or a
  // cleared log, to see what that pass added.
  size_t gets_of(uint32_t block) const { return parameters.of_block(block, 'g').size(); }
};

// The limit is strict and runs from the last pass that did the work: 1200 - 1000 = 200 is too
// early and 1201 is due. The next span then starts at 1201, so 1350 (149 ms on) is too early and
// 1402 (201 ms on) is due.
TEST_F(idle_test, throttled_work_waits_200_ms_but_the_state_block_is_fetched_every_call) {
  auto view = open();  // opened at 1000 ms
  size_t const state_gets = gets_of(block_engine_state);
  now = 1150;
  view->doIdleStuff();
  now = 1200;  // not later than 200 ms after the opening
  view->doIdleStuff();
  EXPECT_EQ(gets_of(block_engine_state), state_gets + 2);
  EXPECT_EQ(gets_of(block_gui_refresh), 0u);
  now = 1201;
  view->doIdleStuff();
  EXPECT_EQ(gets_of(block_gui_refresh), 1u);
  now = 1350;
  view->doIdleStuff();
  EXPECT_EQ(gets_of(block_gui_refresh), 1u);
  now = 1402;
  view->doIdleStuff();
  EXPECT_EQ(gets_of(block_gui_refresh), 2u);
}

TEST_F(idle_test, engine_update_is_acknowledged_and_refresh_requests_are_served_once) {
  auto view = open();
  // Starts from the view's own snapshot, so the flag set below is the only difference the pass can
  // find.
  auto state = std::make_unique<EngineStateBlock>(*view->plugin_snapshot);
  state->engine_updated = 1;
  parameters.answer(block_engine_state, *state);
  parameters.answer(block_gui_refresh, uint8_t{1});
  // Drops the calls that opening made, so the counts below belong to the one pass.
  parameters.calls.clear();
  now += 201;
  view->doIdleStuff();
  auto acks = parameters.of_block(block_update_acknowledge, 's');
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].bytes, std::vector<unsigned char>{1});
  auto cleared = parameters.of_block(block_gui_refresh, 's');
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].bytes, std::vector<unsigned char>{0});
}

TEST_F(idle_test, busy_lamps_follow_the_engine_within_one_pass) {
  auto view = open();
  VSTGUI::CControl lamps[3] = {VSTGUI::CControl(VSTGUI::CRect(0, 0, 1, 1)), VSTGUI::CControl(VSTGUI::CRect(0, 0, 1, 1)),
                               VSTGUI::CControl(VSTGUI::CRect(0, 0, 1, 1))};
  // One ir_busy flag has to drive the lamps of three different pages, so a lamp is put in the slot
  // of each.
  view->busy_lamps[page_ir2_edit] = &lamps[0];
  view->busy_lamps[page_chorus] = &lamps[1];
  view->busy_lamps[page_settings] = &lamps[2];
  auto state = std::make_unique<EngineStateBlock>(*view->plugin_snapshot);
  state->ir_busy = 1;
  parameters.answer(block_engine_state, *state);
  now += 201;
  view->doIdleStuff();
  for (auto& lamp : lamps) EXPECT_EQ(lamp.getValue(), 1.0f);
  state->ir_busy = 0;
  parameters.answer(block_engine_state, *state);
  now += 201;
  view->doIdleStuff();
  for (auto& lamp : lamps) EXPECT_EQ(lamp.getValue(), 0.0f);
  // The lamps are declared after the view and so destroyed before it; the view must not hold
  // pointers to them while it is torn down.
  view->busy_lamps.fill(nullptr);
}

// An existing file whose whole path has exactly `length` characters, under the folder.
std::string file_with_path_length(std::string const& folder, std::size_t length) {
  // The 200-character folder takes up most of the length, because file systems commonly limit a
  // single name to 255 characters and a 299-character path could not rest on the file name alone.
  std::filesystem::path const sub = std::filesystem::path(folder) / std::string(200, 'd');
  std::filesystem::create_directories(sub);
  std::size_t const used = sub.string().size() + 1;
  // With a 20-character folder, used is 20 + 1 + 200 + 1 = 222, so a length of 299 gives a name of
  // 77 characters. If the folder is already too long the name is one character and the path
  // exceeds the length, which the caller's size check catches.
  std::string const path = (sub / std::string(length > used ? length - used : 1, 'f')).string();
  std::ofstream(path) << "x";
  return path;
}

std::string answer_with(void* chosen, file_dialog_request const&) { return *static_cast<std::string*>(chosen); }

// A located file whose path the slot cannot hold whole is refused with the message the other load roads give,
// never stored cut to 299 characters, where it would name another file.
TEST_F(idle_test, lost_file_prompt_stores_only_paths_that_fit_the_slot) {
  testing_support::temp_folder folder;
  testing_support::scripted_message_boxes boxes;
  struct located {
    std::size_t length;  // 0: the prompt is cancelled
    bool stored;
  };
  // The slot has 300 characters including the terminating null: 299 is the longest path that fits,
  // and 300 is the first that would leave no room for the null.
  located const cases[] = {{299, true}, {300, false}, {301, false}, {0, false}};
  for (located const& c : cases) {
    SCOPED_TRACE(c.length);
    std::string chosen = c.length ? file_with_path_length(folder.path(), c.length) : "";
    ASSERT_EQ(chosen.size(), c.length);
    set_file_dialog_provider(&answer_with, &chosen);
    auto view = open();
    std::array<char, 300> missing{};
    // The folder "gone" is never created, so the path in the slot names a file that cannot be
    // found.
    std::string const gone = folder.path() + "/gone/hall.wav";
    std::copy(gone.begin(), gone.end(), missing.begin());
    parameters.answer(block_ir1a_path, missing);
    parameters.answer(block_locate_lost_files, uint8_t{1});
    parameters.calls.clear();
    // The boxes are recorded across all the cases, so only the growth during this pass counts.
    size_t const boxes_before = boxes.boxes().size();
    now += 201;
    view->doIdleStuff();
    // The provider holds a pointer to chosen, which ends with this iteration.
    set_file_dialog_provider(nullptr, nullptr);

    std::vector<recorded_call> const sets = parameters.of_block(block_ir1a_path, 's');
    std::vector<testing_support::scripted_message_boxes::box> const shown = boxes.boxes();
    if (c.stored) {
      ASSERT_EQ(sets.size(), 1u);
      // The path is sent without a terminator or padding, 299 bytes for the longest one.
      EXPECT_EQ(std::string(sets[0].bytes.begin(), sets[0].bytes.end()), chosen);
    } else {
      EXPECT_TRUE(sets.empty());
    }
    // A cancelled prompt is neither stored nor refused: the slot is left alone and no box appears.
    bool const refused = !c.stored && c.length > 0;
    ASSERT_EQ(shown.size() - boxes_before, refused ? 1u : 0u);
    if (refused) {
      EXPECT_EQ(shown.back().text, program_path_too_long_text(chosen));
      EXPECT_EQ(shown.back().caption, "Quellwave: Halvane");
    }
  }
}

// The notice drawn in the editor window, or null.
window_notice* notice_shown(RodaZavo_View& view) {
  // Looks only at the window's direct children and skips hidden notices, so null does not prove
  // that none is left in the window.
  for (long i = 0; i < view.getNbViews(); ++i)
    if (auto* notice = dynamic_cast<window_notice*>(view.getView(i)); notice && notice->isVisible()) return notice;
  return nullptr;
}

// With a display but neither zenity nor kdialog, what a box would have said (the load button's sentence first)
// is drawn in the editor window itself, one notice at a time, each until the user closes it with a click. The
// editor works on around it.
TEST_F(idle_test, notices_no_dialog_tool_could_show_appear_in_the_window) {
  testing_support::fake_dialog_tool other("some-other-tool");  // a display, but no dialog tool
  auto view = open();
  EXPECT_EQ(get_ir_file_name_to_load(nullptr, "All Supported", nullptr, "", ""), "");  // the load button's dialog
  MessageBoxA(nullptr, "Second notice", "Quellwave: Halvane", MB_OK);
  EXPECT_EQ(MessageBoxA(nullptr, "Locate?", "Quellwave: Halvane", MB_YESNO_QUESTION), 0) << "the default answer";

  now += 201;
  view->doIdleStuff();
  window_notice* shown = notice_shown(*view);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->caption(), "Quellwave: Halvane");
  EXPECT_NE(shown->text().find("no file chooser is installed. Please install zenity"), std::string::npos);
  VSTGUI::CRect const place = shown->getViewSize();
  VSTGUI::COffscreenContext* picture = view->renderOffscreen();
  // Samples 4 pixels in from the lower left corner, inside the notice's edge; a channel sum below
  // 192, an average below 64, means its dark ground was painted there.
  VSTGUI::CColor const inside = picture->getPixel(place.left + 4, place.bottom - 4);
  picture->forget();
  EXPECT_LT(inside.red + inside.green + inside.blue, 3 * 64) << "drawn over the editor";
  // The second notice is already waiting, yet this pass must leave the first one in place.
  now += 201;
  view->doIdleStuff();
  EXPECT_EQ(notice_shown(*view), shown) << "shown until closed";
  EXPECT_EQ(view->getModalView(), nullptr) << "the editor is not held up";

  VSTGUI::CPoint click(place.left + 10, place.top + 10);
  view->onMouseDown(click, VSTGUI::kLButton);
  view->onMouseUp(click, VSTGUI::kLButton);
  EXPECT_EQ(notice_shown(*view), nullptr);
  now += 201;
  view->doIdleStuff();
  shown = notice_shown(*view);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), "Second notice");
  // The same point is used again, so it must fall inside the second notice too.
  view->onMouseDown(click, VSTGUI::kLButton);
  now += 201;
  view->doIdleStuff();
  EXPECT_EQ(notice_shown(*view), nullptr) << "a question is not a notice";
  // Counts by type whether visible or not, so a notice that was merely hidden on closing would be
  // found here.
  long notices = 0;
  for (long i = 0; i < view->getNbViews(); ++i) notices += view->getView(i)->isTypeOf("window_notice");
  EXPECT_EQ(notices, 0) << "closed notices leave the window";
}

}  // namespace
