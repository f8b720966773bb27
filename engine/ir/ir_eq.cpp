/*
 * Filters an impulse response through a five-band equaliser whose frequencies and gains can glide
 * along the IR, and high-passes channels 2 and 3 on their own. The parameters of one slot are
 * gathered into plain words, loaded into the band filters and read back from them as real
 * frequencies and gains when a sweep starts. So the first filter of each band must be loaded
 * before the IR is processed. Processing goes in short blocks, and each channel uses its own
 * filters and sweep state, which lets the channels run in parallel.
 */
#include "engine/ir/ir_eq.h"

#include <algorithm>
#include <cmath>

#include "engine/program/switch_words.h"
#include "kits/dsp/parallel.h"
#include "platform/win_threads.h"

using halvane_dsp::biquad_filter_upsampling;

ir_eq_words read_ir_eq_words(VST_Plugin_Program const& p, int slot) {
// Pastes slot and band numbers into member names: slot 1, band 3 reads p.ir1_flt3_toggle and so
// on. The values are matched to the struct's fields by position, so the order here must follow the
// declaration.
#define HALVANE_BAND(s, n)                                                                                          \
  ir_eq_band_words {                                                                                                \
    p.ir##s##_flt##n##_toggle, p.ir##s##_flt##n##_freq, p.ir##s##_flt##n##_gain, p.ir##s##_flt##n##_q,              \
        p.ir##s##_flt##n##_mode, p.ir##s##_flt##n##_freq_to, p.ir##s##_flt##n##_gain_to,                            \
        p.ir##s##_flt##n##_freq_to_start, p.ir##s##_flt##n##_freq_to_end, p.ir##s##_flt##n##_gain_to_start,         \
        p.ir##s##_flt##n##_gain_to_end, p.ir##s##_flt##n##_freq_mod_shape, p.ir##s##_flt##n##_gain_mod_shape        \
  }
#define HALVANE_SLOT(s)                                                                                             \
  ir_eq_words {                                                                                                     \
    p.ir##s##_flt_master_toggle,                                                                                    \
        {HALVANE_BAND(s, 1), HALVANE_BAND(s, 2), HALVANE_BAND(s, 3), HALVANE_BAND(s, 4), HALVANE_BAND(s, 5)},       \
        p.ir##s##_sts_toggle, p.ir##s##_sts_high_pass_freq, p.ir##s##_sts_high_pass_toggle                          \
  }
  // Any slot other than 1 reads slot 2.
  return slot == 1 ? HALVANE_SLOT(1) : HALVANE_SLOT(2);
#undef HALVANE_SLOT
#undef HALVANE_BAND
}

namespace {

// Squaring the control gives finer steps near the start of the IR: 0.5 on 48000 samples is
// position 12000, not 24000.
int sweep_position(float control, float length) { return static_cast<int>(control * control * length); }

// (1 - 0.1^x) / 0.99: 0 at x = 0, 1 at x = 2.
float curve_k(float x) {
  // Most of the rise comes early: at x = 1 the result is already 0.09 subtracted in scaled form
  // from 1, about 0.909.
  float const shifted = static_cast<float>(static_cast<double>(powf(0.1f, x)) - 0.01);
  float const scaled = static_cast<float>(static_cast<double>(shifted) * -1.0101010101010102);
  return scaled + 1.0f;
}

void set_band_coefficients(ir_eq_filters& eq, int b, float gain_db, float f0) {
  eq[b][0]->compute_coeffs_specific(gain_db, f0);
  for (int c = 1; c < 4; ++c) eq[b][c]->copy_settings(eq[b][0].get());
}

// All four filters of a band are required even when fewer channels are processed, since settings
// are copied to all of them.
bool complete(ir_eq_filters const& eq) {
  for (auto const& band : eq)
    for (auto const& f : band)
      if (!f) return false;
  return true;
}

}  // namespace

// A rate of 48000 gives 24000 when rate_dependent is set; otherwise the limit is 22050 whatever
// the rate.
float eq_top_frequency(int sample_rate, bool rate_dependent) {
  return rate_dependent ? static_cast<float>(sample_rate / 2) : 22050.0f;
}

// A band's filter takes its switch word as it stands and filters from 0.5 on, which is what the switch table says.
static_assert(switches::eq_band_on.rule == switch_rule::from_half);

