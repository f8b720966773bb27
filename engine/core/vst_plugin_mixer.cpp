// The engine's mixer: IR1/IR2 mix with its law, balances, the shared LFO, dry/wet, master gain and the chain
// scaling, applied per sub-block of a step. Audio thread only.
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/program/display_levels.h"
#include "engine/program/switch_words.h"
#include "engine/core/engine_mixer.h"
#include "engine/core/vst_plugin.h"
#include "kits/dsp/vector.h"

// Clamps x to 0..1 and spreads it over a quarter turn. The upper constant is pi/2 rounded to
// float, the value x = 1 gives as well, so nothing jumps at the clamp when modulation pushes a
// position past the end.
float mixer_quarter_angle(float x) {
  if (x > 1.0f) return 1.5707963705062866f;
  if (!(x >= 0.0f)) return 0.0f;  // below 0, and a NaN word
  return static_cast<float>(static_cast<double>(x) * 3.141592653589793 * 0.5);
}

// The squares of the two gains add up to 1, so x = 0.5 gives 0.707 each and constant power. The
// squared law makes the gains themselves add up to 1: 0.5 each at the centre.
mixer_pair mixer_mix_gains(float x, bool squared_law) {
  float const theta = mixer_quarter_angle(x);
  float g1 = std::cos(theta), g2 = std::sin(theta);
  if (squared_law) {
    g1 *= g1;
    g2 *= g2;
  }
  return {g1, g2};
}

// Dividing by cos(pi/4) leaves both channels at unity in the centre: 0.5 gives 1 and 1, while 0
// gives 1.414 on the first channel and 0 on the second.
mixer_pair mixer_balance(float position) {
  double const phi = mixer_quarter_angle(position);
  return {static_cast<float>(std::cos(phi) / 0.707106781), static_cast<float>(std::sin(phi) / 0.707106781)};
}

// One side holds unity while the other fades: w = 0.25 gives dry 1 and wet 0.5, w = 0.75 gives dry
// 0.5 and wet 1. The gains are clamped at the top alone, so w has to lie in 0..1 to keep both from
// going negative.
mixer_pair mixer_dry_wet(float w) {
  float const dry = static_cast<float>(std::min(1.0, 2.0 * (1.0 - static_cast<double>(w))));
  float const wet = static_cast<float>(std::min(1.0, 2.0 * static_cast<double>(w)));
  return {dry, wet};
}

// Moves by at most 0.0001 a call, however many frames the call stands for, so a sweep from 0 to 1
// takes about 10,000 calls. A NaN difference leaves the smoothed value where it was.
float mixer_smoothing_step(float smoothed, float target) {
  if (target == smoothed) return smoothed;
  float const d = target - smoothed;
  if (!(d != 0.0f) || std::isnan(d)) return smoothed;
  return smoothed + (d > 0.0f ? std::min(d, 9.9999997e-05f) : std::max(d, -9.9999997e-05f));
}

// Has to run before the step's passes, which read both values set here. The smoothing flag holds
// for the whole step, so sub-blocks stay at two frames even if the target is reached midway.
void VST_Plugin::begin_mixer_step(int frames) {
  VST_Plugin_Program const& p = view_->current;
  smoothing_active_ = p.master_ir1_ir2_mix != smoothed_ir1_ir2_mix;
  bool const unmodulated = p.master_ir1_ir2_mix_mod == 0.0f && p.ir1_balance_mod == 0.0f && p.ir2_balance_mod == 0.0f;
  pre_pass_base_ = unmodulated ? frames : 64;
}

