/*
 * Checks the bank file format from both sides: the bytes that saving produces, and what loading
 * accepts, refuses and corrects. Saved files are taken apart by offset, and loaded ones are
 * written out by hand or altered byte by byte, so that writer and reader are not only tested
 * against each other. Loading goes through a bank_entry_target that refers to the fixture's bank
 * and flags. A successful load replaces the bank and clears ir_assigned; a refused one has to
 * leave both as they were, which the fixture checks against a copy taken beforehand.
 */
#include "host/state/fxb_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "host/state/bank_entry.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"

namespace {

// Each byte is widened to uint32_t before the shift, since a byte of 0x80 or more shifted by 24
// would not fit in an int. Example: 00 02 2D D8 gives 142808. The caller makes sure that four
// bytes are there.
uint32_t be32_at(std::vector<unsigned char> const& f, std::size_t at) {
  return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | uint32_t{f[at + 3]};
}

// Copied in the machine's own byte order, as the records are stored as raw memory; the result is
// the little-endian value on a little-endian machine. memcpy also avoids a misaligned read.
int32_t le32_at(std::vector<unsigned char> const& f, std::size_t at) {
  int32_t v;
  std::memcpy(&v, &f[at], 4);
  return v;
}

// Opening truncates, so a shorter file written to the same path keeps no tail of the longer one.
// The unnamed stream is closed at the end of the statement, so the file can be loaded right away.
void write_bytes(std::string const& path, std::vector<unsigned char> const& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

class FxbFile : public ::testing::Test {
 protected:
  FxbFile() { CreateDirectory(settings_folder_path()); }

  // The target refers to the fixture's members, so what a load changes can be read from bank and
  // ir_assigned afterwards.
  bank_entry_target target() { return {*bank, ir_assigned, lost, places, false}; }
  std::string file(char const* name) const { return folder.path() + "/" + name; }
  // Compares bytes rather than values, so a changed bit in a name, a path or a reserved word shows
  // too.
  bool bank_unchanged() const { return std::memcmp(bank->data(), before->data(), sizeof(program_bank)) == 0; }

  testing_support::temp_preferences prefs;
  testing_support::temp_folder folder;
  std::unique_ptr<program_bank> bank = [] {
    auto b = std::make_unique<program_bank>();
    set_program_name((*b)[0], "In use");
    (*b)[0].program_index = 4;
    return b;
  }();
  // Initialised from *bank, so it has to be declared after it. A test that edits bank before the
  // call under test has to refresh this copy.
  std::unique_ptr<program_bank> before = std::make_unique<program_bank>(*bank);
  uint8_t ir_assigned = 1;
  lost_file_state lost;
  recent_ir_paths recent;
  lost_file_places places{&recent, {}};
};

TEST_F(FxbFile, SavedBankHasTheStatedHeaderAndStampedRecords) {
  (*bank)[9].program_build = 1700;
  (*bank)[9].program_index = 31;
  *before = *bank;
  std::string const path = file("saved.fxb");
  ASSERT_TRUE(write_fxb_file(path, *bank));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // A 160-byte header and 48 records of 2972 bytes: 160 + 142656 = 142816. The size at offset 4
  // leaves out the first 8 bytes, hence 142808.
  ASSERT_EQ(f.size(), 142816u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "CcnK");
  EXPECT_EQ(be32_at(f, 4), 142808u);
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12), "FBCh");
  EXPECT_EQ(be32_at(f, 12), 1u);
  EXPECT_EQ(std::string(f.begin() + 16, f.begin() + 20), "519q");
  EXPECT_EQ(be32_at(f, 20), 0u);
  EXPECT_EQ(be32_at(f, 24), 48u);
  EXPECT_EQ(be32_at(f, 28), 0u);
  for (std::size_t b = 32; b < 156; ++b) ASSERT_EQ(f[b], 0) << b;
  EXPECT_EQ(be32_at(f, 156), 142656u);
  for (int i = 0; i < 48; ++i) {
    // The last two words of each record are stamped on saving: build 2101 and index 0. Program 9
    // starts at 160 + 9 * 2972 = 26908, so its build 1700 is replaced at offset 29872 and its
    // index 31 at 29876.
    EXPECT_EQ(le32_at(f, 160 + 2972 * i + 2964), 2101) << i;
    EXPECT_EQ(le32_at(f, 160 + 2972 * i + 2968), 0) << i;
  }
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(&f[160])), "In use");
  EXPECT_TRUE(bank_unchanged()) << "saving works on a copy";
}

