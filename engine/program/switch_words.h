// The program words that switch something on or off, and the one rule by which each is read. The engine plays
// every switch by its group's is_on (the delays, choruses, pitch units and EQ bands, which read the words handed
// to them themselves, by the same rule, checked where the engine hands them over); the editor draws its on/off
// buttons by parameter_on, and a host and the render's --list are told the same rule, so that all of them agree
// on where a switch is on.
//
// A word the engine reads as a range (the gain and mix lock statuses blend) or as one of several choices (a
// topology, a Sim-TS mode, an EQ band's type) is no switch and is not listed here.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>

#include "engine/program/plugin_programs.h"

// Where a switch word is on.
enum class switch_rule : uint8_t {
  above_zero,   // above 0, NaN off: the way a host reads a toggle
  from_half,    // from 0.5: an EQ band's filter (biquad_filter::toggle) passes the sound unchanged below it
  from_tenth,   // from 0.1 (the float nearest 0.1 included): an IR EQ band's sweep shape
  at_one,       // at exactly 1: a stacked set's head switch
};

constexpr bool switch_on(switch_rule rule, float value) {
  switch (rule) {
    case switch_rule::above_zero: return value > 0.0f;
    case switch_rule::from_half: return value >= 0.5f;
    case switch_rule::from_tenth: return value >= 0.1f;
    case switch_rule::at_one: return value == 1.0f;
  }
  return false;
}

// One kind of switch: its rule, its parameters, and the names of its two states (a host that cannot be told the
// rule as a toggle's offers the values 0 and 1 by these names).
struct switch_group {
  static constexpr int most = 20;

  switch_rule rule;
  int parameters[most];  // parameter indices, `count` of them
  int count;
  char const* off_name;
  char const* on_name;

  constexpr switch_group(switch_rule r, std::initializer_list<int> members, char const* off = "Off",
                         char const* on = "On")
      : rule(r), parameters{}, count(static_cast<int>(members.size())), off_name(off), on_name(on) {
    if (members.size() > most) throw std::logic_error("switch group");
    int k = 0;
    for (int p : members) parameters[k++] = p;
  }

  constexpr bool is_on(float value) const { return switch_on(rule, value); }
  constexpr std::span<int const> members() const { return {parameters, static_cast<std::size_t>(count)}; }
};

