// Every page and sub-page of the editor, and the tab views that hold them.
#pragma once

#include <cstdint>

namespace halvane_layout {

enum class page : uint8_t {
  frame,  // the editor frame itself: glow lamps and the show-lower-pane button
  // top pages, in tab order
  ir1_edit, ir1_eq, ir2_edit, ir2_eq, splitmod, chorus, delay, post_eq, mixer, settings,
  // sub-pages
  ir1_file, ir1_er, ir1_tail, ir2_file, ir2_er, ir2_tail,
  chorus_post, chorus_ir1, chorus_ir2,
  splitmod_ir1, splitmod_ir2,
  delay_post, delay_ir1, delay_ir2,
  post_eq_band1, post_eq_band2, post_eq_band3, post_eq_band4, post_eq_band5, post_eq_overview,
  ir1_eq_band1, ir1_eq_band2, ir1_eq_band3, ir1_eq_band4, ir1_eq_band5, ir1_eq_overview,
  ir2_eq_band1, ir2_eq_band2, ir2_eq_band3, ir2_eq_band4, ir2_eq_band5, ir2_eq_overview,
  // lower pane
  browser, presets,
};
inline constexpr int page_count = static_cast<int>(page::presets) + 1;

enum class tab_view : uint8_t {
  none,  // the frame
  top, ir1_type, ir2_type, chorus, splitmod, delay, post_eq, ir1_eq, ir2_eq, lower,
};
inline constexpr int tab_view_count = static_cast<int>(tab_view::lower) + 1;

// Slot 0 is IR1, 1 IR2; bands count from 0.
constexpr page edit_page(int slot) { return slot == 0 ? page::ir1_edit : page::ir2_edit; }
constexpr page file_page(int slot) { return slot == 0 ? page::ir1_file : page::ir2_file; }
constexpr page er_page(int slot) { return slot == 0 ? page::ir1_er : page::ir2_er; }
constexpr page tail_page(int slot) { return slot == 0 ? page::ir1_tail : page::ir2_tail; }
constexpr page ir_eq_page(int slot) { return slot == 0 ? page::ir1_eq : page::ir2_eq; }
constexpr page ir_eq_band_page(int slot, int band) {
  return static_cast<page>(static_cast<int>(slot == 0 ? page::ir1_eq_band1 : page::ir2_eq_band1) + band);
}
constexpr page post_eq_band_page(int band) { return static_cast<page>(static_cast<int>(page::post_eq_band1) + band); }

}  // namespace halvane_layout
