/*
 * Pins down the binary form of a program record and of the bank of 48 that holds it: where each
 * field lies, which word a parameter index reaches, the defaults, and how text, locks, copies and
 * clamping treat the bytes. The tests view a record as numbered 32-bit words, read with word_at
 * and float_at, while parameter_word leads from an index to a word and program_words lists the
 * named words with their type. The bank goes to a file as raw bytes, so a moved field would change
 * what stored banks mean.
 */
#include "engine/program/plugin_programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "engine/program/word_ranges.h"
#include "tests/support/test_support.h"

namespace {

// Reads word number `word`, that is the 4 bytes from 4 x word on, so it must be 0 to 742 in a
// record of 2972 bytes. The copy through memcpy keeps the bits as they are and breaks no aliasing
// rule.
uint32_t word_at(VST_Plugin_Program const& p, int word) {
  uint32_t w;
  std::memcpy(&w, reinterpret_cast<unsigned char const*>(&p) + 4 * word, 4);
  return w;
}

// Reinterprets the bits instead of converting the number, so 0x3f800000 reads as 1.0.
float float_at(VST_Plugin_Program const& p, int word) { return std::bit_cast<float>(word_at(p, word)); }

// std::mt19937 gives the same sequence for a seed on every platform, so a failing run can be
// repeated. Each draw supplies one byte, its lowest.
void fill_bytes(void* data, std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  auto* b = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(rng());
}

// Offsets are given in bytes, or as 4 x word for the words that other tests here use by number: 4
// x 468 is byte 1872.
TEST(ProgramRecord, FieldsSitAtTheirBytes) {
  struct case_ {
    std::size_t offset, expected;
  } const cases[] = {
      {offsetof(VST_Plugin_Program, program_name), 0},
      {offsetof(VST_Plugin_Program, master_gain), 24},
      {offsetof(VST_Plugin_Program, ir1a_path), 972},
      {offsetof(VST_Plugin_Program, ir1b_path), 1272},
      {offsetof(VST_Plugin_Program, master_ir1_ir2_mix_law), 1572},
      {offsetof(VST_Plugin_Program, ir2a_path), 1972},
      {offsetof(VST_Plugin_Program, ir2b_path), 2272},
      {offsetof(VST_Plugin_Program, ir1_tail_length), 2572},
      {offsetof(VST_Plugin_Program, ir1_type), 2956},
      {offsetof(VST_Plugin_Program, ir2_type), 2960},
      {offsetof(VST_Plugin_Program, program_build), 2964},
      {offsetof(VST_Plugin_Program, program_index), 2968},
      // The words that sit apart from their group.
      {offsetof(VST_Plugin_Program, ir2_delay_r_note_den), 4 * 708},
      {offsetof(VST_Plugin_Program, ir2_flt5_gain_to), 4 * 468},
      {offsetof(VST_Plugin_Program, ir2_flt5_gain_to_end), 4 * 470},
      {offsetof(VST_Plugin_Program, ir2_flt5_freq_to_end), 4 * 242},
      {offsetof(VST_Plugin_Program, ir1_tail_density), 4 * 646},
      {offsetof(VST_Plugin_Program, ir2_tail_diffusion), 4 * 649},
      {offsetof(VST_Plugin_Program, ir2_tail_length), 4 * 650},
      {offsetof(VST_Plugin_Program, flt2_gain), 4 * 103},
      {offsetof(VST_Plugin_Program, master_delay_r_tempo_lock), 4 * 734},
  };
  for (auto const& c : cases) EXPECT_EQ(c.offset, c.expected);
  // 2972 bytes are 743 words, and 48 records without gaps make 142656 bytes.
  EXPECT_EQ(sizeof(VST_Plugin_Program), 2972u);
  EXPECT_EQ(sizeof(program_bank), 142656u);
}

// No two indices may share a word, or setting one parameter would change another; the set refuses
// a word it has already seen. Words 0 to 5 hold the 24-byte name, and 741 and 742 hold the build
// and the index, so a parameter has to lie in 6 to 740.
TEST(ProgramRecord, EveryParameterIndexButTheSelectorHasOneWord) {
  std::set<int> words;
  for (int i = 0; i < parameter_count; ++i) {
    int const w = parameter_word(i);
    if (i == program_selector_parameter) {
      EXPECT_EQ(w, -1);
      continue;
    }
    ASSERT_GE(w, 6) << i;
    ASSERT_LT(w, 741) << i;
    EXPECT_TRUE(words.insert(w).second) << "index " << i << " shares word " << w;
  }
  // Indices just outside the parameters get -1 as well, the same answer as the selector.
  EXPECT_EQ(parameter_word(-1), -1);
  EXPECT_EQ(parameter_word(366), -1);

  // Fixed samples of the map, mostly where words and indices stop running in parallel.
  // parameter_value must point into the record it was given: index 188 has word 468 and so lies
  // 1872 bytes from its start.
  struct case_ {
    int index, word;
  } const cases[] = {{0, 6},     {1, 7},     {2, 149},   {20, 16},   {40, 647},  {74, 650},  {75, 649},
                     {79, 34},   {104, 59},  {130, 85},  {187, 242}, {188, 468}, {190, 470}, {214, 86},
                     {229, 103}, {230, 101}, {231, 102}, {232, 104}, {259, 131}, {285, 714}, {323, 709},
                     {329, 738}, {330, 440}, {331, 438}, {343, 655}, {345, 393}, {360, 678}, {365, 684}};
  VST_Plugin_Program p;
  for (auto const& c : cases) {
    EXPECT_EQ(parameter_word(c.index), c.word) << c.index;
    EXPECT_EQ(reinterpret_cast<unsigned char*>(parameter_value(p, c.index)) - reinterpret_cast<unsigned char*>(&p),
              4 * c.word);
  }
  // The selector has no word in the record, so a caller must expect a null pointer here.
  EXPECT_EQ(parameter_value(p, program_selector_parameter), nullptr);
}

// The regular blocks of the word map, rebuilt from their layout rules rather than from the record's own table.
TEST(ProgramRecord, RegularBlocksFollowTheirLayoutRules) {
  VST_Plugin_Program p;
  // Checks both sides of a word: that the index leads to it, and that a new record holds the
  // expected default there.
  auto expect = [&](int word, int index, float value) {
    EXPECT_EQ(parameter_word(index), word) << "index " << index;
    EXPECT_EQ(float_at(p, word), value) << "word " << word;
  };
  for (int slot = 0; slot < 2; ++slot) {
    // Indices run 45 ahead of words in this block: the first slot starts at word 34 and index 79,
    // the second at word 60 and index 105.
    int const eq = 34 + 26 * slot;  // master toggle, then five bands of toggle, mode, freq, gain, q
    expect(eq, eq + 45, 0.0f);
    for (int k = 1; k <= 5; ++k) {
      float const band[] = {0.0f, 0.0f, 0.2f * k, 0.5f, 0.5f};
      for (int j = 0; j < 5; ++j) expect(eq + 1 + 5 * (k - 1) + j, eq + 1 + 5 * (k - 1) + j + 45, band[j]);
      for (int j = 0; j < 6; ++j) {  // freq_to, _start, _end, gain_to, _start, _end
        // Six words a band and thirty a slot, with indices 55 below the words: slot 0, band 1
        // starts at word 186 and index 131.
        int word = 186 + 30 * slot + 6 * (k - 1) + j;
        int index = word - 55;
        // The rule would give words 243 to 245, but word 243 is byte 972, where ir1a_path begins.
        // Only the words move, to 468 to 470; the indices 188 to 190 carry on without a break.
        if (slot == 1 && k == 5 && j >= 3) {  // IR2 band 5's gain envelope sits apart
          word = 468 + j - 3;
          index = 188 + j - 3;
        }
        // The third word of each envelope triple is the end point and defaults to 1, the other two
        // to 0.
        expect(word, index, j % 3 == 2 ? 1.0f : 0.0f);
      }
      expect(414 + 5 * slot + k - 1, 191 + 5 * slot + k - 1, 0.0f);  // freq modulation shape
      expect(424 + 5 * slot + k - 1, 201 + 5 * slot + k - 1, 0.0f);  // gain modulation shape
    }
  }
  expect(86, 214, 0.0f);
  for (int k = 1; k <= 5; ++k) {
    // toggle, mode, freq, freq_mod, freq_mod_phase, gain, gain_mod, gain_mod_phase, q; band 2 keeps its gain
    // after the gain modulation words, and those three words have the indices 230, 231, 229.
    float const usual[] = {0.0f, 0.0f, 0.2f * k, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f};
    float const band2[] = {0.0f, 0.0f, 0.2f * k, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f};
    for (int j = 0; j < 9; ++j) {
      int const word = 87 + 9 * (k - 1) + j;
      // Band 2 has words 96 to 104, and j from 5 to 7 means words 101, 102 and 103. The usual step
      // of 128 would give them indices 229 to 231; instead they have 230, 231 and 229, so the gain
      // keeps the lowest index although its word comes last.
      bool const moved = k == 2 && j >= 5 && j <= 7;
      expect(word, moved ? (j == 7 ? 229 : 225 + j) : word + 128, k == 2 ? band2[j] : usual[j]);
    }
  }
  float const chorus[] = {0.25f, 0.75f, 1.0f, 0.8f, 0.5f, 0.5f, 0.5f, 0.0f};
  // The three blocks share one set of defaults. Their indices follow each other from 260 to 283,
  // while the words jump from 139 to 150.
  for (auto [word, index] : {std::pair{132, 260}, {150, 268}, {158, 276}})
    for (int j = 0; j < 8; ++j) expect(word + j, index + j, chorus[j]);
}

TEST(ProgramRecord, NewRecordHoldsTheDefaults) {
  VST_Plugin_Program p;
  EXPECT_EQ(program_name_text(p), "Default");
  for (auto* path : {p.ir1a_path, p.ir1b_path, p.ir2a_path, p.ir2b_path}) EXPECT_EQ(path[0], '\0');
  EXPECT_EQ(p.program_index, 0);
  EXPECT_EQ(p.program_build, program_build_number);

  // Compared for exact equality: a default is stored as the float nearest to its decimal value,
  // and no arithmetic may come between.
  struct float_case {
    int word;
    float value;
  } const floats[] = {
      {6, 0.5f},    {7, 1.0f},    {10, 1.0f},   {22, 0.0f},   {11, 0.3f},   {15, 1.0f},   {19, 1.0f},
      {20, 1.0f},   {37, 0.2f},   {57, 1.0f},   {38, 0.5f},   {39, 0.5f},   {89, 0.2f},   {125, 1.0f},
      {103, 0.5f},  {101, 0.0f},  {132, 0.25f}, {133, 0.75f}, {135, 0.8f},  {140, 0.125f}, {143, 1.0f},
      {188, 1.0f},  {191, 1.0f},  {187, 0.0f},  {470, 1.0f},  {468, 0.0f},  {393, 1.0f},  {402, 0.71f},
      {403, 0.05f}, {405, 0.3f},  {411, 1.0f},  {439, 1.0f},  {441, 0.5f},  {450, 0.2f},  {643, 0.36f},
      {645, 0.39f}, {649, 0.39f}, {650, 0.36f}, {657, 1.0f},  {659, 0.5f},  {663, 0.1f},  {668, 0.5f},
      {679, 1.0f},  {716, 120.0f}, {719, 0.05f}, {723, 0.71f}, {731, 0.45f}, {733, 1.0f},  {460, 120.0f},
      {463, 0.09f}, {476, 0.29f}, {486, 0.42f}, {709, 0.15f}, {710, 0.32f}, {712, 0.45f}, {738, 1.0f},
  };
  for (auto const& c : floats) EXPECT_EQ(float_at(p, c.word), c.value) << "word " << c.word;

  // These words hold whole numbers. Seen as floats, 16 would be a tiny denormal and -1 a NaN, so
  // they are compared as int32_t.
  struct int_case {
    int word;
    int32_t value;
  } const ints[] = {{434, 0},  {435, -1}, {437, -1}, {449, 0},  {644, 0},  {717, 3},  {718, 16}, {726, 5},
                    {461, 6},  {474, 16}, {473, 4},  {483, 7},  {492, 12}, {708, 16}, {739, 0},  {740, 0}};
  for (auto const& c : ints) EXPECT_EQ(static_cast<int32_t>(word_at(p, c.word)), c.value) << "word " << c.word;

  // Every normalised word lies in 0..1; only the six tempo words hold beats per minute.
  int tempos = 0;
  // A value of 120 marks a word as a tempo, its name must then agree, and any other float word has
  // to pass the 0 to 1 check. The count at the end catches a tempo that lost its default.
  for (auto const& w : program_words) {
    if (w.is_int) continue;
    float const v = float_at(p, w.word);
    if (v == 120.0f) {
      ++tempos;
      EXPECT_NE(std::strstr(w.name, "_tempo"), nullptr) << w.name;
    } else {
      EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << w.name;
    }
  }
  EXPECT_EQ(tempos, 6);
}

// Starts from random bytes so that whatever reset leaves alone can be told from what it writes.
// The reserved words, the build and the index must keep their random contents, the text fields
// must be rewritten to their last byte, and the other named words must equal those of a new
// record.
TEST(ProgramRecord, ResetWritesDefaultsAndWholeTextFieldsAndLeavesTheRest) {
  auto p = std::make_unique<VST_Plugin_Program>();
  fill_bytes(p.get(), sizeof(*p), 7);
  VST_Plugin_Program const before = *p;
  // Both lock fields get known values that differ from their defaults of 0 and 0.5, so the checks
  // after reset cannot pass by chance.
  p->master_gain_lock_status = 1.0f;
  p->master_gain_locked_value = 0.7f;
  p->reset();

  VST_Plugin_Program fresh;
  // Whole fields: no byte of the old name or paths stays behind to travel into saved files.
  EXPECT_EQ(std::string(p->program_name, program_name_bytes), std::string("Default") + std::string(17, '\0'));
  for (char const* path : {p->ir1a_path, p->ir1b_path, p->ir2a_path, p->ir2b_path})
    EXPECT_EQ(std::string(path, program_path_bytes), std::string(program_path_bytes, '\0'));
  EXPECT_EQ(std::memcmp(p->reserved_394, before.reserved_394, sizeof(p->reserved_394)), 0);
  EXPECT_EQ(std::memcmp(p->reserved_685, before.reserved_685, sizeof(p->reserved_685)), 0);
  EXPECT_EQ(p->program_build, before.program_build);
  EXPECT_EQ(p->program_index, before.program_index);
  EXPECT_EQ(p->master_gain_lock_status, 0.0f);
  EXPECT_EQ(p->master_gain_locked_value, 0.5f);
  for (auto const& w : program_words) {
    // Words 741 and 742 are the build and the index, which reset keeps and which therefore differ
    // from a new record.
    if (w.word >= 741) continue;
    EXPECT_EQ(word_at(*p, w.word), word_at(fresh, w.word)) << w.name;
  }
}

// The name may fill all 24 bytes and then has no terminating zero, so it must be read with a limit
// and not as a C string. A 25th letter is cut off. Paths follow another rule: one that does not
// fit is refused as a whole.
TEST(ProgramRecord, NameFieldHoldsAtMost24Bytes) {
  struct case_ {
    std::string given, read;
  } const cases[] = {
      {"Hall", "Hall"},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"", ""},
  };
  for (auto const& c : cases) {
    VST_Plugin_Program p;
    // Fills the field with a letter no case uses, so that a byte left over from the old name
    // shows.
    std::memset(p.program_name, 'z', sizeof(p.program_name));
    set_program_name(p, c.given);
    EXPECT_EQ(program_name_text(p), c.read);
    EXPECT_EQ(std::string(p.program_name, program_name_bytes),
              c.read + std::string(program_name_bytes - c.read.size(), '\0'))
        << "the old name's bytes stay behind";
    EXPECT_EQ(p.master_gain, 0.5f) << "name spilled into the next word";
  }

