/*
 * Checks how a path to a vanished impulse response file is replaced by one that exists, and how
 * the user is asked when none is found. The fixture builds the searched places under one temporary
 * root and passes them in through lost_file_places; tests create files there, run the repair on a
 * path field and compare the text left in it. The bounded list of recent folders, one of those
 * places, is tested first on its own. The last tests go through whole programs, where
 * lost_file_state carries the user's answers from one program to the next.
 */
#include "host/repair/lost_file_repair.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/settings_store.h"
#include "platform/message_box.h"
#include "platform/typed_settings.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Both seed and append ignore a path whose folder is already listed, whichever of the two put it
// there, and the first file name stays: Halls keeps a.wav although b.wav came later.
TEST(RecentIrPaths, OneEntryPerFolderInOrderAndBounded) {
  recent_ir_paths recent;
  recent.seed("/f/Factory/anyoldfile.wav");
  recent.seed("/f/Factory 2/anyoldfile.wav");
  recent.append("/u/Halls/a.wav");
  recent.append("/u/Halls/b.wav");     // same folder: already there
  recent.seed("/f/Factory/other.wav");  // a seeded folder once only
  recent.append("/u/Rooms/a.wav");
  recent.append("/f/Factory 2/x.wav");
  EXPECT_EQ(recent.entries(), (std::vector<std::string>{"/f/Factory/anyoldfile.wav", "/f/Factory 2/anyoldfile.wav",
                                                        "/u/Halls/a.wav", "/u/Rooms/a.wav"}));

  // A long session: the oldest assigned folders give way, the seeded ones stay.
  for (int i = 0; i < 1000; ++i) recent.append("/u/take" + std::to_string(i) + "/a.wav");
  // Only assigned folders count against the capacity; the two seeded ones come on top of it.
  EXPECT_EQ(recent.size(), 2 + recent_ir_paths::assigned_capacity);
  EXPECT_EQ(recent.entries()[0], "/f/Factory/anyoldfile.wav");
  EXPECT_EQ(recent.entries()[1], "/f/Factory 2/anyoldfile.wav");
  // With a capacity of n the survivors are take(1000 - n) to take999, oldest first, so Halls and
  // Rooms have been pushed out as well.
  EXPECT_EQ(recent.entries()[2], "/u/take" + std::to_string(1000 - recent_ir_paths::assigned_capacity) + "/a.wav");
  EXPECT_EQ(recent.entries().back(), "/u/take999/a.wav");
}

// Five places, each able to hold the lost file "/Volumes/Old/IRs/Hall/a.wav".
class LostFileRepair : public ::testing::Test {
 protected:
  LostFileRepair() {
    environment.set("HALVANE_LIBRARY_DIR", at("library"));
    CreateDirectory(settings_folder_path());
    // places keeps a pointer to the fixture's own list, so entries a test appends later are seen
    // by the next repair without setting places again.
    places.recent = &recent;
    places.volume_roots = {at("volumes")};
    // The folder of this first entry is not made by the tests, so the search has to pass over it
    // and go on to the entry that follows.
    recent.seed("/nowhere/anyoldfile.wav");
    recent.seed(at("recent/Elsewhere/anyoldfile.wav"));
    // Slot 3 is used with the slots before it left unset, so a search that stopped at the first
    // unset slot would find nothing.
    EXPECT_TRUE(set_search_dir_in_registry(at("search"), 3));
  }

  std::string at(std::string const& relative) const { return root.path() + "/" + relative; }
  std::string make_file(std::string const& path) {
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream(path) << "x";
    return path;
  }
  // The repair works in place on a fixed-size field, as in a program record, so the path is copied
  // in first and read back afterwards. A path too long for the field would fail the expectation
  // here.
  std::string repaired(std::string const& lost) {
    char field[program_path_bytes] = {};
    EXPECT_TRUE(set_program_path(field, lost));
    check_and_repair_lost_files_in_string(field, places);
    return program_path_text(field);
  }

  testing_support::temp_preferences prefs;
  testing_support::temp_folder root;
  testing_support::scoped_environment environment;
  recent_ir_paths recent;
  lost_file_places places;
};

