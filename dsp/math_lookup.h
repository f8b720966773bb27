// Two periods of the sine in a 4096-entry table, read with linear interpolation.
#pragma once

namespace halvane_dsp {

constexpr int sine_table_size = 4096;  // entries: sin(i * 2pi / 2048), i.e. 0 .. 4pi
constexpr float two_pi_f = 6.2831855f;  // 2pi rounded to single precision

// Allocates (32-byte aligned) and fills a sine table; null when memory is short. Free with free_sine_table.
float* make_sine_table();
void free_sine_table(float* table);

// sin(x) from the table for 0 <= x < ~4pi, the library sine elsewhere or without a table.
// inv_two_pi is the 1/(2pi) constant the caller's arithmetic is stated with.
inline float sine_from_table(float const* table, float x, double inv_two_pi);

class math_lookup {
 public:
  math_lookup();  // throws std::runtime_error when the table cannot be made
  ~math_lookup();
  math_lookup(math_lookup const&) = delete;
  math_lookup& operator=(math_lookup const&) = delete;

  float sin_lookup_interp(float x) const { return sine_from_table(sin_table, x, 0.15915494309189535); }

  float* sin_table = nullptr;  // sine_table_size floats
};

}  // namespace halvane_dsp

#include <cmath>

inline float halvane_dsp::sine_from_table(float const* table, float x, double inv_two_pi) {
  if (!table) return std::sin(x);
  float p = static_cast<float>(static_cast<double>(x) * 2048.0 * inv_two_pi);
  if (p >= 0.0f && p < 4095.0f) {
    int i = static_cast<int>(p);
    float f = p - static_cast<float>(i);
    return table[i] + f * (table[i + 1] - table[i]);
  }
  return std::sin(x);
}
