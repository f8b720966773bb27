/*
 * Tests the file and folder choosers at two levels. The first test installs a provider that
 * records every request and replies from a list, so the request fields can be compared directly.
 * The fixture tests set no provider; they place small shell scripts, named like desktop choosers,
 * in a private PATH, then compare both the returned path and the arguments the script wrote down.
 * A script has to be installed before the call that should find it.
 */
#include "platform/file_dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/file_paths.h"
#include "tests/support/test_support.h"

namespace {

// Records every dialog and answers from a script ("" = cancel when it runs out).
struct scripted_dialogs {
  // The provider is handed this object's address, so the object must stay in place while
  // registered. The destructor clears the registration, or a later dialog would call into a dead
  // object.
  scripted_dialogs() { set_file_dialog_provider(&answer, this); }
  ~scripted_dialogs() { set_file_dialog_provider(nullptr, nullptr); }
  static std::string answer(void* self, file_dialog_request const& r) {
    auto* me = static_cast<scripted_dialogs*>(self);
    // Recorded before the answer is chosen, so cancelled dialogs show up in the list too.
    me->requests.push_back(r);
    if (me->answers.empty()) return "";
    std::string a = me->answers.front();
    me->answers.erase(me->answers.begin());
    return a;
  }
  std::vector<file_dialog_request> requests;
  std::vector<std::string> answers;
};

TEST(FileDialogs, TextsFiltersAndCancel) {
  scripted_dialogs dialogs;
  EXPECT_EQ(create_cocoa_file_save_dialog("/home/ann/Desktop", "fxb", "Save FXB Presets Bank"), "");
  EXPECT_EQ(create_cocoa_file_open_dialog("/irs", "fxb", "Pick one"), "");
  EXPECT_EQ(create_cocoa_directory_open_dialog("/irs"), "");
  // Neither "VST Bank" nor "ignored" reaches the request: the message checked below is a fixed
  // text.
  EXPECT_EQ(get_ir_file_name_to_load(nullptr, "VST Bank", nullptr, "/irs/hall", "ignored"), "");
  EXPECT_EQ(get_directory_name(nullptr), "");
  EXPECT_EQ(create_cocoa_file_save_dialog("", "", "Untyped"), "");

  // Stops the test here on a wrong count, since the indexing below would otherwise run past the
  // end. Index n is the n-th call above.
  ASSERT_EQ(dialogs.requests.size(), 6u);
  auto const& save = dialogs.requests[0];
  EXPECT_EQ(save.kind, file_dialog_kind::save_file);
  EXPECT_EQ(save.title, "Save FXB Presets Bank");
  EXPECT_EQ(save.extensions, std::vector<std::string>{"fxb"});
  auto const& open = dialogs.requests[1];
  EXPECT_EQ(open.kind, file_dialog_kind::open_file);
  EXPECT_EQ(open.start_folder, "/irs");
  EXPECT_EQ(open.message, "Pick one");
  EXPECT_TRUE(open.extensions.empty()) << "an open panel accepts every type";
  EXPECT_EQ(dialogs.requests[2].kind, file_dialog_kind::choose_folder);
  EXPECT_EQ(dialogs.requests[2].start_folder, "/irs");
  auto const& ir = dialogs.requests[3];
  EXPECT_EQ(ir.kind, file_dialog_kind::open_file);
  EXPECT_EQ(ir.message, "Select Impulse Response File (Wav, Aiff, SDIR)");
  EXPECT_EQ(ir.start_folder, "/irs/hall");
  EXPECT_TRUE(ir.extensions.empty());
  EXPECT_EQ(dialogs.requests[4].kind, file_dialog_kind::choose_folder);
  EXPECT_EQ(dialogs.requests[4].start_folder, "");
  // An empty extension gives an empty list, not a list holding one empty string.
  EXPECT_TRUE(dialogs.requests[5].extensions.empty());

  dialogs.answers = {"/irs/hall/a.wav", "/irs/rooms"};
  EXPECT_EQ(get_ir_file_name_to_load(nullptr, "All Supported", nullptr, "", ""), "/irs/hall/a.wav");
  EXPECT_EQ(get_directory_name(nullptr), "/irs/rooms");
}

// A stand-in desktop chooser: records its arguments one per line and prints a scripted answer.
class DesktopChooser : public ::testing::Test {
 protected:
  // The script's > truncates the argument file, so each run replaces the record of the one before.
  // The answer sits inside single quotes in the script and therefore must not contain one itself.
  void install(char const* name, std::string const& answer, int exit_code) {
    std::string const script = bin.path() + "/" + name;
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args_file() << "'\nprintf '%s\\n' '" << answer
                          << "'\nexit " << exit_code << "\n";
    // The stream above is a temporary, closed at the end of its statement, so the script is
    // complete before it becomes executable.
    chmod(script.c_str(), 0755);
  }
  // Gives an empty list if no chooser has run, because the file is then missing.
  std::vector<std::string> arguments() const {
    std::ifstream in(args_file());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string args_file() const { return work.path() + "/args"; }
  void SetUp() override {
    // With only this folder in PATH, a chooser installed on the machine cannot be picked up. The
    // scripts still run: they name /bin/sh in full and printf is built into the shell.
    environment.set("PATH", bin.path());
    environment.set("DISPLAY", ":99");
    environment.unset("WAYLAND_DISPLAY");
  }
  testing_support::temp_folder bin, work;
  testing_support::scoped_environment environment;
};

TEST_F(DesktopChooser, NoDesktopMeansCancelWithoutRunningAnything) {
  install("zenity", "/x.wav", 0);
  environment.unset("DISPLAY");
  EXPECT_EQ(create_cocoa_file_open_dialog("/", "", "m"), "");
  // The script creates this file whenever it runs, so its absence shows that nothing was started.
  EXPECT_FALSE(check_file_path(args_file().c_str()));
  // DISPLAY is still unset here, so a Wayland display alone is enough.
  environment.set("WAYLAND_DISPLAY", "wayland-0");
  EXPECT_EQ(create_cocoa_file_open_dialog("/", "", "m"), "/x.wav");
}

TEST_F(DesktopChooser, NoChooserMeansCancel) {
  EXPECT_EQ(create_cocoa_directory_open_dialog("/"), "");
}

TEST_F(DesktopChooser, ArgumentsReachTheChooserUnchanged) {
  // A folder name full of shell syntax must arrive as one argument and run nothing.
  std::string const folder = work.path() + "/a b;touch pwned$(touch pwned2)'`touch pwned3`";
  install("zenity", "/banks/mine", 0);
  // The chooser answers without an extension and the requested one is appended: "/banks/mine"
  // becomes "/banks/mine.fxb".
  EXPECT_EQ(create_cocoa_file_save_dialog(folder.c_str(), "fxb", "Save FXB Presets Bank"), "/banks/mine.fxb");
  std::vector<std::string> const expected = {"--file-selection", "--save", "--title=Save FXB Presets Bank",
                                             "--filename=" + folder + "/", "--file-filter=*.fxb"};
  EXPECT_EQ(arguments(), expected);
  for (char const* marker : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(check_file_path((work.path() + "/" + marker).c_str())) << marker;
    EXPECT_FALSE(check_file_path(marker)) << marker;
  }

  install("zenity", "/irs/x.wav", 0);
  EXPECT_EQ(get_ir_file_name_to_load(nullptr, "All Supported", nullptr, "-relative", "m"), "/irs/x.wav");
  std::vector<std::string> const open_expected = {"--file-selection",
                                                  "--title=Select Impulse Response File (Wav, Aiff, SDIR)"};
  EXPECT_EQ(arguments(), open_expected) << "a relative start folder is not handed over";

  // The script still prints a path, but exit code 1 outweighs it and the result is empty.
  install("zenity", "/banks/mine.fxb", 1);  // the user cancelled
  EXPECT_EQ(create_cocoa_file_save_dialog("/", "fxb", "t"), "");
}

TEST_F(DesktopChooser, KdialogServesWhenZenityIsMissing) {
  install("kdialog", "/irs/rooms", 0);
  EXPECT_EQ(create_cocoa_directory_open_dialog("/irs"), "/irs/rooms");
  // The folder goes over as a plain argument without the closing slash that zenity's --filename
  // gets.
  std::vector<std::string> const expected = {"--getexistingdirectory", "/irs"};
  EXPECT_EQ(arguments(), expected);
  install("kdialog", "/b/x.fxb", 0);
  // This answer already ends in .fxb, so the extension is not added a second time.
  EXPECT_EQ(create_cocoa_file_save_dialog("/b", "fxb", "Save FXB Presets Bank"), "/b/x.fxb");
  std::vector<std::string> const save_expected = {"--title", "Save FXB Presets Bank", "--getsavefilename", "/b",
                                                  "*.fxb"};
  EXPECT_EQ(arguments(), save_expected);
}

}  // namespace
