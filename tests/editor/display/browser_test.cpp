// The file browser's folder model over a fixture folder of 40 entries.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "editor/display/browser/browser_model.h"
#include "engine/ir/tir_file.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "recording_link.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"
#include "tests/support/wav_files.h"

namespace {

// Writes the whole 2048-byte header and no sample data after it. The eight 32-bit words fill the
// first 32 bytes and the rest stays zero, so a test can claim a length of hours with a 2 KB file.
// Whatever the browser shows for such a file therefore comes from the header alone.
void write_tir(std::string const& path, int32_t rate, int32_t bits, int32_t channels, int32_t frames) {
  unsigned char header[2048] = {};
  int32_t const words[] = {tir_magic, 2, rate, bits, 0, channels, 0, frames};
  std::memcpy(header, words, sizeof words);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(header), sizeof header);
}

// Two folders and 38 IR files (35 numbered WAVs, a stacked file, an unreadable AIFF, an upper-case WAV), plus
// entries the browser leaves out.
struct forty_entries {
  testing_support::temp_folder folder;
  forty_entries() {
    for (int i = 0; i < 35; ++i) {
      char name[32];
      // The number is padded to two digits so that name order is also number order: ir02 sorts
      // before ir10.
      std::snprintf(name, sizeof name, "/ir%02d.wav", i);
      // 4800 frames at 48000 Hz give the 0.100 seconds the details test expects.
      testing_support::write_silent_wav(folder.path() + name, 48000, 2, 4800, SF_FORMAT_PCM_24);
    }
    testing_support::write_silent_wav(folder.path() + "/Mixed.WAV", 44100, 1, 22050, SF_FORMAT_PCM_16);
    // 262144 frames / 48000 Hz = 5.461 seconds. The eight channels are shown as "2 x4".
    write_tir(folder.path() + "/Stack.tir", 48000, 24, 8, 262144);
    // Text under an IR extension: the file keeps its line in the list, but each of its details
    // reads "---".
    std::ofstream(folder.path() + "/broken.aif") << "not a sound file";
    std::ofstream(folder.path() + "/.hidden.wav") << "x";
    // A complete WAV, so only its name can be the reason it is left out.
    testing_support::write_silent_wav(folder.path() + "/._ir00.wav", 48000, 2, 4800, SF_FORMAT_PCM_24);
    write_tir(folder.path() + "/.tir", 48000, 24, 8, 262144);
    std::ofstream(folder.path() + "/notes.txt") << "x";
    // Only "Alpha" and "beta" become folder lines. The other four are left out, "RECYCLER2"
    // included, which would otherwise raise the count of folders above two.
    for (char const* d : {"Alpha", "beta", "$RECYCLE.BIN", "RECYCLER2", ".git", "System Volume Information"})
      mkdir((folder.path() + "/" + d).c_str(), 0755);
  }
};

// Pins the order that later tests index into: two folders, then files sorted without regard to
// case. "broken.aif" is entry 2, so irNN.wav is entry 3 + NN, ir34.wav is 37, and "Mixed.WAV" and
// "Stack.tir" close the list at 38 and 39. A file added to the fixture moves these numbers here
// and in the tests below.
TEST(Browser, ListsFoldersThenFilesWithTheirDetails) {
  forty_entries f;
  // The placeholder text passed as a filter filters nothing: all 40 entries come back.
  browser_listing const l = populate_filenames_vector_from_current_path(f.folder.path(), browser_filter_placeholder);
  // The counts are asserted, not just expected, because the lines below index the columns
  // directly.
  ASSERT_EQ(l.entries(), 40);
  ASSERT_EQ(l.folders(), 2);
  EXPECT_EQ(l.line_names[0], "Alpha");
  EXPECT_EQ(l.line_names[1], "beta");
  EXPECT_EQ(l.line_khz[0], "---");
  EXPECT_EQ(l.line_names[2], "broken.aif");
  EXPECT_EQ(l.line_names[3], "ir00.wav");
  EXPECT_EQ(l.line_names[38], "Mixed.WAV");
  EXPECT_EQ(l.line_names[39], "Stack.tir");
  EXPECT_EQ(l.line_paths[3], f.folder.path() + "/ir00.wav");
  // The columns run in parallel, one element per entry with folders included, so one index reads a
  // whole line.
  for (auto* column : {&l.line_paths, &l.line_khz, &l.line_bits, &l.line_seconds, &l.line_channels})
    EXPECT_EQ(column->size(), 40u);
  struct {
    int entry;
    char const *khz, *bits, *seconds, *channels;
  } const details[] = {
      {2, "---", "---", "---", "---"},
      {3, "48.0", "24", "0.100", "2"},
      {38, "44.1", "16", "0.500", "1"},
      {39, "48.0", "24", "5.461", "2 x4"},
  };
  for (auto const& d : details) {
    auto const e = static_cast<std::size_t>(d.entry);
    EXPECT_EQ(l.line_khz[e], d.khz) << d.entry;
    EXPECT_EQ(l.line_bits[e], d.bits) << d.entry;
    EXPECT_EQ(l.line_seconds[e], d.seconds) << d.entry;
    EXPECT_EQ(l.line_channels[e], d.channels) << d.entry;
  }
}

