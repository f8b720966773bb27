// IR file names, pairing, stepping through a folder and loading into the slots.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "editor/display/files/ir_file_names.h"
#include "editor/display/files/ir_folder_steps.h"
#include "editor/display/files/ir_slot_loading.h"
#include "engine/ir/tir_file.h"
#include "platform/file_dialogs.h"
#include "platform/file_paths.h"
#include "recording_link.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"

namespace {

void touch(std::string const& path) { std::ofstream(path) << "x"; }

// Folder with files and sub-folders of the given names.
struct fixture_folder {
  testing_support::temp_folder folder;
  explicit fixture_folder(std::vector<std::string> const& files, std::vector<std::string> const& folders = {}) {
    for (auto const& f : files) touch(at(f));
    for (auto const& d : folders) mkdir(at(d).c_str(), 0755);
  }
  std::string at(std::string const& name) const { return folder.path() + "/" + name; }
};

TEST(IrFileNames, PartnerRuleFindsOnlyExistingFilesInListedCases) {
  fixture_folder f({"Hall L.wav", "Hall R.wav", "Hall Left.aif", "Hall Right.aif", "Hall LEFT.aif", "Hall RIGHT.aif",
                    "Hall LeFt.aif", "AL.wav", "AR.wav", "Big Hall.wav", "Lone L.wav"},
                   {"Dir R.wav"});
  ASSERT_EQ(mkfifo(f.at("Pipe R.wav").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", f.at("Dev R.wav").c_str()), 0);
  struct {
    char const* name;
    char const* partner;
  } const cases[] = {
      {"Hall L.wav", "Hall R.wav"},   {"Hall R.wav", "Hall L.wav"},       {"Hall Left.aif", "Hall Right.aif"},
      {"Hall Right.aif", "Hall Left.aif"}, {"Hall LEFT.aif", "Hall RIGHT.aif"}, {"Hall LeFt.aif", ""},
      {"AL.wav", "AR.wav"},           {"Big Hall.wav", ""},               {"Lone L.wav", ""},
      {"Dir L.wav", ""},  // the partner is a folder
      {"Pipe L.wav", ""}, {"Dev L.wav", ""},  // a FIFO, a link to a device: not files the loader takes
      {"L.wav", ""},      // no character before the suffix
  };
  for (auto const& c : cases) {
    std::string const want = *c.partner ? f.at(c.partner) : "";
    EXPECT_EQ(check_for_file_pair_file(f.at(c.name)), want) << c.name;
  }
  EXPECT_EQ(check_for_file_pair_file(""), "");
}

TEST(IrFileNames, SuffixTestsLookOnlyAtTheName) {
  struct {
    char const* name;
    bool left, right, centre;
  } const cases[] = {
      {"/x/Hall L.wav", true, false, false},   {"/x/Hall r.wav", false, true, false},
      {"/x/Hall C.wav", false, false, true},   {"/x/AL.wav", false, false, false},
      {"Hall left.wav", true, false, false},   {"xRIGHT.wav", false, true, false},
      {"xcentre.wav", false, false, true},     {"xCenter.wav", false, true, true}  /* "r." also makes it a right file */,
      {"HallL", false, false, false},          {"/x.y/HallL", false, false, false},
      {"right.wav", false, false, false},  // the long forms need a character before the word
  };
  for (auto const& c : cases) {
    EXPECT_EQ(check_for_file_this_is_left_file(c.name), c.left) << c.name;
    EXPECT_EQ(check_for_file_this_is_right_file(c.name), c.right) << c.name;
    EXPECT_EQ(check_for_file_this_is_centre_file(c.name), c.centre) << c.name;
  }
}

TEST(IrFileNames, StringCompareIsATotalOrder) {
  EXPECT_TRUE(stringCompare("abc", "ABD"));
  EXPECT_TRUE(stringCompare("abc", "abcd"));
  EXPECT_TRUE(stringCompare("Hall", "hall 2"));
  EXPECT_TRUE(stringCompare("\xc3\xa9t\xc3\xa9", "a"));  // bytes from 0x80 order first
  EXPECT_TRUE(stringCompare("_x", "ax") == ('_' < 'a'));
  // Equal but for case: exactly one direction holds, so sorts never disagree.
  EXPECT_NE(stringCompare("ABC", "abc"), stringCompare("abc", "ABC"));
  EXPECT_FALSE(stringCompare("abc", "abc"));
  std::vector<std::string> names{"hall.wav", "HALL.WAV", "Hall.Wav", "aux.wav", "B.wav", "b.WAV"};
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  std::sort(names.begin(), names.end(), stringCompare);
  std::sort(reversed.begin(), reversed.end(), stringCompare);
  EXPECT_EQ(names, reversed);
}

// Each name gets one answer, bare as a folder listing reads it and as the end of a path a drop or a host hands
// over: of an IR kind (any letter case, a name that is the suffix alone too), a stacked set, hidden.
TEST(IrFileNames, ANameAndItsPathGetOneAnswer) {
  struct {
    char const* name;
    bool ir, stacked, hidden;
  } const cases[] = {
      {"Hall.wav", true, false, false},      {"HALL.TIR", true, true, false},   {"x.sdir", true, false, false},
      {"._Hall.wav", true, false, true},     {"._Set.tir", true, true, true},   {".hidden.AIFF", true, false, true},
      {".tir", true, true, true},            {".wav", true, false, true},       {".", false, false, true},
      {"notes.txt", false, false, false},    {"wav", false, false, false},      {"Hall.wav.txt", false, false, false},
  };
  for (auto const& c : cases)
    for (std::string const& s : {std::string(c.name), "/x/" + std::string(c.name), "x/" + std::string(c.name)}) {
      EXPECT_EQ(is_ir_file_name(s), c.ir) << s;
      EXPECT_EQ(is_stacked_ir_file(s), c.stacked) << s;
      EXPECT_EQ(is_hidden_file_name(s), c.hidden) << s;
    }
  EXPECT_FALSE(is_ir_file_name(""));
  EXPECT_FALSE(is_hidden_file_name("/x/"));
}

TEST(IrFolderSteps, ListingKeepsFilesOfIrKindsOnly) {
  fixture_folder f({"HALL.WAV", "Hall.Wav", "Hall.mp3", "b.aiff", "c.SDIR", "d.flac", "e.sd2", "f.wir", "g.tir",
                    ".hidden.wav", "._g.tir", ".tir", "notes.txt", "wav"},
                   {"Sub.wav", "zz.wav"});
  touch(f.at("Sub.wav") + "/inner.wav");
  // A link counts as what it leads to: a file, a folder, or nothing.
  ASSERT_EQ(symlink(f.at("b.aiff").c_str(), f.at("to b.wav").c_str()), 0);
  ASSERT_EQ(symlink(f.at("zz.wav").c_str(), f.at("to zz.wav").c_str()), 0);
  ASSERT_EQ(symlink(f.at("gone").c_str(), f.at("to gone.wav").c_str()), 0);
  // Nor are FIFOs and devices, which the loader refuses: pipe.wav, link.wav (to it), zero.wav (to /dev/zero)
  // and dev.wav (to /dev/null). Looked at, never opened: the listing does not wait for a writer.
  testing_support::special_files special(f.folder.path(), ".wav");
  ASSERT_TRUE(special.made());
  ASSERT_EQ(symlink("/dev/null", f.at("dev.wav").c_str()), 0);
  // Hidden names are left out, "._g.tir" and ".tir" too; folders are no IR files, whatever their names.
  std::vector<std::string> const want{"b.aiff", "c.SDIR", "d.flac", "e.sd2",    "f.wir",
                                      "g.tir",  "HALL.WAV", "Hall.Wav", "to b.wav"};
  EXPECT_EQ(list_ir_folder(f.folder.path() + "/"), want);
  EXPECT_EQ(list_ir_folder(f.folder.path()), want) << "the browser names its folder without the last \"/\"";
  EXPECT_TRUE(list_ir_folder(f.at("missing/")).empty());
  EXPECT_FALSE(special.blocked());
}

// Hall C, Hall L, Hall R, Room L, Room R with a dot-file, an unsupported file and mixed case around them.
struct pair_folder : fixture_folder {
  pair_folder()
      : fixture_folder({"Hall C.wav", "Hall L.wav", "Hall R.wav", "room L.WAV", "Room R.wav", "._Hall L.wav",
                        "Readme.txt"}) {}
};

TEST(IrFolderSteps, UnpairedStepsVisitEveryFileOnceInBothDirections) {
  pair_folder f;
  std::vector<std::string> const order{"Hall C.wav", "Hall L.wav", "Hall R.wav", "room L.WAV", "Room R.wav"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(get_next_prev_file(f.at(order[i]), true), i + 1 < order.size() ? f.at(order[i + 1]) : "");
    EXPECT_EQ(get_next_prev_file(f.at(order[i]), false), i > 0 ? f.at(order[i - 1]) : "");
  }
  for (bool next : {true, false}) EXPECT_EQ(get_next_prev_file(f.at("Readme.txt"), next), "");
  EXPECT_EQ(get_next_prev_file("", true), "");
}

// A hidden file is never listed, but one chosen in the dialog, dropped or set by the host steps from where its
// name sorts among the listed files: hidden names start with ".", which sorts after "#", "(" and "-" and before
// digits and letters. A file of another kind, a folder, a name gone from the disk steps nowhere.
TEST(IrFolderSteps, HiddenFilesStepFromWhereTheirNamesSort) {
  fixture_folder f({"#1 Dry.wav", "-Plate.wav", "Hall.wav", "Room.wav", "._Hall.wav", ".Plate.wav", ".tir",
                    ".notes", "Readme.txt"},
                   {"zz.wav"});
  struct {
    char const* from;
    char const* next;
    char const* previous;
  } const cases[] = {
      {"._Hall.wav", "Hall.wav", "-Plate.wav"}, {".Plate.wav", "Hall.wav", "-Plate.wav"},
      {".tir", "Hall.wav", "-Plate.wav"},       {".notes", "Hall.wav", "-Plate.wav"},  // any hidden file
      {".gone.wav", "Hall.wav", "-Plate.wav"},  // hidden and deleted since it was loaded
      {"-Plate.wav", "Hall.wav", "#1 Dry.wav"}, {"Room.wav", "", "Hall.wav"},  // "zz.wav" is a folder
      {"Readme.txt", "", ""},                   {"zz.wav", "", ""},           {"gone.wav", "", ""},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(get_next_prev_file(f.at(c.from), true), *c.next ? f.at(c.next) : "") << c.from;
    EXPECT_EQ(get_next_prev_file(f.at(c.from), false), *c.previous ? f.at(c.previous) : "") << c.from;
  }
  fixture_folder g({"Hall.wav", ".tir"});
  EXPECT_EQ(get_next_prev_file(g.at(".tir"), false), "") << "nothing sorts before it";
  EXPECT_EQ(get_next_prev_file(g.at(".tir"), true), g.at("Hall.wav"));
}

struct paired_case {
  char const* a;
  bool next;
  char const* new_a;  // "" : nothing sent
  char const* new_b;
};

void run_paired(fixture_folder const& f, paired_case const& c) {
  recording_link link;
  link.current().ir1_topology = 1.0f / 3.0f;  // True Stereo
  link.set_path(ir1_a, f.at(c.a));
  link.set_path(ir1_b, "old B");
  step_ir_slot_half(link, ir1_a, c.next, true);
  if (!*c.new_a) {
    EXPECT_TRUE(link.blocks.empty()) << c.a << (c.next ? " next" : " previous");
    return;
  }
  ASSERT_EQ(link.blocks.size(), 2u) << c.a;
  EXPECT_EQ(link.blocks[0].block, 14);
  EXPECT_EQ(link.blocks[0].bytes, f.at(c.new_a)) << c.a;
  EXPECT_EQ(link.blocks[1].block, 15);
  EXPECT_EQ(link.blocks[1].bytes, *c.new_b ? f.at(c.new_b) : "") << c.a;
}

TEST(IrFolderSteps, PairedStepsMoveByPairsAndCentreFiles) {
  pair_folder f;
  paired_case const cases[] = {
      {"Hall C.wav", true, "Hall L.wav", "Hall R.wav"},  {"Hall L.wav", true, "room L.WAV", ""},
      {"room L.WAV", true, "Room R.wav", ""},            {"Room R.wav", true, "", ""},
      {"._Hall L.wav", false, "", ""},                   {"Hall C.wav", false, "", ""},
      {"Hall L.wav", false, "Hall C.wav", ""},           {"Hall R.wav", false, "Hall L.wav", ""},
      {"Room R.wav", false, "room L.WAV", ""},
  };
  for (auto const& c : cases) run_paired(f, c);
  // Partners keep their case forms: "room L.WAV" has no "room R.WAV", so it stands alone above.
  fixture_folder g({"Hall C.wav", "Hall L.wav", "Hall R.wav", "Room L.wav", "Room R.wav"});
  paired_case const two_pair_cases[] = {
      {"Hall L.wav", true, "Room L.wav", "Room R.wav"},
      {"Room L.wav", false, "Hall L.wav", "Hall R.wav"},
      {"Room L.wav", true, "", ""},
  };
  for (auto const& c : two_pair_cases) run_paired(g, c);
  fixture_folder h({"Aux.wav", "Hall C.wav", "Hall L.wav", "Hall R.wav"});
  run_paired(h, {"Aux.wav", true, "Hall R.wav", "Hall L.wav"});
  fixture_folder k({"A C.wav", "B C.wav", "Hall R.wav", "Z.wav"});
  run_paired(k, {"Z.wav", false, "A C.wav", "Hall R.wav"});
  // A hidden pair's partner is not listed: the first pair after the hidden one is the next, the last before it
  // the previous.
  fixture_folder m({"-Dry L.wav", "-Dry R.wav", "._Hall L.wav", "._Hall R.wav", "Room L.wav", "Room R.wav"});
  run_paired(m, {"._Hall L.wav", true, "Room L.wav", "Room R.wav"});
  run_paired(m, {"._Hall L.wav", false, "-Dry L.wav", "-Dry R.wav"});
  // A FIFO under a partner's name is neither listed nor a partner: Hall L stands alone, and next goes on to the
  // Room pair rather than two places on, to Room R.
  fixture_folder n({"Hall L.wav", "Room L.wav", "Room R.wav"});
  ASSERT_EQ(mkfifo(n.at("Hall R.wav").c_str(), 0600), 0);
  run_paired(n, {"Hall L.wav", true, "Room L.wav", "Room R.wav"});
  run_paired(n, {"Room L.wav", false, "Hall L.wav", ""});
}

TEST(IrFolderSteps, UnpairedAndBStepsTouchOneHalf) {
  pair_folder f;
  for (int half : {ir1_a, ir1_b, ir2_a, ir2_b}) {
    recording_link link;
    link.current().ir1_topology = 1.0f / 3.0f;
    link.current().ir2_topology = 1.0f / 3.0f;
    link.set_path(half, f.at("Hall L.wav"));
    step_ir_slot_half(link, half, true, half == ir1_b || half == ir2_b);  // B never pairs
    ASSERT_EQ(link.blocks.size(), 1u);
    EXPECT_EQ(link.blocks[0].block, 14 + half);
    EXPECT_EQ(link.blocks[0].bytes, f.at("Hall R.wav"));
  }
  recording_link parallel;  // Parallel Stereo (0.0): no pairing even with the switch on
  parallel.set_path(ir1_a, f.at("Hall L.wav"));
  step_ir_slot_half(parallel, ir1_a, true, true);
  EXPECT_EQ(parallel.sent(15).size(), 0u);
}

TEST(IrFolderSteps, StepToAPathTooLongForThePresetIsRefused) {
  testing_support::temp_folder base;
  // A folder of exactly 280 characters, whatever the temporary folder's own length: "a.wav" in it fits the
  // 299 characters of a preset's path, the next file's name does not.
  constexpr std::size_t length = 280;
  std::string folder = base.path();
  if (folder.size() + 2 > length) GTEST_SKIP() << "the temporary folder's path is too long: " << folder;
  while (folder.size() + 2 <= length) {
    std::size_t const left = length - folder.size();  // a "/" and a name of at least one character
    std::size_t const name = left <= 17 ? left - 1 : std::min<std::size_t>(16, left - 3);
    folder.append(1, '/').append(name, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
  }
  ASSERT_EQ(folder.size(), length);
  touch(folder + "/a.wav");
  touch(folder + "/b-with-a-long-name.wav");
  testing_support::scripted_message_boxes boxes;
  recording_link link;
  link.set_path(ir1_a, folder + "/a.wav");
  ASSERT_LT((folder + "/a.wav").size(), 300u);
  step_ir_slot_half(link, ir1_a, true, false);
  EXPECT_TRUE(link.blocks.empty());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("too long"), std::string::npos);
}

std::string dialog_answer;
std::string answer_dialog(void*, file_dialog_request const&) { return dialog_answer; }

TEST(IrSlotLoading, DialogLoadPairsOnlyInTrueStereo) {
  fixture_folder f({"Hall L.wav", "Hall R.wav", "Plate.tir"});
  set_file_dialog_provider(answer_dialog, nullptr);
  // The topology a file's kind needs is set by the parameters object as it takes the path, not here.
  struct {
    char const* file;
    float topology;
    int half;
    std::vector<int> blocks;
  } const cases[] = {
      {"Hall L.wav", 1.0f / 3.0f, ir1_a, {14, 15}},
      {"Hall L.wav", 2.0f / 3.0f, ir2_a, {16}},  // Mono - Stereo never plays IR-B
      {"Hall L.wav", 0.0f, ir1_a, {14}},
      {"Hall L.wav", 1.0f, ir1_a, {14}},  // the stacked kind: no pair
      {"Hall L.wav", 0.2f, ir1_a, {14}},  // a value that plays it
      {"Hall L.wav", 0.05f, ir1_a, {14}},
      {"Hall L.wav", 0.5f, ir2_a, {16, 17}},
      {"Plate.tir", 1.0f / 3.0f, ir1_a, {14}},  // no partner
      {"Hall L.wav", 1.0f / 3.0f, ir1_b, {15}},
      {"", 1.0f / 3.0f, ir1_a, {}},  // cancelled
  };
  for (auto const& c : cases) {
    recording_link link;
    link.current().ir1_topology = link.current().ir2_topology = c.topology;
    dialog_answer = *c.file ? f.at(c.file) : "";
    reload_ir_from_editor(link, c.half, "", true);
    std::vector<int> got;
    for (auto const& b : link.blocks) got.push_back(b.block);
    EXPECT_EQ(got, c.blocks) << c.file << " " << c.topology;
  }
  set_file_dialog_provider(nullptr, nullptr);
}

TEST(IrSlotLoading, DropsAcceptIrKindsAndPairOnTheEnginesTrueStereo) {
  fixture_folder f({"Hall L.WAV", "Hall R.WAV", "notes.txt"});
  recording_link text;
  EXPECT_FALSE(load_dropped_ir_file(text, 1, f.at("notes.txt"), true, 1.0f / 3.0f));
  EXPECT_TRUE(text.blocks.empty() && text.parameters.empty());

  struct {
    int slot;
    float engine_topology;
    std::vector<int> blocks;
  } const cases[] = {{1, 1.0f / 3.0f, {14, 15}}, {1, 0.0f, {14}}, {2, 1.0f / 3.0f, {16, 17}}, {2, 2.0f / 3.0f, {16}}};
  for (auto const& c : cases) {
    recording_link link;
    link.current().ir1_toggle = link.current().ir2_toggle = 0.0f;
    link.current().ir1_topology = link.current().ir2_topology = c.engine_topology;
    EXPECT_TRUE(load_dropped_ir_file(link, c.slot, f.at("Hall L.WAV"), true, c.engine_topology));
    std::vector<int> got;
    for (auto const& b : link.blocks) got.push_back(b.block);
    EXPECT_EQ(got, c.blocks);
    EXPECT_EQ(link.get_parameter(ir_toggle_index(c.slot)), 1.0f);
    EXPECT_EQ(link.blocks[0].bytes, f.at("Hall L.WAV"));
  }
}

}  // namespace
