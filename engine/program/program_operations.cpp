// Section resets, slot copies and exchange, the upgrade of older records, and the static mappings and texts
// of the program record.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "engine/program/display_levels.h"
#include "engine/program/program_words.h"
#include "engine/program/switch_words.h"
#include "platform/typed_settings.h"

namespace {

// Inclusive word range.
struct span {
  // Both ends belong to the range, so {10, 10} is one word and {13, 21} is nine.
  int first, last;
};
using group = std::initializer_list<span>;

// Word groups, named by their IR1 words; the IR2 words are the twins.
constexpr group core = {{10, 10}, {13, 21}, {143, 143}, {145, 145}, {147, 147}, {174, 179}, {412, 412},
                        {442, 442}, {739, 739}};
// Each word listed in a group must have an IR2 twin. For slot 2, slot_word returns -1 where there
// is none, and neither reset_word nor set_word_bits checks its index.
constexpr group mixer = {{11, 12}, {166, 167}, {171, 171}};
constexpr group eq = {{34, 59}, {186, 215}, {414, 418}, {424, 428}};
constexpr group noise = {{655, 655}, {657, 657}, {659, 659}, {661, 661}};
constexpr group chorus = {{150, 157}};
constexpr group delay = {{458, 467}, {471, 479}, {735, 736}};
constexpr group pitch = {{663, 669}};
constexpr group stacked = {{677, 680}};
constexpr group sts = {{401, 405}};
constexpr group er = {{444, 450}};
constexpr group tail = {{643, 648}};

// Words a slot exchange leaves with their slot: note fractions, room number, tail tint and density.
constexpr int swap_kept_ir1_words[] = {461, 462, 473, 474, 449, 644, 646};

template <typename F>
void for_each_word(group g, F&& f) {
  for (span s : g)
    for (int w = s.first; w <= s.last; ++w) f(w);
}

// The group names IR1 words even when slot 2 is meant; slot_word turns each into its twin just
// before the write. Words without a default in the table keep their value.
void reset_group(VST_Plugin_Program& p, int slot, group g) {
  for_each_word(g, [&](int w) { reset_word(p, slot_word(slot, w)); });
}

void reset_range(VST_Plugin_Program& p, int first, int last) {
  for (int w = first; w <= last; ++w) reset_word(p, w);
}

// 3 - from_slot gives the other slot: 1 becomes 2 and 2 becomes 1. Raw bits are copied, so float
// and integer words both arrive unchanged.
void copy_group(VST_Plugin_Program& p, int from_slot, group g) {
  int const to_slot = 3 - from_slot;
  for_each_word(g, [&](int w) { set_word_bits(p, slot_word(to_slot, w), word_bits(p, slot_word(from_slot, w))); });
}

bool kept_by_swap(int ir1_word) {
  for (int k : swap_kept_ir1_words)
    if (k == ir1_word) return true;
  return false;
}

// Expects IR1 words, since twin_word looks up in that direction only. Skipping a kept word leaves
// both it and its twin untouched. A word visited twice in one exchange would be swapped back to
// where it started.
void swap_group(VST_Plugin_Program& p, group g) {
  for_each_word(g, [&](int w) {
    if (kept_by_swap(w)) return;
    int const twin = twin_word(w);
    uint32_t const a = word_bits(p, w);
    set_word_bits(p, w, word_bits(p, twin));
    set_word_bits(p, twin, a);
  });
}

// The pointer leads into the record itself, so writing through it changes the program.
char* path_a(VST_Plugin_Program& p, int slot) { return slot == 1 ? p.ir1a_path : p.ir2a_path; }
char* path_b(VST_Plugin_Program& p, int slot) { return slot == 1 ? p.ir1b_path : p.ir2b_path; }

// Copies a path up to its terminator and zeros the rest of the field, so no byte of the old path stays behind;
// an unterminated field is copied whole.
void copy_path(char* to, char const* from) {
  std::size_t const n = strnlen(from, program_path_bytes);
  std::memmove(to, from, n);
  std::memset(to + n, 0, program_path_bytes - n);
}

// The names say what survives. The noise words are not among the survivors: every kind of reset
// clears them, whereas push_slot treats noise as one of the effects that can be kept.
enum class slot_reset { everything, keep_eq_chorus_delay_pitch, keep_eq_chorus_delay_pitch_mixer };

void reset_slot(VST_Plugin_Program& p, int slot, slot_reset kind) {
  bool const with_mixer = kind != slot_reset::keep_eq_chorus_delay_pitch_mixer;
  bool const with_effects = kind == slot_reset::everything;
  for (group g : {core, noise, stacked, sts, er, tail}) reset_group(p, slot, g);
  if (with_mixer) reset_group(p, slot, mixer);
  if (with_effects)
    for (group g : {eq, chorus, delay, pitch}) reset_group(p, slot, g);
  // One shared word is reset on each call: the chain switch when the mixer words are reset, the
  // modulation order when they are kept. Both are written by their own index and not through
  // slot_word, because they belong to the whole record and not to one slot.
  if (with_mixer)
    reset_word(p, 173);  // ir1_ir2_chain
  else
    reset_word(p, 411);  // master_mixer_modulation_order
  // Set after the group resets, so that no default they write can replace it.
  if (slot == 2) p.ir2_toggle = 1.0f;  // resetting IR2 switches it on
  // The name belongs to the whole program, so resetting a single slot renames it as well.
  set_program_name(p, "Default");
  std::memset(path_a(p, slot), 0, program_path_bytes);
  std::memset(path_b(p, slot), 0, program_path_bytes);
}

enum class slot_copy { everything, keep_mixer, keep_eq_chorus_delay_pitch, keep_eq_chorus_delay_pitch_mixer };

// The source slot is only read. With keep_mixer from slot 1, for example, with_mixer is false and
// with_effects is true: slot 2 receives the core, stacked, er and tail words, the effects and both
// paths, but keeps its own mixer words. Noise travels with the effects here, so the kinds that
// keep EQ, chorus, delay and pitch also keep the target's noise.
void push_slot(VST_Plugin_Program& p, int from_slot, slot_copy kind) {
  bool const with_mixer = kind == slot_copy::everything || kind == slot_copy::keep_eq_chorus_delay_pitch;
  bool const with_effects = kind == slot_copy::everything || kind == slot_copy::keep_mixer;
  for (group g : {core, stacked, er, tail}) copy_group(p, from_slot, g);
  if (with_mixer) copy_group(p, from_slot, mixer);
  if (with_effects)
    for (group g : {eq, noise, chorus, delay, pitch}) copy_group(p, from_slot, g);
  int const to_slot = 3 - from_slot;
  copy_path(path_a(p, to_slot), path_a(p, from_slot));
  copy_path(path_b(p, to_slot), path_b(p, from_slot));
}

// Upgrade steps that reset the same words in both slots.
void reset_both(VST_Plugin_Program& p, group g) {
  reset_group(p, 1, g);
  reset_group(p, 2, g);
}

}  // namespace

