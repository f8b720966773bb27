/*
 * Checks the chunk through which a host saves and restores the bank, and the comparison that tells
 * whether two programs differ. write_chunk stamps the bank and lays it out behind a 56-byte
 * header; restore_bank_from_chunk checks sizes first and then brings the data into the target,
 * correcting what is out of range; chunk_matches_bank compares without restoring. The tests follow
 * a bank through this round trip, then feed in short, mislabelled and hostile data. The wet lock
 * rule is tested last, directly on a bank.
 */
#include "host/state/host_chunk.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/program/program_words.h"
#include "host/state/bank_entry.h"
#include "host/state/program_compare.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/support/test_support.h"

namespace {

// memcpy because the offset need not be aligned for an int32_t. The caller makes sure that four
// bytes are there.
int32_t i32_at(unsigned char const* at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// A bank with recognisable content in every program, as an instance would hold it.
std::unique_ptr<program_bank> sample_bank() {
  auto bank = std::make_unique<program_bank>();
  for (int i = 0; i < programs_per_bank; ++i) {
    // Name, delay, room number and mix differ from program to program, so a record that ends up in
    // the wrong slot shows in a comparison.
    VST_Plugin_Program& p = (*bank)[i];
    set_program_name(p, "Program " + std::to_string(i));
    p.ir1_pre_delay = 0.01f * static_cast<float>(i);
    p.ir2_er_room_number = i;
    p.master_mix = 0.5f + 0.01f * static_cast<float>(i);
  }
  (*bank)[0].program_index = 7;
  return bank;
}

// The parts of the parameters object a bank entry touches, with nothing found on disk.
struct entry_fixture {
  std::unique_ptr<program_bank> bank = sample_bank();
  uint8_t ir_assigned = 1;
  lost_file_state lost;
  recent_ir_paths recent;
  // Points at this object's own recent, so a fixture that was moved would still refer to the old
  // one.
  lost_file_places places{&recent, {}};
  bank_entry_target target() { return {*bank, ir_assigned, lost, places, false}; }
};

TEST(ProgramCompare, OrderAndIntegerWordsCoverTheRecordAsStated) {
  // Counts how often each word is named, by the compare order or by the list of words left out. A
  // count of 0 means a forgotten word, 2 a word in both lists or named twice.
  std::vector<int> seen(program_word_count, 0);
  for (compared_words r : program_compare_order)
    for (int w = r.first; w <= r.last; ++w) ++seen[w];
  struct left_out {
    // First and last are both included: words 243 to 392 are 150 words, or 600 bytes, the size of
    // two path fields.
    int first, last;
  } const excluded[] = {{0, 5}, {243, 392}, {394, 400}, {434, 437}, {438, 441}, {493, 642}, {685, 707}, {741, 741}};
  for (left_out r : excluded)
    for (int w = r.first; w <= r.last; ++w) ++seen[w];
  for (int w = 0; w < program_word_count; ++w) EXPECT_EQ(seen[w], 1) << "word " << w;

  // The integer words are exactly the record's integer words among those compared.
  for (program_word_info const& info : program_words) {
    // By now the excluded words have been counted too, so a count of 1 does not separate them from
    // the compared ones; words 434 to 441 and 741 are therefore ruled out by number.
    bool const compared = seen[info.word] == 1 && !(info.word >= 434 && info.word <= 441) && info.word != 741;
    bool const listed = std::find(program_compare_int_words.begin(), program_compare_int_words.end(), info.word) !=
                        program_compare_int_words.end();
    if (compared) {
      EXPECT_EQ(listed, info.is_int) << info.name;
    }
  }
}

TEST(ProgramCompare, WhatCountsAsADifference) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  // equal is the expected verdict after one change to b. Integer words are compared as bits
  // because, read as a float, a small integer such as 17 is a subnormal number, which a thread
  // that flushes subnormals treats as zero.
  struct case_ {
    char const* what;
    void (*change)(VST_Plugin_Program&);
    bool equal;
  } const cases[] = {
      {"name", [](VST_Plugin_Program& p) { set_program_name(p, "Other"); }, true},
      {"IR path", [](VST_Plugin_Program& p) { set_program_path(p.ir2b_path, "/x.wav"); }, true},
      {"controller word", [](VST_Plugin_Program& p) { p.cc2_parameter = 5; }, true},
      {"mix lock", [](VST_Plugin_Program& p) { p.master_mix_lock_status = 1.0f; }, true},
      {"gain locked value", [](VST_Plugin_Program& p) { p.master_gain_locked_value = 0.9f; }, true},
      {"reserved word", [](VST_Plugin_Program& p) { p.reserved_685[3] = 77; }, true},
      {"build number", [](VST_Plugin_Program& p) { p.program_build = 1000; }, true},
      {"-0.0 for 0.0", [](VST_Plugin_Program& p) { p.ir1_pre_delay = -0.0f; }, true},
      {"pitch_mod_ir1_split_point", [](VST_Plugin_Program& p) { p.pitch_mod_ir1_split_point = 0.2f; }, false},
      {"pitch_mod_ir2_split_point", [](VST_Plugin_Program& p) { p.pitch_mod_ir2_split_point = 0.2f; }, false},
      {"master_ir1_ir2_mix_law", [](VST_Plugin_Program& p) { p.master_ir1_ir2_mix_law = 0.0f; }, false},
      {"program index", [](VST_Plugin_Program& p) { p.program_index = 3; }, false},
      {"integer word by its bits", [](VST_Plugin_Program& p) { p.ir2_delay_r_note_den = 17; }, false},
      {"stacked word", [](VST_Plugin_Program& p) { p.ir2_stacked_head_permit_mod = 0.0f; }, false},
  };
  for (auto const& c : cases) {
    VST_Plugin_Program a, b;
    // Fixes the sign of a's zero, so the row with -0.0 really compares two different bit patterns
    // that are equal as floats.
    a.ir1_pre_delay = 0.0f;
    c.change(b);
    EXPECT_EQ(compare_VST_Plugin_Program_struct(a, b), c.equal) << c.what;
  }
  VST_Plugin_Program a;
  a.ir1_width = nan;
  EXPECT_FALSE(compare_VST_Plugin_Program_struct(a, a)) << "a NaN equals nothing, not even itself";
}

TEST(HostChunk, HeaderAndDataAsStored) {
  auto bank = sample_bank();
  (*bank)[5].program_build = 1500;
  // The filler marks bytes that write_chunk leaves alone: those that still read 0xEE afterwards
  // belong to the host.
  std::vector<unsigned char> chunk(chunk_bytes, 0xEE);
  write_chunk(*bank, chunk.data());

  EXPECT_EQ(i32_at(&chunk[0]), 142656);
  EXPECT_EQ(i32_at(&chunk[4]), 1);
  for (int b = 8; b < 24; ++b) EXPECT_EQ(chunk[b], 0xEE) << "host's identifier byte " << b;
  // The name is stored with its length in front: 11 at byte 24, the characters in 25 to 35 and a
  // zero at 36.
  EXPECT_EQ(chunk[24], 11);
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(&chunk[25]), 11), "VST Plug-In");
  EXPECT_EQ(chunk[36], 0);
  for (int b = 37; b < 56; ++b) EXPECT_EQ(chunk[b], 0xEE) << "host's name byte " << b;
  // The bank itself is stamped, and the data are its bytes.
  for (VST_Plugin_Program const& p : *bank) EXPECT_EQ(p.program_build, 2101);
  // The data start right after the 56-byte header. Unlike saving a bank file, writing a chunk
  // changes the bank passed in, so the two are equal even for program 5, whose build was 1500.
  EXPECT_EQ(std::memcmp(&chunk[56], bank->data(), sizeof(program_bank)), 0);
  EXPECT_EQ(i32_at(&chunk[56 + 5 * 2972 + 2964]), 2101);
  // The current program is kept in a chunk, whereas a bank file gets index 0.
  EXPECT_EQ(i32_at(&chunk[56 + 2968]), 7) << "word 742 of the first record: the current program";

  EXPECT_TRUE(is_served_chunk_id(fourcc("All ")));
  EXPECT_TRUE(is_served_chunk_id(fourcc("elck")));
  for (char const* other : {"all ", "ELCK", "QlWv", "    "}) {
    char code[5];
    // Five bytes, so the terminator comes along: fourcc takes an array the size of a four-letter
    // literal.
    std::memcpy(code, other, 5);
    EXPECT_FALSE(is_served_chunk_id(fourcc(code))) << other;
  }
  // The first character goes into the top byte: 'A' is 41, 'l' is 6C and the space is 20. The
  // codes are case-sensitive, as "all " above shows.
  EXPECT_EQ(fourcc("All "), 0x416C6C20u);
}

