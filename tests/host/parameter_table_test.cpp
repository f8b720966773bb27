// The host parameter table: counts and kinds, unique identifiers and words, the display-number and editor-index
// rules, the names kept as written, and agreement with the engine's word map.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/program/plugin_programs.h"
#include "host/parameter_table.h"

namespace {

// Tells whether a four-byte word begins inside the program name or one of the four paths. The
// ranges include their start and exclude their end: word 5 is byte 20 and lies in the name, word 6
// is byte 24 and does not. The paths cover words 243 to 392 and 493 to 642.
bool in_text_field(int word) {
  int const byte = 4 * word;
  struct field {
    int from, bytes;
  };
  for (field f : {field{0, 24}, field{972, 300}, field{1272, 300}, field{1972, 300}, field{2272, 300}})
    if (byte >= f.from && byte < f.from + f.bytes) return true;
  return false;
}

// The numbers have to add up: 32 two-step rows, one of 48 steps and 333 of 128 make 366 registered
// rows, and the two editor-only rows bring the table to 368.
TEST(ParameterTable, CountsAndKindsByStepCount) {
  EXPECT_EQ(parameter_row_count, 368);
  std::map<int, int> steps;
  int registered = 0, editor_only = 0;
  for (parameter_row const& r : parameter_table) {
    // A negative position marks a row that is not registered with the host, so it has neither a
    // step count nor a display name.
    if (r.position < 0) {
      ++editor_only;
      EXPECT_EQ(r.steps, -1) << r.id;
      EXPECT_EQ(r.display_name, nullptr) << r.id;
      continue;
    }
    ++registered;
    ++steps[r.steps];
  }
  EXPECT_EQ(registered, host_parameter_count);
  EXPECT_EQ(editor_only, 2);
  // Comparing the whole map also fails on a step count that is not listed, not just on wrong
  // totals.
  EXPECT_EQ(steps, (std::map<int, int>{{2, 32}, {48, 1}, {128, 333}}));
  ASSERT_NE(find_parameter(program_selector_id), nullptr);
  EXPECT_EQ(find_parameter(program_selector_id)->steps, 48);
  // The selector has no word in the record, so code that goes from a row to its word must check
  // for -1 first.
  EXPECT_EQ(find_parameter(program_selector_id)->word, -1);
  // Switches in all but name, registered as continuous parameters.
  for (char const* id : {"ir1_sts_high_pass_toggle", "ir2_sts_high_pass_toggle", "pitch_mod_ir1_section1_toggle",
                         "pitch_mod_ir2_section2_toggle", "master_delay_l_tempo_lock", "ir2_delay_r_tempo_lock"})
    EXPECT_EQ(find_parameter(id)->steps, 128) << id;
}

TEST(ParameterTable, IdentifiersAndWordsAreUniqueAndInsideTheParameterWords) {
  std::set<std::string> ids;
  std::set<int> words;
  for (parameter_row const& r : parameter_table) {
    EXPECT_TRUE(ids.insert(r.id).second) << "duplicate id " << r.id;
    // Compares addresses: the lookup has to return the table's own row, not an equal copy.
    EXPECT_EQ(find_parameter(r.id), &r);
    if (r.word < 0) continue;
    EXPECT_TRUE(words.insert(r.word).second) << "shared word " << r.word;
    EXPECT_EQ(r.byte, 4 * r.word) << r.id;
    // Word 6 is the first one after the 24 bytes of the name.
    EXPECT_GE(r.word, 6) << r.id;
    EXPECT_LE(r.word, 738) << r.id;
    EXPECT_FALSE(in_text_field(r.word)) << r.id;
  }
  // Lookup is exact: another case, an empty text and a shortened identifier all find nothing.
  EXPECT_EQ(find_parameter("Master_gain"), nullptr);
  EXPECT_EQ(find_parameter(""), nullptr);
  EXPECT_EQ(find_parameter("master_gai"), nullptr);
}

TEST(ParameterTable, DisplayNumbersSkipTheEditorOnlyIndices) {
  for (int p = 0; p < host_parameter_count; ++p) {
    parameter_row const* r = parameter_at_position(p);
    ASSERT_NE(r, nullptr) << p;
    EXPECT_EQ(r->position, p);
    // The numbers leave out 40 and 76, the indices of the two tail variants. Position 39 shows 39,
    // position 40 shows 41, position 74 shows 75, position 75 shows 77, and the last position,
    // 365, shows 367.
    int const n = p < 40 ? p : p < 75 ? p + 1 : p + 2;
    std::string const name = r->display_name;
    std::string const prefix = std::to_string(n) + ": ";
    ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    // What follows the number is 1 to 8 characters long.
    EXPECT_GE(name.size() - prefix.size(), 1u) << name;
    EXPECT_LE(name.size() - prefix.size(), 8u) << name;
    // Above 359 number and index part ways: ir2_stacked_head_tail_mix shows 365 but has index 361.
    if (n <= 359) {
      EXPECT_EQ(r->index, n) << name;
    }
  }
}

TEST(ParameterTable, EditorIndicesArePermutationOfAllIndices) {
  std::set<int> seen;
  for (parameter_row const& r : parameter_table) {
    if (r.index < 0) continue;
    EXPECT_TRUE(seen.insert(r.index).second) << r.index;
    EXPECT_EQ(parameter_at_index(r.index), &r);
  }
  // 366 different values with a lowest of 0 and a highest of 365 leave no gap, so every index in
  // that range is used exactly once.
  EXPECT_EQ(seen.size(), 366u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 365);
  EXPECT_EQ(parameter_at_index(366), nullptr);
  EXPECT_EQ(parameter_at_index(-1), nullptr);
  struct expected {
    int index;
    char const* id;
  };
  for (expected e : {expected{40, "ir1_tail_variant"}, expected{76, "ir2_tail_variant"},
                     expected{360, "ir1_stacked_head_tail_mix"}, expected{361, "ir2_stacked_head_tail_mix"},
                     expected{362, "ir1_stacked_rate"}, expected{363, "ir2_stacked_rate"},
                     expected{364, "ir1_stacked_head_permit_mod"}, expected{365, "ir2_stacked_head_permit_mod"}})
    EXPECT_STREQ(parameter_at_index(e.index)->id, e.id);
  // These are the two rows without an index; 368 rows less these two give the 366 indices.
  EXPECT_EQ(find_parameter("ir1_stacked_depth")->index, -1);
  EXPECT_EQ(find_parameter("ir2_stacked_depth")->index, -1);
}

TEST(ParameterTable, NamesKeptAsWritten) {
  struct expected {
    char const* id;
    char const* name;
  };
  // The texts are fixed as they stand, even where they look odd, such as "AIR1Mix" on an IR2
  // parameter. Tidying one in the table fails here.
  for (expected e : {expected{"ir2_flt1_gain_to_end", "166: IR2Gn2en"},
                     expected{"ir2_stacked_head_tail_mix", "365: AIR1Mix"},
                     expected{"master_gain", "0: Gain"}, expected{"ir2_stacked_head_permit_mod", "367: AIR2NoHd"},
                     expected{"ir2_crop_from_start", "53: CropStrt"}, expected{"master_ir1_ir2_mix_law", "345: IRMixMod"},
                     expected{"flt1_q", "223: Q #1"}})
    EXPECT_STREQ(find_parameter(e.id)->display_name, e.name) << e.id;
  // Short names that repeat: the number alone keeps the display names apart.
  std::map<std::string, int> shorts;
  // Cuts the number and the ": " off, so "0: Gain" counts as "Gain". Rows without a display name
  // are passed over.
  for (parameter_row const& r : parameter_table)
    if (r.display_name) ++shorts[std::string(r.display_name).substr(std::string(r.display_name).find(": ") + 2)];
  EXPECT_EQ(shorts["CropStrt"], 2);
  EXPECT_EQ(shorts["PreDelay"], 2);
  EXPECT_EQ(shorts["IRMixMod"], 2);
  EXPECT_EQ(shorts["AIR1Mix"], 2);
}

TEST(ParameterTable, WordsAgreeWithTheEngineRecord) {
  for (parameter_row const& r : parameter_table) {
    // The program selector does have an index, so the engine's map must answer -1 for it as the
    // table does.
    if (r.index < 0) continue;
    EXPECT_EQ(parameter_word(r.index), r.word) << r.id;
  }
  // The two lock states live in program 0 whichever program is current, which the flag on the row
  // records.
  EXPECT_TRUE(find_parameter("master_gain_lock_status")->program0);
  EXPECT_TRUE(find_parameter("master_mix_lock_status")->program0);
  EXPECT_EQ(find_parameter("master_gain_lock_status")->word, 440);
  EXPECT_EQ(find_parameter("master_mix_lock_status")->word, 438);
}

}  // namespace
