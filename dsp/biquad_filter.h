// Direct-form-I biquad with the Audio EQ Cookbook coefficients, settings in physical units and fixed
// mappings from 0..1 control values. Setters only store; the owner calls compute_coeffs to apply them.
#pragma once

#include <cmath>
#include <memory>

#include "dsp/anti_denormal.h"
#include "dsp/math_lookup.h"

namespace halvane_dsp {

// The mid-pointed logarithmic gain curve: 0..1 in, 0..1 out, 0.5 maps to 0.5.
float log_extend_low_unity_range_mid_pointed(float x);
float log_unextend_low_unity_range_mid_pointed(float v);  // inverse of the above
// Control value 0..1 of a frequency f on the curve whose top is f_max.
float unity_from_frequency(float f, float f_max);

class biquad_filter {
 public:
  enum : int { mode_low_pass = 0, mode_high_pass = 1, mode_low_shelf = 2, mode_high_shelf = 3, mode_peak = 4 };

  biquad_filter();  // throws std::runtime_error when its sine table cannot be made
  ~biquad_filter();
  biquad_filter(biquad_filter const&) = delete;
  biquad_filter& operator=(biquad_filter const&) = delete;

  void compute_coeffs();  // from gain_db and freq_f0
  // Processing coefficients for the given gain and frequency; the settings are not changed.
  void compute_coeffs_specific(float gain_db_value, float f0);
  // The same into the drawing set only; processing coefficients and memory are untouched.
  void compute_coeffs_view(float gain_db_value, float f0);
  void compute_filter_inplace(float* buffer, int frames);
  // One sample through the recursion (no anti-denormal offset), for the cascades that fuse several filters.
  float tick(float x);
  // Settings and coefficients of another filter; not the mode restriction, LFO counters, memory or table.
  void copy_settings(biquad_filter const* other);

  void set_gain_db(float x);
  void set_gain_db_mod(float x);
  void set_freq_fs(float x);
  void set_freq_max_f0(float x);
  void set_freq_f0(float x);
  void set_q(float x);
  void set_freq_mod(float x);
  void set_mode(int x);
  void set_toggle(float x) { toggle = x; }
  void set_mode_restrict(int x) { mode_restrict = x; }
  void set_lfo1_rate_hz(float x) { lfo1_rate_hz = x; }
  void set_lfo2_rate_hz(float x) { lfo2_rate_hz = x; }
  // Both LFOs back to the start construction gives them, for a host that starts its audio afresh.
  void restart_modulation() { lfo1_counter = lfo2_counter = 0; }

  float get_freq_fs() const { return freq_fs; }
  float get_freq_f0() const { return freq_f0; }
  float get_freq_f0_end() const { return freq_f0_end; }
  float get_freq_mod() const { return freq_mod; }
  float get_freq_mod_phase() const { return freq_mod_phase; }
  float get_gain_db() const { return gain_db; }
  float get_gain_db_end() const { return gain_db_end; }
  float get_gain_db_mod() const { return gain_db_mod; }
  float get_gain_db_mod_phase() const { return gain_db_mod_phase; }
  float get_q() const { return q; }
  int get_mode() const { return mode; }
  char const* get_mode_text_ret() const;

  void set_unity_range_gain_db(float x);
  void set_unity_range_gain_db_end(float x);
  void set_unity_range_gain_db_mod(float x);  // x in -1..1
  void set_unity_range_gain_db_mod_phase(float x);
  void set_unity_range_freq_mod_phase(float x);
  void set_unity_range_q(float x);
  void set_unity_range_mode(float x);
  void set_unity_range_toggle(float x) { toggle = x; }
  float get_unity_range_gain_db() const;
  float get_unity_range_gain_db_mod() const { return gain_db_mod / 20.0f; }
  float get_unity_range_q() const;
  float get_unity_range_freq_f0() const;
  float get_unity_range_freq_mod() const;

  float q = 1.0f;                 // quality factor
  int mode = mode_peak;           // 0..4
  int mode_restrict = 0;          // which modes a control value may select, 0..3
  float lfo1_rate_hz = 1.0f;      // gain LFO
  float lfo2_rate_hz = 1.0f;      // frequency LFO
  float freq_f0 = 250.0f;         // corner or centre frequency, Hz
  float freq_f0_end = 20.0f;      // far end of the IR equaliser's sweep, Hz
  float freq_mod = 0.0f;          // frequency modulation depth, Hz
  float freq_mod_phase = 0.0f;    // frequency LFO phase offset, cycles
  float freq_fs = 1000.0f;        // rate the filter runs at, Hz
  float freq_fs_host = 0.0f;      // host rate (upsampling filters only)
  float freq_max_f0 = 500.0f;     // highest f0 the setters allow, Hz
  float gain_db = 0.0f;
  float gain_db_end = 0.0f;       // end gain of the IR sweep, dB
  float gain_db_mod = 0.0f;       // gain modulation depth, dB
  float gain_db_mod_phase = 0.0f; // gain LFO phase offset, cycles
  int lfo1_counter = 0;           // LFO positions, internal samples
  int lfo2_counter = 0;
  std::unique_ptr<math_lookup> lookup;  // sine table for the modulating LFOs
  float state[6] = {};            // x[n], x[n-1], x[n-2], y[n], y[n-1], y[n-2]
  float coeffs_raw[6] = {};       // a0, a1, a2, b0, b1, b2
  float coeffs[6] = {};           // the same divided by a0
  float toggle = 1.0f;            // >= 0.5 filters, below passes through, exactly 0 skips processing
  float view_coeffs_raw[6] = {};  // drawing set, same order
  float view_coeffs[6] = {};

 private:
  void cookbook(float gain_db_value, float f0, float* raw, float* normalised) const;
};

// A recursion feeds its own outputs back, so one value in its memory that is not finite (an upstream fault, an
// overflow) would stay there for ever: a run whose memory is not all finite stores silence instead.
inline bool memory_is_finite(float const* memory, int count) {
  bool finite = true;
  for (int k = 0; k < count; ++k) finite = finite && std::isfinite(memory[k]);
  return finite;
}

// One filter's recursion held in locals for a run over a buffer: the compiler keeps the memory and coefficients
// in registers instead of reloading them through the filter for every sample. Same arithmetic as
// biquad_filter::tick, in the same order; store() writes the memory back.
struct biquad_run {
  explicit biquad_run(biquad_filter const& f)
      : c1(f.coeffs[1]), c2(f.coeffs[2]), c3(f.coeffs[3]), c4(f.coeffs[4]), c5(f.coeffs[5]),
        s0(f.state[0]), s1(f.state[1]), s2(f.state[2]), s3(f.state[3]), s4(f.state[4]), s5(f.state[5]) {}
  float tick(float x) {
    float const y = c3 * x + c4 * s0 + c5 * s1 - c1 * s3 - c2 * s4;
    s2 = s1, s1 = s0, s0 = x;
    s5 = s4, s4 = s3, s3 = y;
    return y;
  }
  void store(biquad_filter& f) const {
    float const memory[6] = {s0, s1, s2, s3, s4, s5};
    bool const keep = memory_is_finite(memory, 6);
    for (int k = 0; k < 6; ++k) f.state[k] = keep ? memory[k] : 0.0f;
  }

  float c1, c2, c3, c4, c5;  // coefficients divided by a0
  float s0, s1, s2, s3, s4, s5;  // as biquad_filter::state
};

}  // namespace halvane_dsp
