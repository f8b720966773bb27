// The files the plug-in takes by path, as LV2 file parameters: the four IR file paths of the current program,
// each the data block that the editor's file choices use.
#pragma once

#include "kits/aax/lv2/lv2_layout.h"

inline constexpr aax_lv2::file_property halvane_file_properties[4] = {
    {"ir1_file_a", "IR1 file A", 14, 300},
    {"ir1_file_b", "IR1 file B", 15, 300},
    {"ir2_file_a", "IR2 file A", 16, 300},
    {"ir2_file_b", "IR2 file B", 17, 300},
};
