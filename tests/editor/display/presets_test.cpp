// The presets tab's bank files: saving and loading FXB banks, the recent and favourite lists in the settings,
// clearing the bank and the factory banks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "editor/display/presets/preset_banks.h"
#include "host/state/fxb_file.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "recording_link.h"
#include "tests/support/test_support.h"

namespace {

// Runs the bank commands against real files in temporary folders, with a recording_link as the
// receiver and scripted dialogs and message boxes as the user. A save takes its path from
// dialog_answer and the test inspects the bytes on disk; a load sends the path as block 8 to the
// link, which reads the file itself and may refuse it. The recent and favourite lists live in
// shared settings, so tests that read them set up temporary preferences and run CheckPrefs first.
// Answers are queued with answer_next before the command that asks.
std::vector<unsigned char> read_all(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The top byte is widened to uint32_t first: an unsigned char promotes to int, and shifting 0x80
// or more by 24 would reach the sign bit. The caller keeps at + 3 inside the buffer.
uint32_t le32(std::vector<unsigned char> const& f, std::size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}

std::string dialog_answer;
std::string answer_dialog(void*, file_dialog_request const&) { return dialog_answer; }

// The destructor removes the provider even when an ASSERT leaves the test early, so the next test
// does not inherit it. Two of these must not overlap: they share one answer and one provider, and
// the first to end clears both.
struct dialog_script {
  explicit dialog_script(std::string answer) {
    dialog_answer = std::move(answer);
    set_file_dialog_provider(answer_dialog, nullptr);
  }
  ~dialog_script() { set_file_dialog_provider(nullptr, nullptr); }
};

std::string recent(int n) { return extract_data_from_registry_preset_recent_file(n); }

TEST(PresetBanks, SavedBankIsStampedAndLoadsBack) {
  testing_support::temp_folder folder;
  recording_link link;
  // Index 9 and build 1 differ from the 0 and 2101 expected in the file, so a save that copied the
  // records unchanged would fail.
  for (int k = 0; k < 48; ++k) {
    set_program_name((*link.bank)[static_cast<std::size_t>(k)], "Bank " + std::to_string(k));
    (*link.bank)[static_cast<std::size_t>(k)].program_index = 9;
    (*link.bank)[static_cast<std::size_t>(k)].program_build = 1;
  }
  dialog_script dialog(folder.path() + "/Hall");
  ASSERT_TRUE(browser_presets_export_fxb(link));
  auto const f = read_all(folder.path() + "/Hall.fxb");
  // 160 header bytes and 48 records of 2972 make 160 + 142656 = 142816. It is an ASSERT because
  // the reads below go up to the last byte.
  ASSERT_EQ(f.size(), 142816u);
  EXPECT_EQ(std::memcmp(f.data(), "CcnK", 4), 0);
  for (int k = 0; k < 48; ++k) {
    EXPECT_EQ(le32(f, 160 + 2972 * static_cast<std::size_t>(k) + 2964), 2101u);
    EXPECT_EQ(le32(f, 160 + 2972 * static_cast<std::size_t>(k) + 2968), 0u);
  }
  EXPECT_EQ((*link.bank)[0].program_index, 9);  // the bank itself is not stamped
  auto back = std::make_unique<program_bank>();
  ASSERT_EQ(read_fxb_bank((folder.path() + "/Hall.fxb").c_str(), *back), fxb_read_status::ok);
  EXPECT_EQ(program_name_text((*back)[47]), "Bank 47");

  testing_support::temp_preferences preferences;
  CheckPrefs();
  int refreshes = 0;
  browser_presets_load_fxb(link, folder.path() + "/Hall.fxb", true, [&] { ++refreshes; });
  ASSERT_EQ(link.sent(8).size(), 1u);
  // The path travels in a fixed 1000-byte block, so the text is compared only up to its first
  // zero.
  EXPECT_EQ(link.sent(8)[0].size(), 1000u);
  EXPECT_EQ(std::string(link.sent(8)[0].c_str()), folder.path() + "/Hall.fxb");
  EXPECT_EQ(refreshes, 1);
  // Selecting the first program comes last, after the link has taken the bank.
  EXPECT_EQ(link.blocks.back().block, 1);
  EXPECT_EQ(link.index, 0);
  EXPECT_EQ(recent(0), folder.path() + "/Hall.fxb");
  EXPECT_EQ(recent_menu_texts()[0], "Hall.fxb");
  EXPECT_EQ(recent_menu_texts()[1], "Empty");
}

TEST(PresetBanks, SaveNamesAndOverwriteQuestion) {
  // The extension is matched in either case, but only at the end of the name: Hall.fxb.bak ends in
  // .bak and so gets .fxb added.
  struct {
    char const *typed, *saved;
  } const cases[] = {{"Hall.FXB", "Hall.FXB"}, {"Hall", "Hall.fxb"}, {"Hall.fxb.bak", "Hall.fxb.bak.fxb"}};
  for (auto const& c : cases) EXPECT_EQ(fxb_save_path(c.typed), c.saved);

  testing_support::temp_folder folder;
  std::string const path = folder.path() + "/Kept.fxb";
  std::ofstream(path) << "old";
  recording_link link;
  dialog_script dialog(path);
  testing_support::scripted_message_boxes boxes;
  // 0 answers no: the export returns false and the three bytes of "old" stay.
  boxes.answer_next(0);
  EXPECT_FALSE(browser_presets_export_fxb(link));
  EXPECT_EQ(read_all(path).size(), 3u);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Overwrite file?");
  boxes.answer_next(1);
  EXPECT_TRUE(browser_presets_export_fxb(link));
  EXPECT_EQ(read_all(path).size(), 142816u);
  // A cancelled dialog returns true, unlike the declined overwrite, so the result alone does not
  // tell whether a file was written.
  dialog_answer = "";
  EXPECT_TRUE(browser_presets_export_fxb(link));  // cancelled
}

TEST(PresetBanks, RecentListMovesLoadedBanksToTheFront) {
  testing_support::temp_preferences preferences;
  CheckPrefs();
  testing_support::temp_folder folder;
  std::vector<std::string> banks;
  // Eleven banks for a list of ten. The files must exist, because check_recent_list drops entries
  // whose file is gone.
  for (int i = 0; i < 11; ++i) {
    banks.push_back(folder.path() + "/b" + std::to_string(i) + ".fxb");
    std::ofstream(banks.back()) << "x";
  }
  // Added from b9 down to b0, since each call puts its bank in front; the list then reads b0 to
  // b9.
  for (int i = 9; i >= 0; --i) move_to_front_of_recent(banks[static_cast<std::size_t>(i)]);
  move_to_front_of_recent(banks[2]);  // third moves first, the first two move down
  std::vector<std::string> want{banks[2], banks[0], banks[1]};
  for (int i = 3; i < 10; ++i) want.push_back(banks[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(recent(i), want[static_cast<std::size_t>(i)]) << i;
  // The list becomes b10, b2, b0, b1, b3 to b8, and b9 falls off.
  move_to_front_of_recent(banks[10]);  // a new bank pushes the tenth off
  EXPECT_EQ(recent(0), banks[10]);
  EXPECT_EQ(recent(9), banks[8]);

  browser_presets_remove_recent(3);  // entries 4..9 move up, 9 becomes empty
  EXPECT_EQ(recent(3), banks[3]);
  EXPECT_EQ(recent(8), banks[8]);
  EXPECT_EQ(recent(9), "");
  // Indexes outside 0 to 9 are ignored.
  browser_presets_remove_recent(10);
  browser_presets_remove_recent(-1);
  EXPECT_EQ(recent(0), banks[10]);

  std::remove(banks[0].c_str());  // missing files leave the list when the tab is built
  // Closing the gap left by b0 moves b3 from entry 3 to 2 and b8 from 8 to 7.
  check_recent_list();
  EXPECT_EQ(recent(0), banks[10]);
  EXPECT_EQ(recent(1), banks[2]);
  EXPECT_EQ(recent(2), banks[3]);
  EXPECT_EQ(recent(7), banks[8]);
  EXPECT_EQ(recent(8), "");
  clear_recent_list();
  EXPECT_EQ(recent_menu_texts()[0], "Empty");
}

TEST(PresetBanks, FavouritesNeedAnExistingFxbFile) {
  testing_support::temp_preferences preferences;
  CheckPrefs();
  testing_support::temp_folder folder;
  std::string const fxb = folder.path() + "/Fav.FXB";
  std::ofstream(fxb) << "x";
  std::ofstream(folder.path() + "/Fav.txt") << "x";
  EXPECT_TRUE(set_favourite(0, fxb));
  EXPECT_FALSE(set_favourite(1, folder.path() + "/Fav.txt"));
  // A missing bank still returns true, yet its slot reads as empty below; false comes back for the
  // .txt file and for slot 10.
  EXPECT_TRUE(set_favourite(2, folder.path() + "/Gone.fxb"));
  EXPECT_FALSE(set_favourite(10, fxb));
  auto const texts = favourite_menu_texts();
  // The menu counts from 1 and shows the bare file name, while favourite_entry counts from 0 and
  // gives the full path.
  EXPECT_EQ(texts[0], "1: Fav.FXB");
  EXPECT_EQ(texts[1], "2: Empty");
  EXPECT_EQ(texts[2], "3: Empty");
  EXPECT_EQ(favourite_entry(0), fxb);
  EXPECT_EQ(favourite_entry(2), "");
}

TEST(PresetBanks, MissingFactoryBankIsReportedAndTheProgramStays) {
  testing_support::temp_preferences preferences;
  CheckPrefs();
  testing_support::temp_folder library;
  testing_support::scoped_environment environment;
  environment.set("HALVANE_LIBRARY_DIR", library.path() + "/");
  EXPECT_EQ(factory_bank_path(3),
            library.path() + "/Audio/Impulse Responses/Quellwave/Halvane/Banks/Halvane Presets Tails Enhanced.fxb");
  EXPECT_EQ(factory_bank_path(4), "");
  testing_support::scripted_message_boxes boxes;
  recording_link link;
  link.index = 5;
  // The callback fails the test if it runs: a missing factory bank ends the command before the
  // refresh and before block 8 is sent. Starting at program 5 makes an unwanted reset to 0
  // visible.
  browser_presets_load_factory_fxb(link, 0, true, [] { FAIL(); });
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text,
            "The factory bank is not installed, so it could not be loaded. It is looked for at\n\n" + factory_bank_path(0));
  EXPECT_EQ(boxes.boxes()[0].caption, "Quellwave: Halvane");
  EXPECT_EQ(link.index, 5);
  EXPECT_TRUE(link.sent(1).empty()) << "no program is selected";
  EXPECT_TRUE(link.sent(8).empty());
  EXPECT_EQ(recent(0), "");
}

// Only a bank the parameters object took enters the recent list and has its first program selected; any other
// file is said and leaves the current program where it was.
TEST(PresetBanks, OnlyLoadedBanksEnterTheRecentList) {
  testing_support::temp_preferences preferences;
  CheckPrefs();
  testing_support::temp_folder folder;
  auto const bank = std::make_unique<program_bank>();
  // The name sits in the last record, so it shows that the file was read to its end; a fresh link
  // has "Default" there.
  set_program_name((*bank)[47], "From file");
  // Writes a valid bank, then cuts or extends it to size; bytes added by resize_file are zero.
  // ASSERT_TRUE returns without a value, so the lambda has to return void.
  auto file = [&](char const* name, std::size_t size) {
    std::string const path = folder.path() + "/" + name;
    ASSERT_TRUE(write_fxb_file(path, *bank));
    std::filesystem::resize_file(path, size);
  };
  struct row {
    char const* name;
    std::function<void()> make;
    bool loaded;
  } const rows[] = {
      {"bank.fxb", [&] { file("bank.fxb", fxb_file_bytes); }, true},
      {"padded.fxb", [&] { file("padded.fxb", fxb_padded_file_bytes); }, true},
      {"cut.fxb", [&] { file("cut.fxb", fxb_file_bytes - 1); }, false},
      {"notes.fxb", [&] { std::ofstream(folder.path() + "/notes.fxb") << "not a bank"; }, false},
      {"empty.fxb", [&] { std::ofstream(folder.path() + "/empty.fxb"); }, false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    // Without this, recent(0) could still name the bank loaded by an earlier row.
    clear_recent_list();
    r.make();
    std::string const path = folder.path() + "/" + r.name;
    recording_link link;
    link.index = 5;
    testing_support::scripted_message_boxes boxes;
    int refreshes = 0;
    browser_presets_load_fxb(link, path, true, [&] { ++refreshes; });
    // Block 8 goes out for a bad file too, since the link is what reads and judges it. The refresh
    // also runs either way.
    EXPECT_EQ(link.sent(8).size(), 1u);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(link.index, r.loaded ? 0 : 5);
    EXPECT_EQ(link.sent(1).size(), r.loaded ? 1u : 0u);
    EXPECT_EQ(program_name_text((*link.bank)[47]), r.loaded ? "From file" : "Default");
    EXPECT_EQ(recent(0), r.loaded ? path : "");
    if (r.loaded) {
      EXPECT_TRUE(boxes.boxes().empty());
    } else {
      ASSERT_EQ(boxes.boxes().size(), 1u);
      // rfind at position 0 can match only at the start, so this is a prefix test; the reason
      // printed after the path is not compared.
      EXPECT_EQ(boxes.boxes()[0].text.rfind("Preset bank file could not be loaded.\n\n" + path + "\n", 0), 0u)
          << boxes.boxes()[0].text;
    }
  }
}

// A save that fails says why and leaves what was at the path as it was.
TEST(PresetBanks, FailedSaveIsSaid) {
  testing_support::temp_folder folder;
  std::ofstream(folder.path() + "/plain") << "x";
  std::filesystem::create_directory(folder.path() + "/taken.fxb");
  // An ordinary open of a pipe for writing waits for a reader, so a save that simply opened the
  // path would hang here.
  std::string const fifo = folder.path() + "/pipe.fxb", dangling = folder.path() + "/dangling.fxb";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("gone.fxb", dangling);
  std::string const kept = "\n\nThe file there was left as it was.";
  struct row {
    std::string path;
    char const* why;
    std::string after;  // what the message adds
  } const rows[] = {
      {folder.path() + "/gone/Bank.fxb", "No such file or directory", ""},
      {folder.path() + "/plain/Bank.fxb", "Not a directory", ""},
      {folder.path() + "/taken.fxb", "Is a directory", ""},
      {fifo, "not a regular file", kept},  // asked "Overwrite file?" first, and answered "Yes"
      {dangling, "the link leads to no file", ""},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.path);
    recording_link link;
    dialog_script dialog(r.path);
    testing_support::scripted_message_boxes boxes;
    boxes.answer_next(1);
    EXPECT_FALSE(browser_presets_export_fxb(link));
    // The pipe brings two boxes, the overwrite question and the failure. The other rows fail
    // without the question, and their queued yes goes unused.
    ASSERT_EQ(boxes.boxes().size(), r.after.empty() ? 1u : 2u);
    EXPECT_EQ(boxes.boxes().back().text, std::string("The bank could not be saved (") + r.why + "):\n" + r.path + r.after);
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "/taken.fxb"));
  EXPECT_EQ(read_all(folder.path() + "/plain").size(), 1u);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
}

// A link another user may have planted in a shared folder (session.fxb -> the user's notes) is refused like the
// other names a bank cannot be saved at, and the user is told which link it was.
TEST(PresetBanks, PlantedLinkIsRefusedAndSaid) {
  testing_support::temp_folder folder;
  std::string const shared = folder.path() + "/shared", notes = folder.path() + "/notes.txt";
  std::string const link_path = shared + "/session.fxb";
  std::filesystem::create_directories(shared);
  std::ofstream(notes) << "notes";
  std::filesystem::create_symlink(notes, link_path);
  // Giving a file away normally takes root privileges, so an ordinary run skips the rest.
  if (!testing_support::give_to_another_user(link_path)) GTEST_SKIP() << "cannot give a link to another user here";
  // chmod sets the mode exactly, whereas the umask applies when a folder is created. 01777 is
  // writable by anyone, with the sticky bit, as on /tmp.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  recording_link link;
  dialog_script dialog(link_path);
  testing_support::scripted_message_boxes boxes;
  boxes.answer_next(1);  // "Overwrite file?": yes
  EXPECT_FALSE(browser_presets_export_fxb(link));
  // The question is answered yes and the refusal still follows, so agreeing to overwrite does not
  // override the link check.
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].text, "The bank could not be saved (the link " + link_path +
                                       " belongs to another user, in a folder anyone can write to):\n" + link_path +
                                       "\n\nThe file there was left as it was.");
  EXPECT_EQ(read_all(notes).size(), 5u);
  EXPECT_TRUE(std::filesystem::is_symlink(link_path));
}