// A length shows where the header tells one, in the room its column has before the channel count (five digits): a
// FLAC file whose header leaves its total untold (as an encoder writing to a pipe leaves it) shows none, and a
// header claiming a length of days shows what it claims no further than its column.
TEST(Browser, LengthShowsWhereTheHeaderTellsItWithinItsColumn) {
  testing_support::temp_folder folder;
  auto p = [&](char const* name) { return folder.path() + "/" + name; };
  // Two channels of 24000 samples, which is 0.500 seconds at 48000 Hz.
  std::vector<std::vector<float>> const half_second(2, std::vector<float>(24000, 0.1f));
  for (char const* name : {"told.flac", "untold.flac"})
    testing_support::write_sound_file(p(name), half_second, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  // A total of 0 is how a FLAC header says that the length is unknown, so it must show as "---"
  // and not as "0.000".
  testing_support::claim_flac_frames(p("untold.flac"), 0);
  testing_support::write_sound_file(p("claiming.flac"), {std::vector<float>(8000, 0.1f)}, 8000,
                                    SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  // The audio is one second long (8000 frames at 8000 Hz), but the header now claims 10000000 /
  // 8000 = 1250 seconds. The expected "1250.0" shows that the header is believed without decoding
  // the audio.
  testing_support::claim_flac_frames(p("claiming.flac"), 10000000);
  // 4409999 / 44100 is just under 100 seconds, yet rounds to 100.000 at three decimals, which is
  // six digits. The number of decimals must therefore suit the rounded value, giving "100.0".
  write_tir(p("hundred.tir"), 44100, 24, 8, 4409999);
  // 79999000 / 8000 = 9999.875, which rounds to "9999.9", the largest value here that still has a
  // decimal.
  write_tir(p("hours.tir"), 8000, 24, 8, 79999000);
  // 799995000 / 8000 = 99999.375. Five digits are used up before the point, so no decimal is
  // shown.
  write_tir(p("day.tir"), 8000, 24, 8, 799995000);
  // The largest 32-bit frame count: 2147483647 / 8000 is about 268435 seconds, six digits, so the
  // column shows ">1e5" instead of a number.
  write_tir(p("longest.tir"), 8000, 24, 8, 2147483647);
  struct {
    char const *name, *khz, *seconds, *channels;
  } const rows[] = {
      {"told.flac", "48.0", "0.500", "2"},   {"untold.flac", "48.0", "---", "2"},
      {"claiming.flac", "8.0", "1250.0", "1"}, {"hundred.tir", "44.1", "100.0", "2 x4"},
      {"hours.tir", "8.0", "9999.9", "2 x4"}, {"day.tir", "8.0", "99999", "2 x4"},
      {"longest.tir", "8.0", ">1e5", "2 x4"},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.name);
    browser_file_details const d = read_ir_file_details(p(r.name));
    EXPECT_EQ(d.khz, r.khz);
    EXPECT_EQ(d.seconds, r.seconds);
    EXPECT_EQ(d.channels, r.channels);
  }
}

TEST(Browser, FilterAndBadFoldersListOnlyWhatTheyShould) {
  forty_entries f;
  testing_support::write_silent_wav(f.folder.path() + "/Hall 44k.wav", 44100, 1, 10, SF_FORMAT_PCM_16);
  write_tir(f.folder.path() + "/Zero rate.tir", 0, 24, 8, 100);  // no length can be worked out
  mkdir((f.folder.path() + "/Hall.wav").c_str(), 0755);
  // The filter ignores case and need not reach the end of the name: "hall*44" matches "Hall
  // 44k.wav". It applies to files only, so "Alpha" and "beta" stay in the list and can still be
  // opened.
  browser_listing const l = populate_filenames_vector_from_current_path(f.folder.path(), "hall*44");
  EXPECT_EQ(l.folder_names, (std::vector<std::string>{"Alpha", "beta", "Hall.wav"}));
  EXPECT_EQ(l.file_names, (std::vector<std::string>{"Hall 44k.wav"}));
  browser_listing const all = populate_filenames_vector_from_current_path(f.folder.path(), "");
  EXPECT_EQ(std::find(all.file_names.begin(), all.file_names.end(), "Hall.wav"), all.file_names.end())
      << "a folder named like an IR file is a folder line alone";
  // The search starts after the folder lines but the index is taken from the start of line_names,
  // because line_seconds counts the folders too.
  auto const zero = std::find(all.line_names.begin() + all.folders(), all.line_names.end(), "Zero rate.tir");
  EXPECT_EQ(all.line_seconds[static_cast<std::size_t>(zero - all.line_names.begin())], "---");
  EXPECT_EQ(populate_filenames_vector_from_current_path(f.folder.path() + "/missing", "").entries(), 0);
  // The root gives an empty listing just as a missing folder does; going up from a top-level
  // folder leads to the volumes instead.
  EXPECT_EQ(populate_filenames_vector_from_current_path("/", "").entries(), 0);
}

// A folder holding FIFOs, devices and folders under IR names lists at once, and only what the loader takes: each
// folder<ext> is a folder line, the FIFO, the device and the link to the FIFO are no lines at all, and the
// listing never waits for a writer on a pipe (a plain open of one would, and the editor with it).
TEST(Browser, SpecialFilesAreNotListedAndNeverBlock) {
  testing_support::temp_folder folder;
  // The special files are kept alive past the listing, since each one is asked at the end whether
  // anything blocked.
  std::vector<std::unique_ptr<testing_support::special_files>> special;
  for (char const* extension : {".wav", ".flac", ".wir", ".tir"}) {
    special.push_back(std::make_unique<testing_support::special_files>(folder.path(), extension));
    ASSERT_TRUE(special.back()->made());
  }
  testing_support::write_silent_wav(folder.path() + "/real.wav", 48000, 2, 4800, SF_FORMAT_PCM_16);
  browser_listing const l = populate_filenames_vector_from_current_path(folder.path(), "");
  EXPECT_EQ(l.line_names, (std::vector<std::string>{"folder.flac", "folder.tir", "folder.wav", "folder.wir",
                                                    "real.wav"}));
  ASSERT_EQ(l.folders(), 4);
  ASSERT_EQ(l.entries(), 5);
  // Entry 4 is the first after the four folders; its rate shows that the real file was still
  // opened and read.
  EXPECT_EQ(l.line_khz[4], "48.0");
  for (auto const& s : special) EXPECT_FALSE(s->blocked());
}

// The view has 15 lines, so the largest offset is entries - 15, and never below 0: 25 for 40
// entries, 5 for 20. The slider runs the other way, 1.0 at the top and 0.0 at the bottom: offset
// 10 of 25 gives 1 - 10/25 = 0.6. With 15 entries or fewer there is nothing to scroll, and the
// slider rests at 1.0.
TEST(Browser, ScrollingStaysWithinTheList) {
  struct {
    int entries, offset;
    float slider;
    int up, down, from_slider_top, from_slider_bottom;
  } const cases[] = {
      {40, 0, 1.0f, 0, 1, 0, 25},   {40, 25, 0.0f, 24, 25, 0, 25}, {40, 10, 0.6f, 9, 11, 0, 25},
      {20, 5, 0.0f, 4, 5, 0, 5},    {15, 0, 1.0f, 0, 0, 0, 0},    {3, 0, 1.0f, 0, 0, 0, 0},
      {0, 0, 1.0f, 0, 0, 0, 0},
  };
  for (auto const& c : cases) {
    EXPECT_FLOAT_EQ(browser_slider_from_offset(c.offset, c.entries), c.slider) << c.entries << " " << c.offset;
    EXPECT_EQ(browser_scroll_up(c.offset), c.up);
    EXPECT_EQ(browser_scroll_down(c.offset, c.entries), c.down) << c.entries << " " << c.offset;
    EXPECT_EQ(browser_offset_from_slider(1.0f, c.entries), c.from_slider_top);
    EXPECT_EQ(browser_offset_from_slider(0.0f, c.entries), c.from_slider_bottom);
  }
  // Offsets kept from an earlier opening or a stray slider value never leave the list.
  EXPECT_EQ(bound_browser_offset(1000, 40), 25);
  EXPECT_EQ(bound_browser_offset(-3, 40), 0);
  EXPECT_EQ(browser_offset_from_slider(-2.0f, 40), 25);
  // NaN fails every ordered comparison, so a clamp made of comparisons alone could let it through
  // to the integer conversion. It has to land on a valid offset, here the bottom.
  EXPECT_EQ(browser_offset_from_slider(std::nanf(""), 40), 25);
}

TEST(Browser, LinesShowTheEntriesAtTheOffsetAndTheProgramsFiles) {
  forty_entries f;
  browser_listing const l = populate_filenames_vector_from_current_path(f.folder.path(), "");
  VST_Plugin_Program program;
  // One file in two slots: its line must light both radios, in the order 1A, 1B, 2A, 2B.
  set_program_path(program.ir1b_path, f.folder.path() + "/ir05.wav");
  set_program_path(program.ir2a_path, f.folder.path() + "/ir05.wav");
  auto const top = browser_line_views(l, 0, program);
  EXPECT_EQ(top[0].kind, browser_line::kind::folder);
  EXPECT_EQ(top[0].icon, 0.0f);
  EXPECT_EQ(top[2].kind, browser_line::kind::file);
  EXPECT_EQ(top[2].icon, 0.5f);
  EXPECT_EQ(top[8].name, "ir05.wav");
  EXPECT_EQ(top[8].radio_on, (std::array<bool, 4>{false, true, true, false}));
  auto const bottom = browser_line_views(l, 25, program);
  EXPECT_EQ(bottom[14].name, "Stack.tir");
  auto const past = browser_line_views(l, 30, program);
  EXPECT_EQ(past[9].kind, browser_line::kind::file);
  EXPECT_EQ(past[10].kind, browser_line::kind::empty);
  EXPECT_EQ(past[10].name, "");
}

TEST(Browser, LoadRadiosSendTheirSlotsBlocks) {
  forty_entries f;
  std::ofstream(f.folder.path() + "/ir05 L.wav") << "x";
  std::ofstream(f.folder.path() + "/ir05 R.wav") << "x";
  browser_listing const l = populate_filenames_vector_from_current_path(f.folder.path(), "");
  // Two folders, "broken.aif" and ir00 to ir04 come first, which makes eight entries before this
  // one.
  int const line = 8;  // "ir05 L.wav" sorts before "ir05.wav"
  ASSERT_EQ(l.line_names[line], "ir05 L.wav");
  std::string const file = f.folder.path() + "/ir05 L.wav";
  std::string const partner = f.folder.path() + "/ir05 R.wav";
  // Slot n sends block 14 + n; slots 0 and 1 switch on parameter 7, slots 2 and 3 parameter 43.
  // Switching a radio off sends an empty path for its own half only, leaves the partner alone and
  // still sets the toggle to 1.0. A refused click sends nothing and returns false, so the radio
  // does not stay lit.
  struct {
    int slot;
    float topology;
    bool on;
    std::vector<std::pair<int, std::string>> blocks;
    int toggle;  // parameter set to 1.0, -1 none
    bool radio_after;
  } const cases[] = {
      {0, 1.0f / 3.0f, true, {{14, file}, {15, partner}}, 7, true},
      {0, 0.0f, true, {{14, file}}, 7, true},
      {0, 1.0f / 3.0f, false, {{14, ""}}, 7, false},
      {1, 1.0f / 3.0f, true, {{15, file}}, 7, true},
      {1, 0.0f, true, {}, -1, false},  // B inactive in Parallel Stereo
      {1, 1.0f, true, {}, -1, false},  // and with the stacked kind
      {1, 0.2f, true, {}, -1, false},  // at any value that plays it
      {0, 0.2f, true, {{14, file}}, 7, true},
      {2, 0.9f, true, {{16, file}}, 43, true},  // Mono - Stereo never plays IR-B: no pairing
      {2, 2.0f / 3.0f, true, {{16, file}}, 43, true},
      {3, 2.0f / 3.0f, true, {}, -1, false},  // nor an IR-B load
      {2, 0.5f, true, {{16, file}, {17, partner}}, 43, true},  // True Stereo
      {3, 1.0f / 3.0f, true, {{17, file}}, 43, true},
      {3, 1.0f / 3.0f, false, {{17, ""}}, 43, false},
  };
  for (auto const& c : cases) {
    // A new link for each case, so that blocks and parameters recorded by one case cannot pass for
    // those of the next.
    recording_link link;
    link.current().ir1_topology = link.current().ir2_topology = c.topology;
    bool const after = browser_radio_clicked(link, l, 0, 4 * line + c.slot, c.on, true);
    EXPECT_EQ(after, c.radio_after) << c.slot;
    std::vector<std::pair<int, std::string>> got;
    for (auto const& b : link.blocks) got.emplace_back(b.block, b.bytes);
    EXPECT_EQ(got, c.blocks) << "slot " << c.slot << " topology " << c.topology;
    if (c.toggle < 0) {
      EXPECT_TRUE(link.parameters.empty());
    } else {
      ASSERT_FALSE(link.parameters.empty());
      EXPECT_EQ(link.parameters[0].index, c.toggle);
      EXPECT_EQ(link.parameters[0].value, 1.0f);
    }
  }
}

TEST(Browser, AFileGoneSinceTheListingLoadsNothing) {
  forty_entries f;
  browser_listing const l = populate_filenames_vector_from_current_path(f.folder.path(), "");
  // Removed after the listing was taken, so the list still offers a file the disk no longer has.
  std::remove((f.folder.path() + "/ir00.wav").c_str());
  testing_support::scripted_message_boxes boxes;
  recording_link link;
  EXPECT_FALSE(browser_radio_clicked(link, l, 0, 4 * 3, true, true));
  EXPECT_TRUE(link.blocks.empty() && link.parameters.empty());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("ir00.wav"), std::string::npos);
}