  VST_Plugin_Program p;
  // 299 characters are the most a path can have, since the field of 300 bytes keeps one for the
  // zero. The refused path of 300 must leave the former one in place.
  EXPECT_TRUE(set_program_path(p.ir1a_path, std::string(299, 'a')));
  EXPECT_EQ(program_path_text(p.ir1a_path).size(), 299u);
  EXPECT_FALSE(set_program_path(p.ir1a_path, std::string(300, 'b')));
  EXPECT_EQ(program_path_text(p.ir1a_path), std::string(299, 'a'));
  // Six characters over a path of 299: the other 294 bytes must become zero, not only the one
  // behind the text.
  EXPECT_TRUE(set_program_path(p.ir1a_path, "/b.wav"));
  EXPECT_EQ(std::string(p.ir1a_path, program_path_bytes), "/b.wav" + std::string(program_path_bytes - 6, '\0'));
  std::memset(p.ir2b_path, 'c', program_path_bytes);  // unterminated, as a damaged file might hold it
  // Reading has to stop at the end of the field, because the next byte, 2572, already belongs to
  // ir1_tail_length.
  EXPECT_EQ(program_path_text(p.ir2b_path).size(), 300u);
}

// The first argument is program 0, which holds the locks for the whole bank; the second is the
// program being played. The result is lock x locked + (1 - lock) x own value, so a lock of 0 gives
// the program's own value and a lock of 1 the locked one, for program 0 itself as well.
TEST(ProgramRecord, LocksOfProgramZeroDecideWhatEveryProgramPlays) {
  program_bank bank;
  bank[5].master_gain = 0.2f;
  bank[5].master_mix = 0.3f;
  EXPECT_EQ(effective_master_gain(bank[0], bank[5]), 0.2f);
  EXPECT_EQ(effective_master_mix(bank[0], bank[5]), 0.3f);
  bank[0].master_gain_lock_status = 1.0f;
  bank[0].master_gain_locked_value = 0.7f;
  bank[0].master_mix_lock_status = 1.0f;
  bank[0].master_mix_locked_value = 0.9f;
  for (int p : {0, 5, 47}) {
    EXPECT_EQ(effective_master_gain(bank[0], bank[p]), 0.7f);
    EXPECT_EQ(effective_master_mix(bank[0], bank[p]), 0.9f);
  }
  // A lock between off and on: lock x locked in single precision, the sum in double. Summed in single
  // precision these values come out one step higher (0.690000057).
  bank[0].master_gain_lock_status = bank[0].master_mix_lock_status = 0.3f;
  bank[0].master_gain_locked_value = bank[0].master_mix_locked_value = 0.9f;
  bank[5].master_gain = bank[5].master_mix = 0.6f;
  // In numbers: 0.3 x 0.9 + 0.7 x 0.6 = 0.27 + 0.42 = 0.69.
  float const want = static_cast<float>(static_cast<double>(0.3f * 0.9f) + (1.0 - 0.3f) * static_cast<double>(0.6f));
  EXPECT_EQ(want, 0.69f);
  EXPECT_EQ(effective_master_gain(bank[0], bank[5]), want);
  EXPECT_EQ(effective_master_mix(bank[0], bank[5]), want);
}

