/*
 * Filters at twice the host rate: each input sample is followed by a zero, both pass through the
 * biquad and then the anti-imaging recursion, and only the output for the input sample is kept,
 * doubled. A band can run alone, or five can be fused in a cascade that shares the first band's
 * anti-imaging memory and sine table. LFO modulation recomputes coefficients from the settings
 * before the cascade's samples run, with counters that step in doubled-rate samples.
 */
#include "dsp/biquad_filter_upsampling.h"

#include <algorithm>
#include <cmath>

#include "dsp/delay_line_set.h"

namespace halvane_dsp {

namespace {

// The unity frequency curve: 0 at 0, about 0.0821 at 0.5, 1 at 1.
float frequency_curve(float x) {
  return (std::pow(10.0f, (std::pow(10.0f, x) - 1.0f) / 9.0f) - 1.0f) / 9.0f;
}

bool on_curve(float r) { return r >= 0.0f && r <= 1.0f; }

// LFO period in internal samples for a rate in Hz at host rate fs.
int internal_lfo_period(float fs, float rate_hz) { return lfo_period_samples(std::floor(2.0f * (fs / rate_hz))); }

void advance(int& counter, long long steps, int period) {
  // The sum is formed in long long because counter plus steps may exceed an int; 95990 plus 20 at
  // a period of 96000 wraps to 10.
  counter = static_cast<int>((static_cast<long long>(counter) + steps) % period);
}

// Steps 2.1 to 2.8 of the modulation for one band: periods, counters, then coefficients at the modulated values.
void modulate_band(biquad_filter_upsampling& band, math_lookup const& lookup, float fs, long long steps,
                   bool skip_unmodulated) {
  int p1 = internal_lfo_period(fs, band.lfo1_rate_hz);
  int p2 = internal_lfo_period(fs, band.lfo2_rate_hz);
  advance(band.lfo1_counter, steps, p1);
  advance(band.lfo2_counter, steps, p2);
  // Both counters have moved by now, so the LFOs of an unmodulated band keep time with the others.
  if (skip_unmodulated && band.freq_mod == 0.0f && band.gain_db_mod == 0.0f) return;

  float f_saved = band.freq_f0;
  float g_saved = std::min(20.0f, band.gain_db);
  float df = band.freq_mod * lookup.sin_lookup_interp(two_pi_f * (static_cast<float>(band.lfo2_counter) / p2) +
                                                      two_pi_f * band.freq_mod_phase);
  float dg = band.gain_db_mod * lookup.sin_lookup_interp(two_pi_f * (static_cast<float>(band.lfo1_counter) / p1) +
                                                         two_pi_f * band.gain_db_mod_phase);
  float f = band.freq_f0 + df;
  f = std::min(f, band.freq_fs / 2.0f);
  f = std::max(f, 0.0f);
  f = std::min(f, band.freq_fs_host / 2.0f);
  f = std::max(f, 20.0f);
  float g = std::clamp(band.gain_db + dg, -20.0f, 20.0f);
  band.freq_f0 = f;
  band.gain_db = g;
  band.compute_coeffs_specific(g, f);
  // The settings get their unmodulated values back, or the next call would add its offset to an
  // already shifted frequency. They return limited: 30000 Hz at a host rate of 48000 Hz comes back
  // as 24000.
  band.freq_f0 = std::max(20.0f, std::min(f_saved, band.freq_fs_host / 2.0f));
  band.gain_db = std::max(-20.0f, g_saved);
}

// The anti-imaging recursion held in locals for a run over a buffer, as biquad_run does for the biquad, its sums
// in index order; store() writes the six newest inputs and outputs back into the filter's doubled rings where the
// ring position has moved to after the ticks run.
struct anti_imaging_run {
  explicit anti_imaging_run(biquad_filter_upsampling const& f) : start(f.aa_index) {
    for (int j = 0; j <= anti_imaging_order; ++j) b[j] = f.aa_b[j], a[j] = f.aa_a[j];
    // Each ring stores its six entries twice, so six in a row can be read from any start in 0..5
    // without wrapping.
    for (int j = 0; j < 6; ++j) x[j] = f.aa_x_history[start + j], y[j] = f.aa_y_history[start + j];
  }
  float tick(float v) {
    float acc = b[0] * v;
    for (int j = 1; j <= anti_imaging_order; ++j) acc += b[j] * x[j - 1];
    for (int j = 1; j <= anti_imaging_order; ++j) acc -= a[j] * y[j - 1];
    for (int j = 5; j > 0; --j) x[j] = x[j - 1], y[j] = y[j - 1];
    x[0] = v, y[0] = acc;
    return acc;
  }
  void store(biquad_filter_upsampling& f, long long ticks) const {
    // The newest entry moves down one slot per tick, and 6 is added because % keeps the sign:
    // start 2 after 10 ticks gives -8, then -2, then 4.
    int const newest = static_cast<int>(((start - ticks) % 6 + 6) % 6);
    bool const keep = memory_is_finite(x, 6) && memory_is_finite(y, 6);
    for (int j = 0; j < 6; ++j) {
      int const slot = (newest + j) % 6;
      f.aa_x_history[slot] = f.aa_x_history[slot + 6] = keep ? x[j] : 0.0f;
      f.aa_y_history[slot] = f.aa_y_history[slot + 6] = keep ? y[j] : 0.0f;
    }
    f.aa_index = newest;
  }

