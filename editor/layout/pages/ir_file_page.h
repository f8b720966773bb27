// The IR file sub-page of slot s. Its second row holds three groups, of which the slot's topology shows one
// (show_second_row): the IR-B file controls, the Sim-TS menu with its details or the stacked-IR controls.
#pragma once

#include <array>

#include "editor/layout/control_row.h"

namespace halvane_layout {

inline constexpr std::array<char const*, 3> sim_ts_mode_entries = {"Sim-TS Off     ", "Sim-TS Clear     ",
                                                                   "Sim-TS Dense     "};

// Texts of the file-name labels, which the file-name redraw fills.
struct slot_file_texts {
  char const* a_prefix;            // before the cropped IR-A path
  char const* stacked_prefix;      // before it in the Tressel IR topology
  char const* b_prefix;
  char const* a_empty;             // IR-A path empty, whatever the topology
  char const* b_parallel;          // IR-B in Parallel Stereo
  char const* b_mono;              // IR-B in Mono to Stereo
  char const* eject_hint;          // after the IR-B prefix when the IR-B path is empty
};

inline constexpr std::array<slot_file_texts, 2> file_texts = {{
    {"IR1-A: ", "TIR1: ", "IR1-B: ", "IR1-A: Click eject to load impulse response audio file",
     "IR1-B: Inactive in Parallel Stereo mode", "IR1-B: Inactive in Mono to Stereo mode",
     "Click eject to load impulse response audio file"},
    {"IR2-A: ", "TIR2: ", "IR2-B: ", "IR2-A: Click eject to load impulse response audio file",
     "IR2-B: Inactive in Parallel Stereo mode", "IR2-B: Inactive in Mono to Stereo mode",
     "Click eject to load impulse response audio file"},
}};

inline constexpr int crop_path_length = 72;  // longest path shown before it is shortened

constexpr std::array<control_row, 24> ir_file_rows(int slot) {
  using namespace recipe;
  int const files = tag::ir1a_unload + (tag::ir2a_unload - tag::ir1a_unload) * slot;  // unload, eject, prev, next
  int const sim_ts = 332 + 5 * slot;  // mode, gain, high-pass frequency, high-pass on, pre-delay
  int const stacked = 360 + slot;     // head/tail mix; rate + 2, head permit + 4

  // File buttons: all four the size of the previous button (W = w(165), H = h(165)).
  auto file_button = [](int row, char const* role, int t, int bitmap, int column, extent top) {
    control_row c = button(row, role, t, bitmap,
                           {2 + column * w(165), top, 2 + (column + 1) * w(165), top + h(165) / 2}, no_default);
    c.source = value_source::none;
    c.shows = tag::none;
    return c;
  };
  auto b_button = [&](int row, char const* role, int t, int bitmap, int column) {
    return in_group(file_button(row, role, t, bitmap, column, 15), visibility_group::ir_b_file);
  };
  auto sts = [](control_row c) { return in_group(c, visibility_group::sim_ts_detail); };
  auto stk = [](control_row c) { return in_group(c, visibility_group::stacked_ir); };
  // Value boxes of this page have white backs.
  auto box = [](int row, char const* role, rect_rule r, align a, int shows, converter convert) {
    control_row c = value_box(row, role, tag::none, r, value_source::parameter, shows, convert);
    c.back = paint::white;
    c.alignment = a;
    return c;
  };
  auto switch_at = [](int row, char const* role, int t, extent left) {
    return button(row, role, t, 172, {left, 16, left + w(172), 16 + h(172) / 2}, no_default);
  };

  control_row file_a = label(9, "ir_a_file_name", {54, 0, PW, 17}, align::left);
  file_a.source = value_source::file_name_text;
  control_row file_b = in_group(label(10, "ir_b_file_name", {54, 15, PW, 32}, align::left), visibility_group::ir_b_file);
  file_b.source = value_source::file_name_text;

  control_row mode = in_group(scaled(value_menu(11, "sim_ts_mode_menu", sim_ts, 147, bitmap_at(463, 17, 147),
                                                align::right, sim_ts_mode_entries, value_source::parameter),
                                     2.0f),
                              visibility_group::sim_ts_menu);

  control_row high_pass = label(14, "high_pass_label", {right_of(13) + 1, 17, right_of(13) + 77, 29}, align::right);
  high_pass.source = value_source::high_pass_text;

  control_row mix_box = box(20, "head_tail_mix_box", {95, 17, 245, 29}, align::left, stacked,
                            converter::get_head_tail_mix_char);
  mix_box.frame_colour = paint::black;

  return {{
      file_button(1, "ir_a_unload", files, 170, 0, 0),
      file_button(2, "ir_a_previous", files + 2, 165, 1, 0),
      file_button(3, "ir_a_eject", files + 1, 132, 2, 0),
      file_button(4, "ir_a_next", files + 3, 166, 3, 0),
      b_button(5, "ir_b_unload", files + 4, 170, 0),
      b_button(6, "ir_b_previous", files + 6, 165, 1),
      b_button(7, "ir_b_eject", files + 5, 132, 2),
      b_button(8, "ir_b_next", files + 7, 166, 3),
      file_a,
      file_b,
      mode,
      sts(scaled(box(12, "sim_ts_gain_box", {0, 17, 50, 29}, align::right, sim_ts + 1, converter::string_convert_gain),
                 12.0f, -12.0f)),
      sts(slider(13, "sim_ts_gain", sim_ts + 1, 194, 193, 54, 18, 0.5f)),
      sts(high_pass),
      sts(switch_at(15, "high_pass_on", sim_ts + 3, right_of(14) + 2)),
      sts(slider(16, "high_pass_frequency", sim_ts + 2, 194, 193, right_of(15) + 4, 18, 0.5f)),
      sts(scaled(box(17, "sim_ts_pre_delay_box", {right_of(16) + 1, 17, right_of(16) + 47, 29}, align::right,
                     sim_ts + 4, converter::string_convert_length_ms_integer),
                 80.0f)),
      sts(slider(18, "sim_ts_pre_delay", sim_ts + 4, 194, 193, right_of(17) + 4, 18, 0.5f)),
      stk(slider(19, "head_tail_mix", stacked, 194, 193, 5, 18, 0.5f)),
      stk(mix_box),
      stk(slider(21, "stacked_rate", stacked + 2, 194, 193, 250, 18, 0.5f)),
      stk(box(22, "stacked_rate_box", {340, 17, 430, 29}, align::left, stacked + 2, converter::get_rate_hz_char)),
      stk(switch_at(23, "head_permit", stacked + 4, 435)),
      stk(box(24, "head_permit_box", {450, 17, 550, 29}, align::left, stacked + 4, converter::get_head_permit_char)),
  }};
}

}  // namespace halvane_layout
