// Whether two program records hold the same sound: the words a host's "is this the saved state?" question
// covers, in the order they are compared. Names, file paths, controller and lock words, reserved words and the
// build number are left out. Integer words compare by their bits; float words by value (0.0 equals -0.0, a NaN
// equals nothing).
#pragma once

#include <array>

#include "engine/program/plugin_programs.h"

struct compared_words {
  int first, last;  // inclusive word range
};

inline constexpr std::array<compared_words, 9> program_compare_order = {{
    {6, 9}, {393, 393}, {10, 242}, {401, 433}, {442, 492}, {643, 662}, {708, 740}, {663, 684}, {742, 742},
}};

// Words compared by their bits.
inline constexpr std::array<int, 21> program_compare_int_words = {449, 456, 461, 462, 473, 474, 483, 484, 492, 644, 646,
                                                                  651, 652, 708, 717, 718, 726, 727, 739, 740, 742};

bool compare_VST_Plugin_Program_struct(VST_Plugin_Program const& a, VST_Plugin_Program const& b);