// A bank is saved only where the load road can load it from: a path of 1000 characters or more (data block 8
// holds 999 and the zero) is refused at the save with the load road's own message, before the overwrite
// question, and nothing is written.
TEST(PresetBanks, SaveRefusesAPathTheLoadRoadRefuses) {
  testing_support::temp_preferences preferences;
  CheckPrefs();
  testing_support::temp_folder folder;
  constexpr std::size_t longest = 999;
  std::string dir = folder.path();
  if (dir.size() + 110 > longest) GTEST_SKIP() << "the temporary folder's path is too long: " << dir;
  // Folder names of at most 200 characters and a remainder of 100 to 240 for the bank's name stay
  // below the usual limit of 255 per name. From a folder of 20 characters the length grows to 221,
  // 422, 623 and 824, leaving 175.
  while (longest - dir.size() > 240)  // appended piece by piece: GCC 12 warns falsely on one expression
    dir.append("/").append(std::min<std::size_t>(200, longest - dir.size() - 100), 'd');
  std::filesystem::create_directories(dir);
  auto bank_path = [&](std::size_t length) {
    std::string path = dir;
    // The 5 covers the slash and ".fxb": for length 999 and a folder of 824 that leaves 170
    // letters, and 824 + 1 + 170 + 4 = 999.
    return path.append("/").append(length - dir.size() - 5, 'b').append(".fxb");
  };
  std::string const fits = bank_path(longest), too_long = bank_path(longest + 1);
  ASSERT_EQ(fits.size(), longest);

  recording_link link;
  // What the load road says of the longer path, the file being there.
  ASSERT_TRUE(write_fxb_file(too_long, *link.bank));
  std::string load_text;
  {
    testing_support::scripted_message_boxes boxes;
    browser_presets_load_fxb(link, too_long, true, nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    load_text = boxes.boxes()[0].text;
    EXPECT_EQ(load_text, "The bank file path is too long (at most 999 characters):\n" + too_long);
  }
  // Removed so that the exists check in the refused rows shows whether the save itself wrote the
  // file.
  std::filesystem::remove(too_long);
  struct row {
    std::string typed, saved;
    bool refused;
  } const rows[] = {
      {fits, fits, false},
      {too_long, too_long, true},
      {too_long.substr(0, too_long.size() - 4), too_long, true},  // ".fxb" added makes it too long
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.typed.size());
    dialog_script dialog(r.typed);
    testing_support::scripted_message_boxes boxes;
    boxes.answer_next(1);
    EXPECT_EQ(browser_presets_export_fxb(link), !r.refused);
    EXPECT_EQ(std::filesystem::exists(r.saved), !r.refused);
    if (r.refused) {
      ASSERT_EQ(boxes.boxes().size(), 1u);
      // Compared with the text captured from the load, so the two messages cannot drift apart.
      EXPECT_EQ(boxes.boxes()[0].text, load_text);
    } else {
      EXPECT_TRUE(boxes.boxes().empty());
      // And it loads from where it was saved.
      browser_presets_load_fxb(link, r.saved, true, nullptr);
      // The link is the one used for the refused load above, so a count of one also proves that
      // load sent no block 8.
      ASSERT_EQ(link.sent(8).size(), 1u);
      EXPECT_EQ(std::string(link.sent(8)[0].c_str()), r.saved);
      EXPECT_TRUE(boxes.boxes().empty());
    }
  }
}

