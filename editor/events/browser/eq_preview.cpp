/*
 * Turns a knob value and an IR length in milliseconds into label text.
 */
#include "editor/events/browser/eq_preview.h"

#include <cmath>
#include <cstdio>

namespace halvane_events {

std::string eq_preview_text(float value, int edited_length_ms) {
  if (value == 0.0f) return "Start EQ";
  if (value == 1.0f) return "Final EQ";
  char text[32];
  double const seconds = std::fabs(static_cast<double>(value) * edited_length_ms / 1000.0);
  // An infinite or NaN product is shown as 0.000s.
  std::snprintf(text, sizeof text, "%.3fs", std::isfinite(seconds) ? seconds : 0.0);
  return text;
}

}  // namespace halvane_events
