// What the layout and the event dispatch add to the editor view: the pages built from the layout's tables,
// the control dispatch and the parameter redraw. They live above the shell, so the view reaches them through
// this interface, made by a factory that the plug-in installs once; without one the view builds no pages.
#pragma once

#include <memory>
#include <string>

#include "kits/gui/vstgui.h"

class RodaZavo_View;

class editor_binding {
 public:
  virtual ~editor_binding() = default;
  virtual void set_up_all_tabs(VSTGUI::CFrame* frame) = 0;
  virtual void value_changed(VSTGUI::CControl* control) = 0;
  // The element dispatcher's own tags (IR slot controls, gain copies); the view handles the rest.
  virtual void element(VSTGUI::CControl* control) = 0;
  virtual void redraw_parameter(int index) = 0;
  virtual void redraw_filename_text(int slot) = 0;
  // Every control brought up to date from the parameters object at once.
  virtual void full_refresh() = 0;
  // A control showing a program word read as a data block (IR type, room, tempo); other tags do nothing.
  virtual void redraw_tagged_parameter(int tag) = 0;
  // The presets tab's program names and current program; nothing without a presets tab.
  virtual void browser_update_preset_names() {}
  virtual void browser_update_update_all_presets_radios() {}
  // The file browser's load radios all off; its lines redrawn from the current program (nothing without one).
  virtual void browser_turn_off_all_ir_radios() {}
  virtual void browser_ir_update_gui_elements() {}
  // The file browser lists that folder as if the user had gone there (nothing without a browser).
  virtual void browser_go_to_folder(std::string const& /*folder*/) {}
};

using editor_binding_factory = std::unique_ptr<editor_binding> (*)(RodaZavo_View& view);

// Installed once per process, before the first view opens; null removes it.
void set_editor_binding_factory(editor_binding_factory factory);
editor_binding_factory get_editor_binding_factory();
