/*
 * Draws reproducible normal values by feeding a splitmix64 bit stream into a rejection loop.
 * Rejected pairs also advance the state, so the draws used per value vary.
 */
#include "kits/dsp/gaussian.h"

#include <cmath>

namespace dspkit {

void gaussian_noise::reseed(uint32_t seed) {
  state_ = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(seed) << 17) ^ seed;
  // A spare left from the old seed would otherwise come out first and shift the new sequence.
  has_spare_ = false;
  spare_ = 0.0;
}

uint64_t gaussian_noise::next_bits() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Marsaglia's polar method: only sqrt and log, no trigonometry, two values per accepted pair.
double gaussian_noise::next_standard() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  double u, v, s;
  do {
    u = static_cast<double>(next_bits() >> 11) * 0x1.0p-52 - 1.0;  // [-1, 1)
    v = static_cast<double>(next_bits() >> 11) * 0x1.0p-52 - 1.0;
    // Zero would divide by zero below, and s above 1 would put a negative number under the root.
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  double const f = std::sqrt(-2.0 * std::log(s) / s);
  spare_ = v * f;
  has_spare_ = true;
  return u * f;
}

void gaussian_noise::fill(float* dst, int n, float mean, float stddev) {
  for (int i = 0; i < n; ++i) dst[i] = static_cast<float>(mean + stddev * next_standard());
}

}  // namespace dspkit
