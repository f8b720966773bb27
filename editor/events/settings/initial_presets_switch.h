// The initial-presets menu (tag 404): which bank a new instance starts with, stored as "InitialPresets" ("0"
// factory presets, "1" 48 empty presets, or the path of a user bank file). Its items: 0 and 1 store that
// choice, 2 says which user bank file is stored, 3 lets the user choose one.
// A setting that cannot be read or stored is said with the switch named, and the switch stops there.
// GUI thread only.
#pragma once

#include "editor/events/dispatch/event_dispatch.h"

namespace halvane_events {

class initial_presets_switch {
 public:
  explicit initial_presets_switch(editor_services& services) : services_(services) {}

  // Acts on the menu of tag 404; any other control is left alone.
  void element(VSTGUI::CControl* control);
  // Joins the dispatch's element step (after the families already there).
  void install(event_dispatch& dispatch);

 private:
  void choose(VSTGUI::CControl& menu, int item);

  editor_services& services_;
};

}  // namespace halvane_events
