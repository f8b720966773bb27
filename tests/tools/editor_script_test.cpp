// A session as a user has it, played by the headless editor tool through the host core: an IR loaded from the
// file browser, a knob turned, a value typed, the bank saved, the instance closed and opened again from its
// chunk. The program and the audio must come back as the script left them.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/engine/tir_test_support.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_runs.h"

namespace {

using testing_support::temp_folder;
using testing_support::temp_preferences;

// Plays the script (written beside the output folder's parent) with its pictures into `output`.
tool_runs::outcome play_into(std::string const& folder, std::string const& output, std::string const& script_text) {
  std::string const script = folder + "/script.txt";
  std::ofstream(script) << script_text;
  return tool_runs::run("HALVANE_LIBRARY_DIR='" + folder + "/library' '" + HALVANE_EDITOR_SHOT_PATH + "' '" + output +
                        "' '" + script + "' 2>&1");
}

tool_runs::outcome play(std::string const& folder, std::string const& script_text) {
  return play_into(folder, folder, script_text);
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

// What the script's `read` commands printed, in order: the part after "read X Y: ".
std::vector<std::string> reads_of(std::string const& output) {
  std::vector<std::string> shown;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::size_t const colon = line.find(": ");
    if (line.rfind("read ", 0) == 0 && colon != std::string::npos) shown.push_back(line.substr(colon + 2));
  }
  return shown;
}

// Lit pixels of a meter as `read` prints it ("lit N of M"), -1 for anything else.
int lit_of(std::string const& shown) {
  int lit = -1, height = 0;
  return std::sscanf(shown.c_str(), "lit %d of %d", &lit, &height) == 2 ? lit : -1;
}

// The text of a read-out as `read` prints it (text "T"); "?" for anything else.
std::string text_of(std::string const& shown) {
  std::string const start = "text \"";
  bool const text = shown.size() > start.size() && shown.rfind(start, 0) == 0 && shown.back() == '"';
  return text ? shown.substr(start.size(), shown.size() - start.size() - 1) : "?";
}

// The number from `from` up to `tail`, which ends the text, with nothing else between; nullopt otherwise.
std::optional<double> number_before(std::string const& s, std::size_t from, std::string const& tail) {
  if (s.size() < from + tail.size() + 1 || s.compare(s.size() - tail.size(), tail.size(), tail) != 0) return {};
  std::string const digits = s.substr(from, s.size() - tail.size() - from);
  char* end = nullptr;
  double const value = std::strtod(digits.c_str(), &end);
  if (end != digits.c_str() + digits.size()) return {};
  return value;
}

// A balance text ("Centre", "12L", "7R") as its distance from the centre; nullopt for any other text.
std::optional<int> balance_units(std::string const& text) {
  if (text == "Centre") return 0;
  if (text.empty() || (text.back() != 'L' && text.back() != 'R') || text[0] < '1' || text[0] > '9') return {};
  std::optional<double> const n = number_before(text, 0, text.substr(text.size() - 1));
  return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

// A mix share text ("(-4.2dB)", "(-16dB)") in decibels; nullopt for any other text.
std::optional<double> share_db(std::string const& text) {
  if (text.empty() || text[0] != '(') return {};
  return number_before(text, 1, "dB)");
}

// The Mixer page in window pixels (the page sits 12 pixels right of the window's edge).
struct mixer_point {
  char const* name;
  int x, y;
};
constexpr mixer_point mixer_meters[] = {{"IR1 left", 102, 110},   {"IR1 right", 107, 110},   {"IR2 left", 288, 110},
                                        {"IR2 right", 293, 110},  {"master left", 562, 110}, {"master right", 567, 110}};
constexpr mixer_point mixer_live[] = {{"IR1 balance Live", 172, 145}, {"IR2 balance Live", 357, 145},
                                      {"IR1 share Live", 494, 132},   {"IR2 share Live", 494, 145}};

template <std::size_t N>
std::string read_all(mixer_point const (&points)[N]) {
  std::string lines;
  for (mixer_point const& p : points) lines += "read " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
  return lines;
}

// A script that loads the room into IR1 and IR2 from the browser and shows the Mixer page.
std::string rooms_on_the_mixer(std::string const& folder) {
  return "click-tag 847\n"  // show the lower pane
         "tab lower 0\n"
         "browse " + folder + "/rooms\n"
         "click-tag 886\n"  // the first line's IR1-A load button
         "click-tag 888\n"  // its IR2-A load button
         "settle\n"
         "expect ir2_toggle 1\n"
         "tab 8\n";
}

// With audio playing, the Mixer's six meters show the engine's levels, each beside its own gain knob and on its
// own side: IR1 turned hard left and IR2 hard right light IR1's left meter, IR2's right one and both of the
// master's. Silence after the audio takes them back down to the floor.
TEST(EditorScript, MixerMetersShowTheLevelsWhilePlayingAndFallAfter) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  write_room(folder.path());
  std::string const script = rooms_on_the_mixer(folder.path()) +
                             "set ir1_balance 0\n"
                             "set ir2_balance 1\n"
                             "play 1\n" + read_all(mixer_meters) +
                             "play 2 silence\n" + read_all(mixer_meters);
  tool_runs::outcome const o = play(folder.path(), script);
  ASSERT_EQ(o.exit_code, 0) << o.output;
  std::vector<std::string> const shown = reads_of(o.output);
  constexpr std::size_t meters = std::size(mixer_meters);
  ASSERT_EQ(shown.size(), 2 * meters) << o.output;
  bool const lit_while_playing[meters] = {true, false, false, true, true, true};
  for (std::size_t k = 0; k < meters; ++k) {
    SCOPED_TRACE(mixer_meters[k].name);
    int const playing = lit_of(shown[k]), after = lit_of(shown[meters + k]);
    ASSERT_GE(playing, 0) << shown[k];
    if (lit_while_playing[k]) {
      EXPECT_GT(playing, 10) << "lit with the audio";
    } else {
      EXPECT_EQ(playing, 0) << "the other side's meter";
    }
    EXPECT_EQ(after, 0) << "down to the floor after two seconds of silence";
  }
}

// Silence takes every meter down to the floor whatever played before it, also once the engine, its tail played
// out, stops processing the silence: after a short play, after a reversed room (which ends at its loudest) was
// rebuilt while playing, and after that room played.
TEST(EditorScript, MixerMetersGoDarkInSilenceWhateverPlayedBefore) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  write_room(folder.path());
  char const* const before[] = {"play 0.3\n", "set ir1_reverse 1\nplay until dark\n", "play 0.3\n"};
  std::string script = rooms_on_the_mixer(folder.path());
  for (char const* played : before) script += std::string(played) + "play 2 silence\n" + read_all(mixer_meters);
  tool_runs::outcome const o = play(folder.path(), script);
  ASSERT_EQ(o.exit_code, 0) << o.output;
  std::vector<std::string> const shown = reads_of(o.output);
  constexpr std::size_t meters = std::size(mixer_meters);
  ASSERT_EQ(shown.size(), std::size(before) * meters) << o.output;
  for (std::size_t k = 0; k < shown.size(); ++k)
    EXPECT_EQ(lit_of(shown[k]), 0) << mixer_meters[k % meters].name << " after " << before[k / meters];
}