namespace switches {
namespace P = parameter_index;
using enum switch_rule;

inline constexpr switch_group slot_on{above_zero, {P::ir1_toggle, P::ir2_toggle}};
inline constexpr switch_group eq_on{above_zero, {P::ir1_flt_master_toggle, P::ir2_flt_master_toggle,
                                                 P::flt_master_toggle}};
inline constexpr switch_group eq_band_on{
    from_half,
    {P::ir1_flt1_toggle, P::ir1_flt2_toggle, P::ir1_flt3_toggle, P::ir1_flt4_toggle, P::ir1_flt5_toggle,
     P::ir2_flt1_toggle, P::ir2_flt2_toggle, P::ir2_flt3_toggle, P::ir2_flt4_toggle, P::ir2_flt5_toggle,
     P::flt1_toggle, P::flt2_toggle, P::flt3_toggle, P::flt4_toggle, P::flt5_toggle}};
inline constexpr switch_group sweep_shape{
    from_tenth,
    {P::ir1_flt1_freq_mod_shape, P::ir1_flt2_freq_mod_shape, P::ir1_flt3_freq_mod_shape, P::ir1_flt4_freq_mod_shape,
     P::ir1_flt5_freq_mod_shape, P::ir2_flt1_freq_mod_shape, P::ir2_flt2_freq_mod_shape, P::ir2_flt3_freq_mod_shape,
     P::ir2_flt4_freq_mod_shape, P::ir2_flt5_freq_mod_shape, P::ir1_flt1_gain_mod_shape, P::ir1_flt2_gain_mod_shape,
     P::ir1_flt3_gain_mod_shape, P::ir1_flt4_gain_mod_shape, P::ir1_flt5_gain_mod_shape, P::ir2_flt1_gain_mod_shape,
     P::ir2_flt2_gain_mod_shape, P::ir2_flt3_gain_mod_shape, P::ir2_flt4_gain_mod_shape, P::ir2_flt5_gain_mod_shape}};
inline constexpr switch_group stereo_mono{above_zero, {P::master_stereo_mono, P::ir1_stereo_mono, P::ir2_stereo_mono}};
inline constexpr switch_group cross_channel{above_zero, {P::ir1_cross_channel, P::ir2_cross_channel}};
inline constexpr switch_group reverse{above_zero, {P::ir1_reverse, P::ir2_reverse}};
inline constexpr switch_group normalise{above_zero, {P::ir1_normalise, P::ir2_normalise}};
inline constexpr switch_group curve_inverted{
    above_zero,
    {P::ir1_adshr_a_alpha_inv, P::ir1_adshr_d_alpha_inv, P::ir1_adshr_r_alpha_inv, P::ir2_adshr_a_alpha_inv,
     P::ir2_adshr_d_alpha_inv, P::ir2_adshr_r_alpha_inv}};
inline constexpr switch_group modulation_order{above_zero, {P::master_mixer_modulation_order}};
inline constexpr switch_group mix_law{above_zero, {P::master_ir1_ir2_mix_law}, "Raised Centre", "Flat Balance"};
inline constexpr switch_group chain{above_zero, {P::ir1_ir2_chain}};
inline constexpr switch_group chorus_on{above_zero, {P::chorus_master_toggle, P::chorus_ir1_toggle,
                                                     P::chorus_ir2_toggle}};
inline constexpr switch_group delay_on{
    above_zero,
    {P::master_delay_l_toggle, P::master_delay_r_toggle, P::ir1_delay_l_toggle, P::ir1_delay_r_toggle,
     P::ir2_delay_l_toggle, P::ir2_delay_r_toggle}};
inline constexpr switch_group tempo_lock{
    above_zero,
    {P::master_delay_l_tempo_lock, P::master_delay_r_tempo_lock, P::ir1_delay_l_tempo_lock,
     P::ir1_delay_r_tempo_lock, P::ir2_delay_l_tempo_lock, P::ir2_delay_r_tempo_lock}};
inline constexpr switch_group sts_high_pass{above_zero, {P::ir1_sts_high_pass_toggle, P::ir2_sts_high_pass_toggle}};
inline constexpr switch_group pitch_section{
    above_zero,
    {P::pitch_mod_ir1_section1_toggle, P::pitch_mod_ir1_section2_toggle, P::pitch_mod_ir2_section1_toggle,
     P::pitch_mod_ir2_section2_toggle}};
inline constexpr switch_group head_permit{at_one,
                                          {P::ir1_stacked_head_permit_mod, P::ir2_stacked_head_permit_mod},
                                          "Early Tressel Off", "Early Tressel On"};

inline constexpr switch_group const* groups[] = {
    &slot_on, &eq_on,   &eq_band_on, &sweep_shape, &stereo_mono, &cross_channel, &reverse, &normalise, &curve_inverted,
    &modulation_order, &mix_law, &chain, &chorus_on, &delay_on, &tempo_lock, &sts_high_pass, &pitch_section,
    &head_permit,
};

}  // namespace switches

namespace switch_words_detail {

// The group of every parameter index, -1 for none; a parameter in two groups, or an index without a parameter,
// stops the build.
constexpr std::array<int8_t, parameter_count> make_group_of() {
  std::array<int8_t, parameter_count> of{};
  for (int8_t& g : of) g = -1;
  for (std::size_t g = 0; g < std::size(switches::groups); ++g)
    for (int p : switches::groups[g]->members()) {
      if (p < 0 || p >= parameter_count || p == program_selector_parameter || of[static_cast<std::size_t>(p)] >= 0)
        throw std::logic_error("switch table");
      of[static_cast<std::size_t>(p)] = static_cast<int8_t>(g);
    }
  return of;
}

inline constexpr std::array<int8_t, parameter_count> group_of = make_group_of();

}  // namespace switch_words_detail

// Whether the engine reads parameter index i as a switch (not as a range or a list).
constexpr bool is_switch(int parameter) {
  return parameter >= 0 && parameter < parameter_count &&
         switch_words_detail::group_of[static_cast<std::size_t>(parameter)] >= 0;
}

// The switch group of parameter index i; null for a parameter the engine reads as a range or a list.
constexpr switch_group const* find_switch(int parameter) {
  return is_switch(parameter) ? switches::groups[switch_words_detail::group_of[static_cast<std::size_t>(parameter)]]
                              : nullptr;
}

// Whether the engine plays parameter index i on at this value; false for a parameter that is no switch.
constexpr bool parameter_on(int parameter, float value) {
  return is_switch(parameter) && find_switch(parameter)->is_on(value);
}

// Whether a program plays any switch of the group on (any delay line, say).
inline bool any_on(switch_group const& group, VST_Plugin_Program const& program) {
  for (int parameter : group.members())
    if (group.is_on(*parameter_value(program, parameter))) return true;
  return false;
}