TEST(HostChunk, RoundTripIsByteForByteAndComparesEqual) {
  testing_support::temp_preferences prefs;
  CreateDirectory(settings_folder_path());
  // With 0 or 1 the restore could rewrite the lock words of program 0, and the second chunk would
  // differ from the first.
  ASSERT_TRUE(set_wet_lock_in_registry(2));  // leaves the lock words alone
  entry_fixture saved;
  // Both buffers start as zeros, so the header bytes that write_chunk skips are equal and the
  // whole chunks can be compared.
  std::vector<unsigned char> first(chunk_bytes), second(chunk_bytes);
  write_chunk(*saved.bank, first.data());

  entry_fixture restored;
  *restored.bank = program_bank{};
  ASSERT_TRUE(restore_bank_from_chunk(restored.target(), first.data(), first.size()));
  EXPECT_EQ(restored.ir_assigned, 0);
  write_chunk(*restored.bank, second.data());
  EXPECT_EQ(first, second);
  EXPECT_TRUE(chunk_matches_bank(first.data(), first.size(), *restored.bank));

  (*restored.bank)[47].ir2_tail_length = 0.9f;
  // The change is in the last program, so a comparison that stopped early would miss it.
  EXPECT_FALSE(chunk_matches_bank(first.data(), first.size(), *restored.bank));
}

