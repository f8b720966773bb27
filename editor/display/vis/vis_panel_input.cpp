// CVisPanel's input: band handles dragged, wheeled and modifier-clicked on the EQ views, the channel legend on
// the IR views, IR files dropped on the IR views.
#include <algorithm>
#include <cmath>

#include "editor/display/files/ir_file_names.h"
#include "editor/display/files/ir_slot_loading.h"
#include "editor/display/vis/vis_panel.h"
#include "engine/program/switch_words.h"

using namespace VSTGUI;

namespace {

// The pointer's x becomes (x - 30) / (w - 30): on a plot 630 wide, x 330 gives 0.5 and x 630 gives
// 1. The hit test and the drag share this scale, so a grabbed handle stays under the pointer.
constexpr int mouse_left = 30;  // the mouse's frequency scale starts here, 4 pixels left of the plot

// IR EQ bands' end frequency and end gain (the Alt reset also restores these).
int ir_freq_to(int slot, int band) { return (slot == 1 ? 131 : 161) + 6 * band; }
// Band 3 of slot 2 gives 179 for the end frequency and 182 for the end gain.
int ir_gain_to(int slot, int band) { return (slot == 1 ? 134 : 164) + 6 * band; }

// Writes only when the value is below 1, so a drag doesn't send the same switch again on each
// move.
void switch_on(editor_link& link, int index) {
  if (link.get_parameter(index) < 1.0f) link.set_parameter(index, 1.0f);
}

}  // namespace

// Looks for a handle within 8 pixels of p, a point relative to the panel. selected_band stays -1
// when none is near or the mode shows no EQ, so callers test it afterwards.
void CVisPanel::hit_test_band(CPoint const& p) {
  selected_band = -1;
  int const slot = eq_slot();
  if (!getBackground() && getWidth() <= 0) return;
  int const w = plot_width(), h = plot_height();
  // Keeps both divisors below, h - 16 and w - 30, above zero.
  if (slot < 0 || h <= 16 || w <= mouse_left) return;
  editor_link& link = editor->link();
  editor_eq_model::bank const& bank = editor->eq_model().filters_of(slot);
  // With h 216 and y 100 the window runs from 1 - 108/200 = 0.46 to 1 - 92/200 = 0.54, before the
  // same mapping that a drag applies.
  float const high = halvane_dsp::log_unextend_low_unity_range_mid_pointed(1.0f - static_cast<float>(p.y - 8) / static_cast<float>(h - 16));
  float const low = halvane_dsp::log_unextend_low_unity_range_mid_pointed(1.0f - static_cast<float>(p.y + 8) / static_cast<float>(h - 16));
  float const span = static_cast<float>(w - mouse_left);
  for (int k = 0; k < 5; ++k) {
    eq_band_indices const b = eq_band_parameters(slot, k);
    float const f = link.get_parameter(b.freq);
    // A low or high pass is looked for at gain 0.5, whatever its gain parameter holds.
    float const g = bank[k] && (bank[k]->get_mode() == halvane_dsp::biquad_filter::mode_low_pass ||
                                bank[k]->get_mode() == halvane_dsp::biquad_filter::mode_high_pass)
                        ? 0.5f
                        : link.get_parameter(b.gain);
    // With span 600 and f 0.5 a hit lies strictly between x 322 and 338. The loop goes on after a
    // match, so where handles overlap the highest band wins.
    if (low < g && g < high && static_cast<float>(p.x - 38) / span < f && f < static_cast<float>(p.x - 22) / span)
      selected_band = k;
  }
}

