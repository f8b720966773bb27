// EQ automatic enabling and the band note menus: the element dispatcher's last two steps.
//
// Editing a band from the editor switches the band and its equaliser on when they are off, so that the edit is
// heard at once. The event's tag alone decides, through the trigger tables below; its value does not matter
// (switching a band off still switches its section on). A band edit of an IR EQ always ends with band and
// section on. Host automation never reaches the dispatcher, so it never switches anything on.
//
// The band note menus set a band's frequency to the note chosen in one of their nine octave sub-menus, on
// the frequency scale of the equaliser's first display biquad.
//
// GUI thread only. The switches reach the parameters object before the parameter dispatcher sends the edited
// value itself.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "editor/events/dispatch/editor_ports.h"
#include "engine/program/switch_words.h"

namespace VSTGUI {
class CControl;
}

namespace halvane_events {

// Tags first .. last, both included.
struct tag_run {
  int first, last;
};

// For band b (0..4): tags first + stride·b .. last + stride·b.
struct band_run {
  int first, last, stride;
};

inline constexpr tag_run post_section_triggers[] = {{215, 259}, {432, 456}, {606, 620}};
inline constexpr tag_run ir1_section_triggers[] = {{80, 104}, {132, 159}, {343, 343}, {457, 481}, {621, 635}};
inline constexpr tag_run ir2_section_triggers[] = {{106, 130}, {162, 189}, {344, 344}, {482, 506}, {637, 651}};

// Band parameters but the switch (and the IR sweeps), then the overview copies of gain, frequency, Q and type,
// then the overview boxes of gain, frequency and Q. The overview copies of the band switches are no band
// triggers.
inline constexpr band_run post_band_triggers[] = {{216, 223, 9}, {437, 437, 1}, {442, 442, 1}, {447, 447, 1},
                                                  {452, 452, 1}, {606, 606, 1}, {611, 611, 1}, {616, 616, 1}};
inline constexpr band_run ir1_band_triggers[] = {{81, 84, 5},   {131, 136, 6}, {462, 462, 1},
                                                 {467, 467, 1}, {472, 472, 1}, {477, 477, 1},
                                                 {621, 621, 1}, {626, 626, 1}, {631, 631, 1}};
inline constexpr band_run ir2_band_triggers[] = {{107, 110, 5}, {161, 166, 6}, {487, 487, 1},
                                                 {492, 492, 1}, {497, 497, 1}, {502, 502, 1},
                                                 {637, 637, 1}, {642, 642, 1}, {647, 647, 1}};

struct eq_enabling {
  int master;                        // section switch parameter
  std::span<tag_run const> section;  // tags that switch the section on
  std::span<band_run const> band;    // tags that switch a band on
  int band_switch;                   // band 0's switch parameter
  int band_switch_step;
  bool band_needs_section;           // a band trigger also switches the section on
};

// Post, IR1, IR2: the order in which the rules run.
inline constexpr std::array<eq_enabling, 3> eq_enablings = {{
    {214, post_section_triggers, post_band_triggers, 215, 9, false},
    {79, ir1_section_triggers, ir1_band_triggers, 80, 5, true},
    {105, ir2_section_triggers, ir2_band_triggers, 106, 5, true},
}};

bool is_section_trigger(eq_enabling const& eq, int tag);
// The band (0..4) the tag triggers, or none.
std::optional<int> band_triggered(eq_enabling const& eq, int tag);

// The octave sub-menus of the band note menus: 45 tags per equaliser from `first_tag`, nine octaves per band.
struct note_menus {
  int first_tag;
  int eq;              // display biquads: 0 post, 1 IR1, 2 IR2
  int frequency;       // band 0's frequency parameter
  int frequency_step;  // parameters per band
};
inline constexpr std::array<note_menus, 3> eq_note_menus = {{{1057, 0, 217, 9}, {1102, 1, 82, 5}, {1147, 2, 108, 5}}};
inline constexpr int octaves_per_band = 9;
inline constexpr int notes_per_octave = 12;  // A, A#, B, C, C#, D, D#, E, F, F#, G, G#

class eq_commands {
 public:
  eq_commands(parameter_port& parameters, editor_services& services) : parameters_(parameters), services_(services) {}

  // Both steps for one control event.
  void element(VSTGUI::CControl* control);

  // Sends the switches the tag turns on.
  void enable_for(int tag);
  // Sets the band's frequency from the item chosen in octave sub-menu `tag`; nothing for other tags and for
  // an item that is no note.
  void note_chosen(int tag, float item);

 private:
  void send(int index, double value);
  bool off(int index) { return !parameter_on(index, parameters_.get_parameter(index)); }

  parameter_port& parameters_;
  editor_services& services_;
};

}  // namespace halvane_events