// The second balance lines show the balance the engine plays while its modulation moves it, and nothing while
// the slot's modulation is Off; the two mix-modulation boxes show each slot's share of the modulated mix. A
// change of a modulation depth shows the played values at once, never the depth's own value until the next pass.
TEST(EditorScript, MixerLiveLinesFollowTheModulation) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  write_room(folder.path());
  constexpr int moving_reads = 6;
  std::string script = rooms_on_the_mixer(folder.path()) +
                       "set lfo3_rate 0.6\n"  // 1.6 Hz: a fifth of a second moves the modulation a third round
                       "set master_ir1_ir2_mix_law 1\n"
                       "set ir1_balance_mod 0.2\n"  // ±10 L/R, shown as a balance would be "30L"
                       "set master_ir1_ir2_mix_mod 0.3\n" +
                       read_all(mixer_live) +  // no timer round since the changes
                       "set ir1_balance_mod 0.5\n"  // ±25 L/R around Centre
                       "set master_ir1_ir2_mix_mod 0.5\n"
                       "play 0.6\n";
  for (int i = 0; i < moving_reads; ++i) script += "play 0.2\n" + read_all(mixer_live);
  script += "set ir1_balance_mod 0\n"
            "set ir2_balance_mod 0.5\n"
            "set master_ir1_ir2_mix_mod 0\n"
            "play 0.6\n" + read_all(mixer_live);
  tool_runs::outcome const o = play(folder.path(), script);
  ASSERT_EQ(o.exit_code, 0) << o.output;
  std::vector<std::string> shown = reads_of(o.output);
  constexpr std::size_t boxes = std::size(mixer_live);
  ASSERT_EQ(shown.size(), (moving_reads + 2) * boxes) << o.output;
  for (std::string& s : shown) s = text_of(s);
  // Before any audio the engine's offsets are 0: what the modulation would move from.
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + boxes),
            (std::vector<std::string>{"Centre", "", "(-6.0dB)", "(-6.0dB)"}));
  shown.erase(shown.begin(), shown.begin() + boxes);

  std::set<std::string> balances, shares;
  for (int i = 0; i < moving_reads; ++i) {
    std::string const* row = &shown[static_cast<std::size_t>(i) * boxes];
    SCOPED_TRACE(row[0] + " | " + row[1] + " | " + row[2] + " | " + row[3]);
    std::optional<int> const units = balance_units(row[0]);
    ASSERT_TRUE(units);
    EXPECT_LE(*units, 25) << "within the modulation's depth";
    balances.insert(row[0]);
    EXPECT_EQ(row[1], "") << "IR2's modulation is Off";
    // Both boxes show the same modulated mix: under the second mix law the two shares add up to one.
    std::optional<double> const ir1 = share_db(row[2]), ir2 = share_db(row[3]);
    ASSERT_TRUE(ir1 && ir2);
    EXPECT_NEAR(std::pow(10.0, *ir1 / 20.0) + std::pow(10.0, *ir2 / 20.0), 1.0, 0.07);
    shares.insert(row[2]);
  }
  EXPECT_GE(balances.size(), 3u) << "the balance line moves with the modulation";
  EXPECT_GE(shares.size(), 3u) << "the mix lines move with the modulation";

  std::string const* last = &shown[static_cast<std::size_t>(moving_reads) * boxes];
  EXPECT_EQ(last[0], "") << "IR1's modulation switched Off";
  EXPECT_TRUE(balance_units(last[1])) << "IR2's modulation switched on: " << last[1];
  EXPECT_EQ(last[2], "(-6.0dB)") << "the mix itself, half and half";
  EXPECT_EQ(last[3], "(-6.0dB)");
}

