// Message boxes on a desktop: shown with the desktop's dialog tool (a stand-in script here), texts handed over
// unchanged, notices that never hold up their caller, questions answered by the user, and no box at all on a
// real-time thread or without a display.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::fake_dialog_tool;
using args = std::vector<std::string>;

// Text full of what a shell or an option parser would act on; it must reach the tool as one argument.
std::string const awkward_text = "-x --help; rm -rf $HOME `id` 'quoted' <b>bold</b>\nC:\\IRs\\hall.wav";

TEST(DesktopMessageBox, CommandsOfEachToolAndKind) {
  struct row {
    char const* tool;
    int type;
    args expected;
  } const rows[] = {
      {"zenity", MB_OK, {"--warning", "--title=Quellwave: Halvane", "--text=" + awkward_text, "--no-markup",
                         "--width=480"}},
      {"zenity", MB_YESNO_QUESTION, {"--question", "--title=Quellwave: Halvane", "--text=" + awkward_text,
                                     "--no-markup", "--width=480", "--ok-label=Yes", "--cancel-label=No",
                                     "--default-cancel"}},
      {"kdialog", MB_OK, {"--title", "Quellwave: Halvane", "--sorry", awkward_text}},
      {"kdialog", MB_YESNO_QUESTION, {"--title", "Quellwave: Halvane", "--yesno", awkward_text}},
  };
  for (row const& r : rows) {
    fake_dialog_tool tool(r.tool);
    MessageBoxA(nullptr, awkward_text.c_str(), "Quellwave: Halvane", r.type);
    ASSERT_TRUE(tool.wait_for_runs(1)) << r.tool << " " << r.type;
    EXPECT_EQ(tool.runs()[0], r.expected) << r.tool << " " << r.type;
  }
}

TEST(DesktopMessageBox, QuestionsTakeTheUsersAnswer) {
  fake_dialog_tool tool;
  struct row {
    int status, expected;  // the tool's exit status: 0 "Yes", 1 "No", anything else a closed or failed box
  } const rows[] = {{0, 1}, {1, 0}, {5, 0}, {255, 0}};
  for (row const& r : rows) {
    tool.answer(r.status);
    EXPECT_EQ(MessageBoxA(nullptr, "Locate?", "Quellwave: Halvane", MB_YESNO_QUESTION), r.expected) << r.status;
  }
  tool.answer(0);
  EXPECT_EQ(MessageBoxA(nullptr, "Done.", "Quellwave: Halvane", MB_OK), 0) << "a notice answers OK";
}

TEST(DesktopMessageBox, NoticesNeverHoldUpTheirCallerAndShowOneAtATime) {
  fake_dialog_tool tool;
  tool.hold();  // the user reads the first box for as long as they like
  auto const start = std::chrono::steady_clock::now();
  std::thread worker([] { MessageBoxA(nullptr, "first", "Quellwave: Halvane", MB_OK); });
  worker.join();
  MessageBoxA(nullptr, "second", "Quellwave: Halvane", MB_OK);
  ASSERT_TRUE(tool.wait_for_runs(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(tool.runs().size(), 1u) << "the second box waits until the first is closed";
  tool.release();
  ASSERT_TRUE(tool.wait_for_runs(2));
  wait_for_desktop_notices();
  EXPECT_EQ(tool.runs()[0][2], "--text=first");
  EXPECT_EQ(tool.runs()[1][2], "--text=second");
}

TEST(DesktopMessageBox, NoDisplayNoBox) {
  fake_dialog_tool tool;
  testing_support::scoped_environment environment;
  environment.set("DISPLAY", "");
  tool.answer(0);  // a box shown would answer "Yes"
  EXPECT_EQ(MessageBoxA(nullptr, "Locate?", "Quellwave: Halvane", MB_YESNO_QUESTION), 0);
  MessageBoxA(nullptr, "notice", "Quellwave: Halvane", MB_OK);
  wait_for_desktop_notices();
  EXPECT_TRUE(tool.runs().empty());
}

TEST(DesktopMessageBox, RealTimeThreadNeverShowsABox) {
  fake_dialog_tool tool;
  tool.answer(0);
  std::atomic<int> outcome{-2};  // -1: real-time scheduling not permitted here
  std::thread audio([&] {
    sched_param p{};
    p.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) != 0) {
      outcome = -1;
      return;
    }
    MessageBoxA(nullptr, "from the audio thread", "Quellwave: Halvane", MB_OK);
    outcome = MessageBoxA(nullptr, "Locate?", "Quellwave: Halvane", MB_YESNO_QUESTION);
  });
  audio.join();
  if (outcome == -1) GTEST_SKIP() << "real-time scheduling is not permitted";
  wait_for_desktop_notices();
  EXPECT_EQ(outcome, 0) << "the default answer";
  EXPECT_TRUE(tool.runs().empty());
}

TEST(DesktopMessageBox, MissingFileChooserIsSaid) {
  testing_support::scripted_message_boxes boxes;
  fake_dialog_tool tool("some-other-tool");  // a display, but neither zenity nor kdialog
  EXPECT_EQ(get_ir_file_name_to_load(nullptr, "All Supported", nullptr, "", ""), "");
  auto const said = boxes.boxes();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].type, MB_OK);
  EXPECT_NE(said[0].text.find("install zenity"), std::string::npos) << said[0].text;
}

}  // namespace
