// The parameters object: registration, value access by identifier, program selection, the flags a change
// raises, the tempo watch and host notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "host/change_classes.h"
#include "host/parameter_table.h"
#include "tests/host/host_test_support.h"

namespace {

using host_test::initialised_parameters;
using host_test::raised_flags;
using host_test::take_flags;

// Reads one word of one program by fetching the whole bank and copying four bytes from offset 4 *
// w, so word 6 comes from byte 24. It shows what is really stored, past any blending the getters
// do. The bits are taken as a float, so use it for float words, with program and word inside the
// bank; neither is checked.
float word(RodaZavo_Parameters& p, int program, int w) {
  program_bank bank;
  uint32_t reported = 0;
  p.GetCustomData(block_bank, bank_bytes, bank.data(), &reported);
  float v;
  std::memcpy(&v, reinterpret_cast<unsigned char const*>(&bank[program]) + 4 * w, 4);
  return v;
}

int32_t current_index(RodaZavo_Parameters& p) {
  // Starts at -1 so that a query that writes nothing is not mistaken for program 0.
  int32_t index = -1;
  uint32_t reported = 0;
  p.GetCustomData(block_program_index, 4, &index, &reported);
  return index;
}

TEST(Parameters, EffectInitRegistersBypassThenTheTableInPositionOrder) {
  initialised_parameters p;
  int32_t count = 0;
  p->GetNumberOfParameters(&count);
  // The 366 rows of the table plus the bypass, which comes first. Every table position is
  // therefore one lower than its host index.
  ASSERT_EQ(count, 367);
  AAX_CString id, name;
  p->GetParameterIDFromIndex(0, &id);
  p->GetParameterName(id.Get(), &name);
  EXPECT_STREQ(id.Get(), "");
  EXPECT_STREQ(name.Get(), "Master Bypass");
  AAX_CString bypass_id;
  p->GetMasterBypassParameter(&bypass_id);
  // The bypass has an empty identifier, so an empty text is a valid parameter here, although the
  // table finds nothing for it.
  EXPECT_STREQ(bypass_id.Get(), "");
  for (int position = 0; position < host_parameter_count; ++position) {
    parameter_row const* row = parameter_at_position(position);
    p->GetParameterIDFromIndex(position + 1, &id);
    p->GetParameterName(id.Get(), &name);
    int32_t steps = 0;
    p->GetParameterNumberOfSteps(id.Get(), &steps);
    ASSERT_STREQ(id.Get(), row->id);
    EXPECT_STREQ(name.Get(), row->display_name);
    EXPECT_EQ(steps, row->steps) << row->id;
  }
  AAX_CString text;
  p->GetParameterStringFromValue("ir1_toggle", 1.0, &text, 16);
  EXPECT_STREQ(text.Get(), "On");
  p->GetParameterStringFromValue("ir1_gain", 0.25, &text, 16);
  EXPECT_STREQ(text.Get(), "0.25");
  // The program selector starts on the first program's point, where a host's program menu shows it.
  double value = -1.0;
  p->GetParameterDefaultNormalizedValue(program_selector_id, &value);
  // 0.5/48 is the middle of the first program's slice, about 0.0104, which the selector turns back
  // into program 0. It goes through float on the way because the value is held as one; the plain
  // double would not compare equal.
  EXPECT_EQ(value, static_cast<double>(static_cast<float>(0.5 / 48.0)));
  p->GetParameterNormalizedValue(program_selector_id, &value);
  EXPECT_EQ(value, static_cast<double>(static_cast<float>(0.5 / 48.0)));
}

TEST(Parameters, EffectInitRaisesEveryFlagButTempoAndPublishesTheBank) {
  initialised_parameters p;
  pending_flag_block const flags = take_flags(*p);
  // The tempo flag stays down here, as no tempo has been handed over that the engine would have to
  // follow.
  for (int f = 0; f < pending_flag_count; ++f) EXPECT_EQ(flags.flag[f], f == flag_tempo ? 0 : 1) << f;
  EXPECT_EQ(p.controller.last(bank_field).size(), bank_bytes);
}

// The delays must start at the host's tempo: EffectInit hands it to the flag block, not only to its member.
TEST(Parameters, EffectInitGivesTheHostTempoToTheFlagBlock) {
  initialised_parameters p(true, 90.0);
  pending_flag_block const flags = take_flags(*p);
  EXPECT_EQ(flags.tempo_bpm, 90.0);
  EXPECT_EQ(flags.flag[flag_tempo], 1);
  EXPECT_EQ(p->tempo(), 90.0);
  // Without a host tempo the flag block falls back to 120 with its flag down, while the object's
  // own tempo stays 0. The two values differ on purpose in this test, so do not take one for the
  // other.
  initialised_parameters without(false);
  pending_flag_block const none = take_flags(*without);
  EXPECT_EQ(none.tempo_bpm, 120.0);
  EXPECT_EQ(none.flag[flag_tempo], 0);
  EXPECT_EQ(without->tempo(), 0.0);
}

TEST(Parameters, LockBlendsAndProgramZeroWords) {
  initialised_parameters p;
  auto set = [&](char const* id, float v) { p->assign_parameter_float_value(id, v, true); };
  set("master_gain_lock_status", 1.0f);
  set("master_gain", 0.7f);
  int32_t const five = 5;
  // Switches to program 5, whose own gain was not written; the next check still has to give 0.7.
  p->SetCustomData(block_program_index, 4, &five);
  EXPECT_FLOAT_EQ(p->return_parameter_float_value("master_gain"), 0.7f);  // the locked value, in every program
  set("master_gain", 0.3f);
  // One write from program 5 lands in two places: its own gain word and the locked value in word
  // 441 of program 0.
  EXPECT_EQ(word(*p, 5, 6), 0.3f);
  EXPECT_EQ(word(*p, 0, 441), 0.3f);
  set("master_gain_lock_status", 0.5f);  // from program 5: program 0's word
  EXPECT_EQ(word(*p, 0, 440), 0.5f);
  set("master_gain", 0.0f);
  set("master_gain_lock_status", 0.5f);
  // L = 0.5, V = 0.0 (the write above set the locked value too), P = 0.0.
  EXPECT_EQ(p->return_parameter_float_value("master_gain"), 0.0f);
  set("master_mix_lock_status", 0.5f);
  set("master_mix", 0.0f);
  // The mix follows the same pattern two words lower: lock state in word 438, locked value in word
  // 439, both in program 0.
  EXPECT_EQ(word(*p, 0, 439), 0.0f);
  EXPECT_EQ(p->return_parameter_float_value("master_mix_lock_status"), 0.5f);
}

TEST(Parameters, ValuesStoredUnchangedAndReadBackFromTheirWords) {
  initialised_parameters p;
  for (parameter_row const& row : parameter_table) {
    // Left out are rows without a word, rows kept in program 0, and gain and mix, whose reading
    // depends on their locks.
    if (row.word < 0 || row.program0 || std::string(row.id) == "master_gain" || std::string(row.id) == "master_mix")
      continue;
    // 1.5 lies outside the normalised range on purpose: it has to come back as it went in, neither
    // clamped nor rescaled. It is exact in binary, so plain equality works.
    p->assign_parameter_float_value(row.id, 1.5f, true);
    EXPECT_EQ(p->return_parameter_float_value(row.id), 1.5f) << row.id;
    EXPECT_EQ(word(*p, 0, row.word), 1.5f) << row.id;
  }
  // IR1 is written after IR2, so the next check also shows that the second write did not spill
  // into the first.
  p->assign_parameter_float_value("ir2_tail_variant", 0.25f, true);
  p->assign_parameter_float_value("ir1_tail_variant", 0.5f, true);
  EXPECT_EQ(p->return_parameter_float_value("ir2_tail_variant"), 0.25f);
  // An unknown identifier reads as 0, and so does the program selector through this call, whatever
  // program is current.
  EXPECT_EQ(p->return_parameter_float_value("no_such_parameter"), 0.0f);
  EXPECT_EQ(p->return_parameter_float_value(program_selector_id), 0.0f);
}

// The value times 48, rounded down, is the program: 0.021 gives 1.008 and so 1, and 0.99 gives
// 47.52 and so 47. Below about 0.001 nothing is selected, and 1.0 would give 48, one past the last
// program. Negative, infinite, huge and NaN values keep the current program as well; turning such
// floats into an integer would be undefined, so they have to be refused before the conversion.
TEST(Parameters, ProgramSelectorSelectsByFortyEighths) {
  struct selection {
    float value;
    int32_t from, expected;
  };
  float const inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // The float nearest to 0.001 is slightly above the double 0.001, and it already selects program
  // 0.
  for (selection s : {selection{0.0f, 3, 3}, selection{0.0005f, 3, 3}, selection{0.002f, 3, 0},
                      selection{0.021f, 0, 1}, selection{0.5f, 0, 24}, selection{0.99f, 0, 47}, selection{1.0f, 3, 3},
                      selection{static_cast<float>(0.001), 3, 0}, selection{inf, 3, 3}, selection{nan, 3, 3},
                      selection{-0.5f, 3, 3}, selection{1e30f, 3, 3}}) {
    // Each case gets a fresh object, moves to its starting program and drops the flags raised so
    // far, so the flags read below come from the selector alone.
    initialised_parameters p;
    p->SetCustomData(block_program_index, 4, &s.from);
    p.clear();
    p->assign_parameter_float_value(program_selector_id, s.value, true);
    EXPECT_EQ(current_index(*p), s.expected) << s.value;
    std::vector<int> const flags = raised_flags(take_flags(*p));
    if (s.expected != s.from) {
      EXPECT_EQ(flags.size(), 17u) << s.value;  // full recompute
    } else {
      EXPECT_EQ(flags, std::vector<int>{flag_programs_changed}) << s.value;  // the announcement alone
    }
  }
}

TEST(Parameters, ChangeRaisesTheFlagsOfItsClassesWithTheirPosts) {
  struct expected {
    char const* id;
    std::vector<int> flags;
  };
  // Flag 1, the announcement that programs changed, goes with every case; the rest name the parts
  // that must be recomputed. The IR2 size word raises two beyond it, 3 and 5. The last case is the
  // bypass, which raises the announcement alone.
  std::vector<expected> const cases = {
      {"ir1_er_type", {1, 2}},
      {"ir1_toggle", {1, 2}},
      {"master_mix", {1}},
      {"pitch_mod_ir1_split_point", {1, 2, 16}},
      {"pitch_mod_ir2_section2_toggle", {1, 3, 17}},
      {"ir2_er_size", {1, 3, 5}},
      {"ir1_sts_pre_delay", {1, 4}},
      {"chorus_ir2_wet", {1, 11}},
      {"master_delay_r_tempo_lock", {1, 12}},
      {"ir2_delay_l_delay_numer", {1, 14}},
      {"force_ir1_delay_recompute", {1, 13}},
      {"flt3_gain_mod_phase", {1, 15}},
      {"lfo3_rate", {1, 15}},
      {"ir1_topology", {1, 2}},
      {"", {1}},
  };
  initialised_parameters p;
  for (expected const& e : cases) {
    // The same object serves all cases, so flags and posts of the previous one must go first.
    p.clear();
    p->UpdateParameterNormalizedValue(e.id, 0.25, AAX_eUpdateSource_Parameter);
    EXPECT_EQ(raised_flags(take_flags(*p)), e.flags) << e.id;
    std::vector<AAX_CFieldIndex> posted;
    // Flag f is posted on field 12 + f, so flag 2 arrives on field 14. Other fields are ignored.
    // Duplicates are kept, so a flag posted twice fails the comparison.
    for (AAX_CFieldIndex f : p.controller.take_order())
      if (f >= 12 && f <= 29) posted.push_back(f - 12);
    // Posts may come in any order; sorting them means the lists above must be written in ascending
    // order.
    std::sort(posted.begin(), posted.end());
    EXPECT_EQ(posted, e.flags) << e.id;
  }
}

// The IR2, chorus and delay lists are read from their twins: every table identifier of one slot answers as its
// twin does.
TEST(Parameters, TwinClassesAnswerAlike) {
  // Replaces every occurrence and goes on searching behind the inserted text, so a replacement
  // that contains the searched text cannot loop for ever.
  auto twin = [](std::string id, std::string const& from, std::string const& to) {
    for (std::size_t at = id.find(from); at != std::string::npos; at = id.find(from, at + to.size()))
      id.replace(at, from.size(), to);
    return id;
  };
  for (parameter_row const& row : parameter_table) {
    std::string const id = row.id;
    // These identifiers are already the twins of others. Translating them again would compare the
    // wrong pairs, so the walk starts from the IR1, master chorus and master delay names.
    if (id.find("ir2") != std::string::npos || id.find("chorus_ir") != std::string::npos ||
        id.find("ir1_delay") != std::string::npos)
      continue;
    // The search minds case, so both spellings are replaced: "pitch_mod_ir1_split_point" becomes
    // "pitch_mod_ir2_split_point".
    std::string const id2 = twin(twin(id, "ir1", "ir2"), "IR1", "IR2");
    EXPECT_EQ(test_require_partial_recompute_IR1(id.c_str()), test_require_partial_recompute_IR2(id2.c_str())) << id;
    EXPECT_EQ(test_require_full_recompute_IR1(id.c_str()), test_require_full_recompute_IR2(id2.c_str())) << id;
    EXPECT_EQ(test_require_pitch_delay_IR1(id.c_str()), test_require_pitch_delay_IR2(id2.c_str())) << id;
    // An identifier without "chorus_master" comes through unchanged, so for it the two lists must
    // agree on the very same text. The delay check below works alike.
    std::string const chorus1 = twin(id, "chorus_master", "chorus_ir1");
    EXPECT_EQ(test_require_chorus_master(id.c_str()), test_require_chorus_IR1(chorus1.c_str())) << id;
    std::string const delay2 = twin(id, "master_delay", "ir2_delay");
    EXPECT_EQ(test_require_delay_master(id.c_str()), test_require_delay_IR2(delay2.c_str())) << id;
  }
  EXPECT_TRUE(test_require_partial_recompute_IR2("force_partial_recompute_IR2"));
  EXPECT_FALSE(test_require_partial_recompute_IR2("force_partial_recompute_IR1"));
  // One letter short or one character too many must not match: the lists hold whole identifiers,
  // not prefixes.
  EXPECT_FALSE(test_require_partial_recompute_IR1("ir1_flt1_toggl"));
  EXPECT_FALSE(test_require_partial_recompute_IR1("ir1_flt1_toggle_"));
  EXPECT_TRUE(test_require_delay_IR1("force_recompute_ir1_delay"));
  // A null identifier is answered with false rather than read.
  EXPECT_FALSE(test_require_delay_IR1(nullptr));
}

TEST(Parameters, EditorAndHostPathsLandTheSame) {
  initialised_parameters editor, host;
  // Drops the flags from initialisation, which would otherwise make both sides look alike whatever
  // the change raised.
  editor.clear();
  host.clear();
  // 0.375 is 3/8 and exact as a float, so it comes back equal as a double too.
  editor->SetParameterNormalizedValue("ir1_pre_delay", 0.375);
  host->UpdateParameterNormalizedValue("ir1_pre_delay", 0.375, AAX_eUpdateSource_Parameter);
  EXPECT_EQ(editor->return_parameter_float_value("ir1_pre_delay"), 0.375f);
  EXPECT_EQ(host->return_parameter_float_value("ir1_pre_delay"), 0.375f);
  EXPECT_EQ(raised_flags(take_flags(*editor)), raised_flags(take_flags(*host)));
  double value = 0.0;
  EXPECT_EQ(editor->GetParameterNormalizedValue("ir1_pre_delay", &value), AAX_SUCCESS);
  EXPECT_EQ(value, 0.375);
  // The master bypass is no program word: nothing stored, the change still announced.
  host->UpdateParameterNormalizedValue("", 1.0, AAX_eUpdateSource_Parameter);
  EXPECT_EQ(raised_flags(take_flags(*host)), std::vector<int>{flag_programs_changed});
}

TEST(Parameters, TempoWatchAtMostEveryHalfSecondAndOnlyOnChange) {
  // Time moves only through advance, so the half second is tested without waiting.
  host_test::manual_clock clock;
  initialised_parameters p(true, 120.0);
  p.clear();
  clock.advance(501);
  p->TimerWakeup();  // same tempo: nothing
  EXPECT_TRUE(raised_flags(take_flags(*p)).empty());
  p.transport.tempo = 100.0;
  // The look at 501 restarted the interval although the tempo had not changed; otherwise this
  // wake-up would already count as due.
  clock.advance(400);
  p->TimerWakeup();  // too soon
  EXPECT_TRUE(raised_flags(take_flags(*p)).empty());
  // 400 + 101 = 501 since the last look. The wake-up that came too soon must not have restarted
  // the interval, or the new tempo would be missed here as well.
  clock.advance(101);
  p->TimerWakeup();
  pending_flag_block const flags = take_flags(*p);
  EXPECT_EQ(raised_flags(flags), (std::vector<int>{flag_programs_changed, flag_tempo}));
  EXPECT_EQ(flags.tempo_bpm, 100.0);
  // A NaN is unequal to everything, itself included, so a plain comparison with the last tempo
  // would report a change at each look.
  p.transport.tempo = std::numeric_limits<double>::quiet_NaN();  // refused, however often it is seen
  clock.advance(501);
  p->TimerWakeup();
  EXPECT_TRUE(raised_flags(take_flags(*p)).empty());
}

TEST(Parameters, OnlyTheTwoTransportNotificationsSilenceTheBuffers) {
  initialised_parameters p;
  p.clear();
  // Taking the flags inside the loop makes each notification prove itself. Silence is the one flag
  // raised: no program changed, so there is no announcement.
  for (AAX_CTypeID code : {AAX_FourCC("AXof"), AAX_FourCC("AXox")}) {
    p->NotificationReceived(code, nullptr, 0);
    EXPECT_EQ(raised_flags(take_flags(*p)), std::vector<int>{flag_buffer_silence}) << code;
  }
  // A neighbouring code must raise nothing.
  p->NotificationReceived(AAX_FourCC("AXon"), nullptr, 0);
  EXPECT_TRUE(raised_flags(take_flags(*p)).empty());
}

}  // namespace
