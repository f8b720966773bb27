/*
 * Converts the glide time to samples and mixes plain and bounded loop writes during a fade.
 */
#include "dsp/loop_glide.h"

#include <cmath>

namespace halvane_dsp {

int loop_glide_samples(int sample_rate) {
  long const samples = std::lround(static_cast<double>(sample_rate) * loop_glide_ms / 1000.0);
  return samples > 1 ? static_cast<int>(samples) : 1;
}

float faded_loop_write(float plain, float input, float fed, float share) {
  float const linear = loop_write(plain, input, fed, false);
  float const bounded = loop_write(plain, input, fed, true);
  float const v = linear + share * (bounded - linear);
  // An overflowing linear write spoils the mix at any share, so the bounded value is used.
  return std::isfinite(v) ? v : bounded;
}

}  // namespace halvane_dsp
