// The view's three passes over all its controls: clearing the members before anything is built, the drag
// zoom of the knobs and of the sliders that always drag fine, and the binding of the host-aware controls to
// their parameters. Controls a page did not build are simply not met.
#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view_tree/bulk_tables.h"
#include "editor/shell/view_tree/view_tree.h"

using namespace VSTGUI;

void RodaZavo_View::null_gui_objects() {
  busy_lamps.fill(nullptr);
  post_eq_master_toggle = nullptr;
  post_eq_freq_mod_knobs.fill(nullptr);
  post_eq_gain_mod_knobs.fill(nullptr);
  balance_indicators.fill(nullptr);
  mix_indicators.fill(nullptr);
  level_meters_left.fill(nullptr);
  level_meters_right.fill(nullptr);
  delay_bpm_boxes.fill(nullptr);
  eq_preview_knobs.fill(nullptr);
  filename_labels.fill(nullptr);
  ir1a_next_button = ir2a_next_button = nullptr;
  splash = nullptr;
  vis_panel = nullptr;
  vis_container = overview_container = nullptr;
  top_tab_view = nullptr;
  lower_tab_view = nullptr;
  splitmod_tab_view = nullptr;
  if (!presets_hidden) presets_container = nullptr;  // a hidden one is still the view's to free
  main_pages.fill(nullptr);
  browser_container = nullptr;
}

void RodaZavo_View::set_dials_zoom_factor(float factor) {
  float const z = factor * base_zoom;
  view_tree::for_each_view(this, [z](CView* view) {
    if (auto* knob = dynamic_cast<CAnimKnob*>(view)) {
      knob->setZoomFactor(z);
    } else if (auto* slider = dynamic_cast<CHorizontalSlider_aax_ext*>(view)) {
      // Sliders outside the table keep the zoom and mode the kit gave them.
      if (float const divisor = bulk_setup::slider_zoom_divisor(slider->getTag()); divisor > 0.0f) {
        slider->setZoomFactor(z / divisor);
        slider->setAlwaysFine(true);
      }
    }
  });
}

void RodaZavo_View::set_all_mViewContainer_mParamID() {
  view_tree::for_each_view(this, [this](CView* view) {
    auto* control = dynamic_cast<CControl*>(view);
    if (!control) return;
    bulk_setup::binding const b = bulk_setup::binding_of(control->getTag());
    if (b.kind == bulk_setup::bound_kind::none) return;
    parameter_row const* row = parameter_at_index(b.index);
    if (!row) return;
    auto bind = [&](auto* c) {
      c->SetViewContainer(view_container);
      c->SetParamID(row->id);
    };
    // Only the kind the table names is bound: a switch or menu carrying a parameter's tag keeps the kit's
    // own mouse handling.
    switch (b.kind) {
      case bulk_setup::bound_kind::knob:
        if (auto* k = dynamic_cast<CAnimKnob_aax_ext*>(control)) bind(k);
        break;
      case bulk_setup::bound_kind::slider:
        if (auto* s = dynamic_cast<CHorizontalSlider_aax_ext*>(control)) bind(s);
        break;
      case bulk_setup::bound_kind::button:
        if (auto* o = dynamic_cast<COnOffButton_aax_ext*>(control)) bind(o);
        break;
      case bulk_setup::bound_kind::none: break;
    }
  });
}