// While the engine rebuilds an impulse response the page's busy lamp is lit, and dark again once it is done.
// `play until` holds the script until the lamp shows it. The lamp shows what the editor's pass, five a second, reads
// of the engine at one of the tool's timer rounds: a machine that holds the tool back through a whole rebuild lets it
// begin and end between two rounds, unseen, and the tool says so. Such a run shows nothing about the lamp either
// way, so the rebuild is asked for again, in a new run.
TEST(EditorScript, BusyLampIsLitWhileAnImpulseResponseIsRebuilt) {
  temp_folder folder;
  write_room(folder.path());
  std::string const script = rooms_on_the_mixer(folder.path()) +
                             "read 603 36\n"  // the Mixer page's busy lamp
                             "set ir1_reverse 1\n"
                             "play until lit\n"
                             "read 603 36\n"
                             "shot busy\n"
                             "play until dark\n"
                             "read 603 36\n";
  std::string const unseen = "the IR rebuild began and ended between two timer rounds";
  constexpr int runs = 5;
  tool_runs::outcome o{};
  for (int run = 1; run <= runs; ++run) {
    temp_preferences preferences;  // the shipped defaults each time: the script shows the lower pane
    CheckPrefs();
    o = play(folder.path(), script);
    if (o.output.find(unseen) == std::string::npos) break;
  }
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_EQ(reads_of(o.output), (std::vector<std::string>{"value 0", "value 1", "value 0"})) << o.output;
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/busy.png"));
}

// `play until dark` right after a `set` plays until the rebuild it asked for is done and the editor shows it, not
// only until the lamp is dark, as it still is before the rebuild begins: the Hold box (the edited length at the
// shipped full hold) shows the room's new length, as it does once the plug-in has settled.
TEST(EditorScript, PlayUntilDarkLastsUntilTheRebuildIsShown) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  write_room(folder.path());
  std::string const hold_box = "read 355 131\n";  // on the IR1 Edit page
  std::string const script = rooms_on_the_mixer(folder.path()) + "tab 0\n" + hold_box +
                             "set ir1_user_resample_factor 0.25\n"  // the Length knob: three quarters the rate
                             "play until dark\n" + hold_box +
                             "settle\n" + hold_box;
  tool_runs::outcome const o = play(folder.path(), script);
  ASSERT_EQ(o.exit_code, 0) << o.output;
  std::vector<std::string> const shown = reads_of(o.output);
  ASSERT_EQ(shown.size(), 3u) << o.output;
  EXPECT_EQ(text_of(shown[0]), "0.500s") << "the whole room";
  EXPECT_NE(shown[1], shown[0]) << "resampled";
  EXPECT_EQ(shown[1], shown[2]) << "as once settled";
}