// Called once per sub-block by just one of the two passes, as the modulation order switch decides,
// so the shared phase counts each frame of a step once.
void VST_Plugin::mixer_modulation_step(int sub_block) {
  VST_Plugin_Program const& p = view_->current;
  smoothed_ir1_ir2_mix = mixer_smoothing_step(smoothed_ir1_ir2_mix, p.master_ir1_ir2_mix);
  double const f = lfo_rate_hz_from_unity(p.lfo3_rate);
  double const period_d = std::floor(static_cast<double>(sample_rate) / f);
  // A quotient that is infinite, NaN, below 1 or too large becomes a period of 1, which keeps the
  // modulo valid and the phase at 0.
  int const period = period_d >= 1.0 && period_d < INT_MAX / 2 ? static_cast<int>(period_d) : 1;
  // At 48000 Hz and 0.5 Hz the period is 96000 frames, and phase 95980 plus 64 wraps to 44. The
  // modulo also folds the old phase into range when a faster rate shortens the period.
  mixer_lfo_phase = static_cast<int>((static_cast<long long>(mixer_lfo_phase) + sub_block) % period);
  float const fraction = static_cast<float>(mixer_lfo_phase) / static_cast<float>(period);
  double const a = static_cast<double>(fraction) * 2.0 * 3.1415927410125732;
  mix_mod_value.store(std::sin(static_cast<float>(a)) * 0.5f * p.master_ir1_ir2_mix_mod, std::memory_order_relaxed);
  double const two_pi = 2.0 * 3.1415927410125732;
  // The balance phases count in turns of the shared LFO: 0.25 runs a quarter cycle ahead of the
  // mix. A depth of 1 swings the position by 0.5 either way.
  ir1_balance_mod_value.store(
      std::sin(static_cast<float>(two_pi * p.ir1_balance_mod_phase + a)) * 0.5f * p.ir1_balance_mod,
      std::memory_order_relaxed);
  ir2_balance_mod_value.store(
      std::sin(static_cast<float>(two_pi * p.ir2_balance_mod_phase + a)) * 0.5f * p.ir2_balance_mod,
      std::memory_order_relaxed);
}

// Scales the convolvers' inputs when the modulation order switch is on. Otherwise the loop never
// starts, and mixer_output_pass puts mix and balance on the wet signal instead.
void VST_Plugin::mixer_pre_convolution_pass(int frames) {
  VST_Plugin_Program const& p = view_->current;
  int const smoothing_limit = smoothing_active_ ? 2 : frames;
  for (int pos = 0; pos < frames && switches::modulation_order.is_on(p.master_mixer_modulation_order);) {
    int const L = std::min({pre_pass_base_, frames - pos, smoothing_limit});
    mixer_modulation_step(L);
    for (int b = 0; b < 5; ++b)
      for (int c = 0; c < 2; ++c)
        if (master_eq[b][c]) {
          post_eq_lfo_states[2 * b + c][0].store(master_eq[b][c]->lfo1_counter, std::memory_order_relaxed);
          post_eq_lfo_states[2 * b + c][1].store(master_eq[b][c]->lfo2_counter, std::memory_order_relaxed);
        }
    mixer_pair const g = mixer_mix_gains(smoothed_ir1_ir2_mix + mix_mod_value.load(std::memory_order_relaxed),
                                         switches::mix_law.is_on(p.master_ir1_ir2_mix_law));
    mixer_pair const b1 = mixer_balance(p.ir1_balance + ir1_balance_mod_value.load(std::memory_order_relaxed));
    mixer_pair const b2 = mixer_balance(p.ir2_balance + ir2_balance_mod_value.load(std::memory_order_relaxed));
    float const gains[2][2] = {{g.first * b1.first, g.first * b1.second}, {g.second * b2.first, g.second * b2.second}};
    // The slots' input records are scaled as the pairs they stand for (none for a slot without a record yet).
    float** const pairs[2][4] = {{dry_buffer, ir1_input_b_buffer, record_sets_[0][0], record_sets_[0][1]},
                                 {ir2_input_buffer, ir2_input_b_buffer, record_sets_[1][0], record_sets_[1][1]}};
    for (int slot = 0; slot < 2; ++slot)
      for (float** set : pairs[slot])
        for (int c = 0; set && c < 2; ++c) dspkit::vec_scale(gains[slot][c], set[c] + pos, L);
    pos += L;
  }
}

