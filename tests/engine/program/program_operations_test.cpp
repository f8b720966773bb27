/*
 * Checks the operations on the plugin's program record by treating it as a flat array of 4-byte
 * words. The pattern in the copy, reset, swap and paste tests is to give the words distinct marks,
 * run one operation on a copy, then compare the set of words that changed, and the place each
 * value came from, with hand-written word groups. Upgrade tests instead set a few named fields and
 * a stored build number, then look at what the upgrade made of them. The mapping tests check pure
 * conversions from a stored 0 to 1 value to codes, rates and display texts. Text fields sit
 * outside the word comparison and need string checks of their own.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/program/plugin_programs.h"
#include "engine/program/program_clipboards.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/support/test_support.h"

namespace {

using program = VST_Plugin_Program;
using word_set = std::set<int>;

// Copies the raw bytes instead of reading a float, so integer fields can be compared the same way
// and a NaN equals itself. There is no range check: w must lie between 0 and program_word_count -
// 1.
uint32_t bits_of(program const& p, int w) {
  uint32_t b;
  std::memcpy(&b, reinterpret_cast<unsigned char const*>(&p) + 4 * w, 4);
  return b;
}

void put_bits(program& p, int w, uint32_t b) { std::memcpy(reinterpret_cast<unsigned char*>(&p) + 4 * w, &b, 4); }

// Words of the four path fields and the name, which the marks below leave as texts.
bool is_text_word(int w) { return w < 6 || (w >= 243 && w < 393) || (w >= 493 && w < 643); }

// A record whose every word holds a value of its own (1000 + word as a float), with paths "1A", "1B", "2A",
// "2B" and the name "Mine", so that each change shows where it came from.
program marked() {
  // Starts from a default record, so the text words that the loop skips are already initialised
  // before the strings go in.
  program p;
  // Whole numbers of this size are exact as floats, so no two marks collide. Integer fields
  // receive the float's bit pattern too: word 727 holds the bits of 1727.0f, not the integer 1727.
  // The reset tests also rely on a mark differing from the field's default, or the reset would not
  // show as a change.
  for (int w = 0; w < program_word_count; ++w)
    if (!is_text_word(w)) put_bits(p, w, std::bit_cast<uint32_t>(1000.0f + w));
  // strcpy stops at its terminator, so the whole name field is cleared first to leave no bytes of
  // the default name behind "Mine".
  std::memset(p.program_name, 0, sizeof p.program_name);
  std::strcpy(p.program_name, "Mine");
  std::strcpy(p.ir1a_path, "1A");
  std::strcpy(p.ir1b_path, "1B");
  std::strcpy(p.ir2a_path, "2A");
  std::strcpy(p.ir2b_path, "2B");
  return p;
}

// Returns the words whose bits differ. A word rewritten with the same bits does not count, and
// text words are left out, which is why callers compare paths and name separately.
word_set changed_words(program const& before, program const& after) {
  word_set s;
  for (int w = 0; w < program_word_count; ++w)
    if (!is_text_word(w) && bits_of(before, w) != bits_of(after, w)) s.insert(w);
  return s;
}

// Both ends of a range are included, so {10, 10} is one word and {13, 21} is nine. Overlapping
// ranges merge, since the result is a set.
word_set words(std::initializer_list<std::pair<int, int>> ranges) {
  word_set s;
  for (auto [a, b] : ranges)
    for (int w = a; w <= b; ++w) s.insert(w);
  return s;
}

// Set union. The left operand is taken by value, so building an expected set never alters the
// constant group tables.
word_set operator+(word_set a, word_set const& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The word groups of each slot, written out independently of the code under test.
struct slot_groups {
  // The groups are separate because the operations cover different mixes of them: the pushes leave
  // out sts, the swap leaves out stacked and sts, and the slot resets take both.
  word_set core, mixer, eq, noise, chorus, delay, pitch, stacked, sts, er, tail;
};

// Initialisation is by position, so the entries must stay in the order of the slot_groups fields.
// Words that both slots share, such as 173, are in neither table.
slot_groups const ir1 = {
    words({{10, 10}, {13, 21}, {143, 143}, {145, 145}, {147, 147}, {174, 179}, {412, 412}, {442, 442}, {739, 739}}),
    words({{11, 12}, {166, 167}, {171, 171}}),
    words({{34, 59}, {186, 215}, {414, 418}, {424, 428}}),
    words({{655, 655}, {657, 657}, {659, 659}, {661, 661}}),
    words({{150, 157}}),
    words({{458, 467}, {471, 479}, {735, 736}}),
    words({{663, 669}}),
    words({{677, 680}}),
    words({{401, 405}}),
    words({{444, 450}}),
    words({{643, 648}}),
};

// There is no fixed offset from the IR1 words. The delay group, for instance, has 21 words in both
// slots, but here they split as 13 + 6 + 2 and for IR1 as 10 + 9 + 2. That is why twins are found
// by name.
slot_groups const ir2 = {
    words({{22, 22}, {25, 33}, {144, 144}, {146, 146}, {148, 148}, {180, 185}, {413, 413}, {443, 443}, {740, 740}}),
    words({{23, 24}, {168, 169}, {172, 172}}),
    words({{60, 85}, {216, 242}, {468, 470}, {419, 423}, {429, 433}}),
    words({{656, 656}, {658, 658}, {660, 660}, {662, 662}}),
    words({{158, 165}}),
    words({{480, 492}, {708, 713}, {737, 738}}),
    words({{670, 676}}),
    words({{681, 684}}),
    words({{406, 410}}),
    words({{451, 457}}),
    words({{649, 654}}),
};

// Built from program_words on the first call and reused after that, since twin looks names up for
// word after word.
std::map<int, std::string> const& name_of_word() {
  static std::map<int, std::string> const names = [] {
    std::map<int, std::string> m;
    for (auto const& info : program_words) m[info.word] = info.name;
    return m;
  }();
  return names;
}

// The word of the other slot with the same name.
int twin(int w) {
  // at() throws for a word without a name, so a wrong number in a group table stops the test
  // instead of going unnoticed.
  std::string name = name_of_word().at(w);
  auto at = name.find("ir1");
  // Must be worked out before the next line reuses the search position. It also decides the
  // direction of the replacement.
  bool const from_ir1 = at != std::string::npos;
  if (!from_ir1) at = name.find("ir2");
  // Only the first match is replaced. A name with neither "ir1" nor "ir2" leaves the position at
  // npos, and replace then throws std::out_of_range.
  name.replace(at, 3, from_ir1 ? "ir2" : "ir1");
  for (auto const& [word, n] : name_of_word())
    if (n == name) return word;
  // ADD_FAILURE records the failure without ending the test, so a value still has to be returned;
  // -1 is no word number and cannot match an entry of the other slot's group.
  ADD_FAILURE() << "no twin for word " << w;
  return -1;
}

// Validates the hand-written tables that the later tests depend on: renaming each IR1 word must
// give exactly the IR2 group of the same kind. A word missing from either side, or put in the
// wrong group, makes the two sets differ.
TEST(ProgramGroups, EveryWordHasItsTwinInTheOtherSlotsGroup) {
  auto const check = [](word_set const& a, word_set const& b) {
    word_set twins;
    for (int w : a) twins.insert(twin(w));
    EXPECT_EQ(twins, b);
  };
  // Walks the groups through pointers to members, so a field added to slot_groups is checked only
  // once it is listed here as well.
  for (auto member : {&slot_groups::core, &slot_groups::mixer, &slot_groups::eq, &slot_groups::noise,
                      &slot_groups::chorus, &slot_groups::delay, &slot_groups::pitch, &slot_groups::stacked,
                      &slot_groups::sts, &slot_groups::er, &slot_groups::tail})
    check(ir1.*member, ir2.*member);
}

// The flags name the optional groups a push is expected to cover. Core, stacked, er and tail are
// expected in every case and have no flag.
struct push_case {
  char const* name;
  void (program::*op)();
  int from;  // 1 or 2
  bool mixer, effects, noise;
};

TEST(ProgramOperations, PushCopiesEachCoveredWordOntoItsTwinAndNothingElse) {
  push_case const cases[] = {
      {"push_ir1_to_ir2", &program::push_ir1_to_ir2, 1, true, true, true},
      {"push_ir1_to_ir2_except_mixer", &program::push_ir1_to_ir2_except_mixer, 1, false, true, true},
      {"push_ir1_to_ir2_except_eq...", &program::push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod, 1, true,
       false, false},
      {"push_ir1_to_ir2_except_eq..._and_mixer",
       &program::push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer, 1, false, false, false},
      {"push_ir2_to_ir1", &program::push_ir2_to_ir1, 2, true, true, true},
      {"push_ir2_to_ir1_except_mixer", &program::push_ir2_to_ir1_except_mixer, 2, false, true, true},
      {"push_ir2_to_ir1_except_eq...", &program::push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod, 2, true,
       false, false},
      {"push_ir2_to_ir1_except_eq..._and_mixer",
       &program::push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer, 2, false, false, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Expectations are written in terms of the destination slot; the source of each word is found
    // through twin. With from == 1 the changed words must be those of ir2.
    slot_groups const& to = c.from == 1 ? ir2 : ir1;
    // sts is in no variant's expected set, so a push that touched it would fail the comparison
    // below.
    word_set expected = to.core + to.stacked + to.er + to.tail;
    if (c.mixer) expected = expected + to.mixer;
    if (c.effects) expected = expected + to.eq + to.chorus + to.delay + to.pitch;
    if (c.noise) expected = expected + to.noise;
    program const before = marked();
    program after = before;
    (after.*c.op)();
    // Both checks are needed: this one proves that nothing outside the expected words moved, the
    // loop after it that each word received its twin's value and not some other one.
    EXPECT_EQ(changed_words(before, after), expected);
    for (int w : expected) EXPECT_EQ(bits_of(after, w), bits_of(before, twin(w))) << "word " << w;
    EXPECT_STREQ(after.program_name, "Mine");
    // changed_words skips text words, so the destination's two paths are compared here. They
    // follow the push in every variant, including those without the mixer.
    char const* a = c.from == 1 ? after.ir2a_path : after.ir1a_path;
    char const* b = c.from == 1 ? after.ir2b_path : after.ir1b_path;
    EXPECT_STREQ(a, c.from == 1 ? "1A" : "2A");
    EXPECT_STREQ(b, c.from == 1 ? "1B" : "2B");
  }
}

// Ties the word numbers to field names, so a mistake shared by the tables and the name lookup
// would still show. The tail fields do not run in the same order in both slots: word 650 comes
// from 643, but 649 from 645. The two sts toggles keep their own marks.
TEST(ProgramOperations, PushCopiesTailAndPitchWordsByName) {
  program p = marked();
  p.push_ir1_to_ir2();
  EXPECT_EQ(p.ir2_tail_length, 1643.0f);     // word 650 from 643
  EXPECT_EQ(p.ir2_tail_diffusion, 1645.0f);  // word 649 from 645
  EXPECT_EQ(p.pitch_mod_ir2_split_point, 1663.0f);
  EXPECT_EQ(p.ir1_sts_toggle, 1401.0f);
  EXPECT_EQ(p.ir2_sts_toggle, 1406.0f);
}

// The flags work as in push_case, but there is none for noise, because every slot reset is
// expected to cover it.
struct reset_case {
  char const* name;
  void (program::*op)();
  int slot;
  bool mixer, effects;
};

TEST(ProgramOperations, SlotResetsWriteDefaultsRenameAndEmptyTheSlotsPaths) {
  reset_case const cases[] = {
      {"reset_ir1", &program::reset_ir1, 1, true, true},
      {"reset_ir2", &program::reset_ir2, 2, true, true},
      {"reset_ir1_except_eq...", &program::reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod, 1, true, false},
      {"reset_ir2_except_eq...", &program::reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod, 2, true, false},
      {"reset_ir1_except_..._mixer", &program::reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer, 1,
       false, false},
      {"reset_ir2_except_..._mixer", &program::reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer, 2,
       false, false},
  };
  program const defaults;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    slot_groups const& g = c.slot == 1 ? ir1 : ir2;
    // Wider than the fixed part of a push: noise and sts are reset in every variant.
    word_set expected = g.core + g.noise + g.stacked + g.sts + g.er + g.tail;
    if (c.mixer) expected = expected + g.mixer + word_set{173};  // ir1_ir2_chain
    // Word 411 goes the opposite way to the mixer words: it is expected to change only in the
    // variants that leave the mixer alone, so reset_ir1 must keep its mark of 1411.
    if (!c.mixer) expected.insert(411);                          // master_mixer_modulation_order
    if (c.effects) expected = expected + g.eq + g.chorus + g.delay + g.pitch;
    program const before = marked();
    program after = before;
    (after.*c.op)();
    EXPECT_EQ(changed_words(before, after), expected);
    for (int w : expected) {
      // Only the comparison with the default is skipped. Word 22 is in the core group, so it must
      // still have changed from its mark of 1022.
      if (w == 22) continue;  // ir2_toggle, below
      EXPECT_EQ(bits_of(after, w), bits_of(defaults, w)) << "word " << w;
    }
    if (c.slot == 2) {
      EXPECT_EQ(after.ir2_toggle, 1.0f);  // resetting IR2 switches it on
    }
    // Even a reset of one slot renames the whole program, unlike the section resets, which keep
    // the name.
    EXPECT_STREQ(after.program_name, "Default");
    EXPECT_STREQ(c.slot == 1 ? after.ir1a_path : after.ir2a_path, "");
    EXPECT_STREQ(c.slot == 1 ? after.ir1b_path : after.ir2b_path, "");
    // The other slot's A path must survive, which shows that the reset emptied only its own slot's
    // paths.
    EXPECT_STREQ(c.slot == 1 ? after.ir2a_path : after.ir1a_path, c.slot == 1 ? "2A" : "1A");
  }
}

// Each section reset must write its own words and nothing else. The mixer section is not tied to
// one slot: it takes the mixer groups of both as well as ten shared words.
TEST(ProgramOperations, SectionResetsWriteDefaultsOfTheirWordsOnly) {
  struct section_case {
    char const* name;
    void (program::*op)();
    word_set words;
  };
  section_case const cases[] = {
      {"reset_delay_master", &program::reset_delay_master, words({{714, 734}})},
      {"reset_delay_ir1", &program::reset_delay_ir1, ir1.delay},
      {"reset_delay_ir2", &program::reset_delay_ir2, ir2.delay},
      {"reset_chorus_post", &program::reset_chorus_post, words({{132, 139}})},
      {"reset_chorus_ir1", &program::reset_chorus_ir1, ir1.chorus},
      {"reset_chorus_ir2", &program::reset_chorus_ir2, ir2.chorus},
      {"reset_post_eq", &program::reset_post_eq, words({{86, 131}, {140, 141}})},
      {"reset_ir1_eq", &program::reset_ir1_eq, ir1.eq},
      {"reset_ir2_eq", &program::reset_ir2_eq, ir2.eq},
      {"reset_mixer", &program::reset_mixer,
       word_set{6, 7, 8, 9, 393, 411, 149, 170, 142, 173} + ir1.mixer + ir2.mixer},
  };
  program const defaults;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    program const before = marked();
    program after = before;
    (after.*c.op)();
    EXPECT_EQ(changed_words(before, after), c.words);
    for (int w : c.words) {
      if (w == 7) continue;  // master_mix, below
      EXPECT_EQ(bits_of(after, w), bits_of(defaults, w)) << "word " << w;
    }
    EXPECT_STREQ(after.program_name, "Mine");
  }
  // reset_mixer sets the mix to 0.5, while a full reset sets 1.0. Running both on the same record
  // shows that reset replaces the 0.5 left by the first call.
  program p = marked();
  p.reset_mixer();
  EXPECT_EQ(p.master_mix, 0.5f);
  p.reset();
  EXPECT_EQ(p.master_mix, 1.0f);
}

TEST(ProgramOperations, SwapExchangesSlotsButKeepsStackedStsAndTheIntegerChoices) {
  program const before = marked();
  program after = before;
  after.swap_ir1_ir2_everything();
  // These fourteen words belong to the delay, er and tail groups of the two slots but stay where
  // they are in a swap. Word 461, for example, must still hold the mark 1461 afterwards.
  word_set const kept = {461, 462, 473, 474, 483, 484, 492, 708, 449, 456, 644, 646, 651, 652};
  word_set expected;
  for (slot_groups const* g : {&ir1, &ir2})
    expected = expected + g->core + g->mixer + g->eq + g->noise + g->chorus + g->pitch + g->delay + g->er + g->tail;
  // The groups are added whole and the exceptions removed afterwards, so the word tables need no
  // special entries for the swap.
  for (int w : kept) expected.erase(w);
  EXPECT_EQ(changed_words(before, after), expected);
  for (int w : expected) EXPECT_EQ(bits_of(after, w), bits_of(before, twin(w))) << "word " << w;
  // One path is checked in each direction: IR2's A path must reach IR1, and IR1's B path must
  // reach IR2.
  EXPECT_STREQ(after.ir1a_path, "2A");
  EXPECT_STREQ(after.ir2b_path, "1B");
  EXPECT_STREQ(after.program_name, "Mine");
}

// The upgrade reads the "WetLock" setting: every upgrade test runs with its own, initially empty, preferences.
class ProgramUpgrade : public ::testing::Test {
 protected:
  testing_support::temp_preferences prefs;
};

// Upgrade: a record that shows every step it receives. Each step's probe word starts at a value the step changes.
program upgrade_probe(int build) {
  // The number beside each field is the step that steps_seen reports for it, so the two functions
  // must be changed together. Fields not set here keep their defaults.
  program p;
  p.program_build = build;
  p.ir1_flt1_freq_to_end = 0.3f;  // 1
  p.program_index = 7;            // 2
  p.ir1_delay_dry = 0.3f;         // 3
  p.ir1_type = 2;                 // 4
  p.ir1_width = 0.3f;             // 5
  p.master_gain = 0.25f;          // 6
  p.master_gain_lock_status = 1.0f;
  p.master_mix = 0.3f;  // 7
  p.master_mix_lock_status = 1.0f;
  p.cc1_parameter = 5;              // 8
  p.ir1_tail_length = 0.9f;         // 9
  p.ir1_tail_diffusion = 0.25f;     // 10
  p.ir1_flt1_freq_mod_shape = 0.3f;  // 11
  p.ir1_cross_channel = 0.3f;       // 12
  p.master_mixer_modulation_order = 0.3f;  // 13
  p.ir1_sts_relative_gain = 0.3f;   // 14
  p.ir1_sts_toggle = 1.0f;          // 15
  p.ir1_additive_noise_wet = 0.3f;  // 16
  p.pitch_mod_ir1_split_point = 0.3f;  // 17
  p.ir1_stacked_rate = 0.3f;        // 18
  return p;
}

// Reads the steps back from their results. Where a step writes a known value the test is for that
// value; steps 6 and 13 are recognised by any change from the probe's starting value.
std::set<int> steps_seen(program const& p) {
  std::set<int> s;
  if (p.ir1_flt1_freq_to_end == 1.0f) s.insert(1);
  if (p.program_index == 0) s.insert(2);
  if (p.ir1_delay_dry == 1.0f) s.insert(3);
  if (p.ir1_type == 0) s.insert(4);
  if (p.ir1_width == 0.5f) s.insert(5);
  if (p.master_gain != 0.25f) s.insert(6);
  // Works only while no WetLock setting of 1 is stored: with it, step 7 leaves the lock at 1 and
  // would not be reported.
  if (p.master_mix_lock_status == 0.0f) s.insert(7);
  if (p.cc1_parameter == -1) s.insert(8);
  if (p.ir1_tail_length == 0.36f) s.insert(9);
  if (p.ir1_tail_diffusion == 0.75f) s.insert(10);
  if (p.ir1_flt1_freq_mod_shape == 0.0f) s.insert(11);
  if (p.ir1_cross_channel == 0.0f) s.insert(12);
  if (p.master_mixer_modulation_order != 0.3f) s.insert(13);
  if (p.ir1_sts_relative_gain == 0.71f) s.insert(14);
  if (p.ir1_sts_toggle == 0.5f) s.insert(15);  // hidden when step 14 has already cleared the toggle
  if (p.ir1_additive_noise_wet == 0.0f) s.insert(16);
  if (p.pitch_mod_ir1_split_point == 0.1f) s.insert(17);
  if (p.ir1_stacked_rate == 0.5f) s.insert(18);
  return s;
}

TEST_F(ProgramUpgrade, StepsFollowTheStoredBuild) {
  // Step 15 is missing too, because step 14 hides its effect as noted in steps_seen.
  std::set<int> const all_but_10 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18};
  // An older build does not simply receive more steps. Step 10 is expected at 1675 but not at
  // 1660, step 15 shows only at 1709, and step 1 only for 0 and the out-of-range builds. Valid
  // stored builds keep their number after the upgrade, including 0, while 3000 and -5 are treated
  // as unknown and come out as 2101.
  struct row {
    int build;
    std::set<int> steps;
    int build_after;
  } const rows[] = {
      {2101, {}, 2101},
      {1917, {}, 1917},
      {1916, {18}, 1916},
      {1823, {17, 18}, 1823},
      {1709, {15, 16, 17, 18}, 1709},
      {1690, {14, 16, 17, 18}, 1690},
      {1675, {10, 11, 12, 13, 14, 16, 17, 18}, 1675},
      {1660, {9, 11, 12, 13, 14, 16, 17, 18}, 1660},
      {1649, {7, 8, 9, 11, 12, 13, 14, 16, 17, 18}, 1649},
      {1412, {3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18}, 1412},
      {1, {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18}, 1},
      {0, all_but_10, 0},
      {3000, all_but_10, 2101},
      {-5, all_but_10, 2101},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(testing::Message() << "build " << r.build);
    program p = upgrade_probe(r.build);
    p.check_and_upgrade_program(program_build_number);
    EXPECT_EQ(steps_seen(p), r.steps);
    EXPECT_EQ(p.program_build, r.build_after);
  }
}

TEST_F(ProgramUpgrade, CurrentRecordIsLeftBitForBit) {
  program const before = marked();
  program after = before;
  // Stamps the integer 2101 as the stored build. Left alone, the word would hold the bits of
  // 1741.0f, which read as an integer are far above 2101 and would set off the upgrade like the
  // 3000 row above.
  put_bits(after, 741, 2101);
  program const stamped = after;
  after.check_and_upgrade_program(2101);
  // Compares the whole record, including the paths and the name that changed_words leaves out.
  EXPECT_EQ(std::memcmp(&after, &stamped, sizeof(program)), 0);
}

// The setting as stored, or as read beforehand for a whole bank (which then decides, whatever is stored).
TEST_F(ProgramUpgrade, WetLockSettingLocksTheMixAtFullWet) {
  struct row {
    int setting;  // -1: not stored
    // When present it overrides the stored setting: stored 1 with 0 passed stays unlocked, and
    // stored 0 with 1 passed locks.
    std::optional<int> read_beforehand;
    float lock, locked_value;
  } const rows[] = {{-1, {}, 0.0f, 0.3f}, {0, {}, 0.0f, 0.3f}, {2, {}, 0.0f, 0.3f}, {1, {}, 1.0f, 1.0f},
                    {1, 0, 0.0f, 0.3f},   {0, 1, 1.0f, 1.0f},  {0, -1, 0.0f, 0.3f}};
  CreateDirectory(settings_folder_path());
  // The order of the rows matters. A stored setting stays for the following rows, so the row that
  // needs none stored has to run first.
  for (auto r : rows) {
    if (r.setting >= 0) set_wet_lock_in_registry(r.setting);
    program p;
    p.program_build = 1649;
    p.master_mix = 0.3f;
    p.master_mix_lock_status = 1.0f;
    // Differs from both expected results, so the test shows that the locked value is rewritten: to
    // the current mix of 0.3 when unlocked, or to 1.0 when locked.
    p.master_mix_locked_value = 0.9f;
    p.check_and_upgrade_program(2101, r.read_beforehand);
    EXPECT_EQ(p.master_mix_lock_status, r.lock) << "WetLock " << r.setting << ", " << r.read_beforehand.value_or(-9);
    EXPECT_EQ(p.master_mix_locked_value, r.locked_value) << "WetLock " << r.setting;
    // The lock affects only the locked value; the stored mix itself stays at 0.3 even when the
    // lock holds 1.0.
    EXPECT_EQ(p.master_mix, 0.3f);
  }
}

TEST_F(ProgramUpgrade, MasterGainMovesToTheDecibelScale) {
  struct row {
    float old_gain, new_gain;
  } const rows[] = {{0.5f, 0.5f}, {0.25f, 0.5f - 6.0206f / 60.0f}, {0.01f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.6003433f}};
  for (auto r : rows) {
    program p;
    p.program_build = 1631;
    p.master_gain = r.old_gain;
    p.master_gain_lock_status = 1.0f;
    p.check_and_upgrade_program(2101);
    EXPECT_NEAR(p.master_gain, r.new_gain, 1e-5) << r.old_gain;
    EXPECT_EQ(p.master_gain_lock_status, 0.0f);
    // The locked value must be an exact copy of the converted gain, so no value on the old scale
    // remains in the record.
    EXPECT_EQ(p.master_gain_locked_value, p.master_gain);
  }
}

// The old scale had 0, a middle state and 1, which become codes 0, 1 and 2 divided by 3. Any value
// strictly between the ends counts as the middle one, so 0.2 gives 1/3 just as 0.5 does.
TEST_F(ProgramUpgrade, OldThreeStateTopologyBecomesTheCodeScale) {
  struct row {
    float old_value, new_value;
  } const rows[] = {{0.0f, 0.0f}, {1.0f, 2.0f / 3.0f}, {0.5f, 1.0f / 3.0f}, {0.2f, 1.0f / 3.0f}};
  for (auto r : rows) {
    program p;
    p.program_build = 1916;
    p.ir1_topology = r.old_value;
    p.ir2_topology = r.old_value;
    p.check_and_upgrade_program(2101);
    EXPECT_FLOAT_EQ(p.ir1_topology, r.new_value) << r.old_value;
    EXPECT_FLOAT_EQ(p.ir2_topology, r.new_value) << r.old_value;
  }
}

// On the current scale exactly 0 is code 0, values from 0.3 up to 0.6 are code 1, from 0.6 up to 1
// code 2, and the rest, including 0.2, negatives and NaN, fall to code 3. Menu indices equal the
// codes except that code 3 is index 4.
TEST(ProgramMappings, TopologyCodesAndMenuIndices) {
  struct row {
    float value;
    int code, menu;
  } const rows[] = {
      {0.0f, 0, 0},  {1.0f / 3.0f, 1, 1}, {2.0f / 3.0f, 2, 2}, {1.0f, 3, 4},  {0.2f, 3, 4},
      {0.45f, 1, 1}, {0.99f, 2, 2},       {1.5f, 3, 4},        {-0.5f, 3, 4}, {std::nanf(""), 3, 4},
      // 0.3 and 0.6 have no float; the nearest ones lie just above them in double precision, where the
      // comparisons are made, so they decode as the topology above each boundary.
      {0.3f, 1, 1},  {0.29999998f, 3, 4}, {0.6f, 2, 2},        {0.59999996f, 1, 1},
  };
  for (auto r : rows) {
    EXPECT_EQ(program::get_topology_from_unity(r.value, false, false), r.code) << r.value;
    EXPECT_EQ(program::get_topology_from_unity(r.value, false, true), r.menu) << r.value;
  }
  // With the second argument true the value is read on the old three-state scale, so 1.0 means
  // code 2 here and not code 3.
  EXPECT_EQ(program::get_topology_from_unity(0.0f, true, false), 0);
  EXPECT_EQ(program::get_topology_from_unity(1.0f, true, false), 2);
  EXPECT_EQ(program::get_topology_from_unity(0.5f, true, false), 1);

  for (int code = 0; code < 4; ++code) {
    EXPECT_FLOAT_EQ(program::get_topology_as_unity(code, false), code / 3.0f);
    EXPECT_EQ(program::get_topology_from_unity(program::get_topology_as_unity(code, false), false, false), code);
  }
  // Index 3 has no topology of its own and gives 0.0, so menu indices do not all survive a round
  // trip, whereas the four codes above do.
  float const menu[5] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 0.0f, 1.0f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(program::get_topology_as_unity(i, true), menu[i]);
}

// The expected points lie on two straight lines that meet at 0.5: 2 * value below it, and 1 + 8 *
// (value - 0.5) above, so 0.75 gives 3 Hz.
TEST(ProgramMappings, BlendRateAndItsTexts) {
  EXPECT_FLOAT_EQ(program::get_rate_hz(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(program::get_rate_hz(0.25f), 0.5f);
  EXPECT_FLOAT_EQ(program::get_rate_hz(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(program::get_rate_hz(0.75f), 3.0f);
  EXPECT_FLOAT_EQ(program::get_rate_hz(1.0f), 5.0f);
  char text[program::value_text_bytes];
  program::get_rate_hz_char(0.0f, text);
  EXPECT_STREQ(text, "Suspended");
  program::get_rate_hz_char(0.75f, text);
  EXPECT_STREQ(text, "Tressel: 3.00 Hz");
  // A stored value far out of range still fits the text buffer.
  program::get_rate_hz_char(3e38f, text);
  EXPECT_LT(std::strlen(text), sizeof text);
  program::get_head_permit_char(1.0f, text);
  EXPECT_STREQ(text, "Early Tressel On");
  // Only the full value switches it on; 0.99 is not rounded up.
  program::get_head_permit_char(0.99f, text);
  EXPECT_STREQ(text, "Early Tressel Off");
}

// One side stays at full level while the other falls with the square of its distance from the end.
// At 0.25 the tail is (2 * 0.25)^2 = 0.25, and 20 * log10(0.25) is shown as -12.0 dB. A level of 0
// gets its own text because it has no finite decibel value, and a value outside 0 to 1 gives two
// zeros and "err".
TEST(ProgramMappings, HeadTailMix) {
  struct row {
    float value, head, tail;
    char const* long_text;
    char const* short_text;
  } const rows[] = {
      {0.0f, 1.0f, 0.0f, "Early: 0.0 dB / Late: -oo dB", "0.0 / Late Off"},
      {0.25f, 1.0f, 0.25f, "Early: 0.0 dB / Late: -12.0 dB", "0.0 / -12.0"},
      {0.5f, 1.0f, 1.0f, "Early: 0.0 dB / Late: 0.0 dB", "0.0 / 0.0"},
      {0.75f, 0.25f, 1.0f, "Early: -12.0 dB / Late: 0.0 dB", "-12.0 / 0.0"},
      {1.0f, 0.0f, 1.0f, "Early: -oo dB / Late: 0.0 dB", "Early Off / 0.0"},
      {1.2f, 0.0f, 0.0f, "err", "err"},
      {-0.1f, 0.0f, 0.0f, "err", "err"},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.value);
    auto [head, tail] = program::get_head_tail_mix_tuple_power(r.value);
    EXPECT_FLOAT_EQ(head, r.head);
    EXPECT_FLOAT_EQ(tail, r.tail);
    EXPECT_EQ(program::get_head_tail_mix(r.value, true), r.long_text);
    EXPECT_EQ(program::get_head_tail_mix(r.value, false), r.short_text);
    char text[program::value_text_bytes];
    program::get_head_tail_mix_char(r.value, text);
    EXPECT_STREQ(text, r.long_text);
  }
}

// The defaults in an unfilled clipboard must not reach a record. All six pastes run on one copy,
// and the byte comparison also covers the paths and the name.
TEST(ProgramClipboards, StartWithDefaultsAndPasteNothingUntilFilled) {
  VST_Plugin_Program_Chorus_Scratch chorus;
  VST_Plugin_Program_Delay_Scratch delay;
  EXPECT_FALSE(chorus.filled);
  EXPECT_FALSE(delay.filled);
  EXPECT_EQ(chorus.feedback, 0.25f);
  EXPECT_EQ(chorus.toggle, 0.0f);
  EXPECT_EQ(delay.l_note_num, 3);
  EXPECT_EQ(delay.r_note_num, 5);
  EXPECT_EQ(delay.r_feedback_opposite, 0.45f);

  program const before = marked();
  program after = before;
  chorus.paste_to_post(&after);
  chorus.paste_to_ir1(&after);
  chorus.paste_to_ir2(&after);
  delay.paste_to_post(&after);
  delay.paste_to_ir1(&after);
  delay.paste_to_ir2(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(program)), 0);
}

TEST(ProgramClipboards, ChorusSectionsTravelBetweenSlots) {
  // sections, copies and pastes share one index: 0 is post, 1 is IR1 and 2 is IR2. Keep the three
  // arrays in step.
  word_set const sections[3] = {words({{132, 139}}), ir1.chorus, ir2.chorus};
  using copy_fn = void (VST_Plugin_Program_Chorus_Scratch::*)(program const*);
  using paste_fn = void (VST_Plugin_Program_Chorus_Scratch::*)(program*) const;
  copy_fn const copies[3] = {&VST_Plugin_Program_Chorus_Scratch::copy_from_post,
                             &VST_Plugin_Program_Chorus_Scratch::copy_from_ir1,
                             &VST_Plugin_Program_Chorus_Scratch::copy_from_ir2};
  paste_fn const pastes[3] = {&VST_Plugin_Program_Chorus_Scratch::paste_to_post,
                              &VST_Plugin_Program_Chorus_Scratch::paste_to_ir1,
                              &VST_Plugin_Program_Chorus_Scratch::paste_to_ir2};
  for (int from = 0; from < 3; ++from) {
    for (int to = 0; to < 3; ++to) {
      // Pasting a section onto itself changes no bits, so the changed set would be empty and the
      // comparison below would fail.
      if (from == to) continue;
      program const before = marked();
      VST_Plugin_Program_Chorus_Scratch clip;
      (clip.*copies[from])(&before);
      EXPECT_TRUE(clip.filled);
      program after = before;
      (clip.*pastes[to])(&after);
      EXPECT_EQ(changed_words(before, after), sections[to]);
      // Each chorus section is eight consecutive words with the fields in the same order, so the
      // lowest word of the set plus an offset is enough to pair them.
      int const first_from = *sections[from].begin(), first_to = *sections[to].begin();
      for (int i = 0; i < 8; ++i) EXPECT_EQ(bits_of(after, first_to + i), bits_of(before, first_from + i));
    }
  }
}

// Delay sections are not contiguous in the slots, so an offset cannot pair their words as it does
// for chorus. Equal positions in the three lists stand for the same field, and a sorted set would
// not guarantee that pairing.
TEST(ProgramClipboards, DelaySectionsKeepTheirFieldOrder) {
  // Clipboard order of each section, written out from the record's field names.
  std::vector<int> const post = {714, 715, 716, 717, 718, 719, 720, 721, 722, 723, 724,
                                 725, 726, 727, 728, 729, 730, 731, 732, 733, 734};
  std::vector<int> const slot1 = {458, 459, 460, 461, 462, 463, 464, 465, 466, 467, 471,
                                  472, 473, 474, 475, 476, 477, 478, 479, 735, 736};
  std::vector<int> slot2;
  // Built through twin to keep the order of slot1 by field name. Position 13 is word 474 in IR1
  // and jumps to 708 in IR2, after the run that ends at 492.
  for (int w : slot1) slot2.push_back(twin(w));
  EXPECT_EQ(slot2[13], 708);  // the right note denominator of IR2

  program const before = marked();
  VST_Plugin_Program_Delay_Scratch clip;
  clip.copy_from_post(&before);
  EXPECT_EQ(clip.dry, 1714.0f);
  // The field is an integer, so it holds the bits of the mark 1727.0f, carried over without
  // conversion.
  EXPECT_EQ(clip.r_note_den, std::bit_cast<int32_t>(1727.0f));
  EXPECT_EQ(clip.r_tempo_lock, 1734.0f);
  program after = before;
  clip.paste_to_ir2(&after);
  EXPECT_EQ(changed_words(before, after), word_set(slot2.begin(), slot2.end()));
  for (std::size_t i = 0; i < post.size(); ++i) EXPECT_EQ(bits_of(after, slot2[i]), bits_of(before, post[i]));

  // Refills the same clipboard from the slot just pasted, then pastes into a fresh copy. The
  // values have gone from post to IR2 to IR1, so a field out of order in any of these copies or
  // pastes would show as a wrong mark.
  clip.copy_from_ir2(&after);
  program back = before;
  clip.paste_to_ir1(&back);
  for (std::size_t i = 0; i < post.size(); ++i) EXPECT_EQ(bits_of(back, slot1[i]), bits_of(before, post[i]));
}

}  // namespace
