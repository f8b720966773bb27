// Test signals of the benchmarks: the same seed gives the same samples on every run and machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench_signals {

// Uniform noise in [-level, level).
inline std::vector<float> noise(std::size_t n, unsigned seed, float level = 1.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-level, level);
  std::vector<float> v(n);
  for (auto& x : v) x = u(rng);
  return v;
}

// Noise of a linear congruential generator, scaled by gain: cheap and identical to earlier tables' inputs.
inline std::vector<float> lcg_noise(std::size_t n, uint32_t seed, float gain) {
  std::vector<float> v(n);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = gain * static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
  }
  return v;
}

}  // namespace bench_signals