// Scales dry and wet in place after convolution. With the mix already applied to the inputs, no
// modulation step is taken here and the stored modulation values are used as they stand.
void VST_Plugin::mixer_output_pass(int frames) {
  VST_Plugin_Program const& p = view_->current;
  VST_Plugin_Program const& first = view_->first;
  bool const pending = program_change_pending.load(std::memory_order_acquire) != 0;
  bool const mix_here = !switches::modulation_order.is_on(p.master_mixer_modulation_order);
  int const smoothing_limit = smoothing_active_ ? 2 : frames;
  int last = 0;  // length of the last sub-block: it sets how many frames the meters read
  for (int pos = 0; pos < frames;) {
    int const L = std::min({64, frames - pos, smoothing_limit});
    last = L;
    if (mix_here) mixer_modulation_step(L);
    mixer_pair const dw = mixer_dry_wet(effective_master_mix(first, p));
    float const G = static_cast<float>(
        std::pow(10.0, get_db_gain_from_dual_scaling(effective_master_gain(first, p), master_gain_min_db,
                                                     master_gain_max_db) /
                           20.0));
    float const D = dw.first * G, E = dw.second * G;
    // Mix and balance gains first, the wet level E after: the chain scaling below makes up for IR1's mix gain,
    // and must not apply the wet level and master gain to the chained path a second time.
    float ir1[2] = {1.0f, 1.0f}, ir2[2] = {1.0f, 1.0f};
    // This topology gets its balance on the wet output in either modulation order; the others get
    // it here only when the mix is applied here too.
    bool balance1 = layout1_.topology == topology_tressel, balance2 = layout2_.topology == topology_tressel;
    if (mix_here) {
      mixer_pair const g = mixer_mix_gains(smoothed_ir1_ir2_mix + mix_mod_value.load(std::memory_order_relaxed),
                                           switches::mix_law.is_on(p.master_ir1_ir2_mix_law));
      ir1[0] = ir1[1] = g.first;
      ir2[0] = ir2[1] = g.second;
      balance1 = balance2 = true;
    }
    if (balance1) {
      mixer_pair const b = mixer_balance(p.ir1_balance + ir1_balance_mod_value.load(std::memory_order_relaxed));
      ir1[0] *= b.first;
      ir1[1] *= b.second;
    }
    if (balance2) {
      mixer_pair const b = mixer_balance(p.ir2_balance + ir2_balance_mod_value.load(std::memory_order_relaxed));
      ir2[0] *= b.first;
      ir2[1] *= b.second;
    }
    // Taken before the wet level is multiplied in. With the squared law and everything centred,
    // the chained path gets 4 x 0.5 x 0.5 = 1 ahead of the wet level.
    float const chain[2] = {4.0f * ir1[0], 4.0f * ir1[1]};
    float const wet = pending ? 0.0f : E;  // the reverb is muted while a program change is pending
    for (int c = 0; c < 2; ++c) {
      ir1[c] *= wet;
      ir2[c] *= wet;
    }
    for (int c = 0; c < 2; ++c) {
      dspkit::vec_scale(D, dry_buffer[c] + pos, L);
      if (layout1_.on) dspkit::vec_scale(ir1[c], ir1_wet_buffer[c] + pos, L);
      if (layout2_.on) dspkit::vec_scale(ir2[c], ir2_wet_buffer[c] + pos, L);
      if (switches::chain.is_on(p.ir1_ir2_chain) && layout2_.on)
        dspkit::vec_scale(chain[c], ir2_wet_buffer[c] + pos, L);
    }
    pos += L;
  }
  // Over the first frames of the step's buffers, as many as the last sub-block had (at most 32).
  int const k = std::min(last, 32);
  // Read after scaling, so the meters follow wet level and master gain and drop during a pending
  // change. A step of 100 frames ends on a sub-block of 36 and reads 32 frames; one of 70 ends on
  // 6 and reads 6.
  meter_ir1_l.store(0.9f * calculate_signal_level_db_unity(ir1_wet_buffer[0], k, 0, -96.0f), std::memory_order_relaxed);
  meter_ir2_l.store(0.9f * calculate_signal_level_db_unity(ir2_wet_buffer[0], k, 0, -96.0f), std::memory_order_relaxed);
  meter_ir1_r.store(0.9f * calculate_signal_level_db_unity(ir1_wet_buffer[1], k, 0, -96.0f), std::memory_order_relaxed);
  meter_ir2_r.store(0.9f * calculate_signal_level_db_unity(ir2_wet_buffer[1], k, 0, -96.0f), std::memory_order_relaxed);
}
