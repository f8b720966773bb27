// The note menus and tempo fields of the six tempo-synced delay channels (left and right of the Post, IR1 and
// IR2 delays). Neither is a host parameter: a channel's note length (numerator and denominator of a whole
// note) and tempo are words of the current program that travel as data blocks, and the parameters object
// has the engine recompute that delay. A channel whose tempo lock is on follows the host tempo; its field then
// shows that tempo and sends nothing.
//
// Belongs to the element dispatcher: the user's events and the idle cycle's pass over the tempo fields come here.
// Only a text the user commits (inside the field's edit gesture) is sent. The idle pass and the full refresh
// run the same handler over texts the editor wrote itself; sending those back would overwrite a newly
// selected program's tempo with the one shown before, store the host's tempo as the channel's own when its
// lock is switched off, and make the engine redo its delays on every idle pass.
// GUI thread only; no state.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "editor/events/dispatch/editor_ports.h"
#include "kits/gui/vstgui.h"

namespace halvane_events {

struct delay_channel {
  int note_menu;    // tag
  int numerator;    // data block; the denominator's follows
  int tempo_field;  // tag
  int tempo;        // data block
  int lock;         // tempo lock parameter
};

// Post left, Post right, IR1 left, IR1 right, IR2 left, IR2 right.
inline constexpr std::array<delay_channel, 6> delay_channels = {{
    {554, 26, 566, 38, 298},
    {560, 28, 567, 39, 299},
    {555, 30, 568, 40, 313},
    {561, 32, 569, 41, 314},
    {556, 34, 570, 42, 328},
    {562, 36, 571, 43, 329},
}};

// The tempos the delays can run at; the engine leaves a delay as it is for any other.
inline constexpr float delay_tempo_min = 30.0f, delay_tempo_max = 200.0f;

// The numerator and denominator an item of the note menu sends: 1/64 .. 1/1, sixteenths not reduced; an
// item the menu does not have sends 1/1.
struct note_length {
  int32_t numerator;
  int32_t denominator;
};
note_length note_length_of_item(float menu_value);

// A typed tempo: the number at the start of the text (blanks and a "+" before it allowed, anything after it
// ignored), when it lies within the delays' range; nothing for any other text, infinities and NaN included.
std::optional<float> typed_tempo(std::string_view text);

// How a field shows a tempo: "%.2f".
std::string tempo_text(float bpm);

class delay_notes {
 public:
  delay_notes(parameter_port& parameters, editor_services& services) : parameters_(parameters), services_(services) {}

  // Acts on the note menus 554-556, 560-562 and the tempo fields 566-571; any other control passes.
  void element(VSTGUI::CControl* control);

 private:
  void note_menu(delay_channel const& c, VSTGUI::CControl* menu);
  void tempo_field(delay_channel const& c, VSTGUI::CTextEdit* field);

  parameter_port& parameters_;
  editor_services& services_;
};

}  // namespace halvane_events
