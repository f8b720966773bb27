// The view's members that the binding carries out: the pages from the page builders, the control dispatch and
// the parameter redraws. The view adds its own Settings page and the element tags it keeps itself (the settings
// menus, the IR EQ preview positions). A view opened without a binding builds no pages and acts on no event.
#include "editor/shell/view/rodazavo_view.h"

using namespace VSTGUI;

namespace {
constexpr long ir1_eq_preview_tag = 851;
constexpr long ir2_eq_preview_tag = 852;
}  // namespace

void RodaZavo_View::set_up_all_tabs(CFrame* frame) {
  if (binding) binding->set_up_all_tabs(frame);
  set_up_tab_settings(main_pages[page_settings]);
}

void RodaZavo_View::valueChanged(CControl* control) {
  if (control && binding) binding->value_changed(control);
}

void RodaZavo_View::valueChanged_tag_element(CControl* control) {
  // A view without a parameters object (one being taken down) acts on no element, settings switches included.
  if (!control || !getParameters()) return;
  if (binding) binding->element(control);
  if (valueChanged_settings(control)) return;
  if (control->getTag() == ir1_eq_preview_tag) ir1_eq_preview_position = control->getValue();
  if (control->getTag() == ir2_eq_preview_tag) ir2_eq_preview_position = control->getValue();
}

void RodaZavo_View::redraw_parameter(int index) {
  if (binding) binding->redraw_parameter(index);
}

void RodaZavo_View::update_all_elements() {
  if (binding) binding->full_refresh();
}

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