void load_ir_eq_band(biquad_filter_upsampling& f, ir_eq_band_words const& w, ir_filter_rates const& rates) {
  f.set_freq_fs(static_cast<float>(rates.sample_rate));
  f.set_freq_max_f0(eq_top_frequency(rates.sample_rate, rates.amplitude_only_normalisation));
  f.set_unity_range_toggle(w.toggle);
  f.set_unity_range_freq_f0(w.freq);
  f.set_unity_range_gain_db(w.gain);
  f.set_unity_range_q(w.q);
  f.set_unity_range_mode(w.mode);
  f.set_unity_range_freq_f0_end(w.freq_to);
  f.set_unity_range_gain_db_end(w.gain_to);
}

// Loads only the filter of channel 0; the other channels get its settings by copy when the IR is
// processed. A band outside 0..4 or a missing filter is ignored.
void update_ir_filter_coeffs(ir_eq_filters& eq, int band, ir_eq_words const& words, ir_filter_rates const& rates) {
  if (band < 0 || band > 4 || !eq[band][0]) return;
  load_ir_eq_band(*eq[band][0], words.band[band], rates);
}

ir_eq_sweep start_ir_eq_sweep(biquad_filter_upsampling const& f, ir_eq_band_words const& w, float length) {
  ir_eq_sweep s;
  s.fs = sweep_position(w.freq_to_start, length);
  s.fe = sweep_position(w.freq_to_end, length);
  s.gs = sweep_position(w.gain_to_start, length);
  s.ge = sweep_position(w.gain_to_end, length);
  s.f0 = f.get_freq_f0();
  s.f1 = f.get_freq_f0_end();
  s.g0 = f.get_gain_db();
  s.g1 = f.get_gain_db_end();
  // A sweep needs an end frequency above 20 and a start before its end. The second condition also
  // keeps the divisor in advance_ir_eq_sweep above zero.
  s.sweep_f = s.f1 > 20.0f && s.fs < s.fe;
  if (!s.sweep_f) s.f1 = s.f0;
  s.sweep_g = s.g1 > -20.0f && s.gs < s.ge;
  if (!s.sweep_g) s.g1 = s.g0;
  s.f = s.f0;
  s.g = s.g0;
  return s;
}

// Updates the values only while p lies inside a sweep's span. Before it they stay at the start
// values, and after it at the last ones computed.
void advance_ir_eq_sweep(ir_eq_sweep& s, ir_eq_band_words const& w, int p) {
  if (s.sweep_f && s.fs <= p && p <= s.fe) {
    float const t = static_cast<float>(p - s.fs) / static_cast<float>(s.fe - s.fs);
    // Both curved cases change slowly at the low end and fast at the high end, so a rise mirrors a
    // fall: halfway between 1000 and 2000 Hz either one is at about 1091 Hz, where the straight
    // line gives 1500.
    if (switches::sweep_shape.is_on(w.freq_mod_shape) && s.f0 <= s.f1)
      s.f = s.f1 - (s.f1 - s.f0) * curve_k(static_cast<float>(2.0 * (1.0 - static_cast<double>(t))));
    else if (switches::sweep_shape.is_on(w.freq_mod_shape))
      s.f = s.f0 + (s.f1 - s.f0) * curve_k(2.0f * t);
    else
      s.f = s.f0 + t * (s.f1 - s.f0);
  }
  if (s.sweep_g && s.gs <= p && p <= s.ge) {
    float const t = static_cast<float>(p - s.gs) / static_cast<float>(s.ge - s.gs);
    if (switches::sweep_shape.is_on(w.gain_mod_shape)) {
      // Half a sine wave eases the gain in and out: the weight is 0 at t = 0, about 0.146 at 0.25,
      // 0.5 halfway and 1 at the end.
      float const angle = static_cast<float>(static_cast<double>(t) * 3.14159265 - 1.570796325);
      float const weight = static_cast<float>(0.5 * static_cast<double>(sinf(angle)) + 0.5);
      s.g = s.g0 + (s.g1 - s.g0) * weight;
    } else {
      s.g = s.g0 + t * (s.g1 - s.g0);
    }
  }
}

// Short runs get finer steps: 640 frames give 20, 48000 give the ceiling of 128, and fewer than 32
// still give 1, so the block loop moves on.
int ir_eq_step_frames(int frames) { return std::clamp(frames / 32, 1, 128); }