TEST(PresetBanks, ClearingAsksThenSendsDefaultPrograms) {
  recording_link link;
  set_program_name((*link.bank)[7], "Mine");
  link.index = 7;
  testing_support::scripted_message_boxes boxes;
  boxes.answer_next(0);
  // After a no, the callback must not run and nothing may reach the link.
  browser_presets_clear_fxb(link, [] { FAIL(); });
  EXPECT_TRUE(link.blocks.empty());
  boxes.answer_next(1);
  int refreshes = 0;
  browser_presets_clear_fxb(link, [&] { ++refreshes; });
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(link.index, 0);
  VST_Plugin_Program const defaults;
  auto const lines = preset_line_texts(*link.bank);
  EXPECT_EQ(lines[7], "8: " + program_name_text(defaults));
  EXPECT_EQ(lines[47], "48: " + program_name_text(defaults));
}

TEST(PresetBanks, ProgramStepsStopAtTheEnds) {
  struct {
    // 60 lies outside the bank and is brought back to 47, not stepped to 61.
    int index, step, want;
  } const cases[] = {{0, -1, 0}, {1, -1, 0}, {46, 1, 47}, {47, 1, 47}, {60, 1, 47}};
  for (auto const& c : cases) EXPECT_EQ(step_program_index(c.index, c.step), c.want);
  program_bank names{};
  set_program_name(names[0], "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(preset_line_texts(names)[0], "1: abcdefghijklmnopqrstuvwx");
}

}  // namespace
