/*
 * Decides which kinds of recomputation a changed parameter calls for by looking its identifier up
 * in fixed lists of names. Each predicate hands one list to listed, which tries the entries in
 * turn through matches, either letter for letter or with a substitution that turns the list into
 * its twin's. The table at the end pairs every predicate with the flag it stands for, so a caller
 * can walk it and collect flags. Lists overlap on purpose of the lookup: one identifier can belong
 * to several classes. All the data is constant, so the predicates can be called in any order.
 */
#include "host/change_classes.h"

#include <array>
#include <string_view>

namespace {

using std::string_view;

// Twin lists are kept once: the IR2 lists are the IR1 lists read with "ir1"/"IR1" as "ir2"/"IR2", the IR1 and
// IR2 chorus and delay lists are the master lists read with the master word replaced.
struct substitution {
  // `from` must not be empty: it would match at every position without moving the walk through the
  // entry forward.
  string_view from, to;
};

// True when `id` equals `entry` with every occurrence of each substitution's `from` read as its `to`.
bool matches(string_view entry, string_view id, substitution const* subs, int sub_count) {
  // i walks the entry and j the identifier. They drift apart when the two words differ in length:
  // after "chorus_master" read as "chorus_ir1", i has moved 13 and j 10.
  std::size_t i = 0, j = 0;
  while (i < entry.size()) {
    bool replaced = false;
    // At most one substitution is applied per position, the first in the array that fits; the
    // outer loop then starts again behind the replaced word.
    for (int s = 0; s < sub_count && !replaced; ++s) {
      if (entry.substr(i, subs[s].from.size()) != subs[s].from) continue;
      // The original word is refused here, so "ir1_width" is not taken for an IR2 parameter. j
      // never passes the end of id, since it moves only over text already matched, so this substr
      // cannot throw; at the very end it yields an empty view, which differs from `to`.
      if (id.substr(j, subs[s].to.size()) != subs[s].to) return false;
      i += subs[s].from.size();
      j += subs[s].to.size();
      replaced = true;
    }
    if (replaced) continue;
    // An identifier that ends before the entry does is no match.
    if (j >= id.size() || id[j] != entry[i]) return false;
    ++i;
    ++j;
  }
  // Both must end together, otherwise "ir1_widths" would pass for "ir1_width".
  return j == id.size();
}

// Linear search over whole names. Each array's stated size must equal its number of names: a size
// too large leaves empty entries at the end, and an empty entry matches an empty identifier.
template <std::size_t N>
bool listed(std::array<string_view, N> const& list, char const* id, substitution const* subs = nullptr,
            int sub_count = 0) {
  // A null identifier belongs to no class; it must be caught before the string_view is built,
  // which reads up to the terminating zero.
  if (!id) return false;
  string_view const key(id);
  for (string_view entry : list)
    if (matches(entry, key, subs, sub_count)) return true;
  return false;
}

// Both spellings are needed, as parameters carry "ir1" and the forcing identifiers "IR1":
// "pitch_mod_ir1_split_point" is read as "pitch_mod_ir2_split_point", "force_full_recompute_IR1"
// as "force_full_recompute_IR2".
constexpr substitution ir2_twin[2] = {{"ir1", "ir2"}, {"IR1", "IR2"}};
// The word is replaced wherever it stands, so "force_recompute_chorus_master" becomes
// "force_recompute_chorus_ir1".
constexpr substitution chorus_ir1_twin[1] = {{"chorus_master", "chorus_ir1"}};
constexpr substitution chorus_ir2_twin[1] = {{"chorus_master", "chorus_ir2"}};
// The word order changes too: "master_delay_l_delay_mod" is read as "ir1_delay_l_delay_mod", the
// second "delay" staying as it is.
constexpr substitution delay_ir1_twin[1] = {{"master_delay", "ir1_delay"}};
constexpr substitution delay_ir2_twin[1] = {{"master_delay", "ir2_delay"}};

// A slot's switch rebuilds it: a slot that is off hands its convolvers only the head of its IR, so switched on it
// hands over the whole IR again (and reads a file it could not read when it was loaded). A topology rebuilds the
// IR with the channels it plays (pair B, a generator's channels); the rebuild loads afresh only where the raw
// audio in memory was not made for them.
constexpr std::array<string_view, 105> partial_recompute_ir1 = {
    "ir1_toggle", "ir1_user_resample_factor", "ir1_crop_from_start", "ir1_crop_from_end", "ir1_reverse",
    "ir1_adshr_a", "ir1_adshr_d", "ir1_adshr_s", "ir1_adshr_h", "ir1_adshr_r", "ir1_pre_delay", "ir1_adshr_a_alpha",
    "ir1_adshr_d_alpha", "ir1_adshr_r_alpha", "ir1_adshr_a_alpha_inv", "ir1_adshr_d_alpha_inv",
    "ir1_adshr_r_alpha_inv", "ir1_width", "ir1_er_size", "ir1_er_diffusion", "ir1_er_distance", "ir1_er_position",
    "ir1_er_separation", "ir1_er_type", "ir1_er_depth", "ir1_tail_length", "ir1_tail_diffusion", "ir1_tail_variant",
    "ir1_tail_diffuse_length", "ir1_flt_master_toggle", "ir1_flt1_toggle", "ir1_flt1_mode", "ir1_flt1_freq",
    "ir1_flt1_gain", "ir1_flt1_q", "ir1_flt2_toggle", "ir1_flt2_mode", "ir1_flt2_freq", "ir1_flt2_gain",
    "ir1_flt2_q", "ir1_flt3_toggle", "ir1_flt3_mode", "ir1_flt3_freq", "ir1_flt3_gain", "ir1_flt3_q",
    "ir1_flt4_toggle", "ir1_flt4_mode", "ir1_flt4_freq", "ir1_flt4_gain", "ir1_flt4_q", "ir1_flt5_toggle",
    "ir1_flt5_mode", "ir1_flt5_freq", "ir1_flt5_gain", "ir1_flt5_q", "ir1_flt1_freq_to", "ir1_flt1_freq_to_start",
    "ir1_flt1_freq_to_end", "ir1_flt1_gain_to", "ir1_flt1_gain_to_start", "ir1_flt1_gain_to_end",
    "ir1_flt2_freq_to", "ir1_flt2_freq_to_start", "ir1_flt2_freq_to_end", "ir1_flt2_gain_to",
    "ir1_flt2_gain_to_start", "ir1_flt2_gain_to_end", "ir1_flt3_freq_to", "ir1_flt3_freq_to_start",
    "ir1_flt3_freq_to_end", "ir1_flt3_gain_to", "ir1_flt3_gain_to_start", "ir1_flt3_gain_to_end",
    "ir1_flt4_freq_to", "ir1_flt4_freq_to_start", "ir1_flt4_freq_to_end", "ir1_flt4_gain_to",
    "ir1_flt4_gain_to_start", "ir1_flt4_gain_to_end", "ir1_flt5_freq_to", "ir1_flt5_freq_to_start",
    "ir1_flt5_freq_to_end", "ir1_flt5_gain_to", "ir1_flt5_gain_to_start", "ir1_flt5_gain_to_end",
    "ir1_flt1_freq_mod_shape", "ir1_flt2_freq_mod_shape", "ir1_flt3_freq_mod_shape", "ir1_flt4_freq_mod_shape",
    "ir1_flt5_freq_mod_shape", "ir1_flt1_gain_mod_shape", "ir1_flt2_gain_mod_shape", "ir1_flt3_gain_mod_shape",
    "ir1_flt4_gain_mod_shape", "ir1_flt5_gain_mod_shape", "ir1_additive_noise_wet", "pitch_mod_ir1_split_point",
    "pitch_mod_ir1_section1_toggle", "pitch_mod_ir1_section2_toggle", "ir1_normalise", "ir1_stacked_head_tail_mix",
    "ir1_stacked_depth", "ir1_stacked_head_permit_mod", "ir1_topology", "force_partial_recompute_IR1",
};

// Apart from the "ir1_sts_" names and the forcing identifier, these names are also in the partial
// list, so changing "ir1_er_size" answers true to both tests. "ir1_er_type" is in the partial list
// alone.
constexpr std::array<string_view, 21> full_recompute_ir1 = {
    "ir1_sts_toggle", "ir1_sts_relative_gain", "ir1_sts_high_pass_freq", "ir1_sts_high_pass_toggle",
    "ir1_sts_pre_delay", "ir1_er_size", "ir1_er_diffusion", "ir1_er_distance", "ir1_er_position",
    "ir1_er_separation", "ir1_er_depth", "ir1_tail_length", "ir1_tail_diffusion", "ir1_tail_variant",
    "ir1_tail_diffuse_length", "ir1_flt_master_toggle", "ir1_additive_noise_wet", "ir1_stacked_head_tail_mix",
    "ir1_stacked_depth", "ir1_stacked_head_permit_mod", "force_full_recompute_IR1",
};

// No control empties every buffer: what a slot stops running (the slot switched off, a section or pair its layout
// leaves) is emptied by the slot's own rebuild, while the other slot, the effects and the dry signal play on. The
// host's transport notifications alone still do.
constexpr std::array<string_view, 0> buffer_silence = {};

// A name added here also joins the IR1 and IR2 chorus classes, under its substituted form.
constexpr std::array<string_view, 9> chorus_master = {
    "force_recompute_chorus_master", "chorus_master_feedback", "chorus_master_width",
    "chorus_master_dry", "chorus_master_wet", "chorus_master_delay_ms", "chorus_master_delay_mod_ms",
    "chorus_master_delay_mod_rate_hz", "chorus_master_toggle",
};

// The split point and the two section toggles are in the partial list as well, so they call for an
// IR rebuild too; the mod rates and depths touch this class only.
constexpr std::array<string_view, 8> pitch_delay_ir1 = {
    "force_recompute_pitch_delay_ir1", "pitch_mod_ir1_split_point", "pitch_mod_ir1_section1_toggle",
    "pitch_mod_ir1_section1_mod_rate", "pitch_mod_ir1_section1_mod_depth", "pitch_mod_ir1_section2_toggle",
    "pitch_mod_ir1_section2_mod_rate", "pitch_mod_ir1_section2_mod_depth",
};

// Serves three delay classes through substitution. Two forcing identifiers are accepted, with
// "recompute" before or after the delay's name.
constexpr std::array<string_view, 23> delay_master = {
    "force_recompute_master_delay", "master_delay_dry", "master_delay_l_toggle", "master_delay_l_delay_mod",
    "master_delay_l_delay_mod_rate", "master_delay_l_feedback", "master_delay_l_feedback_opposite",
    "master_delay_l_wet", "master_delay_r_toggle", "master_delay_r_delay_mod", "master_delay_r_delay_mod_rate",
    "master_delay_r_feedback", "master_delay_r_feedback_opposite", "master_delay_r_wet",
    "master_delay_l_tempo_lock", "master_delay_r_tempo_lock", "master_delay_l_delay_numer",
    "master_delay_r_delay_numer", "master_delay_l_delay_denom", "master_delay_r_delay_denom",
    "master_delay_l_tempo", "master_delay_r_tempo", "force_master_delay_recompute",
};

// Nine names for each of five bands, plus the three LFO rates, the master toggle and two forcing
// identifiers. The slots' own filters do not match, because "ir1_flt1_freq" is compared whole with
// "flt1_freq".
constexpr std::array<string_view, 51> master_filter_coeffs = {
    "force_master_filter_recompute", "lfo1_rate", "lfo2_rate", "lfo3_rate", "flt_master_toggle",
    "flt1_toggle", "flt1_mode", "flt1_freq", "flt1_freq_mod", "flt1_freq_mod_phase", "flt1_gain", "flt1_gain_mod",
    "flt1_gain_mod_phase", "flt1_q", "flt2_toggle", "flt2_mode", "flt2_freq", "flt2_freq_mod",
    "flt2_freq_mod_phase", "flt2_gain", "flt2_gain_mod", "flt2_gain_mod_phase", "flt2_q", "flt3_toggle",
    "flt3_mode", "flt3_freq", "flt3_freq_mod", "flt3_freq_mod_phase", "flt3_gain", "flt3_gain_mod",
    "flt3_gain_mod_phase", "flt3_q", "flt4_toggle", "flt4_mode", "flt4_freq", "flt4_freq_mod",
    "flt4_freq_mod_phase", "flt4_gain", "flt4_gain_mod", "flt4_gain_mod_phase", "flt4_q", "flt5_toggle",
    "flt5_mode", "flt5_freq", "flt5_freq_mod", "flt5_freq_mod_phase", "flt5_gain", "flt5_gain_mod",
    "flt5_gain_mod_phase", "flt5_q", "force_master_filter_coeffs",
};

}  // namespace