// The master sections have no slot, so they are given as plain inclusive word ranges.
void VST_Plugin_Program::reset_delay_master() { reset_range(*this, 714, 734); }
void VST_Plugin_Program::reset_delay_ir1() { reset_group(*this, 1, delay); }
void VST_Plugin_Program::reset_delay_ir2() { reset_group(*this, 2, delay); }
void VST_Plugin_Program::reset_chorus_post() { reset_range(*this, 132, 139); }
void VST_Plugin_Program::reset_chorus_ir1() { reset_group(*this, 1, chorus); }
void VST_Plugin_Program::reset_chorus_ir2() { reset_group(*this, 2, chorus); }
void VST_Plugin_Program::reset_ir1_eq() { reset_group(*this, 1, eq); }
void VST_Plugin_Program::reset_ir2_eq() { reset_group(*this, 2, eq); }

void VST_Plugin_Program::reset_post_eq() {
  // The two LFO rates are reset separately because words 132 to 139, which lie in between, are the
  // post chorus. One range from 86 to 141 would wipe that too.
  reset_range(*this, 86, 131);
  reset_word(*this, 140);  // lfo1_rate
  reset_word(*this, 141);  // lfo2_rate
}

void VST_Plugin_Program::reset_mixer() {
  // master_gain, the IR1/IR2 mix, its modulation and law, modulation order, wet-lock exemption, master mono
  // switch, LFO 3 and the chain switch.
  for (int w : {6, 8, 9, 393, 411, 149, 170, 142, 173}) reset_word(*this, w);
  reset_both(*this, mixer);
  // The master mix is set to the middle directly and not through the table of defaults.
  master_mix = 0.5f;
}

void VST_Plugin_Program::reset_ir1() { reset_slot(*this, 1, slot_reset::everything); }
void VST_Plugin_Program::reset_ir2() { reset_slot(*this, 2, slot_reset::everything); }
void VST_Plugin_Program::reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod() {
  reset_slot(*this, 1, slot_reset::keep_eq_chorus_delay_pitch);
}
void VST_Plugin_Program::reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod() {
  reset_slot(*this, 2, slot_reset::keep_eq_chorus_delay_pitch);
}
void VST_Plugin_Program::reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer() {
  reset_slot(*this, 1, slot_reset::keep_eq_chorus_delay_pitch_mixer);
}
void VST_Plugin_Program::reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer() {
  reset_slot(*this, 2, slot_reset::keep_eq_chorus_delay_pitch_mixer);
}