TEST_F(FxbFile, HandWrittenFileLoads) {
  // The layout written out field by field, not by our writer: a bank whose program 2 has its own settings.
  std::vector<unsigned char> f;
  auto code = [&](char const* c) { f.insert(f.end(), c, c + 4); };
  auto be = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<unsigned char>(v >> s));
  };
  // The comma operator runs these from left to right, which fixes the order of the fields. Eight
  // fields of 4 bytes fill the first 32 bytes; zeros follow up to 156, where the data size goes.
  code("CcnK"), be(142808), code("FBCh"), be(1), code("519q"), be(0), be(48), be(0);
  f.resize(156, 0), be(142656);
  ASSERT_EQ(f.size(), 160u);
  for (int i = 0; i < 48; ++i) {
    VST_Plugin_Program p;
    std::snprintf(p.program_name, sizeof p.program_name, "Hand %d", i);
    if (i == 2) p.ir2_tail_length = 0.75f, p.ir1_delay_l_note_num = 5;
    auto const* bytes = reinterpret_cast<unsigned char const*>(&p);
    f.insert(f.end(), bytes, bytes + sizeof p);
  }
  std::string const path = file("hand.fxb");
  write_bytes(path, f);

  ASSERT_EQ(load_bank_from_fxb_file(target(), path.c_str()), fxb_read_status::ok);
  EXPECT_EQ(program_name_text((*bank)[47]), "Hand 47");
  EXPECT_EQ((*bank)[2].ir2_tail_length, 0.75f);
  EXPECT_EQ((*bank)[2].ir1_delay_l_note_num, 5);
  // The bank in use had index 4, so 0 shows that the word came from the file.
  EXPECT_EQ((*bank)[0].program_index, 0);
  EXPECT_EQ(ir_assigned, 0);
}

// The accepted sizes are 142816 bytes and the same with two bytes of padding, 142818. The sizes
// just around them, 142815, 142817 and 142819, are refused, so the check is for equality and not
// for a minimum.
TEST_F(FxbFile, SizesOtherThanTheTwoAreRefusedAndNothingChanges) {
  std::vector<unsigned char> const good = make_fxb_file(program_bank{});
  // The fixed seed gives the same junk in each run, so a failure can be repeated.
  std::mt19937 random(11);
  auto junk = [&](std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
  };
  struct case_ {
    char const* what;
    std::vector<unsigned char> bytes;
    fxb_read_status expected;
  } const cases[] = {
      {"truncated by one", {good.begin(), good.end() - 1}, fxb_read_status::wrong_size},
      {"header only", {good.begin(), good.begin() + 160}, fxb_read_status::wrong_size},
      {"empty", {}, fxb_read_status::wrong_size},
      {"142,817 bytes", junk(142817), fxb_read_status::wrong_size},
      {"142,819 bytes", junk(142819), fxb_read_status::wrong_size},
      {"oversized", junk(300000), fxb_read_status::wrong_size},
      {"small junk", junk(1000), fxb_read_status::wrong_size},
  };
  for (auto const& c : cases) {
    std::string const path = file("refused.fxb");
    write_bytes(path, c.bytes);
    EXPECT_EQ(load_bank_from_fxb_file(target(), path.c_str()), c.expected) << c.what;
    EXPECT_TRUE(bank_unchanged()) << c.what;
    EXPECT_EQ(ir_assigned, 1) << c.what;
    EXPECT_EQ(fxb_load_failure_text(path), "Preset bank file could not be loaded.");
  }
  EXPECT_EQ(load_bank_from_fxb_file(target(), file("none.fxb").c_str()), fxb_read_status::missing);
  // A folder gives the same status as a path where nothing exists.
  EXPECT_EQ(load_bank_from_fxb_file(target(), folder.path().c_str()), fxb_read_status::missing);
  EXPECT_TRUE(bank_unchanged());
  EXPECT_EQ(ir_assigned, 1);
  // The message is chosen from the path passed in: this name contains x64 and gets the longer
  // text, while refused.fxb above gets the plain one.
  EXPECT_EQ(fxb_load_failure_text("/banks/old x64 set.fxb"),
            "Preset bank file could not be loaded. Note that 32-bit (x86) preset files can now be used with Halvane "
            "64-bit (x64).");
}

