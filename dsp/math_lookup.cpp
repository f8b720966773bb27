/*
 * Fills the sine table that a math_lookup owns from construction to destruction.
 */
#include "dsp/math_lookup.h"

#include <stdexcept>

#include "kits/dsp/memory.h"

namespace halvane_dsp {

float* make_sine_table() {
  float* t = dspkit::aligned_floats(sine_table_size);
  if (!t) return nullptr;
  for (int i = 0; i < sine_table_size; ++i) {
    // The angle is rounded to single precision first, so entry 1024 is the sine of the float
    // nearest pi, about -8.7e-8.
    float arg = static_cast<float>(i) * (1.0f / 2048.0f) * two_pi_f;
    t[i] = static_cast<float>(std::sin(static_cast<double>(arg)));
  }
  return t;
}

void free_sine_table(float* table) { dspkit::aligned_free(table); }

math_lookup::math_lookup() : sin_table(make_sine_table()) {
  if (!sin_table) throw std::runtime_error("Maths lookup failed to init sine lookup");
}

math_lookup::~math_lookup() { free_sine_table(sin_table); }

}  // namespace halvane_dsp
