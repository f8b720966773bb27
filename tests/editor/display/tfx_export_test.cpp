// TFX export: every command against the byte layout written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/display/files/ir_folder_steps.h"
#include "editor/display/tfx/tfx_file.h"
#include "platform/file_dialogs.h"
#include "recording_link.h"
#include "tests/support/test_support.h"

namespace {

// Exports into temporary folders and compares the files with offsets worked out here, not with a
// reader that could share the writer's mistakes. A file is a 56-byte header, 48 records of 2972
// bytes and two zero bytes: expect_header checks that frame, record(k) locates a program, and le32
// and le_float read its fields. fill_bank first gives the programs recognisable values. The batch
// tests script the folder dialog and the message boxes, and step through IR files with a callback.
std::vector<unsigned char> read_all(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t le32(std::vector<unsigned char> const& f, std::size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}
// memcpy carries the bits over, since reading the integer through a float pointer would break the
// aliasing rules.
float le_float(std::vector<unsigned char> const& f, std::size_t at) {
  uint32_t const bits = le32(f, at);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The header as the format defines it, byte by byte.
void expect_header(std::vector<unsigned char> const& f) {
  // 56 + 48 * 2972 + 2 = 142714. Checked first, because the fixed offsets below would run past a
  // shorter file.
  ASSERT_EQ(f.size(), 142714u);
  unsigned char const head[] = {0x00, 0x02, 0x2D, 0x7A, 0x00, 0x00, 0x00, 0x01, 'Q', 'l', 'W', 'v', 'V', 'I', '1', 'd',
                                'V',  'I',  '1',  'd',  'A',  'l',  'l',  ' ',  0x0B, 'V', 'S', 'T', ' ', 'P', 'l', 'u',
                                'g',  '-',  'I',  'n'};
  EXPECT_EQ(std::memcmp(f.data(), head, sizeof head), 0);
  for (std::size_t i = 36; i < 56; ++i) EXPECT_EQ(f[i], 0) << i;
  EXPECT_EQ(f[142712], 0);
  EXPECT_EQ(f[142713], 0);
}

// k runs from 0 to 47. Record 0 starts at 56, so its mix at +28 is byte 84 and its index word at
// +2968 is byte 3024.
std::size_t record(int k) { return 56 + 2972 * static_cast<std::size_t>(k); }

// A bank whose records are told apart by name, mix and index word.
void fill_bank(recording_link& link) {
  // Build 1999 differs from the 2101 of a default program, so a default record written in place of
  // the bank's is noticed.
  for (int k = 0; k < 48; ++k) {
    VST_Plugin_Program& p = (*link.bank)[static_cast<std::size_t>(k)];
    set_program_name(p, "Prog " + std::to_string(k));
    p.master_mix = 0.25f;
    p.program_index = 7;
    p.program_build = 1999;
  }
}

TEST(TfxExport, WholeBankKeepsRecordsAndOverridesTheMixWhenWet) {
  testing_support::temp_folder folder;
  for (bool wet : {false, true}) {
    recording_link link;
    fill_bank(link);
    export_preset_tfx_all(link, folder.path(), wet);
    auto const f = read_all(folder.path() + "/Complete Bank.tfx");
    expect_header(f);
    for (int k = 0; k < 48; ++k) {
      EXPECT_EQ(std::string(reinterpret_cast<char const*>(&f[record(k)])), "Prog " + std::to_string(k));
      EXPECT_EQ(le_float(f, record(k) + 28), wet ? 1.0f : 0.25f);
      if (wet) {
        EXPECT_EQ(le32(f, record(k) + 28), 0x3F800000u);  // 00 00 80 3F in the file
      }
      // Unlike a saved FXB bank, this export leaves the build and index words as the program holds
      // them.
      EXPECT_EQ(le32(f, record(k) + 2964), 1999u);
      EXPECT_EQ(le32(f, record(k) + 2968), 7u);
    }
    EXPECT_EQ(record(47), 139740u);
  }
}

TEST(TfxExport, OneProgramIsRecordZeroWithDefaultsAfterIt) {
  testing_support::temp_folder folder;
  recording_link link;
  fill_bank(link);
  export_preset_tfx_individual(link, 5, folder.path(), true);
  auto const f = read_all(folder.path() + "/Prog 5.tfx");
  expect_header(f);
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(&f[56])), "Prog 5");
  EXPECT_EQ(le_float(f, 84), 1.0f);
  // fill_bank put 7 here: a single export resets the index word but keeps the program's build.
  EXPECT_EQ(le32(f, 3024), 0u);  // program index word of record 0
  EXPECT_EQ(le32(f, 56 + 2964), 1999u);
  VST_Plugin_Program const defaults;
  for (int k = 1; k < 48; ++k) {
    // Compares the complete record, so nothing from the bank's other programs may end up in a
    // single export.
    EXPECT_EQ(std::memcmp(&f[record(k)], &defaults, sizeof defaults), 0) << k;
    EXPECT_EQ(le32(f, record(k) + 2964), 2101u);
  }
}

TEST(TfxExport, FileNamesAreTrimmedBoundedAndStayInTheFolder) {
  // Trailing spaces and tabs go and a slash becomes an underscore. Dots stay: ".._.._etc.tfx" has
  // no slash left, so it is a plain name inside the folder.
  struct {
    char const* name;
    char const* file;
  } const cases[] = {
      {"Big Hall  ", "Big Hall.tfx"},
      {"Room/Plate\t", "Room_Plate.tfx"},
      {"", ".tfx"},
      {"../../etc", ".._.._etc.tfx"},
      {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx.tfx"},
  };
  for (auto const& c : cases) {
    VST_Plugin_Program p;
    set_program_name(p, c.name);
    EXPECT_EQ(tfx_file_name(p), c.file);
  }
  // A name may fill its field to the last byte, so reading it must stop at the field's size and
  // not rely on finding a zero.
  VST_Plugin_Program full;
  std::memset(full.program_name, 'z', sizeof full.program_name);  // no terminator in the record
  EXPECT_EQ(tfx_file_name(full), std::string(24, 'z') + ".tfx");
}

TEST(TfxExport, EveryProgramWritesOneFilePerNameAndNothingWithoutAFolder) {
  testing_support::temp_folder folder;
  recording_link link;
  fill_bank(link);
  set_program_name((*link.bank)[3], "Prog 2");  // 2 and 3 share a name: 3 is what remains
  export_preset_tfx_individual_all(link, folder.path(), false);
  int files = 0;
  // A missing file reads as empty, so this counts files with content; Prog 3.tfx is the absent
  // one.
  for (int k = 0; k < 48; ++k) files += !read_all(folder.path() + "/Prog " + std::to_string(k) + ".tfx").empty();
  EXPECT_EQ(files, 47);
  auto const f = read_all(folder.path() + "/Prog 2.tfx");
  EXPECT_EQ(le32(f, 56 + 2964), 1999u);
  export_preset_tfx_all(link, "", false);
  export_preset_tfx_all(link, folder.path() + "/missing", false);
  // An empty folder joined with the file name would point at the root, so a stray file is looked
  // for there.
  EXPECT_TRUE(read_all("/Complete Bank.tfx").empty());
}

std::string chosen_folder;
std::string choose_folder(void*, file_dialog_request const&) { return chosen_folder; }

// count is what the closing message reports, files the names left in the folder. They differ when
// IRs share a name: without pairing, Hall L.wav and Hall R.wav are two exports, both to Hall.tfx.
struct batch_case {
  std::vector<std::string> irs;
  char const* start;  // "" : empty IR1-A
  float ir1_toggle;  // IR1 is stepped while it plays: any value above 0
  bool pairing;
  int count;
  std::vector<std::string> files;
};

TEST(TfxExport, BatchWritesOnePresetPerIrOfTheFolder) {
  batch_case const cases[] = {
      {{"A.wav", "B.wav", "C.wav"}, "A.wav", 1.0f, false, 3, {"A.tfx", "B.tfx", "C.tfx"}},
      {{"A.wav", "B.wav"}, "", 1.0f, false, 0, {}},
      {{"A.wav", "B.wav"}, "A.wav", 0.0f, false, 1, {"A.tfx"}},
      {{"A.wav", "B.wav"}, "A.wav", 0.5f, false, 2, {"A.tfx", "B.tfx"}},
      {{"Hall L.wav", "Hall R.wav", "Room L.wav", "Room R.wav"}, "Hall L.wav", 1.0f, true, 2, {"Hall.tfx", "Room.tfx"}},
      {{"Hall L.wav", "Hall R.wav"}, "Hall L.wav", 1.0f, false, 2, {"Hall.tfx"}},
  };
  for (auto const& c : cases) {
    testing_support::temp_folder irs, out;
    for (auto const& n : c.irs) std::ofstream(irs.path() + "/" + n) << "x";
    recording_link link;
    link.index = 4;
    // At 0 the batch exports the current IR and does not step on; 0.5 is enough to step.
    link.current().ir1_toggle = c.ir1_toggle;
    link.current().ir2_toggle = 0.0f;
    link.current().ir1_topology = 1.0f / 3.0f;
    if (*c.start) link.set_path(ir1_a, irs.path() + "/" + c.start);
    testing_support::scripted_message_boxes boxes;
    boxes.answer_next(1);
    chosen_folder = out.path();
    set_file_dialog_provider(choose_folder, nullptr);
    int refreshes = 0;
    // The command leaves stepping to this callback. With pairing, the L and R files move together,
    // so four files give two presets.
    create_tfxs_from_current_ir_in_dir(
        link, [&](int slot) { step_ir_slot_half(link, slot == 1 ? ir1_a : ir2_a, true, c.pairing); },
        [&] { ++refreshes; });
    set_file_dialog_provider(nullptr, nullptr);
    // One refresh for the whole batch, even when nothing was written.
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text.rfind("Written " + std::to_string(c.count) + " files to " + out.path(), 0), 0u)
        << boxes.boxes()[1].text;
    std::size_t written = 0;
    // File names in a folder are unique, so finding each one in the list and matching the count
    // below proves both sets equal.
    for (auto const& e : std::filesystem::directory_iterator(out.path())) {
      ++written;
      EXPECT_NE(std::find(c.files.begin(), c.files.end(), e.path().filename().string()), c.files.end())
          << e.path();
      EXPECT_EQ(read_all(e.path().string())[56 + 2968], 0);
    }
    EXPECT_EQ(written, c.files.size());
  }
}

TEST(TfxExport, BatchStopsWhenTheUserSaysNoOrCancelsTheFolder) {
  recording_link link;
  testing_support::scripted_message_boxes boxes;
  // The no comes before a folder is asked for, so no dialog provider is installed yet.
  boxes.answer_next(0);
  create_tfxs_from_current_ir_in_dir(link, [](int) { FAIL(); }, [] { FAIL(); });
  EXPECT_EQ(boxes.boxes().size(), 1u);
  boxes.answer_next(1);
  chosen_folder = "";
  set_file_dialog_provider(choose_folder, nullptr);
  create_tfxs_from_current_ir_in_dir(link, [](int) { FAIL(); }, [] { FAIL(); });
  set_file_dialog_provider(nullptr, nullptr);
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_TRUE(link.blocks.empty());
}

}  // namespace