// A FIFO, a device or a folder under a bank's name is refused as no bank file, without waiting for a writer.
TEST_F(FxbFile, SpecialFilesAreRefusedWithoutBlocking) {
  testing_support::special_files special(folder.path(), ".fxb");
  ASSERT_TRUE(special.made());
  for (auto const& e : special.entries()) {
    SCOPED_TRACE(e.kind);
    EXPECT_EQ(load_bank_from_fxb_file(target(), e.path.c_str()), fxb_read_status::missing);
    EXPECT_TRUE(bank_unchanged());
    EXPECT_EQ(ir_assigned, 1);
  }
  // Asked once after the loop, so it covers the loads of all the entries.
  EXPECT_FALSE(special.blocked());
}

TEST_F(FxbFile, PaddedFilesAndForeignHeadersLoadAndAreSanitised) {
  // Has to be stored before the load, because the rule is applied as part of it and overrides the
  // lock status 0 in the file.
  ASSERT_TRUE(set_wet_lock_in_registry(1));
  auto stored = std::make_unique<program_bank>();
  (*stored)[0].program_index = 48;
  (*stored)[6].program_build = 1412;  // older build: delays reset on upgrade
  (*stored)[6].master_delay_l_wet = 0.2f;
  (*stored)[0].master_mix_lock_status = 0.0f;
  // Fills the whole 300-byte field and leaves no terminator. After the load 299 characters remain,
  // the last byte being needed for the terminator.
  std::memset((*stored)[3].ir2a_path, 'z', 300);
  std::vector<unsigned char> f = make_fxb_file(*stored);
  // make_fxb_file stamps build and index: put back what an older writer left there.
  auto put = [&](std::size_t at, int32_t v) { std::memcpy(&f[at], &v, 4); };
  // Record 6 starts at 160 + 6 * 2972 = 17992, and its build word lies 2964 bytes further, at
  // 20956. An old build has to be in the file for the upgrade to reset the delay from 0.2 to 0.71.
  put(160 + 2972 * 6 + 2964, 1412);
  put(160 + 2968, 48);
  std::memcpy(&f[0], "JUNKJUNK", 8);  // the header is not examined
  f.push_back(0xAB), f.push_back(0xCD);  // two extra bytes, never read
  std::string const path = file("padded.fxb");
  write_bytes(path, f);

  // Has to exist before the load, which asks about the path of z's that leads to no file.
  testing_support::scripted_message_boxes boxes;
  ASSERT_EQ(load_bank_from_fxb_file(target(), path.c_str()), fxb_read_status::ok);
  EXPECT_EQ((*bank)[0].program_index, 0);
  EXPECT_EQ((*bank)[6].program_build, 2101);
  EXPECT_EQ((*bank)[6].master_delay_l_wet, 0.71f);
  EXPECT_EQ(program_path_text((*bank)[3].ir2a_path), std::string(299, 'z'));
  EXPECT_EQ((*bank)[0].master_mix_lock_status, 1.0f) << "WetLock 1 locks the mix fully wet after any load";
  EXPECT_EQ((*bank)[0].master_mix_locked_value, 1.0f);
  EXPECT_EQ(boxes.boxes().size(), 1u) << "the unfindable path is asked about";
}

}  // namespace