bool test_require_partial_recompute_IR1(char const* id) { return listed(partial_recompute_ir1, id); }
// For "ir2_toggle" the entry "ir1_toggle" matches: "ir1" is read as "ir2", then "_toggle" is
// compared letter by letter.
bool test_require_partial_recompute_IR2(char const* id) { return listed(partial_recompute_ir1, id, ir2_twin, 2); }
bool test_require_full_recompute_IR1(char const* id) { return listed(full_recompute_ir1, id); }
bool test_require_full_recompute_IR2(char const* id) { return listed(full_recompute_ir1, id, ir2_twin, 2); }
// False for every identifier while the list is empty; the flag still has its row in the table
// below.
bool test_require_buffer_silence(char const* id) { return listed(buffer_silence, id); }
bool test_require_chorus_master(char const* id) { return listed(chorus_master, id); }
bool test_require_chorus_IR1(char const* id) { return listed(chorus_master, id, chorus_ir1_twin, 1); }
bool test_require_chorus_IR2(char const* id) { return listed(chorus_master, id, chorus_ir2_twin, 1); }
bool test_require_pitch_delay_IR1(char const* id) { return listed(pitch_delay_ir1, id); }
bool test_require_pitch_delay_IR2(char const* id) { return listed(pitch_delay_ir1, id, ir2_twin, 2); }
bool test_require_delay_master(char const* id) { return listed(delay_master, id); }
bool test_require_delay_IR1(char const* id) { return listed(delay_master, id, delay_ir1_twin, 1); }
bool test_require_delay_IR2(char const* id) { return listed(delay_master, id, delay_ir2_twin, 1); }
bool test_require_master_filter_coeffs(char const* id) { return listed(master_filter_coeffs, id); }

// Rows are independent, so a walk must not stop at the first hit: "pitch_mod_ir2_split_point"
// applies to both flag_ir2_partial and flag_pitch_ir2. A new class needs change_class_count raised
// along with its row; a count larger than the rows leaves a null predicate at the end.
change_class const change_classes[change_class_count] = {
    {flag_buffer_silence, test_require_buffer_silence},
    {flag_ir1_partial, test_require_partial_recompute_IR1},
    {flag_ir2_partial, test_require_partial_recompute_IR2},
    {flag_ir1_full, test_require_full_recompute_IR1},
    {flag_ir2_full, test_require_full_recompute_IR2},
    {flag_chorus_master, test_require_chorus_master},
    {flag_chorus_ir1, test_require_chorus_IR1},
    {flag_chorus_ir2, test_require_chorus_IR2},
    {flag_pitch_ir1, test_require_pitch_delay_IR1},
    {flag_pitch_ir2, test_require_pitch_delay_IR2},
    {flag_delay_master, test_require_delay_master},
    {flag_delay_ir1, test_require_delay_IR1},
    {flag_delay_ir2, test_require_delay_IR2},
    {flag_post_eq, test_require_master_filter_coeffs},
};