// Modes 1 and 2 pick the line's first radio (4 * 3 + 0 = 12), modes 3 and 4 its third (4 * 3 + 2 =
// 14). Other modes, folder lines and lines past the end give -1, no radio.
TEST(Browser, LineClicksLoadByTheDisplaysView) {
  forty_entries f;
  browser_listing const l = populate_filenames_vector_from_current_path(f.folder.path(), "");
  struct {
    int line, mode, radio;
  } const cases[] = {{3, 1, 12}, {3, 2, 12}, {3, 3, 14}, {3, 4, 14}, {3, 5, 0 - 1}, {3, 9, -1}, {0, 1, -1}};
  for (auto const& c : cases) EXPECT_EQ(browser_line_click_radio(l, 0, c.line, c.mode), c.radio);
  // 30 + 12 = 42, beyond the last entry, 39.
  EXPECT_EQ(browser_line_click_radio(l, 30, 12, 1), -1);  // past the end of the list
}

TEST(Browser, GoingUpFromTheTopGoesToTheVolumes) {
  EXPECT_EQ(browser_folder_above("/a/b"), "/a");
  EXPECT_EQ(browser_folder_above("/a"), browser_local_drives_folder());
  EXPECT_EQ(browser_folder_of("/a/b/c.wav"), "/a/b");
  EXPECT_EQ(browser_folder_of(""), "");
}

