/*
 * Turns note and octave numbers into menu texts with their frequencies. Both functions check their
 * indices first and throw std::out_of_range, then format into a local buffer that snprintf cannot
 * overrun.
 */
#include <cstdio>
#include <stdexcept>

#include "editor/layout/pages/eq_overview_pages.h"
#include "engine/program/display_levels.h"

namespace halvane_layout {

std::string note_item_text(int note, int octave) {
  if (note < 0 || note >= static_cast<int>(note_names.size()) || octave < 0 || octave >= octaves)
    throw std::out_of_range("note or octave");
  char text[40];
  std::snprintf(text, sizeof text, "%s%d (%.1fHz)", note_names[static_cast<size_t>(note)], octave,
                static_cast<double>(convert_note_to_frequency(note, octave, 0)));
  return text;
}

std::string octave_menu_title(int octave) {
  if (octave < 0 || octave >= octaves) throw std::out_of_range("octave");
  char text[64];
  // Note 0 is A and note 11 is G#, so the two calls give the ends of the octave.
  std::snprintf(text, sizeof text, "A%d (%.1fHz) to G#%d (%.1fHz)", octave,
                static_cast<double>(convert_note_to_frequency(0, octave, 0)), octave,
                static_cast<double>(convert_note_to_frequency(11, octave, 0)));
  return text;
}

}  // namespace halvane_layout