void VST_Plugin_Program::push_ir1_to_ir2() { push_slot(*this, 1, slot_copy::everything); }
void VST_Plugin_Program::push_ir1_to_ir2_except_mixer() { push_slot(*this, 1, slot_copy::keep_mixer); }
void VST_Plugin_Program::push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod() {
  push_slot(*this, 1, slot_copy::keep_eq_chorus_delay_pitch);
}
void VST_Plugin_Program::push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer() {
  push_slot(*this, 1, slot_copy::keep_eq_chorus_delay_pitch_mixer);
}
void VST_Plugin_Program::push_ir2_to_ir1() { push_slot(*this, 2, slot_copy::everything); }
void VST_Plugin_Program::push_ir2_to_ir1_except_mixer() { push_slot(*this, 2, slot_copy::keep_mixer); }
void VST_Plugin_Program::push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod() {
  push_slot(*this, 2, slot_copy::keep_eq_chorus_delay_pitch);
}
void VST_Plugin_Program::push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer() {
  push_slot(*this, 2, slot_copy::keep_eq_chorus_delay_pitch_mixer);
}

void VST_Plugin_Program::swap_ir1_ir2_everything() {
  // The order of the groups does not matter, because no IR1 word appears in two of them. Keep it
  // so when adding a group: a word listed twice would be exchanged and then exchanged back.
  for (group g : {core, mixer, eq, noise, chorus, pitch, delay, er, tail}) swap_group(*this, g);
  char held[program_path_bytes];
  // Whole fields are exchanged, including the bytes after the terminator, so the buffer must be as
  // large as a path field.
  std::memcpy(held, ir1a_path, program_path_bytes);
  std::memcpy(ir1a_path, ir2a_path, program_path_bytes);
  std::memcpy(ir2a_path, held, program_path_bytes);
  std::memcpy(held, ir1b_path, program_path_bytes);
  std::memcpy(ir1b_path, ir2b_path, program_path_bytes);
  std::memcpy(ir2b_path, held, program_path_bytes);
}

