// Typed text to parameter value: the number a box's text starts with, and the conversion of each kind of box
// into the 0..1 value of its parameter. Pure functions; an empty result means the entry is ignored.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "editor/events/entry/typed_boxes.h"
#include "editor/layout/build/layout_values.h"
#include "editor/shell/eq/editor_eq_model.h"

namespace halvane_events {

// What a conversion reads besides the text: the engine's published lengths, gain ranges and rate.
struct entry_context {
  std::array<int, 2> full_length_ms{};    // IR1, IR2 before cropping
  std::array<int, 2> edited_length_ms{};  // after cropping
  halvane_layout::gain_range ir_gain;     // dB
  halvane_layout::gain_range master_gain;
  eq_engine_state engine;                 // rate and filter limit of the EQ conversions
};

// The context as the layout values and the EQ model's engine state give it.
entry_context make_entry_context(halvane_layout::layout_values const& values, eq_engine_state const& engine);

// The number at the start of a typed text, read as "%f" reads one: white space, an optional sign, digits with
// an optional point and exponent; what follows (a unit) is left unread. Empty when the text does not start
// with a number, and for infinities, NaN and numbers beyond the float range.
std::optional<float> read_typed_number(std::string_view text);

// The value a box's text sets, always within 0..1; empty when the entry is ignored.
std::optional<float> typed_value(typed_box const& box, std::string_view text, entry_context const& context);

// The EQ and balance conversions, each through a temporary band filter set up as the engine sets its own.
std::optional<float> process_user_freq_entry(std::string_view text, eq_engine_state const& engine);
std::optional<float> process_user_gain_entry(std::string_view text);
std::optional<float> process_user_q_entry(std::string_view text);
std::optional<float> process_user_freq_mod_entry(std::string_view text, eq_engine_state const& engine);
std::optional<float> process_user_gain_mod_entry(std::string_view text);
// Never empty: text that names no side within 50 centres the balance.
float process_user_pan_entry(std::string_view text);

}  // namespace halvane_events
