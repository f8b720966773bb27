/*
 * Sets up the shared modulated delay engine by passing its base class one constant limits record,
 * and formats the depth text.
 */
#include "dsp/pitch_mod.h"

#include <cstdio>

namespace halvane_dsp {

namespace {
constexpr modulated_delay_limits pitch_mod_limits = {
    23.0f, 20.0f, 3.0f, 3.0f, "Invalid pitch_mod sample rate", "Invalid pitch_mod delay",
    "Invalid pitch_mod delay mod", "Pitch mod failed to init lookup",
};
}  // namespace

pitch_mod::pitch_mod(int sample_rate) : modulated_delay(sample_rate, pitch_mod_limits) {}

// A control of 0.5 gives "1.500ms".
void pitch_mod_delay_mod_ms_str(float x, char* out) { std::snprintf(out, value_text_size, "%.3fms", 3.0f * x); }

}  // namespace halvane_dsp
