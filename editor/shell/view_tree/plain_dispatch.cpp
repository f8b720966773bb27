// The view's control dispatch and parameter redraws in their plain form: a parameter control's event goes to
// the host and every control of that parameter follows it; element tags change what the view itself keeps.
// The display hooks live with the display (editor/display/view).
#include "editor/shell/controls/entering_value.h"
#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view_tree/view_tree.h"
#include "host/parameter_table.h"
#include "kits/gui/knob.h"
#include "kits/gui/slider.h"

using namespace VSTGUI;

namespace {
constexpr long ir1_eq_preview_tag = 851;
constexpr long ir2_eq_preview_tag = 852;
constexpr long browser_scroll_up_tag = 849;
constexpr long browser_scroll_down_tag = 850;
constexpr int browser_lines = 15;
}  // namespace


void RodaZavo_View::valueChanged(CControl* control) {
  if (!control) return;
  if (binding) {
    binding->value_changed(control);
    return;
  }
  long const tag = control->getTag();
  if (admit_entering_value(*control)) {
    if (tag >= 0 && tag < parameter_count) set_parameter(static_cast<int>(tag), control->getValue());
    valueChanged_tag_element(control);
  }
  if (tag >= 0 && tag < parameter_count) redraw_parameter(static_cast<int>(tag));
}

void RodaZavo_View::valueChanged_tag_element(CControl* control) {
  // A view without a parameters object (one being taken down) acts on no element, settings switches included.
  if (!control || !getParameters()) return;
  if (binding) binding->element(control);
  if (valueChanged_settings(control)) return;
  if (control->getTag() == ir1_eq_preview_tag) ir1_eq_preview_position = control->getValue();
  if (control->getTag() == ir2_eq_preview_tag) ir2_eq_preview_position = control->getValue();
  if (binding) return;  // the binding's browser scrolls its own list
  if (control->getTag() == browser_scroll_up_tag && browser_scroll_offset > 0) --browser_scroll_offset;
  if (control->getTag() == browser_scroll_down_tag) {
    int const entries = static_cast<int>(browser_columns[0].size());
    if (entries >= browser_lines && browser_scroll_offset < entries - browser_lines) ++browser_scroll_offset;
  }
}

void RodaZavo_View::redraw_parameter(int index) {
  if (binding) {
    binding->redraw_parameter(index);
    return;
  }
  if (index < 0 || index >= parameter_count) return;
  update_plugin_snapshot();
  float const value = get_parameter(index);
  view_tree::for_each_control(this, index, [&](CControl* control) {
    if (control->getValue() == value) return;
    control->setValue(value);
    control->invalid();
  });
}

void RodaZavo_View::update_all_elements() {
  if (binding) {
    binding->full_refresh();
    return;
  }
  update_plugin_snapshot();
  for (int index = 0; index < parameter_count; ++index) redraw_parameter(index);
  redraw_ir1_filename_text();
  redraw_ir2_filename_text();
  browser_update_preset_names();
  browser_update_update_all_presets_radios();
}

// The plain view builds none of the controls that show program words.
void RodaZavo_View::redraw_tagged_parameter(int tag) {
  if (binding) binding->redraw_tagged_parameter(tag);
}

void RodaZavo_View::redraw_ir1_filename_text() {
  if (binding) binding->redraw_filename_text(0);
}
void RodaZavo_View::redraw_ir2_filename_text() {
  if (binding) binding->redraw_filename_text(1);
}
void RodaZavo_View::browser_update_preset_names() {
  if (binding) binding->browser_update_preset_names();
}
void RodaZavo_View::browser_update_update_all_presets_radios() {
  if (binding) binding->browser_update_update_all_presets_radios();
}
