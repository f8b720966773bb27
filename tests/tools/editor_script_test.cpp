// A session as a user has it, played by the headless editor tool through the host core: an IR loaded from the
// file browser, a knob turned, a value typed, the bank saved, the instance closed and opened again from its
// chunk. The program and the audio must come back as the script left them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_runs.h"

namespace {

using testing_support::temp_folder;
using testing_support::temp_preferences;

tool_runs::outcome play(std::string const& folder, std::string const& script_text) {
  std::string const script = folder + "/script.txt";
  std::ofstream(script) << script_text;
  return tool_runs::run("HALVANE_LIBRARY_DIR='" + folder + "/library' '" + HALVANE_EDITOR_SHOT_PATH + "' '" + folder +
                        "' '" + script + "' 2>&1");
}

// Half a second of decaying noise, stereo, alone in its folder.
void write_room(std::string const& folder) {
  std::filesystem::create_directory(folder + "/rooms");
  std::vector<std::vector<float>> channels(2, std::vector<float>(24000));
  uint32_t noise = 1;
  for (std::size_t i = 0; i < channels[0].size(); ++i)
    for (auto& channel : channels) {
      noise = noise * 1664525u + 1013904223u;
      channel[i] = (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f) * std::exp(-static_cast<float>(i) / 4000.0f);
    }
  tool_runs::write_wav(folder + "/rooms/Room.wav", channels, 48000);
}

TEST(EditorScript, SessionComesBackFromItsChunk) {
  temp_preferences preferences;  // the tool inherits the folder
  CheckPrefs();
  ASSERT_TRUE(set_data_in_registry_int("HidePresets", 0));
  temp_folder folder;
  write_room(folder.path());
  std::string const bank = folder.path() + "/session.fxb";
  std::string const session = "click-tag 847\n"  // show the lower pane
                              "tab lower 0\n"
                              "browse " + folder.path() + "/rooms\n"
                              "click-tag 886\n"  // the first line's IR1-A load button
                              "settle\n"
                              "expect ir1_toggle 1\n"
                              "tab 0\n"
                              "drag-tag 9 0 -30\n"  // the width knob
                              "expect ir1_width != 0.5\n"
                              "click-tag 572\n"  // the pre-delay box
                              "type 0.25\n"
                              "expect ir1_pre_delay 0.5\n"
                              "tab lower 1\n"
                              "dialog " + bank + "\n"
                              "choose 863 1\n"  // Save Presets as FXB Bank
                              "settle\n"
                              "render before\n"
                              "reopen\n"
                              "settle\n";
  struct step {
    char const* ending;
    int exit_code;
  } const cases[] = {
      {"expect ir1_pre_delay 0.5\nexpect ir1_width != 0.5\nrender after\nsame before after\nshot after\n", 0},
      {"expect ir1_pre_delay 0\n", 1},  // the check itself can fail
  };
  for (step const& c : cases) {
    tool_runs::outcome const o = play(folder.path(), session + c.ending);
    EXPECT_EQ(o.exit_code, c.exit_code) << c.ending << o.output;
  }
  EXPECT_EQ(std::filesystem::file_size(bank), 142816u) << "the saved bank";
  EXPECT_NE(std::ifstream(folder.path() + "/after.wav").peek(), EOF);
}

}  // namespace
