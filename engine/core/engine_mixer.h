// The mixer's gain laws, shared by the engine's two mixer passes (and the tests that tabulate them).
#pragma once

#include <utility>

using mixer_pair = std::pair<float, float>;

// Quarter-turn angle of a control value: 0 below 0 (and for NaN), pi/2 above 1, else x * pi / 2.
float mixer_quarter_angle(float x);
// IR1 and IR2 gains of a mix position: cos and sin (constant power), squared with the squared law (constant sum).
mixer_pair mixer_mix_gains(float x, bool squared_law);
// Left and right factors of a balance position; 0.5 is unity on both sides.
mixer_pair mixer_balance(float position);
// Dry and wet gains of a dry/wet value: both full at 0.5.
mixer_pair mixer_dry_wet(float w);
// One smoothing move of the mix towards its target: at most 0.0001.
float mixer_smoothing_step(float smoothed, float target);