TEST(ProgramRecord, BankRoundTripsThroughAFileBitForBit) {
  auto bank = std::make_unique<program_bank>();
  fill_bytes(bank->data(), sizeof(program_bank), 11);
  // NaN payloads, signalling NaNs and negative zero must survive every copy.
  uint32_t const odd_words[] = {0x7f800001u, 0xffc00123u, 0x80000000u, 0x7fbfffffu};
  // Overwrites master_gain and the three words after it. The bits go in with memcpy because
  // passing them through a float could alter a signalling NaN.
  std::memcpy(&(*bank)[3].master_gain, odd_words, sizeof(odd_words));
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&(*bank)[17]) - reinterpret_cast<unsigned char*>(bank->data()),
            2972 * 17);

  testing_support::temp_folder folder;
  std::string const file = folder.path() + "/bank.bin";
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(bank->data(), 1, sizeof(program_bank), out), sizeof(program_bank));
  // Closing writes out what is still buffered, so it has to come before the file is opened for
  // reading.
  std::fclose(out);

  auto back = std::make_unique<program_bank>();
  FILE* in = std::fopen(file.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(std::fread(back->data(), 1, sizeof(program_bank), in), sizeof(program_bank));
  std::fclose(in);
  // Bytes are compared, not floats: a NaN is never equal to itself, and negative zero would pass
  // for zero.
  EXPECT_EQ(std::memcmp(back->data(), bank->data(), sizeof(program_bank)), 0);

  auto copy = std::make_unique<program_bank>();
  copy_bank(*copy, *back);
  // Puts record 3 over record 0 of the copy. The last check then compares the 47 records from 1
  // on, which a copy of the wrong size would disturb.
  copy_program((*copy)[0], (*back)[3]);
  EXPECT_EQ(std::memcmp(&(*copy)[0], &(*bank)[3], sizeof(VST_Plugin_Program)), 0);
  EXPECT_EQ(std::memcmp(&(*copy)[1], &(*bank)[1], sizeof(program_bank) - 2972), 0);
}

}  // namespace

