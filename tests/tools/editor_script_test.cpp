// A session as a user has it, played by the headless editor tool through the host core: an IR loaded from the
// editor, a knob turned, the instance closed and opened again from its chunk. The program and the audio must
// come back as the script left them.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::temp_folder;

struct outcome {
  int exit_code = -1;
  std::string output;
};

outcome play(std::string const& folder, std::string const& script_text) {
  std::string const script = folder + "/script.txt";
  std::ofstream(script) << script_text;
  std::string const command = "HALVANE_PREFERENCES_DIR='" + folder + "/prefs' HALVANE_LIBRARY_DIR='" + folder +
                              "/library' '" + HALVANE_EDITOR_SHOT_PATH + "' '" + folder + "' '" + script + "' 2>&1";
  outcome o;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return o;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) o.output += buffer;
  int const status = pclose(p);
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// Half a second of decaying noise, stereo.
std::string write_room(std::string const& folder) {
  std::string const path = folder + "/Room.wav";
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr);
  std::vector<float> frames(24000 * 2);
  uint32_t noise = 1;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    frames[i] = (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f) * std::exp(-static_cast<float>(i) / 8000.0f);
  }
  sf_writef_float(file, frames.data(), 24000);
  sf_close(file);
  return path;
}

TEST(EditorScript, SessionComesBackFromItsChunk) {
  temp_folder folder;
  std::string const room = write_room(folder.path());
  std::string const session = "tab 0\n"
                              "dialog " + room + "\n"
                              "click-tag 369\n"  // IR1-A eject: opens the file dialog on an empty slot
                              "settle\n"
                              "drag-tag 20 0 -30\n"  // the pre-delay knob
                              "expect ir1_pre_delay != 0\n"
                              "settle\n"
                              "render before\n"
                              "reopen\n"
                              "settle\n";
  struct step {
    char const* ending;
    int exit_code;
  } const cases[] = {
      {"expect ir1_pre_delay != 0\nrender after\nsame before after\nshot after\n", 0},
      {"expect ir1_pre_delay 0\n", 1},  // the check itself can fail
  };
  for (step const& c : cases) {
    outcome const o = play(folder.path(), session + c.ending);
    EXPECT_EQ(o.exit_code, c.exit_code) << c.ending << o.output;
  }
  EXPECT_NE(std::ifstream(folder.path() + "/after.wav").peek(), EOF);
}

}  // namespace