TEST_F(LostFileRepair, EachPlaceInTurn) {
  std::string const lost = "/Volumes/Old/IRs/Hall/a.wav";
  // Listed in order of precedence. Each place keeps a different part of the lost path: the recent
  // folder only the name a.wav, the volume everything after the volume's name (IRs/Hall/a.wav),
  // the search folder the last folder and name (Hall/a.wav) at some depth.
  std::string const in_place[] = {
      GetPreferencePathRaw() + "Quellwave/Halvane/Presets/Factory/a.wav",
      at("recent/Elsewhere/a.wav"),
      at("volumes/New/IRs/Hall/a.wav"),
      at("search/deep/Hall/a.wav"),
      at("library/Audio/Impulse Responses/Quellwave/Halvane/Factory/Hall/a.wav"),
  };
  for (auto const& path : in_place) make_file(path);
  // With the file in places k to 5, place k wins.
  for (auto const& expected : in_place) {
    EXPECT_EQ(repaired(lost), expected);
    // Removing the winner uncovers the next place; after the fifth round no candidate is left.
    fs::remove(expected);
  }
  EXPECT_EQ(repaired(lost), lost) << "found nowhere: left as it was";
}

// A FIFO or a device of the lost file's name is no repair, wherever it lies: the loader would refuse it and leave
// the slot silent. The regular file in a later place is taken.
TEST_F(LostFileRepair, OnlyRegularFilesRepairAPath) {
  std::string const lost = "/Volumes/Old/IRs/Hall/a.wav";
  std::string const factory = GetPreferencePathRaw() + "Quellwave/Halvane/Presets/Factory/a.wav";
  fs::create_directories(fs::path(factory).parent_path());
  ASSERT_EQ(mkfifo(factory.c_str(), 0600), 0);
  fs::create_directories(at("recent/Elsewhere"));
  // The link has the right name and opens without error, but leads to a character device, so a
  // test for mere existence would accept it.
  fs::create_symlink("/dev/null", at("recent/Elsewhere/a.wav"));
  std::string const found = make_file(at("volumes/New/IRs/Hall/a.wav"));
  EXPECT_EQ(repaired(lost), found);
}

// A bank's entry reads the search locations once and hands them over: those are searched, not the settings.
TEST_F(LostFileRepair, SearchLocationsReadBeforehandAreTheOnesSearched) {
  std::string const lost = "/Volumes/Old/IRs/Hall/a.wav";
  std::string const in_settings = make_file(at("search/deep/Hall/a.wav"));
  std::string const handed_over = make_file(at("given/Hall/a.wav"));
  EXPECT_EQ(read_lost_file_search_locations()[3], at("search"));
  struct row {
    std::optional<std::array<std::string, lost_file_search_slots>> locations;
    // An unset optional means the settings are read during the repair. A set one replaces them
    // completely: in the last row its slots are all empty and the file under the stored search
    // folder is not found, although it is there.
    std::string found;
  } const rows[] = {
      {std::nullopt, in_settings},
      {read_lost_file_search_locations(), in_settings},
      {std::array<std::string, lost_file_search_slots>{"", at("given")}, handed_over},
      {std::array<std::string, lost_file_search_slots>{}, lost},
  };
  for (row const& r : rows) {
    places.search_locations = r.locations;
    EXPECT_EQ(repaired(lost), r.found);
  }
}

TEST_F(LostFileRepair, RulesOfThePlaces) {
  // Sibling folder: moved from Old/IR to New/IR, found through a recent entry in New/Other.
  std::string const sibling = make_file(at("New/IR/b.wav"));
  // The entry's own folder New/Other holds no b.wav. Going up to New and adding the lost file's
  // folder and name gives New/IR/b.wav.
  recent.append(at("New/Other/c.wav"));
  EXPECT_EQ(repaired("/disk/Old/IR/b.wav"), sibling);

  // A recursive search only takes a file whose folder has the lost file's folder name.
  make_file(at("search/Room/c.wav"));
  EXPECT_EQ(repaired("/disk/Hall/c.wav"), "/disk/Hall/c.wav");
  std::string const match = make_file(at("search/x/Hall/c.wav"));
  EXPECT_EQ(repaired("/disk/Hall/c.wav"), match);

  // A find that does not fit the path field is not taken.
  std::string const deep = at("search/" + std::string(300, 'd').insert(200, "/") + "/Long/e.wav");
  // The long part is 200 letters, a slash and 100 letters: each name stays within the usual
  // 255-byte limit, so the file can be created, but these 301 characters alone exceed the 299 that
  // fit in a path field.
  make_file(deep);
  EXPECT_EQ(repaired("/disk/Long/e.wav"), "/disk/Long/e.wav");

  // Present and empty paths are left alone.
  std::string const present = make_file(at("present/Hall/a.wav"));
  EXPECT_EQ(repaired(present), present);
  EXPECT_EQ(repaired(""), "");
}

