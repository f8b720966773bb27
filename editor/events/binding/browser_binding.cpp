/*
 * Links the file browser page and the IR EQ preview knobs to the editor view. Control events come
 * in through element and menu; the preview knobs are served here and the rest goes to the
 * file_browser, which calls back through the two interfaces this class implements, and those calls
 * end in the view. The browser exists only once set_up_file_browser has found its page, so the
 * methods that use it test the pointer first.
 */
#include "editor/events/binding/browser_binding.h"

#include "editor/events/browser/eq_preview.h"
#include "editor/layout/control_tags.h"
#include "editor/shell/view/rodazavo_view.h"
#include "kits/gui/bitmap.h"
#include "platform/typed_settings.h"

using namespace VSTGUI;
using namespace halvane_layout;

namespace halvane_events {
namespace {
constexpr int collapsed_height = 421;  // window height while the lower pane is hidden
}

view_browser::view_browser(RodaZavo_View& view, built_editor const& built) : view_(view), built_(built) {}

void view_browser::set_up_file_browser(build_context const& ctx) {
  // The preview labels say where their knobs stand from the start.
  for (int slot = 0; slot < 2; ++slot)
    if (CControl* knob = built_.find(ir_eq_page(slot), "eq_preview")) eq_preview_changed(slot, knob);
  CViewContainer* page = built_.container(page::browser);
  if (!page) return;
  // This object is passed twice, once for each interface the browser calls back. Listing starts
  // only after browser_ is assigned, so an event arriving during start already finds the browser.
  browser_ = std::make_unique<file_browser>(set_up_file_browser_page(*page, ctx), page, *this, *this,
                                            view_.browser_folder, view_.browser_scroll_offset);
  browser_->start();
}

bool view_browser::element(CControl* control) {
  long const tag = control->getTag();
  if (tag == tag::ir1_eq_preview || tag == tag::ir2_eq_preview) {
    eq_preview_changed(tag == tag::ir1_eq_preview ? 0 : 1, control);
    return true;
  }
  return browser_ && browser_->element(control);
}

bool view_browser::menu(CControl* control) {
  if (browser_) return browser_->menu(control);
  if (control->getTag() != tag::show_lower_pane) return false;
  show_lower_pane(true);  // the pane's button works without a browser page too
  // Stores the choice too, so that the saved setting agrees with the pane now shown.
  set_data_in_registry_int("HideLowerPane", 0);
  return true;
}

void view_browser::reset_load_buttons() {
  if (!browser_) return;
  browser_->browser_turn_off_all_ir_radios();
  browser_->browser_ir_update_gui_elements();
}

// Stores the position and redraws the display before looking for the label, so the knob works on a
// page without one. The snapshot is refreshed because the text depends on the slot's current IR
// length.
void view_browser::eq_preview_changed(int slot, CControl* knob) {
  float const value = knob->getValue();
  (slot == 0 ? view_.ir1_eq_preview_position : view_.ir2_eq_preview_position) = value;
  view_.redraw_vis();
  auto* label = built_.find_as<CTextLabel>(ir_eq_page(slot), "eq_preview_label");
  if (!label) return;
  view_.update_plugin_snapshot();
  label->setText(eq_preview_text(value, view_.plugin_snapshot->ir_length_ms[slot]).c_str());
  label->invalid();
  knob->invalid();
}

// ---- browser_host ----

int view_browser::display_mode() { return view_.vis_mode(); }

bool view_browser::auto_pair() { return view_.auto_pair != 0; }

void view_browser::show_lower_pane(bool shown) {
  // Bitmap 130 is loaded only to measure the full window. Its width serves both states and its
  // height only the open one; the reference is given back once both are read.
  CBitmap* background = new CBitmap(view_.bitmap_id(130));
  CCoord const width = background->getWidth();
  CCoord const height = shown ? background->getHeight() : collapsed_height;
  background->forget();
  // AAX_Point takes the vertical value first, hence height before width.
  if (view_.view_container) view_.view_container->SetViewSize(AAX_Point{float(height), float(width)});
  // The frame follows the window both ways, so that what is drawn is what the window shows.
  view_.setSize(width, height);
  if (view_.lower_tab_view) {
    view_.lower_tab_view->setVisible(shown);
    view_.lower_tab_view->invalid();
  }
  if (CControl* button = built_.find(page::frame, "show_lower_pane")) {
    button->setVisible(!shown);
    button->invalid();
  }
  view_.invalid();
}

void view_browser::press_next(int slot) {
  // Runs the button's own element step, so the browser's "next" does what a click on that button
  // does; a missing button does nothing.
  if (CControl* next = slot == 0 ? view_.ir1a_next_button : view_.ir2a_next_button) view_.valueChanged_tag_element(next);
}

void view_browser::update_all_elements() { view_.update_all_elements(); }

// ---- editor_link ----

float view_browser::get_parameter(int index) { return view_.get_parameter(index); }
void view_browser::set_parameter(int index, float value) { view_.set_parameter(index, value); }
uint32_t view_browser::get_block(int block, uint32_t size, void* data) { return view_.get_block(block, size, data); }
bool view_browser::set_block(int block, uint32_t size, void const* data) { return view_.set_block(block, size, data); }

}  // namespace halvane_events
