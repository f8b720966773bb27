// The event entry of the editor and its dispatchers. Every control event passes the element, menu,
// parameter and copies dispatchers in that order (none consumes it), then the redraw of a parameter tag and
// the reset of the cursor. This holds the IR slot controls (file buttons, IR type and generator menus), the
// parameter controls with the topology switch, and the gain copies; the other element and menu families
// join through the two hooks.
//
// GUI thread only. A tag outside every table, a negative tag or a control the editor did not build does
// nothing beyond the fixed steps.
#pragma once

#include <functional>
#include <string>

#include "editor/events/dispatch/editor_ports.h"
#include "editor/events/dispatch/parameter_redraw.h"

namespace halvane_events {

class event_dispatch {
 public:
  event_dispatch(halvane_layout::built_editor& editor, parameter_port& parameters, editor_services& services)
      : editor_(editor), parameters_(parameters), services_(services), redraw_(editor, services) {}

  // The listener's entry for every control event: the element step, the menu, parameter and copies
  // dispatchers, then the redraw of a parameter tag and the cursor.
  void value_changed(VSTGUI::CControl* control);

  // The four dispatchers; 2 to 4 by the view's names (the view's element dispatcher, valueChanged_tag_element,
  // runs element() with the view's own tags).
  void element(VSTGUI::CControl* control);                         // 1: IR slot controls and gain copies
  void valueChanged_tag_menu(VSTGUI::CControl* control);           // 2: page, browser, preset and bank menus (hook)
  void valueChanged_parameter_element(VSTGUI::CControl* control);  // 3: tags 0..365
  void valueChanged_tag_copies(VSTGUI::CControl* control);         // 4: redraws what copies show

  parameter_redraw& redraw() { return redraw_; }

  // The entry's element step where the view keeps element tags of its own (its settings menus, the EQ preview
  // positions): the view's element dispatcher, which runs element() first. Without it the entry runs element().
  std::function<void(VSTGUI::CControl*)> view_elements;
  // Families of other element and menu tags, called in their dispatcher's place.
  std::function<void(VSTGUI::CControl*)> other_elements;
  std::function<void(VSTGUI::CControl*)> menus;
  // Redraws of the copy controls' parameters, first in the copies dispatcher.
  std::function<void(VSTGUI::CControl*)> copy_redraws;
  // The element dispatcher's last steps, after every other family: EQ automatic enabling and note menus.
  std::function<void(VSTGUI::CControl*)> eq_elements;

 private:
  void file_button(int tag);
  void ir_type_menu(int slot, VSTGUI::CControl* control);
  void topology_menu(int index, float item);
  void send(int index, double value);
  void send_empty_path(int block, uint32_t size);

  halvane_layout::built_editor& editor_;
  parameter_port& parameters_;
  editor_services& services_;
  parameter_redraw redraw_;
};

// The AAX identifier of an editor index 0..365 (the tail variants included); null outside.
char const* parameter_id(int index);

}  // namespace halvane_events
