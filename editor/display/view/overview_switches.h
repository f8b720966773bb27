// The switches of the display area's section overview, shown in place of the IR display on the Chorus, Delay,
// Mixer and Settings pages: where each stands on the overview background (scheme bitmap 145), its tag, its
// bitmap and the parameter it starts from. The background draws the signal flow around these places.
#pragma once

#include "engine/program/switch_words.h"

// Where the display area (the overview and the IR and EQ display, both of the overview's size) stands in the
// editor window.
inline constexpr int display_area_left = 13;
inline constexpr int display_area_top = 199;

struct overview_switch {
  int x, y;           // top-left corner on the overview
  long tag;
  int bitmap;         // offset in the scheme's bitmaps
  char const* value;  // parameter whose value it starts from
};

inline constexpr overview_switch overview_switches[] = {
    {111, 78, 416, 141, "ir1_toggle"},           {111, 120, 417, 141, "ir2_toggle"},
    {156, 78, 418, 141, "ir1_flt_master_toggle"}, {156, 120, 419, 141, "ir2_flt_master_toggle"},
    {198, 78, 428, 141, "ir1_delay_l_toggle"},   {213, 78, 429, 141, "ir1_delay_r_toggle"},
    {198, 120, 430, 141, "ir2_delay_l_toggle"},  {213, 120, 431, 141, "ir2_delay_r_toggle"},
    {261, 78, 422, 141, "chorus_ir1_toggle"},    {261, 120, 423, 141, "chorus_ir2_toggle"},
    {388, 92, 421, 141, "chorus_master_toggle"}, {446, 92, 420, 141, "flt_master_toggle"},
    {497, 92, 426, 141, "master_delay_l_toggle"}, {512, 92, 427, 141, "master_delay_r_toggle"},
    {74, 109, 424, 182, "ir1_ir2_chain"},        {299, 81, 425, 183, "ir1_ir2_chain"},
    {330, 72, 15, 184, "ir1_stereo_mono"},       {326, 121, 51, 184, "ir2_stereo_mono"},
    {330, 83, 42, 206, "ir1_cross_channel"},     {326, 131, 78, 206, "ir2_cross_channel"},
    {578, 19, 5, 184, "master_stereo_mono"},
};

// What a switch shows for its parameter's value: on where the engine plays it on, as every page shows it.
inline float overview_switch_shows(int parameter, float value) { return parameter_on(parameter, value) ? 1.0f : 0.0f; }
