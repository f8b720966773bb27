#include "editor/shell/view/editor_binding.h"

#include "editor/shell/view/rodazavo_view.h"

#include <atomic>

namespace {
std::atomic<editor_binding_factory> installed{nullptr};
}  // namespace

void set_editor_binding_factory(editor_binding_factory factory) { installed.store(factory); }
editor_binding_factory get_editor_binding_factory() { return installed.load(); }

// The file browser lives with the binding; without one the view has no browser to refresh.
void RodaZavo_View::browser_turn_off_all_ir_radios() {
  if (binding) binding->browser_turn_off_all_ir_radios();
}
void RodaZavo_View::browser_ir_update_gui_elements() {
  if (binding) binding->browser_ir_update_gui_elements();
}