TEST(Browser, MenuTextsComeFromTheSettings) {
  testing_support::temp_preferences preferences;
  CheckPrefs();
  testing_support::temp_folder saved;
  ASSERT_TRUE(set_browser_dir_in_registry(saved.path(), 0));
  // This folder is saved in the settings but does not exist, so its menu lines must read as empty.
  // Slots count from 0, the menu texts from 1.
  ASSERT_TRUE(set_browser_dir_in_registry(saved.path() + "/gone", 1));
  ASSERT_TRUE(set_search_dir_in_registry(saved.path(), 2));
  std::array<std::string, 10> before;
  browser_menu_texts const t = browser_update_favouries_menus(before);
  EXPECT_EQ(t.load[0], "1: " + saved.path());
  EXPECT_EQ(t.remove[0], "1: Delete " + saved.path());
  EXPECT_EQ(t.save[0], "Save As User 1 (" + saved.path() + ")");
  EXPECT_EQ(t.load[1], "2: Empty");
  EXPECT_EQ(t.save[1], "Save As User 2 (empty)");
  EXPECT_EQ(t.search[2], "3: " + saved.path());
  EXPECT_EQ(t.search_remove[2], "Delete 3 (" + saved.path() + ")");
  // Browser slot 0 is set but search slot 0 is not: the two lists are kept apart.
  EXPECT_EQ(t.search[0], "1: Empty");
}

}  // namespace