// Serves the channel legend on the IR views and the band gestures on the EQ views, where it opens
// the edit that onMouseUp closes. The Alt, right-button and double-click steps are separate tests,
// so one press can run several.
CMouseEventResult CVisPanel::onMouseDown(CPoint& where, long const& pressed) {
  CPoint const p(where.x - getViewSize().left, where.y - getViewSize().top);
  // The call of onMouseMoved that ends a press ignores a point equal to the anchor, so a plain
  // click selects a band without moving it.
  drag_anchor = p;
  buttons = pressed;
  editor_link& link = editor->link();
  bool const ir_view = mode == 1 || mode == 3 || mode == 9 || mode == 10;
  if (ir_view && editor->multi_channel_view() && getBackground()) {
    int const slot = mode == 1 || mode == 9 ? 1 : 2;
    // Rows 3 and 4 belong to pair B and can be chosen only while that pair plays.
    int const rows = pair_b_channels_play(decode_slot_layout(editor->engine_state().current_program, slot)) ? 5 : 3;
    for (int r = 0; r < rows; ++r) {
      // Rows are 14 pixels apart and take 11 whole pixels each: row 0 y 110 to 120, row 1 y 124 to
      // 134. A click in the gap between them changes nothing.
      if (p.x >= 573 && p.x <= 623 && p.y > 109 + 14 * r && p.y < 121 + 14 * r) {
        editor->channel_row(slot) = r;
        // Without the dirty mark the redraw would only copy the old image.
        set_oc_dirty();
        invalid();
      }
    }
  }
  int const slot = eq_slot();
  if (slot < 0) return kMouseEventNotHandled;
  hit_test_band(p);
  bool handled = getBackground() != nullptr;
  if (selected_band >= 0) {
    eq_band_indices const b = eq_band_parameters(slot, selected_band);
    if (pressed & kAlt) {
      auto reset = [&](int index) { link.set_parameter(index, editor->control_default(index)); };
      if (slot == 0) {
        for (int offset : {2, 3, 4, 5, 6, 7, 1, 8}) reset(b.toggle + offset);
      } else {
        for (int index : {b.freq, ir_freq_to(slot, selected_band), b.gain, ir_gain_to(slot, selected_band), b.mode, b.q})
          reset(index);
      }
      // Neither reset list holds the toggle: the band goes off whatever the toggle's default is.
      link.set_parameter(b.toggle, 0.0f);
      handled = true;
    }
    if ((pressed & kRButton) && selected_band != 2) {
      float const v = link.get_parameter(b.mode);
      // Steps through three positions: 0 becomes 0.5, 0.5 becomes 1, and 1 goes back to 0.
      int const step = static_cast<int>(2.0f * v);
      link.set_parameter(b.mode, step < 2 ? static_cast<float>(step + 1) * 0.5f : 0.0f);
      handled = true;
    }
    if ((pressed & kDoubleClick) && (pressed & kLButton)) {
      link.set_parameter(b.toggle, parameter_on(b.toggle, link.get_parameter(b.toggle)) ? 0.0f : 1.0f);
      switch_on(link, b.master);
      handled = true;
    }
  }
  if (!handled) return kMouseEventNotHandled;
  beginEdit();
  return onMouseMoved(where, pressed);
}