TEST_F(LostFileRepair, QuestionsProgramByProgramUntilNo) {
  auto bank = std::make_unique<program_bank>();
  for (VST_Plugin_Program& p : *bank) {
    // The name field holds 24 characters, so the plus sign, the 25th, is cut; the listing expected
    // further down ends in "ch".
    set_program_name(p, "A name of twenty-four ch+");
    set_program_path(p.ir1b_path, "/gone/one.wav");
    set_program_path(p.ir2b_path, "/gone/two.wav");
  }
  (*bank)[1].ir1b_path[0] = (*bank)[1].ir2b_path[0] = '\0';  // nothing missing here

  // The last two columns are the state after all 48 programs. Yes sets locate_request and keeps
  // warning_pending at 1, so the next program asks again; No clears warning_pending and ends the
  // questions but leaves an earlier request standing. Program 1 lacks nothing, hence 47 questions
  // and not 48.
  struct case_ {
    char const* what;
    std::vector<int> answers;
    std::size_t questions;
    uint8_t warning, locate;
  } const cases[] = {
      {"No at once", {0}, 1, 0, 0},
      {"Yes each time", std::vector<int>(47, 1), 47, 1, 1},
      {"Yes, Yes, No", {1, 1, 0}, 3, 0, 1},
  };
  for (auto const& c : cases) {
    testing_support::scripted_message_boxes boxes;
    for (int a : c.answers) boxes.answer_next(a);
    lost_file_state state;
    // Each case gets its own bank and state, so neither answers nor changed paths carry over to
    // the next.
    auto copy = std::make_unique<program_bank>(*bank);
    for (VST_Plugin_Program& p : *copy) check_and_repair_lost_files_in_program(p, places, state, true);
    EXPECT_EQ(boxes.boxes().size(), c.questions) << c.what;
    EXPECT_EQ(state.warning_pending, c.warning) << c.what;
    EXPECT_EQ(state.locate_request, c.locate) << c.what;
  }

  testing_support::scripted_message_boxes boxes;
  lost_file_state state;
  check_and_repair_lost_files_in_program((*bank)[0], places, state, true);
  // The first box had no scripted answer and counts as No, which clears the flag. Without setting
  // it again the second call would ask nothing.
  state.warning_pending = 1;
  check_and_repair_lost_files_in_program((*bank)[0], places, state, false);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  std::string const listing =
      "Lost files encountered in Halvane preset as follows.\n\nPreset name: A name of twenty-four ch"
      "\n\nFile IR1b: /gone/one.wav\n\nFile IR2b: /gone/two.wav";
  EXPECT_EQ(boxes.boxes()[0].text, listing + lost_files_question_editor_open);
  EXPECT_EQ(boxes.boxes()[1].text, listing + lost_files_question_editor_closed);
  EXPECT_EQ(std::string(lost_files_question_editor_open),
            "\n\nDo you wish to specify a location for this file(s) and any subsequently missing file(s)?");
  EXPECT_EQ(boxes.boxes()[0].caption, "Quellwave: Halvane");
  EXPECT_EQ(boxes.boxes()[0].type, MB_YESNO_QUESTION);
}

// An index outside 0 to 47 becomes 0 and is not moved to the nearest end: 48 gives 0, not 47.
TEST_F(LostFileRepair, ProgramIndexWordIsBroughtIntoRange) {
  struct case_ {
    int32_t stored, expected;
  } const cases[] = {{0, 0}, {47, 47}, {48, 0}, {49, 0}, {-1, 0}, {INT32_MIN, 0}};
  for (auto c : cases) {
    VST_Plugin_Program p;
    p.program_index = c.stored;
    lost_file_state state;
    check_and_repair_lost_files_in_program(p, places, state, false);
    EXPECT_EQ(p.program_index, c.expected) << c.stored;
  }
}

}  // namespace
