/*
 * Turns control values or physical units into stored settings, settings into coefficients, and
 * coefficients into filtered samples. The same formulas fill the processing set and the drawing
 * set. Block filtering copies coefficients and memory into a biquad_run, works in place and writes
 * the memory back, whereas tick works on the object itself. The limits build on each other, so set
 * the sample rate first, then the highest frequency, then the frequency, and apply them with
 * compute_coeffs.
 */
#include "dsp/biquad_filter.h"

#include <algorithm>
#include <cmath>

namespace halvane_dsp {

namespace {

constexpr int offset_interval = 256;  // samples between anti-denormal offsets

// y of the gain curve for a 0..1 control value: -1..1 with fine steps around the middle.
float gain_curve(float x) {
  // t runs from -1 to 1 and the two branches mirror each other: x = 0.75 gives t = 0.5 and (3.162
  // - 1) / 9 = 0.240, x = 0.25 gives -0.240.
  float t = 2.0f * x - 1.0f;
  if (t > 0.0f) return (std::pow(10.0f, t) - 1.0f) / 9.0f;
  return static_cast<float>(-(std::pow(10.0, -static_cast<double>(t)) - 1.0) / 9.0);
}

float gain_db_from_unity(float x) {
  float y = gain_curve(x);
  // Amounts to 20 * y: x = 0.5 gives 0 dB, x = 0.75 about 4.8 dB.
  float g = (1.0f - (y + 1.0f) / 2.0f) * -40.0f + 20.0f;
  return std::clamp(g, -20.0f, 20.0f);
}

// Integer part of a float control product, or -1 where the conversion would be undefined.
int control_index(float v) { return (v > -8.0f && v < 8.0f) ? static_cast<int>(std::floor(v)) : -1; }

}  // namespace

float log_extend_low_unity_range_mid_pointed(float x) { return (gain_curve(x) + 1.0f) / 2.0f; }

float log_unextend_low_unity_range_mid_pointed(float v) {
  float t = 2.0f * v - 1.0f;
  float w = t > 0.0f ? std::log10(9.0f * t + 1.0f) : -std::log10(-9.0f * t + 1.0f);
  return (w + 1.0f) / 2.0f;
}

// A peak at 0 dB has equal numerator and denominator, so a new filter passes its input unchanged
// until other coefficients are computed.
biquad_filter::biquad_filter() : lookup(std::make_unique<math_lookup>()) { compute_coeffs_specific(0.0f, 250.0f); }

biquad_filter::~biquad_filter() = default;

void biquad_filter::cookbook(float g, float f, float* raw, float* normalised) const {
  for (int k = 0; k < 6; ++k) raw[k] = normalised[k] = 0.0f;
  // Written as a negation so that a NaN toggle passes through as well; b0 = 1 with the rest 0
  // makes tick return its input.
  if (!(toggle >= 0.5f)) {
    raw[3] = normalised[3] = 1.0f;
    return;
  }
  // A is the square root of the linear gain, because the peak multiplies alpha by A above and
  // divides it by A below: 20 dB gives A = 3.162 and a centre gain of 10.
  float A = std::pow(10.0f, g / 40.0f);
  float w0 = f * two_pi_f / freq_fs;
  float cw = std::cos(w0);
  float alpha = std::sin(w0) / (2.0f * q);
  float a0, a1, a2, b0, b1, b2;
  switch (mode) {
    case mode_low_pass:
      b0 = (1.0f - cw) / 2.0f, b1 = 1.0f - cw, b2 = (1.0f - cw) / 2.0f;
      a0 = 1.0f + alpha, a1 = -2.0f * cw, a2 = 1.0f - alpha;
      break;
    case mode_high_pass:
      b0 = (1.0f + cw) / 2.0f, b1 = -(1.0f + cw), b2 = (1.0f + cw) / 2.0f;
      a0 = 1.0f + alpha, a1 = -2.0f * cw, a2 = 1.0f - alpha;
      break;
    case mode_low_shelf: {
      float s = 2.0f * std::sqrt(A) * alpha;
      b0 = A * ((A + 1.0f) - (A - 1.0f) * cw + s);
      b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cw);
      b2 = A * ((A + 1.0f) - (A - 1.0f) * cw - s);
      a0 = (A + 1.0f) + (A - 1.0f) * cw + s;
      a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cw);
      a2 = (A + 1.0f) + (A - 1.0f) * cw - s;
      break;
    }
    case mode_high_shelf: {
      float s = 2.0f * std::sqrt(A) * alpha;
      b0 = A * ((A + 1.0f) + (A - 1.0f) * cw + s);
      b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cw);
      b2 = A * ((A + 1.0f) + (A - 1.0f) * cw - s);
      a0 = (A + 1.0f) - (A - 1.0f) * cw + s;
      a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cw);
      a2 = (A + 1.0f) - (A - 1.0f) * cw - s;
      break;
    }
    default:  // peak
      b0 = 1.0f + alpha * A, b1 = -2.0f * cw, b2 = 1.0f - alpha * A;
      a0 = 1.0f + alpha / A, a1 = -2.0f * cw, a2 = 1.0f - alpha / A;
      break;
  }
  float const values[6] = {a0, a1, a2, b0, b1, b2};
  for (int k = 0; k < 6; ++k) {
    raw[k] = values[k];
    normalised[k] = values[k] / a0;
  }
}