  int start;                               // ring position of the newest entry when the run began
  float b[anti_imaging_order + 1], a[anti_imaging_order + 1];
  float x[6], y[6];                        // newest first
};

}  // namespace

biquad_filter_upsampling::biquad_filter_upsampling() {
  for (int j = 0; j <= anti_imaging_order; ++j) {
    aa_b[j] = anti_imaging_b[j];
    aa_a[j] = anti_imaging_a[j];
  }
}

void biquad_filter_upsampling::set_freq_fs(float host_rate) {
  // set_freq_max_f0 limits against the freq_fs stored here, so this call has to come first.
  freq_fs = 2.0f * host_rate;
  freq_fs_host = host_rate;
}

void biquad_filter_upsampling::set_freq_max_f0(float x) { freq_max_f0 = x > freq_fs / 2.0f ? freq_fs / 2.0f : x; }

void biquad_filter_upsampling::compute_filter_inplace(float* buffer, int frames, int /*sample_rate*/) {
  if (frames < 1) return;
  add_anti_denormal(buffer[0]);
  bool const biquad_on = toggle > 0.0f;
  biquad_run run(*this);
  anti_imaging_run aa(*this);
  for (int k = 0; k < frames; ++k) {
    float v = biquad_on ? run.tick(buffer[k]) : buffer[k];
    // The inserted zeros halve the signal level, which the factor 2 makes up for.
    buffer[k] = 2.0f * aa.tick(v);
    v = biquad_on ? run.tick(0.0f) : 0.0f;  // the stuffed zero
    // This output is dropped, but the tick must run to move the memory on, and store is told of
    // two ticks per frame.
    aa.tick(v);
  }
  run.store(*this);
  aa.store(*this, 2LL * frames);
}

void biquad_filter_upsampling::clear_filter_buffers() {
  // aa_index may stay where it is, as every slot it could point to becomes 0.
  std::fill(std::begin(state), std::end(state), 0.0f);
  std::fill(std::begin(aa_x_history), std::end(aa_x_history), 0.0f);
  std::fill(std::begin(aa_y_history), std::end(aa_y_history), 0.0f);
}

void biquad_filter_upsampling::set_unity_range_freq_f0(float x) {
  float r = frequency_curve(x);
  // With freq_max_f0 = 20000 and a host rate of 48000, x = 0.5 gives about 0.0821 * 20000 = 1642
  // Hz.
  float f = on_curve(r) ? std::min(r * freq_max_f0, freq_fs_host / 2.0f)
                        : std::min(freq_max_f0 / 2.0f, freq_fs_host / 2.0f);
  freq_f0 = std::max(f, 20.0f);
}

void biquad_filter_upsampling::set_unity_range_freq_f0_end(float x) {
  float r = frequency_curve(x);
  freq_f0_end = (on_curve(r) && r * freq_max_f0 < freq_max_f0) ? r * freq_max_f0 : freq_max_f0 / 2.0f;
}

void biquad_filter_upsampling::set_unity_range_freq_mod(float x) {
  float r = frequency_curve(x);
  float d = on_curve(r) ? std::min(r * freq_max_f0, freq_max_f0) * 0.5f : freq_max_f0 / 4.0f;
  // A depth of exactly 0 lets modulate_band skip a band that has no gain modulation either.
  freq_mod = d > 20.0f ? d : 0.0f;
}

float biquad_filter_upsampling::passive_convert_unity_range_freq_f0(float x) const {
  float r = frequency_curve(x);
  return on_curve(r) ? r * freq_max_f0 : 0.5f * freq_max_f0;
}

void compute_5x_cascade(float* buffer, int frames, int /*channel*/, float* /*scratch*/, dspkit::iir_state* /*iir*/,
                        biquad_filter_upsampling* band1, biquad_filter_upsampling* band2,
                        biquad_filter_upsampling* band3, biquad_filter_upsampling* band4,
                        biquad_filter_upsampling* band5, int sample_rate) {
  biquad_filter_upsampling* const bands[5] = {band1, band2, band3, band4, band5};
  bool modulated = false;
  // One modulated band moves the counters of all five; with none, they stand still.
  for (auto* band : bands) modulated = modulated || band->freq_mod != 0.0f || band->gain_db_mod != 0.0f;
  if (modulated) {
    long long const steps = 2LL * std::max(frames, 0);
    // Has to come before the runs below, which copy the coefficients; with no frames it still
    // recomputes them, at zero steps.
    for (auto* band : bands) modulate_band(*band, *band1->lookup, static_cast<float>(sample_rate), steps, true);
  }

  if (frames < 1) return;
  bool on[5];
  for (int b = 0; b < 5; ++b) on[b] = bands[b]->toggle > 0.0f;
  add_anti_denormal(buffer[0]);
  biquad_run runs[5] = {biquad_run(*band1), biquad_run(*band2), biquad_run(*band3), biquad_run(*band4),
                        biquad_run(*band5)};
  anti_imaging_run aa(*band1);
  for (int k = 0; k < frames; ++k) {
    for (int half = 0; half < 2; ++half) {
      float v = half == 0 ? buffer[k] : 0.0f;
      for (int b = 0; b < 5; ++b) {
        if (on[b]) v = runs[b].tick(v);
      }
      float y = aa.tick(v);
      if (half == 0) buffer[k] = 2.0f * y;
    }
  }
  for (int b = 0; b < 5; ++b) runs[b].store(*bands[b]);
  // Only band1's anti-imaging memory advances; the other four bands keep theirs as it was.
  aa.store(*band1, 2LL * frames);
}

void compute_coeffs_with_lfo_mod(biquad_filter_upsampling* band1, biquad_filter_upsampling* band2,
                                 biquad_filter_upsampling* band3, biquad_filter_upsampling* band4,
                                 biquad_filter_upsampling* band5, int sample_rate) {
  biquad_filter_upsampling* const bands[5] = {band1, band2, band3, band4, band5};
  // Two steps are one host frame, so the LFOs keep time when this is called once per frame; false
  // recomputes bands without modulation too.
  for (auto* band : bands) modulate_band(*band, *band1->lookup, static_cast<float>(sample_rate), 2, false);
}

}  // namespace halvane_dsp