// The largest magnitude of any sample of a WAV file the tool rendered; -1 when it cannot be read.
float peak_of(std::string const& path) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
  if (!file) return -1.0f;
  std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file.get(), samples.data(), info.frames);
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

// A folder copied from another system holds a "._" file beside each IR, and a hidden ".tir". The browser lists
// the IRs alone, and next and previous step through that same list: previous from the first file stays there,
// and every step loads a file that plays, under its own name.
TEST(EditorScript, NextAndPreviousStepOverHiddenFiles) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  write_room(folder.path());
  std::string const rooms = folder.path() + "/rooms";
  std::filesystem::copy_file(rooms + "/Room.wav", rooms + "/Hall.wav");
  std::string const apple_double("\x00\x05\x16\x07\x00\x02\x00\x00Mac OS X        ", 24);
  for (char const* hidden : {"/._Hall.wav", "/._Room.wav", "/.tir"})
    std::ofstream(rooms + hidden, std::ios::binary) << apple_double << std::string(4072, '\0');
  std::string const label = "read 140 152\n";  // IR1-A's file name, on the IR1 Edit page
  std::string const script = "click-tag 847\n"  // show the lower pane
                             "tab lower 0\n"
                             "browse " + rooms + "\n"
                             "click-tag 886\n"  // the first line's IR1-A load button: Hall.wav
                             "settle\n"
                             "click-tag 370\n"  // IR1-A previous
                             "settle\n" + label +
                             "click-tag 371\n"  // next
                             "settle\n" + label +
                             "click-tag 370\n"
                             "settle\n" + label +
                             "render stepped\n";
  tool_runs::outcome const o = play(folder.path(), script);
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_EQ(o.output.find("File loading error"), std::string::npos) << o.output;
  std::vector<std::string> shown = reads_of(o.output);
  for (std::string& s : shown) s = text_of(s);
  EXPECT_EQ(shown, (std::vector<std::string>{"IR1-A: " + rooms + "/Hall.wav", "IR1-A: " + rooms + "/Room.wav",
                                             "IR1-A: " + rooms + "/Hall.wav"}));
  EXPECT_GT(peak_of(folder.path() + "/stepped.wav"), 0.01f) << "the slot plays the room";
}

// Beside a.wav and b.wav, a folder named "zz.wav" is a folder, never a file to step onto: next from b.wav stays
// there. A hidden file chosen in the dialog plays, and next and previous step from where its name sorts ("-Dry.wav"
// before it, "a.wav" after). A stacked set saved as ".tir" and chosen in the dialog plays in Tressel IR. With IR2
// off and the mix all wet a slot whose file did not load is silent, so each render says its file plays.
TEST(EditorScript, StepsPassFoldersAndGoOnFromHiddenFiles) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  write_room(folder.path());
  std::string const rooms = folder.path() + "/rooms";
  for (char const* name : {"/-Dry.wav", "/a.wav", "/b.wav", "/.Plate.wav"})
    std::filesystem::copy_file(rooms + "/Room.wav", rooms + name);
  std::filesystem::remove(rooms + "/Room.wav");
  std::filesystem::create_directory(rooms + "/zz.wav");
  tir_testing::tir_layout full;  // every group the blend can draw holds sound
  full.tail_count = 32;
  tir_testing::write_file(rooms + "/.tir", tir_testing::tir_image(full));
  std::string const label = "settle\nread 140 152\n";  // IR1-A's file name, on the IR1 Edit page
  std::string const choose = "click-tag 369\n";        // IR1-A's eject: the dialog, then its file
  std::string const script = "click-tag 847\n"  // show the lower pane
                             "tab lower 0\n"
                             "set ir2_toggle 0\n"
                             "set master_mix 1\n"
                             "browse " + rooms + "\n"
                             "click-tag 898\n"  // line 3's IR1-A load button: b.wav, after the folder and two files
                             "click-tag 371\n" + label +  // next
                             "dialog " + rooms + "/.Plate.wav\n" + choose + label + "render hidden\n" +
                             "click-tag 371\n" + label +  // next
                             "dialog " + rooms + "/.Plate.wav\n" + choose +
                             "click-tag 370\n" + label + "render previous\n" +  // previous
                             "dialog " + rooms + "/.tir\n" + choose + label +
                             "expect ir1_topology 1\n"
                             "render stacked\n";
  tool_runs::outcome const o = play(folder.path(), script);
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_EQ(o.output.find("File loading error"), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find(rooms + "/zz.wav"), std::string::npos) << o.output;
  std::vector<std::string> shown = reads_of(o.output);
  for (std::string& s : shown) s = text_of(s);
  EXPECT_EQ(shown, (std::vector<std::string>{"IR1-A: " + rooms + "/b.wav", "IR1-A: " + rooms + "/.Plate.wav",
                                             "IR1-A: " + rooms + "/a.wav", "IR1-A: " + rooms + "/-Dry.wav",
                                             "TIR1: " + rooms + "/.tir"}));
  EXPECT_GT(peak_of(folder.path() + "/hidden.wav"), 0.01f);
  EXPECT_GT(peak_of(folder.path() + "/previous.wav"), 0.01f);
  EXPECT_GT(peak_of(folder.path() + "/stacked.wav"), 1e-4f) << "the set plays";
}