void biquad_filter::compute_coeffs() { compute_coeffs_specific(gain_db, freq_f0); }

void biquad_filter::compute_coeffs_specific(float g, float f0) { cookbook(g, f0, coeffs_raw, coeffs); }

void biquad_filter::compute_coeffs_view(float g, float f0) { cookbook(g, f0, view_coeffs_raw, view_coeffs); }

float biquad_filter::tick(float x) {
  // The memory is still one sample old here, so state[0] is x[n-1] and state[3] is y[n-1]. The
  // shifts below go from oldest to newest, or a value would be overwritten before it moved.
  float y = coeffs[3] * x + coeffs[4] * state[0] + coeffs[5] * state[1] - coeffs[1] * state[3] - coeffs[2] * state[4];
  state[2] = state[1];
  state[1] = state[0];
  state[0] = x;
  state[5] = state[4];
  state[4] = state[3];
  state[3] = y;
  return y;
}

void biquad_filter::compute_filter_inplace(float* buffer, int frames) {
  if (toggle == 0.0f) return;
  biquad_run run(*this);
  // 600 frames are split at 0, 256 and 512, the last piece ending at 600; the recursion's memory
  // carries across the splits.
  for (int start = 0; start < frames; start += offset_interval) {
    int const end = std::min(frames, start + offset_interval);
    add_anti_denormal(buffer[start]);
    for (int i = start; i < end; ++i) buffer[i] = run.tick(buffer[i]);
  }
  run.store(*this);
}

void biquad_filter::copy_settings(biquad_filter const* other) {
  q = other->q;
  mode = other->mode;
  freq_f0 = other->freq_f0;
  freq_f0_end = other->freq_f0_end;
  freq_mod = other->freq_mod;
  freq_mod_phase = other->freq_mod_phase;
  freq_fs = other->freq_fs;
  freq_fs_host = other->freq_fs_host;
  freq_max_f0 = other->freq_max_f0;
  gain_db = other->gain_db;
  gain_db_end = other->gain_db_end;
  gain_db_mod = other->gain_db_mod;
  gain_db_mod_phase = other->gain_db_mod_phase;
  lfo1_rate_hz = other->lfo1_rate_hz;
  lfo2_rate_hz = other->lfo2_rate_hz;
  toggle = other->toggle;
  for (int k = 0; k < 6; ++k) {
    coeffs_raw[k] = other->coeffs_raw[k];
    coeffs[k] = other->coeffs[k];
    view_coeffs_raw[k] = other->view_coeffs_raw[k];
    view_coeffs[k] = other->view_coeffs[k];
  }
}

void biquad_filter::set_gain_db(float x) { gain_db = std::clamp(x, -20.0f, 20.0f); }

// Depths beyond 20 dB and NaN switch the modulation off instead of being limited: 25 becomes 0,
// whereas set_gain_db(25) stores 20.
void biquad_filter::set_gain_db_mod(float x) { gain_db_mod = std::fabs(x) <= 20.0f ? x : 0.0f; }

void biquad_filter::set_freq_fs(float x) { freq_fs = x > 0.0f ? x : 1000.0f; }

