// The page menus of the IR1 Edit, IR2 Edit, Chorus, Delay, Post EQ and Mixer pages. The editor carries none of
// their copy, paste, reset and swap commands out itself: the chosen item goes to the parameters object as the
// menu's data block, which changes the current program, and the whole editor is then refreshed from it.
// Separators are items too and go the same way.
//
// Belongs to the menu dispatcher; GUI thread only; no state.
#pragma once

#include <array>

#include "editor/events/dispatch/editor_ports.h"
#include "kits/gui/vstgui.h"

namespace halvane_events {

struct page_menu_command {
  int tag;
  int block;
};

// IR1 Edit, IR2 Edit, Chorus, Delay, Post EQ, Mixer.
inline constexpr std::array<page_menu_command, 6> page_menu_commands = {{
    {376, 44}, {385, 45}, {396, 46}, {397, 47}, {398, 48}, {399, 49},
}};

// The item index a menu value stands for, truncated; a value no menu gives (NaN, beyond the integers) is -1,
// which every menu treats as a separator.
int32_t page_menu_item(float menu_value);

class page_menus {
 public:
  page_menus(parameter_port& parameters, editor_services& services) : parameters_(parameters), services_(services) {}

  // Acts on the six page menus; any other control passes.
  void menu(VSTGUI::CControl* control);

 private:
  parameter_port& parameters_;
  editor_services& services_;
};

}  // namespace halvane_events