// A file that is there but cannot play (not a sound file) gives way to silence: the label then says
// that no file plays, and so does the state saved and opened again, which refuses nothing more. The one refusal
// names the file.
TEST(EditorScript, RefusedFileGivesWayToWhatPlays) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  write_room(folder.path());
  std::string const rooms = folder.path() + "/rooms";
  std::ofstream(rooms + "/Broken.wav", std::ios::binary) << std::string(4000, 'x');
  std::string const label = "settle\nread 140 152\n";  // IR1-A's file name, on the IR1 Edit page
  std::string const choose = "click-tag 369\n";        // IR1-A's eject: the dialog, then its file
  std::string const script = "dialog " + rooms + "/Room.wav\n" + choose + label +
                             "dialog " + rooms + "/Broken.wav\n" + choose + label +
                             "reopen\n" + label;
  tool_runs::outcome const o = play(folder.path(), script);
  ASSERT_EQ(o.exit_code, 0) << o.output;
  std::vector<std::string> shown = reads_of(o.output);
  for (std::string& s : shown) s = text_of(s);
  std::string const no_file = "IR1-A: Click eject to load impulse response audio file";
  EXPECT_EQ(shown, (std::vector<std::string>{"IR1-A: " + rooms + "/Room.wav", no_file, no_file}));
  std::size_t const refusal =
      o.output.find("File loading error (IRx-A), unrecognised format. Silence plays in its place.");
  ASSERT_NE(refusal, std::string::npos) << o.output;
  EXPECT_NE(o.output.find(rooms + "/Broken.wav", refusal), std::string::npos) << "the message names the file";
  EXPECT_EQ(o.output.find("File loading error", refusal + 1), std::string::npos) << "refused once: " << o.output;
}

// Beside a.wav and q.wav lie names the loader refuses: a FIFO (pipe.wav), a link to it (link.wav), links to
// /dev/null (dev.wav) and /dev/zero (zero.wav), and a folder (folder.wav). Next from a.wav loads q.wav, previous
// from it a.wav again, and next from q.wav stays there: no step lands on any of them, and none waits on the FIFO.
TEST(EditorScript, StepsPassFifosAndDevices) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  write_room(folder.path());
  std::string const rooms = folder.path() + "/rooms";
  for (char const* name : {"/a.wav", "/q.wav"}) std::filesystem::copy_file(rooms + "/Room.wav", rooms + name);
  std::filesystem::remove(rooms + "/Room.wav");
  testing_support::special_files special(rooms, ".wav");
  ASSERT_TRUE(special.made());
  std::filesystem::create_symlink("/dev/null", rooms + "/dev.wav");
  std::string const label = "settle\nread 140 152\n";  // IR1-A's file name, on the IR1 Edit page
  std::string const script = "set ir2_toggle 0\n"
                             "set master_mix 1\n"
                             "dialog " + rooms + "/a.wav\n"
                             "click-tag 369\n"  // IR1-A's eject: the dialog, then its file
                             "click-tag 371\n" + label +  // next
                             "render next\n"
                             "click-tag 371\n" + label +  // next again: nothing after q.wav
                             "click-tag 370\n" + label;   // previous
  tool_runs::outcome const o = play(folder.path(), script);
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_EQ(o.output.find("not a regular file"), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find("File loading error"), std::string::npos) << o.output;
  std::vector<std::string> shown = reads_of(o.output);
  for (std::string& s : shown) s = text_of(s);
  EXPECT_EQ(shown, (std::vector<std::string>{"IR1-A: " + rooms + "/q.wav", "IR1-A: " + rooms + "/q.wav",
                                             "IR1-A: " + rooms + "/a.wav"}));
  EXPECT_GT(peak_of(folder.path() + "/next.wav"), 0.01f) << "the slot plays the room";
  EXPECT_FALSE(special.blocked());
}

