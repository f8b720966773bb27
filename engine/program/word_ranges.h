// Stored ranges of the record's named words, and the clamp a bank goes through as it enters the engine.
#pragma once

#include "engine/program/plugin_programs.h"

struct word_range {
  double low, high;  // inclusive
  bool normalised;   // a 0..1 float word
};

// The range a named word's stored value lies in: float words 0..1, the six delay tempos 30..200 BPM, integer
// words by what they select (the whole 32-bit range where nothing limits them).
word_range program_word_range(program_word_info const& w);

// What the engine plays of a stored record: a NaN or infinite float word at its default, a finite normalised
// word outside 0..1 at the nearer end. Tempos are left alone: a delay ignores one outside its range.
void clamp_program_words(VST_Plugin_Program& p);