// Reads freq_fs, so it has to follow set_freq_fs, which does not lower an existing limit itself.
void biquad_filter::set_freq_max_f0(float x) { freq_max_f0 = x > freq_fs / 2.0f ? freq_fs / 2.0f : x; }

void biquad_filter::set_freq_f0(float x) { freq_f0 = std::max(std::min(x, freq_max_f0), 20.0f); }

// A Q of 0 would divide by zero in alpha and poison the memory for good, so it is out of range too.
void biquad_filter::set_q(float x) { q = (x > 0.0f && x <= 10.0f) ? x : 1.0f; }

void biquad_filter::set_freq_mod(float x) {
  float d = std::min(x, freq_max_f0) * 0.5f;
  freq_mod = d > 20.0f ? d : 0.0f;
}

void biquad_filter::set_mode(int x) { mode = (x >= 0 && x <= 4) ? x : mode_low_pass; }

char const* biquad_filter::get_mode_text_ret() const {
  static char const* const labels[5] = {"H. Cut", "L. Cut", "L. Shelf", "H. Shelf", "Peak"};
  return (mode >= 0 && mode <= 4) ? labels[mode] : "Error";
}

void biquad_filter::set_unity_range_gain_db(float x) { gain_db = gain_db_from_unity(x); }

void biquad_filter::set_unity_range_gain_db_end(float x) { gain_db_end = gain_db_from_unity(x); }

void biquad_filter::set_unity_range_gain_db_mod(float x) {
  float d = 20.0f * x;
  gain_db_mod = std::fabs(d) <= 20.0f ? d : 0.0f;
}

void biquad_filter::set_unity_range_gain_db_mod_phase(float x) { gain_db_mod_phase = std::clamp(x, 0.0f, 1.0f); }

void biquad_filter::set_unity_range_freq_mod_phase(float x) { freq_mod_phase = std::clamp(x, 0.0f, 1.0f); }

void biquad_filter::set_unity_range_q(float x) {
  // Spans 0.1 to 10 logarithmically, x = 0.5 giving 10 / 10 = 1; results beyond 10 fall back to 1.
  float v = std::pow(10.0f, 2.0f * x) / 10.0f;
  q = (v > 0.0f && v <= 10.0f) ? v : 1.0f;
}

void biquad_filter::set_unity_range_mode(float x) {
  // k reaches 2 and m reaches 4 only from x = 1 on, so the last choice sits at the very top of the
  // control. x = 0.6 gives k = 1 and m = 2: low shelf unrestricted, high pass under 1, low pass
  // under 3.
  int k = control_index(2.0f * x);
  int m = control_index(4.0f * x);
  switch (mode_restrict) {
    case 0:
      mode = (m >= 0 && m <= 4) ? m : mode_low_pass;
      break;
    // An index outside 0..2 leaves the mode as it was, unlike case 0, which falls back to low
    // pass.
    case 1:
      if (k == 0) mode = mode_peak;
      else if (k == 1) mode = mode_high_pass;
      else if (k == 2) mode = mode_low_shelf;
      break;
    case 2:
      mode = mode_peak;
      break;
    case 3:
      if (k == 0) mode = mode_peak;
      else if (k == 1) mode = mode_low_pass;
      else if (k == 2) mode = mode_high_shelf;
      break;
    default:
      break;
  }
}

float biquad_filter::get_unity_range_gain_db() const {
  return log_unextend_low_unity_range_mid_pointed((gain_db + 20.0f) / 40.0f);
}

float biquad_filter::get_unity_range_q() const { return std::log(10.0f * q) / (2.0f * std::log(10.0f)); }

float unity_from_frequency(float f, float f_max) {
  // f = f_max gives 1 from the inner logarithm and 1 from the outer, f = 0 gives 0; f_max must not
  // be 0.
  return std::log10(9.0f * std::log10(9.0f * f / f_max + 1.0f) + 1.0f);
}

float biquad_filter::get_unity_range_freq_f0() const { return unity_from_frequency(freq_f0, freq_max_f0); }

float biquad_filter::get_unity_range_freq_mod() const { return unity_from_frequency(freq_mod, freq_max_f0); }

}  // namespace halvane_dsp