namespace {

// Every named word's default lies in its range; the ranges that limit something are the ones the engine's
// objects accept.
TEST(ProgramWordRanges, DefaultsLieInTheirRanges) {
  VST_Plugin_Program p;
  for (program_word_info const& w : program_words) {
    word_range const r = program_word_range(w);
    // Integer words are read as signed, since -1 is a valid value for some of them.
    double const v = w.is_int ? double(static_cast<int32_t>(word_at(p, w.word))) : double(float_at(p, w.word));
    EXPECT_LE(r.low, v) << w.name;
    EXPECT_GE(r.high, v) << w.name;
  }
  // Samples of the ranges, found by name. cc2_parameter runs from -1 to 365, the last parameter
  // index.
  struct {
    char const* name;
    double low, high;
  } const rows[] = {{"ir1_gain", 0, 1},       {"master_delay_l_tempo", 30, 200}, {"ir2_tail_tint", 0, 12},
                    {"ir1_tail_density", 0, 6}, {"ir1_delay_l_note_den", 1, 64},  {"ir2_er_room_number", 0, 9},
                    {"ir1_type", 0, 2},       {"cc2_parameter", -1, 365}};
  for (auto const& row : rows)
    for (program_word_info const& w : program_words)
      if (std::string(w.name) == row.name) {
        EXPECT_EQ(program_word_range(w).low, row.low) << row.name;
        EXPECT_EQ(program_word_range(w).high, row.high) << row.name;
      }
}

// Random words over the whole float range: what the engine keeps is finite and within 0..1 for every normalised
// word, in-range words pass unchanged, non-finite ones become their defaults, and the tempos stay as stored.
TEST(ProgramWordRanges, ClampKeepsNormalisedWordsWithinZeroToOne) {
  std::mt19937 random(12);
  VST_Plugin_Program const defaults;
  for (int run = 0; run < 50; ++run) {
    VST_Plugin_Program p;
    for (program_word_info const& w : program_words)
      if (!w.is_int) {
        // Random bits, not random numbers: about one word in 256 has all its exponent bits set and
        // is infinite or NaN, so the 50 runs meet that branch many times. Integer words keep their
        // defaults.
        uint32_t const bits = static_cast<uint32_t>(random());
        std::memcpy(reinterpret_cast<unsigned char*>(&p) + 4 * w.word, &bits, 4);
      }
    // Taken before the clamp, which changes the record in place.
    VST_Plugin_Program const stored = p;
    clamp_program_words(p);
    for (program_word_info const& w : program_words) {
      if (w.is_int) continue;
      float const before = float_at(stored, w.word), after = float_at(p, w.word);
      SCOPED_TRACE(testing::Message() << w.name << " " << before);
      // The order of the branches is part of the rule: a tempo that is not finite gets its default
      // too, and only a finite one stays as stored. Unchanged words are compared by their bits, so
      // negative zero, which counts as in range, has to keep its sign. Beyond the range the nearer
      // limit is taken: -3 becomes 0 and 7 becomes 1.
      if (!std::isfinite(before))
        EXPECT_EQ(word_at(p, w.word), word_at(defaults, w.word));
      else if (!program_word_range(w).normalised || (before >= 0.0f && before <= 1.0f))
        EXPECT_EQ(word_at(p, w.word), word_at(stored, w.word));
      else
        EXPECT_EQ(after, before < 0.0f ? 0.0f : 1.0f);
    }
  }
}

}  // namespace