// The mix law plays Flat Balance above 0, and the Mixer page shows the law that plays: with the room in both
// slots, a host's 0.3 (a value between the menu's two items) renders as 1 does, not as 0, and the menu and IR1's
// share of the mix show Flat Balance there, as at 1.
TEST(EditorScript, MixLawMenuShowsTheLawThatPlays) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  write_room(folder.path());
  tool_runs::outcome const o = play(folder.path(), rooms_on_the_mixer(folder.path()) +
                                                       "set master_ir1_ir2_mix_law 1\n"
                                                       "settle\n"
                                                       "render flat\n"
                                                       "set master_ir1_ir2_mix_law 0.3\n"
                                                       "settle\n"
                                                       "render between\n"
                                                       "same flat between\n"
                                                       "read 470 158\n"  // the mix law menu
                                                       "read 470 135\n"  // IR1's share of the mix
                                                       "set master_ir1_ir2_mix_law 0\n"
                                                       "settle\n"
                                                       "render raised\n"
                                                       "read 470 158\n"
                                                       "read 470 135\n");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_EQ(reads_of(o.output), (std::vector<std::string>{"text \"1.00\"", "text \"1:-6.0dB\"", "text \"0.00\"",
                                                          "text \"1:-3.0dB\""}))
      << o.output;
  auto bytes = [&](char const* name) {
    std::ifstream in(folder.path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_NE(bytes("raised.wav"), bytes("flat.wav")) << "the two laws sound alike";
}

// Values a host sets that the engine plays as a slot switched on, or in a topology, are shown as what plays: the IR1
// Edit page's switch and the section overview's IR1 switch (on the Delay page) are on wherever the slot plays, the
// topology picture and menu show the topology that plays.
TEST(EditorScript, SlotSwitchAndTopologyShowWhatPlays) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  struct row {
    char const* toggle;
    char const* topology;
    std::vector<std::string> shown;  // switch, picture, menu item, overview switch
  } const rows[] = {
      {"0.5", "0.2", {"value 1", "value 1", "text \"4.00\"", "value 1"}},  // on, Tressel IR
      {"0", "0.9", {"value 0", "value 0.666667", "text \"2.00\"", "value 0"}},  // off, Mono - Stereo
      {"1", "0.55", {"value 1", "value 0.333333", "text \"1.00\"", "value 1"}},  // on, True Stereo
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::string(r.toggle) + " " + r.topology);
    tool_runs::outcome const o = play(folder.path(), std::string("set ir1_toggle ") + r.toggle + "\n" +
                                                         "set ir1_topology " + r.topology + "\n" +
                                                         "settle\n"
                                                         "tab 0\n"
                                                         "read 600 38\n"   // the switch
                                                         "read 520 108\n"  // the topology picture
                                                         "read 520 132\n"  // the topology menu
                                                         "tab 6\n"
                                                         "read 130 283\n");  // the overview's IR1 switch
    ASSERT_EQ(o.exit_code, 0) << o.output;
    EXPECT_EQ(reads_of(o.output), r.shown) << o.output;
  }
}