namespace {

// Upgrade step s applies to a record of build v (steps 2 to 18; step 1 only to unstamped records).
bool step_applies(int s, int v) {
  // Some limits include the named build and some do not: build 1660 skips step 8 but takes step 9.
  // A record of build 1700 takes steps 15 to 18, and one of build 1675 takes steps 10 to 18.
  switch (s) {
    case 2: return v < 1412;
    case 3: return v <= 1419;
    case 4: return v <= 1520;
    case 5: return v <= 1530;
    case 6: return v <= 1631;
    case 7: return v <= 1649;
    case 8: return v < 1660;
    case 9: return v <= 1660;
    case 10: return v == 1675;
    case 11: return v < 1678;
    case 12: return v <= 1680;
    case 13: return v <= 1689;
    case 14: return v <= 1691;
    case 15: return v <= 1709;
    case 16: return v <= 1760;
    case 17: return v <= 1823;
    case 18: return v <= 1916;
    default: return false;
  }
}

// Rewrites the two-state reading in thirds: 0 stays 0, 1 becomes 2/3 (code 2) and anything else
// becomes 1/3 (code 1), which get_topology_from_unity reads back as the same codes. It must run
// once only, since a second pass would turn 2/3 into 1/3.
float old_topology_to_unity(float value) {
  if (value == 0.0f) return 0.0f;
  return VST_Plugin_Program::get_topology_as_unity(value == 1.0f ? 2 : 1, false);
}

void apply_upgrade_step(VST_Plugin_Program& p, int s, std::optional<int> wet_lock) {
  switch (s) {
    case 1:  // the EQ envelope ends, added after unstamped records were written
      // Visits ten words, 188, 191 and so on up to 215, and writes 1.0 to each and to its IR2
      // twin.
      for (int w = 188; w <= 215; w += 3) {
        set_word_bits(p, w, std::bit_cast<uint32_t>(1.0f));
        set_word_bits(p, twin_word(w), std::bit_cast<uint32_t>(1.0f));
      }
      break;
    case 2:
      p.program_index = 0;
      break;
    case 3:
      reset_both(p, delay);
      p.reset_delay_master();
      break;
    case 4:
      p.ir1_type = p.ir2_type = 0;
      reset_both(p, er);
      break;
    case 5:
      p.ir1_width = p.ir2_width = 0.5f;
      break;
    case 6: {  // master gain moved from a linear factor to the dual decibel scale
      // The old factor 0.5 is 0 dB and stays 0.5; 1.0 is about 6.02 dB and becomes about 0.6. A
      // gain of 0 gives minus infinity and falls into the first branch. The two branches meet at
      // -30 dB, where the formula also gives 0.
      double const db = 20.0 * std::log10(std::fabs(2.0 * p.master_gain));
      p.master_gain = db <= -30.0 ? 0.0f : static_cast<float>(db / 60.0 + 0.5);
      p.master_gain_lock_status = 0.0f;
      // Copied after the conversion, so that the locked value is on the new scale too.
      p.master_gain_locked_value = p.master_gain;
      break;
    }
    case 7:
      p.master_mix_lock_status = 0.0f;
      p.master_mix_locked_value = p.master_mix;
      // The caller's value wins, and the registry is read only when none was passed. Any value but
      // 1, including the -1 of a failed read, leaves the lock off. When the lock is on, the locked
      // value becomes fully wet while master_mix keeps its stored value.
      if ((wet_lock ? *wet_lock : read_wet_lock_setting()) == 1)
        p.master_mix_lock_status = p.master_mix_locked_value = 1.0f;
      break;
    case 8:
      p.cc1_number = 0;
      p.cc1_parameter = -1;
      p.cc2_number = 0;
      p.cc2_parameter = -1;
      break;
    case 9:
      reset_both(p, tail);
      break;
    case 10:
      // Flips the scale, so 0.2 becomes 0.8. A second run would undo it, which is why the step is
      // tied to one exact build.
      p.ir1_tail_diffusion = 1.0f - p.ir1_tail_diffusion;
      p.ir2_tail_diffusion = 1.0f - p.ir2_tail_diffusion;
      break;
    case 11:
      // Writes zeros straight into twenty consecutive words instead of going through the defaults.
      for (int w = 414; w <= 433; ++w) set_word_bits(p, w, std::bit_cast<uint32_t>(0.0f));
      break;
    case 12:
      p.ir1_cross_channel = p.ir2_cross_channel = 0.0f;
      break;
    case 13:
      // The switch is on only if all three modulation amounts are exactly 0; a single balance
      // modulation of 0.2 turns it off.
      p.master_mixer_modulation_order =
          p.master_ir1_ir2_mix_mod == 0.0f && p.ir1_balance_mod == 0.0f && p.ir2_balance_mod == 0.0f ? 1.0f : 0.0f;
      break;
    case 14:
      reset_both(p, sts);
      break;
    case 15:
      // Everything above 0.1 becomes 0.5, so an old 1.0 ends as 0.5; lower values stay as they
      // are.
      if (p.ir1_sts_toggle > 0.1f) p.ir1_sts_toggle = 0.5f;
      if (p.ir2_sts_toggle > 0.1f) p.ir2_sts_toggle = 0.5f;
      break;
    case 16:
      reset_both(p, noise);
      break;
    case 17:
      reset_both(p, pitch);
      break;
    case 18:
      reset_both(p, stacked);
      p.ir1_topology = old_topology_to_unity(p.ir1_topology);
      p.ir2_topology = old_topology_to_unity(p.ir2_topology);
      break;
  }
}

}  // namespace

// Call this once per loaded record. The stamp is rewritten only for a negative or newer build;
// other records keep theirs, so a second call would run their steps again, and steps 6 and 18
// convert values that must not be converted twice.
void VST_Plugin_Program::check_and_upgrade_program(int build, std::optional<int> wet_lock) {
  int const v = program_build;
  if (v < 0 || v > build || v == 0) {
    // A foreign or newer build is treated like an unstamped record, then stamped.
    if (v != 0) program_build = build;
    // Step 10 is left out because it suits only records known to come from build 1675. The steps
    // run in ascending order.
    for (int s = 1; s <= 18; ++s)
      if (s != 10) apply_upgrade_step(*this, s, wet_lock);
    return;
  }
  for (int s = 2; s <= 18; ++s)
    if (step_applies(s, v)) apply_upgrade_step(*this, s, wet_lock);
}

// With two_state, 0 gives 0, 1 gives 2 and anything between gives 1. Otherwise 1/3 gives 1 and 2/3
// gives 2, and whatever fits no band, such as 1.0 but also 0.1, gives the last code. That code is
// 3, or 4 as a menu index, where position 3 is not returned.
int VST_Plugin_Program::get_topology_from_unity(float value, bool two_state, bool menu_index) {
  double const x = value;
  if (two_state) {
    if (value == 0.0f) return 0;
    return value == 1.0f ? 2 : 1;
  }
  if (value == 0.0f) return 0;
  if (x > 0.3 && x < 0.6) return 1;
  if (x > 0.6 && x < 1.0) return 2;
  return menu_index ? 4 : 3;
}

