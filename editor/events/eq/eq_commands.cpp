/*
 * Runs a control event's tag through two sets of tables. The trigger tables come first and switch
 * on a section or band that is off. The note menu table follows and turns a chosen note into a
 * frequency in hertz, then into a 0..1 parameter value. Switch states are read from the parameters
 * object at each test, not remembered here.
 */
#include "editor/events/eq/eq_commands.h"

#include <cmath>

#include "dsp/biquad_filter.h"
#include "editor/events/dispatch/event_dispatch.h"
#include "editor/layout/control_tags.h"
#include "engine/program/display_levels.h"

namespace halvane_events {

bool is_section_trigger(eq_enabling const& eq, int tag) {
  for (tag_run const& r : eq.section)
    if (tag >= r.first && tag <= r.last) return true;
  return false;
}

// With the post table, tag 230 misses 216..223 and falls in 225..232 at b = 1, so the answer is
// band 1. Tag 224, that band's own switch, matches no run.
std::optional<int> band_triggered(eq_enabling const& eq, int tag) {
  for (int b = 0; b < 5; ++b)
    for (band_run const& r : eq.band)
      if (tag >= r.first + r.stride * b && tag <= r.last + r.stride * b) return b;
  return std::nullopt;
}

void eq_commands::send(int index, double value) {
  if (char const* id = parameter_id(index)) parameters_.send(id, value);
}

void eq_commands::element(VSTGUI::CControl* control) {
  if (!control) return;
  long const tag = control->getTag();
  if (tag < 0 || tag > halvane_layout::tag::highest) return;
  enable_for(static_cast<int>(tag));
  note_chosen(static_cast<int>(tag), control->getValue());
}

void eq_commands::enable_for(int tag) {
  // Sections first, so that a section switched on here reads as on in the band rules.
  for (eq_enabling const& eq : eq_enablings)
    if (is_section_trigger(eq, tag) && off(eq.master)) send(eq.master, 1.0);
  for (eq_enabling const& eq : eq_enablings) {
    std::optional<int> const band = band_triggered(eq, tag);
    if (!band) continue;
    int const band_switch = eq.band_switch + eq.band_switch_step * *band;
    if (!eq.band_needs_section) {
      if (off(band_switch)) send(band_switch, 1.0);
    } else if (off(band_switch) || off(eq.master)) {
      // Tag 131 is in IR1's band runs but in none of its section runs, so the section can still be
      // off here.
      send(band_switch, 1.0);
      send(eq.master, 1.0);
    }
  }
}

void eq_commands::note_chosen(int tag, float item) {
  for (note_menus const& m : eq_note_menus) {
    // Tag 1113 in the IR1 row gives k = 11: band 1, octave 2, frequency parameter 87.
    int const k = tag - m.first_tag;
    if (k < 0 || k >= 5 * octaves_per_band) continue;
    if (!(item >= 0.0f && item < static_cast<float>(notes_per_octave))) return;  // NaN included
    int const band = k / octaves_per_band;
    int const octave = k % octaves_per_band;
    float const hz = convert_note_to_frequency(static_cast<int>(item), octave, 0);
    halvane_dsp::biquad_filter const* first = services_.refreshed_values().display_biquad(m.eq, 0);
    if (!first) return;
    // What query_unity_range_freq_f0 answers: the control value of hz on the biquad's own frequency scale.
    send(m.frequency + m.frequency_step * band, halvane_dsp::unity_from_frequency(hz, first->freq_max_f0));
    return;
  }
}

}  // namespace halvane_events