// A host's slider left between the ends plays a switch as the engine reads it, and the editor draws the switch so:
// nudged off 0, IR1's Reverse and the section overview's Stereo/Mono, cross-channel and chain switches (on the
// Delay page) play on and show on; the Tressel head switch plays on at 1 alone, so 0.999 shows off beside its
// "Off" text.
TEST(EditorScript, SwitchesAHostMovesShowWhatPlays) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  tool_runs::outcome const o = play(folder.path(),
                                    "set ir1_reverse 0.3\n"
                                    "set ir1_stereo_mono 0.3\n"
                                    "set ir1_cross_channel 0.3\n"
                                    "set master_stereo_mono 0.3\n"
                                    "set ir1_ir2_chain 0.3\n"
                                    "set ir1_topology 1\n"
                                    "set ir1_stacked_head_permit_mod 0.999\n"
                                    "settle\n"
                                    "tab 0\n"
                                    "read 120 84\n"   // Reverse
                                    "read 452 171\n"  // the head switch, on the IR file sub-page
                                    "read 500 172\n"  // its text
                                    "tab 6\n"
                                    "read 348 275\n"  // IR1 Stereo/Mono
                                    "read 348 286\n"  // IR1 cross-channel
                                    "read 596 222\n"  // master Stereo/Mono
                                    "read 92 313\n"   // the chain's two lamps
                                    "read 317 285\n");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_EQ(reads_of(o.output),
            (std::vector<std::string>{"value 1", "value 0", "text \"Early Tressel Off\"", "value 1", "value 1",
                                      "value 1", "value 1", "value 1"}))
      << o.output;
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

// The envelope's curve sliders and switches, in the strip the value boxes above them leave, are reached and set
// through the whole editor: a click on a slider sets the curve where it lands, a drag (always fine, 1/12 of the
// pointer's travel) takes it to either end, a click on a switch turns the curve over.
TEST(EditorScript, EnvelopeCurvesAreSetInTheirStrip) {
  temp_preferences preferences;
  CheckPrefs();
  temp_folder folder;
  std::string const script = "tab 0\n"
                             "click-tag 26\n"  // IR1's attack curve slider, under the Attack box
                             "expect ir1_adshr_a_alpha != 0\n"
                             "drag-tag 26 300 0\n"
                             "expect ir1_adshr_a_alpha 1\n"
                             "drag-tag 26 -400 0\n"
                             "expect ir1_adshr_a_alpha 0\n"
                             "click-tag 28\n"  // release
                             "expect ir1_adshr_r_alpha != 0\n"
                             "click-tag 29\n"  // the attack curve's switch, beside its slider
                             "expect ir1_adshr_a_alpha_inv 1\n"
                             "click-tag 30\n"
                             "expect ir1_adshr_d_alpha_inv 1\n"
                             "click-tag 31\n"
                             "expect ir1_adshr_r_alpha_inv 1\n"
                             "click-tag 31\n"
                             "expect ir1_adshr_r_alpha_inv 0\n"
                             "tab 2\n"
                             "click-tag 63\n"  // IR2's decay curve
                             "expect ir2_adshr_d_alpha != 0\n"
                             "click-tag 65\n"
                             "expect ir2_adshr_a_alpha_inv 1\n";
  tool_runs::outcome const o = play(folder.path(), script);
  EXPECT_EQ(o.exit_code, 0) << o.output;
}

// The shipped defaults hide the Presets page: a script that reaches for it is told why and how to show it, and
// shows it as a user does (the Settings page's menu, then a new opening). There the factory banks, none of them
// installed, are said to be missing, not damaged.
TEST(EditorScript, PresetsPageShowsOnceTheSettingsAllowIt) {
  temp_folder folder;
  std::string const bank = folder.path() + "/bank.fxb";
  std::string const show = "tab 9\nchoose 415 0\nreopen\ntab lower 1\n";
  std::string const hidden = "the Presets page is hidden while the setting \"HidePresets\" is 1";
  struct row {
    std::string script;
    int exit_code;
    std::string message;
  } const rows[] = {
      {"tab lower 1\n", 1, "line 1: " + hidden},
      {"choose 863 1\n", 1, "line 1: " + hidden},
      {"choose 12345 0\n", 1, "line 1: no menu has that tag"},
      {show + "dialog " + bank + "\nchoose 863 1\n", 0, ""},
      {show + "choose 869 2\n", 0,
       "The factory bank is not installed, so it could not be loaded. It is looked for at\n\n" + folder.path() +
           "/library/Audio/Impulse Responses/Quellwave/Halvane/Banks/Halvane Presets ER Enhanced using Factory 2 "
           "44k.fxb"},
  };
  for (row const& r : rows) {
    temp_preferences preferences;  // the shipped defaults, each time
    CheckPrefs();
    tool_runs::outcome const o = play(folder.path(), r.script);
    EXPECT_EQ(o.exit_code, r.exit_code) << r.script << o.output;
    EXPECT_NE(o.output.find(r.message), std::string::npos) << r.script << o.output;
  }
  EXPECT_EQ(std::filesystem::file_size(bank), 142816u) << "the bank saved from the Presets page";
}

