// The biquad run at twice the host rate: each host sample is followed by a zero, the doubled-rate stream
// passes the biquad and a fixed anti-imaging low-pass, and every second output sample, doubled, is kept.
// Five in series make one five-band equaliser (compute_5x_cascade).
#pragma once

#include "dsp/biquad_filter.h"

namespace dspkit {
struct iir_state;  // accepted by the cascade for its callers' sake, never used
}

namespace halvane_dsp {

// The anti-imaging filter: fifth-order Chebyshev type I, 0.5 dB ripple up to a quarter of the internal rate.
constexpr int anti_imaging_order = 5;
constexpr float anti_imaging_b[anti_imaging_order + 1] = {0.02817304f, 0.1408652f, 0.2817304f,
                                                          0.2817304f,  0.1408652f, 0.02817304f};
constexpr float anti_imaging_a[anti_imaging_order + 1] = {1.0f,        -0.9436643f, 1.4400171f,
                                                          -0.9628964f, 0.5300896f,  -0.1620086f};

class biquad_filter_upsampling : public biquad_filter {
 public:
  biquad_filter_upsampling();

  void set_freq_fs(float host_rate);  // internal rate 2x; 0 or below is not replaced
  void set_freq_max_f0(float x);      // at most the host rate's Nyquist frequency
  void compute_coeffs() { compute_coeffs_specific(gain_db, freq_f0); }
  void copy_settings(biquad_filter const* other) { biquad_filter::copy_settings(other); }
  // Filters in place at the doubled rate; the rate argument is not used.
  void compute_filter_inplace(float* buffer, int frames, int sample_rate);
  void clear_filter_buffers();  // biquad and anti-imaging memories; the ring position stays
  void set_unity_range_freq_f0(float x);
  void set_unity_range_freq_f0_end(float x);
  void set_unity_range_freq_mod(float x);
  float passive_convert_unity_range_freq_f0(float x) const;  // Hz for a control value; the filter is unchanged
  float query_unity_range_freq_f0(float hz) const { return unity_from_frequency(hz, freq_max_f0); }

  float aa_b[6];             // feed-forward coefficients
  float aa_a[6];             // feedback coefficients, aa_a[0] = 1
  float aa_x_history[12] = {};  // last six inputs, stored twice in a row so the sums never wrap
  float aa_y_history[12] = {};  // last six outputs, likewise
  int aa_index = 0;          // newest entry, 0..5
};

// Modulates the bands when any is modulated, then filters the buffer through bands 1 to 5 in one pass at the
// doubled rate, with band 1's anti-imaging filter. channel, scratch and iir are not used.
void compute_5x_cascade(float* buffer, int frames, int channel, float* scratch, dspkit::iir_state* iir,
                        biquad_filter_upsampling* band1, biquad_filter_upsampling* band2,
                        biquad_filter_upsampling* band3, biquad_filter_upsampling* band4,
                        biquad_filter_upsampling* band5, int sample_rate);

// Advances every band's LFOs by one host sample and recomputes all five bands' coefficients (display).
void compute_coeffs_with_lfo_mod(biquad_filter_upsampling* band1, biquad_filter_upsampling* band2,
                                 biquad_filter_upsampling* band3, biquad_filter_upsampling* band4,
                                 biquad_filter_upsampling* band5, int sample_rate);

}  // namespace halvane_dsp
