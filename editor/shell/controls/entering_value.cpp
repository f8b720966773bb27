/*
 * Vets a control's value before use: a non-finite value or a menu without entries is refused, and
 * other input is pulled into range.
 */
#include "editor/shell/controls/entering_value.h"

#include <algorithm>
#include <cmath>

#include "kits/gui/option_menu.h"

bool admit_entering_value(VSTGUI::CControl& control) {
  auto* menu = dynamic_cast<VSTGUI::COptionMenu*>(&control);
  if (!menu && dynamic_cast<VSTGUI::CParamDisplay*>(&control)) return true;
  float const value = control.getValue();
  if (!std::isfinite(value)) return false;
  float low = control.getMin(), high = control.getMax();
  if (menu) {
    if (menu->getNbEntries() < 1) return false;
    low = 0.0f;
    high = static_cast<float>(menu->getNbEntries() - 1);
  }
  // Written negated so that a NaN limit is refused too; std::clamp needs low <= high.
  if (!(low <= high)) return false;
  float const clamped = std::clamp(value, low, high);
  if (clamped != value) control.setValue(clamped);
  return true;
}
