// Deterministic Gaussian noise. The sequence for a seed is fixed by this code alone (not by the standard
// library), so generated impulse responses come out the same wherever they are built.
#pragma once

#include <cstdint>

namespace dspkit {

class gaussian_noise {
 public:
  explicit gaussian_noise(uint32_t seed) { reseed(seed); }

  void reseed(uint32_t seed);
  double next_standard();  // mean 0, standard deviation 1
  // dst[0..n) = mean + stddev * next_standard(), rounded to float.
  void fill(float* dst, int n, float mean, float stddev);

 private:
  uint64_t next_bits();

  uint64_t state_ = 0;  // splitmix64 counter
  double spare_ = 0.0;  // second value of the last polar pair
  bool has_spare_ = false;
};

}  // namespace dspkit
