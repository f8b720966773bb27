// What the Mixer's live read-outs show: the balance and the IR1/IR2 mix as the engine plays them, moved by its
// modulation. The idle cycle and the page builder's redraw both give the read-outs these values, so a read-out
// never shows the modulation depth's own value between two idle passes.
#pragma once

#include <algorithm>

// A second balance line: the slot's balance plus the engine's live offset, kept to 0..1; -2 (shown empty) while
// the slot's balance modulation is off.
inline float live_balance(float balance, float modulation_depth, float offset) {
  if (modulation_depth == 0.0f) return -2.0f;
  return std::clamp(balance + offset, 0.0f, 1.0f);
}

// A mix-modulation box: the IR1/IR2 mix plus the engine's live offset; its converters take any value.
inline float live_mix(float mix, float offset) { return mix + offset; }