TEST(HostChunk, ShortOrLyingChunksAreRefusedWithoutReadingPastThem) {
  auto const bank = sample_bank();
  std::vector<unsigned char> good(chunk_bytes);
  program_bank copy = *bank;
  write_chunk(copy, good.data());

  // The size field and the bytes present have to suffice independently of each other. 142655 is
  // refused although all the data are there, and 142656 is refused when the last byte is missing.
  // For 0x7fffffff, adding the 56 header bytes would overflow a 32-bit int, and 55 bytes do not
  // even hold the header.
  struct case_ {
    char const* what;
    int32_t size_field;
    std::size_t available;
  } const cases[] = {
      {"size field one short", 142655, chunk_bytes},
      {"size field negative", -1, chunk_bytes},
      {"size field right, data cut short", 142656, chunk_bytes - 1},
      {"size field huge, header only", 0x7fffffff, chunk_header_bytes},
      {"not even a header", 142656, 55},
      {"nothing", 142656, 0},
  };
  for (auto const& c : cases) {
    // Exactly the bytes available, so a read past them is caught by the address sanitizer.
    std::vector<unsigned char> chunk(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.available));
    // Skipped for the empty chunk, which has no room for the field.
    if (c.available >= 4) std::memcpy(chunk.data(), &c.size_field, 4);
    entry_fixture target;
    program_bank const before = *target.bank;
    EXPECT_FALSE(restore_bank_from_chunk(target.target(), chunk.data(), chunk.size())) << c.what;
    EXPECT_EQ(std::memcmp(target.bank->data(), before.data(), sizeof(program_bank)), 0) << c.what;
    EXPECT_EQ(target.ir_assigned, 1) << c.what;
    EXPECT_FALSE(chunk_matches_bank(chunk.data(), chunk.size(), copy)) << c.what;
  }
  // A larger size field with the bytes there is a bank followed by more.
  std::vector<unsigned char> longer = good;
  longer.resize(chunk_bytes + 100);
  // 142656 + 100: the field counts the data after the header, so it agrees with the bytes present.
  // The surplus is no reason to refuse.
  int32_t const more = 142756;
  std::memcpy(longer.data(), &more, 4);
  entry_fixture target;
  EXPECT_TRUE(restore_bank_from_chunk(target.target(), longer.data(), longer.size()));
}