// Each command does what the tool's header says or fails the script with a message naming the line: numbers are
// taken exactly as written or refused, a control is clicked only where it shows, the browser goes to a folder
// whichever lower page is showing, and the output folder is made when missing.
TEST(EditorScript, CommandsDoWhatTheySayOrFailClearly) {
  temp_preferences preferences;
  CheckPrefs();
  ASSERT_TRUE(set_data_in_registry_int("HidePresets", 0));
  ASSERT_TRUE(set_data_in_registry_int("HideLowerPane", 0));
  temp_folder folder;
  write_room(folder.path());
  std::string const rooms = folder.path() + "/rooms";
  std::string const show_presets = "tab lower 1\n";
  struct row {
    std::string script;
    std::string output;  // the output folder, under the test's folder
    int exit_code;
    std::string message;
  } const rows[] = {
      {"idle -1e308\n", "", 1, "line 1: expected a number of rounds, 0 or more: idle -1e308"},
      {"click-tag -1e308\n", "", 1, "line 1: expected a tag (a whole number)"},
      {"drag-tag 9 9223372036854775807 0\n", "", 1, "expected DX DY in whole pixels, -1000000 .. 1000000"},
      {"drag-tag 9 -30.5 0\n", "", 1, "expected DX DY in whole pixels"},
      {"click 10.5 3\n", "", 1, "expected X Y in whole pixels"},
      {"hover 10 -3e9\n", "", 1, "expected X Y in whole pixels"},
      {"hover 300 140\nidle 30\nshot resting\n", "", 0, "/resting.png"},
      {"drag 1 1 5 2000000\n", "", 1, "expected X1 Y1 X2 Y2 in whole pixels"},
      {"wheel 10 10 1e39\n", "", 1, "expected a distance, -1000 .. 1000"},
      {"expect ir1_width 1e-400\n", "", 1, "expected a finite number"},
      {"choose 863 1e3\n", "", 1, "expected a tag and an item (whole numbers)"},
      {"tab 99999999999999999999\n", "", 1, "no such page"},
      // A control whose page is not selected is not clicked through whatever shows in its place.
      {"tab 0\nclick-tag 56\n", "", 1, "line 2: the control with that tag is on a page that is not showing"},
      {show_presets + "click-tag 886\n", "", 1, "line 2: the control with that tag is on a page that is not showing"},
      {"click-tag 12345\n", "", 1, "no control has that tag"},
      // The browser goes to the folder behind the Presets page; its first line then loads the room.
      {show_presets + "browse " + rooms + "\ntab lower 0\nclick-tag 886\nsettle\nexpect ir1_toggle 1\n", "", 0, ""},
      {"browse " + folder.path() + "/no such folder\n", "", 1, "line 1: the folder cannot be read"},
      {"set ir1_width 1.5\n", "", 1, "line 1: expected an identifier and a value, 0 .. 1"},
      {"set no_such_parameter 0.5\n", "", 1, "line 1: no such parameter"},
      {"play 601\n", "", 1, "line 1: expected a length in seconds, 0 .. 600"},
      {"play 0.1 loud\n", "", 1, "expected silence or nothing after the length"},
      {"play until soon\n", "", 1, "expected until lit or until dark"},
      {"play until lit\n", "", 1, "no IR rebuild is under way or asked for, so the busy lamp cannot light"},
      {"tab 8\nplay 0.1\nread 172 132\n", "", 0, "read 172 132: text \"Off\""},
      {"read 5000 5000\n", "", 1, "line 1: no control is drawn there"},
      {"shot made\n", "/new/folders", 0, "/new/folders/made.png"},
      {"shot made\n", "/rooms/Room.wav/below", 1, "cannot make the output folder"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.script);
    tool_runs::outcome const o = play_into(folder.path(), folder.path() + r.output, r.script);
    EXPECT_EQ(o.exit_code, r.exit_code) << o.output;
    EXPECT_NE(o.output.find(r.message), std::string::npos) << o.output;
  }
}

}  // namespace
