// Shared set-up of the biquad tests.
#pragma once

namespace biquad_testing {

// Sets rate (the host rate for the upsampling filter), mode, gain, f0 and Q, switches on and computes.
template <class Filter>
void configure(Filter& f, int mode, float g, float f0, float q, float fs) {
  f.set_freq_fs(fs);
  f.set_freq_max_f0(fs / 2);
  f.set_mode(mode);
  f.set_gain_db(g);
  f.set_freq_f0(f0);
  f.set_q(q);
  f.set_toggle(1.0f);
  f.compute_coeffs();
}

}  // namespace biquad_testing