TEST(HostChunk, HostileBankRestoresSafely) {
  testing_support::temp_preferences prefs;
  testing_support::scripted_message_boxes boxes;
  float const nan = std::numeric_limits<float>::quiet_NaN();
  auto hostile = sample_bank();
  for (VST_Plugin_Program& p : *hostile) {
    p.ir1_gain = nan;
    p.ir2_pre_delay = std::numeric_limits<float>::infinity();
    // No terminator in any of the four fields, so reading one as a plain C string would run on
    // into the next member.
    for (char* field : {p.ir1a_path, p.ir1b_path, p.ir2a_path, p.ir2b_path}) std::memset(field, 'a', 300);
    std::memset(p.program_name, 'n', 24);
  }
  (*hostile)[0].program_index = -5;
  std::vector<unsigned char> chunk(chunk_bytes);
  write_chunk(*hostile, chunk.data());

  entry_fixture target;
  ASSERT_TRUE(restore_bank_from_chunk(target.target(), chunk.data(), chunk.size()));
  program_bank const& bank = *target.bank;
  EXPECT_EQ(bank[0].program_index, 0);
  for (VST_Plugin_Program const& p : bank) {
    EXPECT_EQ(program_path_text(p.ir1a_path), std::string(299, 'a'));
    EXPECT_EQ(program_path_text(p.ir2b_path), std::string(299, 'a'));
    // Unlike a path, a name may use all 24 bytes without a terminator, so it has to be read with a
    // length limit.
    EXPECT_EQ(program_name_text(p), std::string(24, 'n'));
    EXPECT_TRUE(std::isnan(p.ir1_gain)) << "kept for the engine, which plays it as its default";
  }
  // Unfindable files are asked about once, then (No) never again.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("Preset name: nnnnnnnnnnnnnnnnnnnnnnnn\n\nFile IR1a: aaa"), std::string::npos);
  EXPECT_EQ(target.lost.warning_pending, 0);
}

TEST(WetLock, SettingDecidesTheLockWordsOfProgramZero) {
  testing_support::temp_preferences prefs;
  // The first row needs the setting to be missing. Once a later row has stored a value it stays in
  // the store, so that row cannot be moved down.
  prefs.empty_store();  // nothing is set until the test sets it
  struct case_ {
    // The mix of the current program 3 is 0.4. Releasing a lock of 0.25 gives 0.25 * 0.8 + 0.75 *
    // 0.4 = 0.5 as the new locked value. With the lock already at 0 the same sum would give 0.4,
    // yet 0.8 has to stay, so that case is left untouched.
    int setting;  // -1: no such setting
    float loaded_lock;
    float lock, locked;
  } const cases[] = {
      {-1, 0.25f, 0.25f, 0.8f},
      {0, 0.25f, 0.0f, 0.25f * 0.8f + 0.75f * 0.4f},  // the mix as heard is kept, the lock released
      {0, 0.0f, 0.0f, 0.8f},                          // released already: a reopened session saves as saved
      {1, 0.25f, 1.0f, 1.0f},
      {2, 0.25f, 0.25f, 0.8f},
  };
  for (auto const& c : cases) {
    if (c.setting >= 0) set_wet_lock_in_registry(c.setting);
    auto bank = std::make_unique<program_bank>();
    (*bank)[0].master_mix_lock_status = c.loaded_lock;
    (*bank)[0].master_mix_locked_value = 0.8f;
    (*bank)[0].program_index = 3;
    (*bank)[3].master_mix = 0.4f;
    // The lock words belong to program 0 whichever program is current; program_index only decides
    // whose master_mix enters the sum.
    apply_wet_lock_rule(*bank);
    EXPECT_FLOAT_EQ((*bank)[0].master_mix_lock_status, c.lock) << c.setting;
    EXPECT_FLOAT_EQ((*bank)[0].master_mix_locked_value, c.locked) << c.setting;
  }
}

}  // namespace