float VST_Plugin_Program::get_topology_as_unity(int code, bool menu_index) {
  // Plain codes 0 to 3 become 0, 1/3, 2/3 and 1, with no range check. Menu codes are checked: 4
  // gives 1, while 3 and anything outside the table give 0.
  if (!menu_index) return static_cast<float>(code / 3.0);
  static constexpr float menu_values[5] = {0.0f, static_cast<float>(1 / 3.0), static_cast<float>(2 / 3.0), 0.0f,
                                           1.0f};
  return code >= 0 && code < 5 ? menu_values[code] : 0.0f;
}

// The lower half covers 0 to 1 Hz and the upper half 1 to 5 Hz, meeting at 1 Hz: 0.25 gives 0.5 Hz
// and 0.75 gives 3 Hz.
float VST_Plugin_Program::get_rate_hz(float value) {
  if (value <= 0.5f) return 2.0f * value;
  return static_cast<float>(4.0 * (2.0 * (static_cast<double>(value) - 0.5)) + 1.0);
}

void VST_Plugin_Program::get_rate_hz_char(float value, char* text) {
  // Only a rate of exactly 0 reads as suspended; a very small one is shown as 0.00 Hz. The buffer
  // must hold value_text_bytes.
  float const rate = get_rate_hz(value);
  if (rate == 0.0f)
    std::snprintf(text, value_text_bytes, "Suspended");
  else
    std::snprintf(text, value_text_bytes, "Tressel: %.2f Hz", rate);
}

void VST_Plugin_Program::get_head_permit_char(float value, char* text) {
  // Uses the switch's own rule, by which only exactly 1 is on, so 0.99 shows the off name.
  switch_group const& g = switches::head_permit;
  std::snprintf(text, value_text_bytes, "%s", g.is_on(value) ? g.on_name : g.off_name);
}

std::pair<float, float> VST_Plugin_Program::get_head_tail_mix_tuple_power(float value) {
  // Written as a negated range test so that NaN is caught as well.
  if (!(value >= 0.0f && value <= 1.0f)) return {0.0f, 0.0f};
  // At 0.5 both parts are at full power, and moving to either side lowers only one of them. At
  // 0.75, h is 0.5, so the head has power 0.25 and the tail 1; at 0.25 it is the other way round.
  float head = 1.0f, tail = 1.0f;
  if (value > 0.5f) {
    float const h = static_cast<float>((static_cast<double>(value) - 0.5) * -2.0 + 1.0);
    head = h * h;
  }
  if (value < 0.5f) {
    float const t = 2.0f * value;
    tail = t * t;
  }
  return {head, tail};
}

std::string VST_Plugin_Program::get_head_tail_mix(float value, bool long_form) {
  // Checked here as well, because the {0, 0} returned for a bad value would otherwise read as both
  // parts being off.
  if (!(value >= 0.0f && value <= 1.0f)) return "err";
  auto const [head, tail] = get_head_tail_mix_tuple_power(value);
  char head_text[16], tail_text[16];
  // The off texts are written first and replaced by a number only if the level is above -90 dB.
  std::snprintf(head_text, sizeof head_text, "%s", long_form ? "-oo" : "Early Off");
  std::snprintf(tail_text, sizeof tail_text, "%s", long_form ? "-oo" : "Late Off");
  float const head_db = convert_power_to_db(head), tail_db = convert_power_to_db(tail);
  if (head_db > -90.0f) std::snprintf(head_text, sizeof head_text, "%.1f", head_db);
  if (tail_db > -90.0f) std::snprintf(tail_text, sizeof tail_text, "%.1f", tail_db);
  char text[value_text_bytes];
  std::snprintf(text, sizeof text, long_form ? "Early: %s dB / Late: %s dB" : "%s / %s", head_text, tail_text);
  return text;
}

void VST_Plugin_Program::get_head_tail_mix_char(float value, char* text) {
  std::snprintf(text, value_text_bytes, "%s", get_head_tail_mix(value, true).c_str());
}

// Any exception from the registry read ends here, so a failed read cannot interrupt an upgrade.
int read_wet_lock_setting() {
  try {
    return extract_data_from_registry_wet_lock();
  } catch (...) {
    return -1;  // an unreadable setting leaves the lock off
  }
}
