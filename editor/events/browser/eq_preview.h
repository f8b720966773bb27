// The IR EQ preview knobs (tags 851, 852): where along the edited IR the display draws the slot's EQ, and the
// label under the knob that says it. GUI thread only.
#pragma once

#include <string>

namespace halvane_events {

// "Start EQ" at exactly 0, "Final EQ" at exactly 1, otherwise the position in seconds ("%.3fs") along an IR
// of the edited length.
std::string eq_preview_text(float value, int edited_length_ms);

}  // namespace halvane_events
