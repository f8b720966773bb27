// The tail generator's colouring filters: for each of 12 tints, four sub-tints (one per output channel of a
// four-channel tail) of 64 taps. Each sums to 1 (unity gain at 0 Hz) and peaks at tap 33.
#pragma once

inline constexpr int tail_tint_count = 12;
inline constexpr int tail_tint_taps = 64;
inline constexpr int tail_tint_peak_tap = 33;

// Table 4 * (tint - 1) + sub-tint.
extern float const tail_tint_tables[tail_tint_count * 4][tail_tint_taps];