CMouseEventResult CVisPanel::onMouseMoved(CPoint& where, long const& held) {
  int const slot = eq_slot();
  if (slot < 0) return kMouseEventHandled;
  if (held & (kDoubleClick | kAlt | kShift | kRButton)) return kMouseEventNotHandled;
  CPoint const p(where.x - getViewSize().left, where.y - getViewSize().top);
  if (held & kControl) {
    // The anchor moves to where Control was first seen, so the fine drag starts there without a
    // jump. This event then changes nothing, as p equals the anchor.
    if (!fine_drag) {
      drag_anchor = p;
      fine_drag = 1;
    }
  } else {
    fine_drag = 0;
  }
  if (!(held & kLButton) || !getBackground() || selected_band < 0 || p == drag_anchor) return kMouseEventHandled;
  int const w = plot_width(), h = plot_height();
  if (h <= 16 || w <= mouse_left) return kMouseEventHandled;
  editor_link& link = editor->link();
  eq_band_indices const b = eq_band_parameters(slot, selected_band);
  bool changed = false;
  // A fine drag covers an eighth of the way: from anchor 200, a pointer at 240 gives 205.
  CCoord const x = fine_drag ? drag_anchor.x + (p.x - drag_anchor.x) / 8 : p.x;
  // A point outside the plot is ignored rather than clamped, so the frequency keeps its last
  // value.
  if (x >= mouse_left && x <= w) {
    link.set_parameter(b.freq, static_cast<float>(x - mouse_left) / static_cast<float>(w - mouse_left));
    changed = true;
  }
  // The filters are recomputed before the band's type is read from them, because the type decides
  // whether vertical movement may touch the gain.
  editor->eq_model().update_gui_mono_all_filter_coeffs(current_parameters(), editor->eq_state());
  auto const& band = editor->eq_model().filters_of(slot)[selected_band];
  bool const cut = band && (band->get_mode() == halvane_dsp::biquad_filter::mode_low_pass ||
                            band->get_mode() == halvane_dsp::biquad_filter::mode_high_pass);
  if (!cut) {
    CCoord const y = fine_drag ? drag_anchor.y + (p.y - drag_anchor.y) / 8 : p.y;
    if (y >= 0 && y <= h - 16) {
      float const g = halvane_dsp::log_unextend_low_unity_range_mid_pointed(1.0f - static_cast<float>(y) / static_cast<float>(h - 16));
      if (g >= 0.0f && g <= 1.0f) {
        link.set_parameter(b.gain, g);
        changed = true;
      }
    }
  }
  if (changed) {
    switch_on(link, b.toggle);
    switch_on(link, b.master);
  }
  return kMouseEventHandled;
}

CMouseEventResult CVisPanel::onMouseUp(CPoint&, long const&) {
  // Only a press that began an edit is closed, so the listener's gestures stay balanced.
  if (isEditing()) endEdit();
  buttons = 0;
  fine_drag = 0;
  return kMouseEventHandled;
}

bool CVisPanel::onWheel(CPoint const& where, float const& distance, long const& held) {
  if (!getMouseEnabled()) return false;
  float const step = distance * getWheelInc() * ((held & kShift) ? 0.1f : 1.0f);
  setValue(getValue() + step * (getMax() - getMin()));
  bounceValue();
  beginEdit();
  int const slot = eq_slot();
  if (slot >= 0) {
    hit_test_band(CPoint(where.x - getViewSize().left, where.y - getViewSize().top));
    if (selected_band >= 0) {
      editor_link& link = editor->link();
      eq_band_indices const b = eq_band_parameters(slot, selected_band);
      // A distance of 30 adds 0.1; 300 units cross the whole range.
      link.set_parameter(b.q, std::clamp(link.get_parameter(b.q) + distance / 300.0f, 0.0f, 1.0f));
      if (!parameter_on(b.toggle, link.get_parameter(b.toggle))) link.set_parameter(b.toggle, 1.0f);
      if (!parameter_on(b.master, link.get_parameter(b.master))) link.set_parameter(b.master, 1.0f);
    }
  }
  endEdit();
  return true;
}

bool CVisPanel::onDrop(CDragContainer* drag, CPoint const&) {
  if (!drag) return false;
  long type = CDragContainer::kUnknown;
  // Only the first dragged item is looked at.
  char const* item = drag->getItem(0, type);
  if (!item || type != CDragContainer::kFile) return false;
  std::string const path = item;
  if (!is_ir_file_name(path)) return false;
  if (mode == 1 || mode == 9 || mode == 3 || mode == 10) {
    int const slot = mode == 1 || mode == 9 ? 1 : 2;
    VST_Plugin_Program const& program = editor->engine_state().current_program;
    // A failed load returns before after_drop, so the browser is left as it was.
    if (!load_dropped_ir_file(editor->link(), slot, path, editor->auto_pair(),
                              slot == 1 ? program.ir1_topology : program.ir2_topology))
      return false;
    editor->after_drop();
  }
  return true;
}
