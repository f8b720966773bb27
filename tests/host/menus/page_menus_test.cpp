/*
 * Runs each page menu item on a program record and checks it against the record or clipboard
 * operation it stands for, along with the change names or full recompute it reports. A table pairs
 * menu and item with the expected operation and result; one loop applies both to equal copies and
 * compares the bytes. The loop then works out the needed names from the words that really changed,
 * as a second answer independent of the table. Smaller tests cover clipboards carried between
 * programs and the program reset. The name lists must stand above the table, which copies them
 * during start-up initialisation, in order of definition.
 */
#include "host/menus/page_menus.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "engine/program/program_words.h"

namespace {

// A record where every settable word differs from its default and from its twin, and all four paths are set.
VST_Plugin_Program distinct_program(int seed) {
  VST_Plugin_Program p;
  // Integer words land in 1 to 7 and float words in 0 to 88/97. Word 10 with seed 1 gives 11 % 7 +
  // 1 = 5 as an integer, or 371 % 89 = 15 and so 15/97 as a float. The seeds used below differ by
  // less than 7, so the same word differs between any two of them.
  for (program_word_info const& info : program_words) {
    // These words keep their defaults whatever the seed, so a test that cares about the program
    // index has to set it itself.
    if (info.word >= 741) continue;  // build and index
    if (info.is_int)
      set_word_bits(p, info.word, static_cast<uint32_t>((info.word + seed) % 7 + 1));
    else
      set_word_bits(p, info.word, std::bit_cast<uint32_t>(static_cast<float>((info.word * 37 + seed) % 89) / 97.0f));
  }
  // The name carries the seed, but the paths are the same for every seed. The paths differ between
  // slots, which is what lets a push or swap between IR1 and IR2 show up in them.
  set_program_name(p, "Mine " + std::to_string(seed));
  set_program_path(p.ir1a_path, "/irs/1a.wav");
  set_program_path(p.ir1b_path, "/irs/1b.wav");
  set_program_path(p.ir2a_path, "/irs/2a.wav");
  set_program_path(p.ir2b_path, "/irs/2b.wav");
  return p;
}

// Compares raw bytes, not values: 0.0 and -0.0 count as different, a NaN equals the same NaN, and
// bytes behind the end of a name or path count too.
bool same_record(VST_Plugin_Program const& a, VST_Plugin_Program const& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Clipboards compared by what they paste.
bool same_content(program_clipboards const& a, program_clipboards const& b) {
  // Both clipboards paste into default records at places that do not overlap, so one record
  // comparison covers both. Pasting an empty clipboard changes nothing, which would look like a
  // clipboard holding defaults; the filled flags tell those two apart.
  VST_Plugin_Program from_a, from_b;
  a.chorus.paste_to_ir2(&from_a);
  a.delay.paste_to_post(&from_a);
  b.chorus.paste_to_ir2(&from_b);
  b.delay.paste_to_post(&from_b);
  return same_record(from_a, from_b) && a.chorus.filled == b.chorus.filled && a.delay.filled == b.delay.filled;
}

// The change names that make the engine follow a change of this word, or {} when copying the bank is enough.
// A full recompute stands for every name.
std::set<std::string> names_needed(std::string const& word) {
  // Has to come before the loop: the word begins with "ir1_" and would otherwise be taken for an
  // IR1 word that needs a full recompute.
  if (word == "ir1_ir2_chain") return {};  // routing, followed as the audio runs
  // With a start position of 0, rfind tries the front of the word alone, so this is a prefix test.
  auto starts = [&](char const* prefix) { return word.rfind(prefix, 0) == 0; };
  // The checks run from the narrow prefix to the wide one. "ir1_delay_l_delay_numer" must meet the
  // delay test before the bare "ir1_" test at the end of the loop, or it would ask for the wrong
  // name.
  for (char const* slot : {"1", "2"}) {
    std::string const ir = std::string("ir") + slot;
    if (starts(("chorus_" + ir).c_str())) return {"force_recompute_chorus_" + ir};
    if (starts((ir + "_delay_").c_str())) return {"force_recompute_" + ir + "_delay"};
    if (starts(("pitch_mod_" + ir).c_str())) {
      // Pitch words feed both the pitch delay and the IR itself, so two names are needed. Section
      // toggles and split points need the slot's toggle name as well: "pitch_mod_ir1_split_point"
      // gives three names, the last being "ir1_toggle".
      std::set<std::string> names = {"force_recompute_pitch_delay_" + ir, "force_full_recompute_IR" + std::string(slot)};
      if (word.find("toggle") != std::string::npos || word.find("split") != std::string::npos)
        names.insert(ir + "_toggle");
      return names;
    }
    // Matches the whole word, so "ir1_sts_high_pass_toggle" passes by and ends in the full
    // recompute below.
    if (word == ir + "_toggle") return {ir + "_toggle"};
    if (word == ir + "_gain" || word == ir + "_balance" || starts((ir + "_balance_mod").c_str()) ||
        word == ir + "_stereo_mono")
      return {};  // mixer words, read as the audio runs
    if (starts((ir + "_").c_str())) return {"force_full_recompute_IR" + std::string(slot)};
  }
  if (starts("chorus_master")) return {"force_recompute_chorus_master"};
  if (starts("master_delay")) return {"force_recompute_master_delay"};
  if (starts("flt") || starts("lfo1") || starts("lfo2")) return {"force_master_filter_recompute"};
  // Words that match no prefix ask for nothing, so the loop in the first test accepts their change
  // without a name. A new group of words that the engine must be told about needs its own line
  // above.
  return {};
}

using apply_fn = std::function<void(VST_Plugin_Program&, program_clipboards&)>;

// The item numbers are the editor's entries, separators included (its page menu tests hold their texts).
struct row {
  // One expectation: the menu and item to apply, the operation that should have the same effect,
  // the names in the exact order they are reported, and whether a full recompute is asked for.
  // With a full recompute the name list is empty.
  page_menu menu;
  int item;
  apply_fn expected;
  std::vector<char const*> changes;
  bool full;
};

// Wraps a member function of the record that takes no arguments; the clipboards stay as they were.
#define OP(call) [](VST_Plugin_Program& p, program_clipboards&) { p.call(); }
// Wraps a clipboard call, with chorus or delay as the kind. Copies change the clipboard and pastes
// change the record, which is why both are compared after each row.
#define CLIP(kind, call) [](VST_Plugin_Program& p, program_clipboards& c) { c.kind.call(&p); }

// The name is set after the reset so that it is what the finished record holds.
void reset_program(VST_Plugin_Program& p, program_clipboards&) {
  p.reset();
  set_program_name(p, "Default");
}
// Stands for separators and for item numbers outside the menu. The record and clipboards must stay
// untouched, yet the chorus, delay and post EQ menus still report their names for such items, and
// the mixer menu still asks for a full recompute.
void nothing(VST_Plugin_Program&, program_clipboards&) {}

// Reported lists are compared element by element, so the order here matters as much as the names.
std::vector<char const*> const ir2_all = {"force_full_recompute_IR2", "force_recompute_chorus_ir2",
                                          "force_recompute_ir2_delay", "force_recompute_pitch_delay_ir2",
                                          "ir2_toggle"};
std::vector<char const*> const ir1_all = {"force_full_recompute_IR1", "force_recompute_chorus_ir1",
                                          "force_recompute_ir1_delay", "force_recompute_pitch_delay_ir1",
                                          "ir1_toggle"};
// For operations that leave out chorus, delay and pitch modulation: the names for those three
// parts drop out, and the full recompute and the toggle remain.
std::vector<char const*> const ir1_core = {"force_full_recompute_IR1", "ir1_toggle"};
std::vector<char const*> const ir2_core = {"force_full_recompute_IR2", "ir2_toggle"};
// A swap touches both slots, so it reports the five IR1 names followed by the five IR2 names, also
// when it is chosen from the IR2 menu.
std::vector<char const*> both_all() {
  std::vector<char const*> v = ir1_all;
  v.insert(v.end(), ir2_all.begin(), ir2_all.end());
  return v;
}
std::vector<char const*> const choruses = {"force_recompute_chorus_master", "force_recompute_chorus_ir1",
                                           "force_recompute_chorus_ir2"};
std::vector<char const*> const delays = {"force_recompute_master_delay", "force_recompute_ir1_delay",
                                         "force_recompute_ir2_delay"};
std::vector<char const*> const post_eq = {"force_master_filter_recompute"};

// A push raises the names of the slot it writes, not of the menu it is in: item 0 of the IR1 menu
// fills IR2 and so expects the IR2 names. Resets raise the names of their own slot. The chorus and
// delay menus report the same three names for everything but the program reset, even for a copy
// that leaves the record alone.
std::vector<row> const rows = {
    {page_menu::ir1, 0, OP(push_ir1_to_ir2), ir2_all, false},
    {page_menu::ir1, 1, OP(push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod), ir2_core, false},
    {page_menu::ir1, 2, OP(push_ir1_to_ir2_except_mixer), ir2_all, false},
    {page_menu::ir1, 3, OP(push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer), ir2_core, false},
    {page_menu::ir1, 4, nothing, {}, false},
    {page_menu::ir1, 5, OP(reset_ir1), ir1_all, false},
    {page_menu::ir1, 6, OP(reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod), ir1_core, false},
    {page_menu::ir1, 7, OP(reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer), ir1_core, false},
    {page_menu::ir1, 8, OP(reset_ir1_eq), {"force_full_recompute_IR1"}, false},
    {page_menu::ir1, 9, nothing, {}, false},
    {page_menu::ir1, 10, OP(swap_ir1_ir2_everything), both_all(), false},
    {page_menu::ir1, 11, nothing, {}, false},
    {page_menu::ir1, 12, reset_program, {}, true},
    {page_menu::ir1, 13, nothing, {}, false},
    {page_menu::ir1, -1, nothing, {}, false},

    {page_menu::ir2, 0, OP(push_ir2_to_ir1), ir1_all, false},
    {page_menu::ir2, 1, OP(push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod), ir1_core, false},
    {page_menu::ir2, 2, OP(push_ir2_to_ir1_except_mixer), ir1_all, false},
    {page_menu::ir2, 3, OP(push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer), ir1_core, false},
    {page_menu::ir2, 4, nothing, {}, false},
    {page_menu::ir2, 5, OP(reset_ir2), ir2_all, false},
    {page_menu::ir2, 6, OP(reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod), ir2_core, false},
    {page_menu::ir2, 7, OP(reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer), ir2_core, false},
    {page_menu::ir2, 8, OP(reset_ir2_eq), {"force_full_recompute_IR2"}, false},
    {page_menu::ir2, 9, nothing, {}, false},
    {page_menu::ir2, 10, OP(swap_ir1_ir2_everything), both_all(), false},
    {page_menu::ir2, 11, nothing, {}, false},
    {page_menu::ir2, 12, reset_program, {}, true},
    {page_menu::ir2, 99, nothing, {}, false},

    {page_menu::chorus, 0, CLIP(chorus, copy_from_post), choruses, false},
    {page_menu::chorus, 1, CLIP(chorus, copy_from_ir1), choruses, false},
    {page_menu::chorus, 2, CLIP(chorus, copy_from_ir2), choruses, false},
    {page_menu::chorus, 3, CLIP(chorus, paste_to_post), choruses, false},
    {page_menu::chorus, 4, CLIP(chorus, paste_to_ir1), choruses, false},
    {page_menu::chorus, 5, CLIP(chorus, paste_to_ir2), choruses, false},
    {page_menu::chorus, 6, nothing, choruses, false},
    {page_menu::chorus, 7,
     [](VST_Plugin_Program& p, program_clipboards&) {
       // Item 7 has no single operation behind it, so the three resets are spelled out here; items
       // 8 to 10 do them one at a time.
       p.reset_chorus_post();
       p.reset_chorus_ir1();
       p.reset_chorus_ir2();
     },
     choruses, false},
    {page_menu::chorus, 8, OP(reset_chorus_post), choruses, false},
    {page_menu::chorus, 9, OP(reset_chorus_ir1), choruses, false},
    {page_menu::chorus, 10, OP(reset_chorus_ir2), choruses, false},
    {page_menu::chorus, 11, nothing, choruses, false},
    {page_menu::chorus, 12, reset_program, {}, true},
    {page_menu::chorus, 40, nothing, choruses, false},

    {page_menu::delay, 0, CLIP(delay, copy_from_post), delays, false},
    {page_menu::delay, 1, CLIP(delay, copy_from_ir1), delays, false},
    {page_menu::delay, 2, CLIP(delay, copy_from_ir2), delays, false},
    {page_menu::delay, 3, CLIP(delay, paste_to_post), delays, false},
    {page_menu::delay, 4, CLIP(delay, paste_to_ir1), delays, false},
    {page_menu::delay, 5, CLIP(delay, paste_to_ir2), delays, false},
    {page_menu::delay, 6, nothing, delays, false},
    {page_menu::delay, 7,
     [](VST_Plugin_Program& p, program_clipboards&) {
       p.reset_delay_master();
       p.reset_delay_ir1();
       p.reset_delay_ir2();
     },
     delays, false},
    {page_menu::delay, 8, OP(reset_delay_master), delays, false},
    {page_menu::delay, 9, OP(reset_delay_ir1), delays, false},
    {page_menu::delay, 10, OP(reset_delay_ir2), delays, false},
    {page_menu::delay, 11, nothing, delays, false},
    {page_menu::delay, 12, reset_program, {}, true},
    {page_menu::delay, -3, nothing, delays, false},

    {page_menu::post_eq, 0, OP(reset_post_eq), post_eq, false},
    {page_menu::post_eq, 1, nothing, post_eq, false},
    {page_menu::post_eq, 2, reset_program, {}, true},
    {page_menu::post_eq, 3, nothing, post_eq, false},

    {page_menu::mixer, 0, OP(reset_mixer), {}, true},
    {page_menu::mixer, 1, nothing, {}, true},
    {page_menu::mixer, 2, reset_program, {}, true},
    {page_menu::mixer, 7, nothing, {}, true},
};

TEST(PageMenus, EveryItemChangesTheRecordAsItsOperationAndRaisesWhatTheChangeNeeds) {
  // Seed 5 fills the clipboards and seed 1 the record, so a paste brings in values the record does
  // not already hold.
  VST_Plugin_Program const source = distinct_program(5);
  for (row const& r : rows) {
    std::string const where = "menu " + std::to_string(static_cast<int>(r.menu)) + " item " + std::to_string(r.item);
    // Both clipboards filled from another program first, so pastes change something.
    program_clipboards actual_clips, expected_clips;
    // Both sets are filled the same way, so any later difference comes from the item under test.
    for (program_clipboards* c : {&actual_clips, &expected_clips}) {
      c->chorus.copy_from_ir1(&source);
      c->delay.copy_from_ir2(&source);
    }
    // Kept unchanged to find out afterwards which words the item altered.
    VST_Plugin_Program const before = distinct_program(1);
    VST_Plugin_Program actual = before, expected = before;
    page_menu_result const result = apply_page_menu(r.menu, r.item, actual, actual_clips);
    r.expected(expected, expected_clips);

    EXPECT_TRUE(same_record(actual, expected)) << where;
    EXPECT_TRUE(same_content(actual_clips, expected_clips)) << where;
    EXPECT_EQ(result.full_recompute, r.full) << where;
    // Turned into strings first, because comparing char pointers would compare addresses instead
    // of text.
    EXPECT_EQ(std::vector<std::string>(result.changes.begin(), result.changes.end()),
              std::vector<std::string>(r.changes.begin(), r.changes.end()))
        << where;

    // Whatever changed, the engine is told to follow it.
    if (result.full_recompute) continue;
    // The exact comparison above shows that the item reports what the table says; this part shows
    // that the table itself says enough. A name missing from both the menu and the table is still
    // caught here, through the word that changed.
    std::set<std::string> const raised(result.changes.begin(), result.changes.end());
    for (program_word_info const& info : program_words) {
      // Compares bits, so integer and float words go through the same test.
      if (word_bits(before, info.word) == word_bits(actual, info.word)) continue;
      for (std::string const& name : names_needed(info.name))
        EXPECT_TRUE(raised.count(name)) << where << ": " << info.name << " changed without " << name;
    }
  }
}

TEST(PageMenus, ClipboardsOutliveProgramsAndStartEmpty) {
  // One set of clipboards serves both programs, as it belongs to neither record.
  program_clipboards clips;
  VST_Plugin_Program first = distinct_program(1), second = distinct_program(2);
  VST_Plugin_Program const untouched = second;
  // Item 5 pastes to the IR2 delay and item 3 of the chorus menu to the post chorus. With nothing
  // copied yet, both must leave every byte of the record alone rather than write defaults over it.
  apply_page_menu(page_menu::delay, 5, second, clips);  // paste before any copy
  apply_page_menu(page_menu::chorus, 3, second, clips);
  EXPECT_TRUE(same_record(second, untouched));

  apply_page_menu(page_menu::chorus, 1, first, clips);  // copy IR1 chorus of one program...
  apply_page_menu(page_menu::chorus, 3, second, clips);  // ...paste to the post chorus of another
  EXPECT_EQ(second.chorus_master_feedback, first.chorus_ir1_feedback);
  EXPECT_EQ(second.chorus_master_delay_mod_rate_hz, first.chorus_ir1_delay_mod_rate_hz);
  EXPECT_EQ(second.chorus_master_toggle, first.chorus_ir1_toggle);
}

TEST(PageMenus, ResetProgramEmptiesPathsAndNamesItDefault) {
  program_clipboards clips;
  VST_Plugin_Program p = distinct_program(3);
  // A value the reset must not touch. The table test cannot show this, since its records hold the
  // default index before and after.
  p.program_index = 9;
  apply_page_menu(page_menu::mixer, 2, p, clips);
  EXPECT_EQ(program_name_text(p), "Default");
  // An empty first byte is what makes a path unset; the bytes behind it are not looked at here.
  for (char const* path : {p.ir1a_path, p.ir1b_path, p.ir2a_path, p.ir2b_path}) EXPECT_EQ(path[0], '\0');
  EXPECT_EQ(p.program_index, 9) << "the bank's current program stays";
  // Checks the block numbers of two menus, 44 and 49.
  EXPECT_EQ(page_menu_block(page_menu::ir1), 44);
  EXPECT_EQ(page_menu_block(page_menu::mixer), 49);
}

}  // namespace