void process_ir_biquad_filters_inplace(ir_eq_filters& eq, ir_eq_words const& words, float** ir, int frames,
                                       int channels, int ir_frames, ir_filter_rates const& rates) {
  if (!complete(eq)) return;
  set_denormals_flush(true);
  channels = std::clamp(channels, 0, 4);
  // Sweep positions scale with ir_frames and not with frames, so processing just the front of an
  // IR still follows the sweep of the whole.
  float const length = static_cast<float>(ir_frames);
  ir_eq_sweep sweeps[5];
  for (int b = 0; b < 5; ++b) sweeps[b] = start_ir_eq_sweep(*eq[b][0], words.band[b], length);
  for (int c = 0; c < channels; ++c) {
    // Cleared so that nothing left from an earlier run rings into the start of this IR.
    for (int b = 0; b < 5; ++b) std::fill(std::begin(eq[b][c]->state), std::end(eq[b][c]->state), 0.0f);
    std::fill(std::begin(eq[0][c]->aa_x_history), std::end(eq[0][c]->aa_x_history), 0.0f);
    std::fill(std::begin(eq[0][c]->aa_y_history), std::end(eq[0][c]->aa_y_history), 0.0f);
  }
  // Done ahead of the switch test, so the filters hold the starting coefficients even when the
  // equaliser is off.
  for (int b = 0; b < 5; ++b) set_band_coefficients(eq, b, sweeps[b].g0, sweeps[b].f0);
  // With the equaliser switched off the IR passes unfiltered.
  if (frames <= 0 || !switches::eq_on.is_on(words.master_toggle)) return;
  int const block = ir_eq_step_frames(frames);
  int const cascade_rate = static_cast<int>(rates.host_sample_rate);
  // Every channel walks the same staircase of coefficient sets, computed from the same settings on its own
  // filters, so the channels run side by side and each comes out as if channel 0 had computed its sets.
  dspkit::for_each_index(channels, [&](int c) {
    set_denormals_flush(true);
    ir_eq_sweep own[5];
    // Advancing changes the sweep, so each channel works on a private copy.
    std::copy(std::begin(sweeps), std::end(sweeps), own);
    for (int p = 0; p < frames;) {
      int const n = std::min(block, frames - p);
      for (int b = 0; b < 5; ++b) {
        ir_eq_sweep& s = own[b];
        advance_ir_eq_sweep(s, words.band[b], p);
        // Recomputed once per block from the value at its first sample; a band without a sweep
        // keeps the coefficients set at the start.
        if (s.sweep_f || s.sweep_g) eq[b][c]->compute_coeffs_specific(s.g, s.f);
      }
      halvane_dsp::compute_5x_cascade(ir[c] + p, n, c, nullptr, nullptr, eq[0][c].get(), eq[1][c].get(),
                                      eq[2][c].get(), eq[3][c].get(), eq[4][c].get(), cascade_rate);
      p += n;
    }
  });
  // The filters of every channel end as copies of channel 0's last set, as the display expects.
  for (int b = 0; b < 5; ++b)
    for (int c = 1; c < 4; ++c) eq[b][c]->copy_settings(eq[b][0].get());
}

// Works on ir[2] and ir[3], so the set must have four channels once the high-pass is switched on.
void process_sts_filters_inplace(biquad_filter_upsampling& filter, ir_eq_words const& words, float** ir, int frames,
                                 ir_filter_rates const& rates) {
  set_denormals_flush(true);
  filter.set_freq_fs(static_cast<float>(rates.sample_rate));
  filter.set_freq_max_f0(eq_top_frequency(rates.sample_rate, rates.amplitude_only_normalisation));
  if (2.0 * static_cast<double>(words.sts_toggle) >= 1.0) filter.set_unity_range_toggle(1.0f);
  filter.set_unity_range_freq_f0(words.sts_high_pass_freq);
  filter.set_unity_range_gain_db(0.0f);
  filter.set_q(0.8f);
  filter.set_mode(halvane_dsp::biquad_filter::mode_high_pass);
  filter.compute_coeffs();
  filter.clear_filter_buffers();
  if (frames < 1) {
    filter.clear_filter_buffers();
    return;
  }
  // When switched off the samples stay as they are, though the filter already has its new settings
  // and coefficients.
  if (!switches::sts_high_pass.is_on(words.sts_high_pass_toggle)) return;
  // Channel 3 runs beside channel 2 on a twin of the filter, from the same cleared memory.
  biquad_filter_upsampling twin;
  // A second filter is needed because the filter memory belongs to one signal; two channels
  // sharing it would mix.
  twin.copy_settings(&filter);
  twin.clear_filter_buffers();
  biquad_filter_upsampling* const filters[2] = {&filter, &twin};
  dspkit::for_each_index(2, [&](int k) {
    set_denormals_flush(true);
    for (int p = 0; p < frames; p += 32)
      filters[k]->compute_filter_inplace(ir[2 + k] + p, std::min(32, frames - p), rates.sample_rate);
  });
  // Leaves nothing of channel 2 in the caller's filter; the twin ends with this call.
  filter.clear_filter_buffers();
}
