#include "editor/shell/view/editor_binding.h"

#include <atomic>

namespace {
std::atomic<editor_binding_factory> installed{nullptr};
}  // namespace

void set_editor_binding_factory(editor_binding_factory factory) { installed.store(factory); }
editor_binding_factory get_editor_binding_factory() { return installed.load(); }
