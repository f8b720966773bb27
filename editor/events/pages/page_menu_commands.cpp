#include "editor/events/pages/page_menu_commands.h"

#include <cmath>

namespace halvane_events {

int32_t page_menu_item(float menu_value) {
  // 2^31 as a float: anything at or beyond it has no int32 of its own.
  constexpr float limit = 2147483648.0f;
  if (!(std::fabs(menu_value) < limit)) return -1;
  return static_cast<int32_t>(menu_value);
}

void page_menus::menu(VSTGUI::CControl* control) {
  if (!control || !parameters_.present()) return;
  long const tag = control->getTag();
  for (page_menu_command const& m : page_menu_commands) {
    if (tag != m.tag) continue;
    int32_t const item = page_menu_item(control->getValue());
    parameters_.set_block(m.block, sizeof item, &item);
    services_.update_all_elements();
  }
}

}  // namespace halvane_events
