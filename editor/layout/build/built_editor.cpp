/*
 * Answers lookups on the flat lists the builders filled, by scanning them in building order. find
 * and entry_of stop at the first match, while with_tag collects them all. Returned pointers are
 * borrowed, and one from entry_of also goes stale when the controls list changes.
 */
#include "editor/layout/build/built_editor.h"

namespace halvane_layout {

VSTGUI::CControl* built_editor::find(page on, std::string_view role) const {
  for (built_control const& c : controls)
    if (c.on == on && role == c.row->role) return c.control;
  return nullptr;
}

std::vector<VSTGUI::CControl*> built_editor::with_tag(int tag) const {
  std::vector<VSTGUI::CControl*> found;
  // Rows without a tag share this value, so a search for it would return unrelated controls.
  if (tag == tag::none) return found;
  for (built_control const& c : controls)
    if (c.row->tag == tag) found.push_back(c.control);
  return found;
}

built_control const* built_editor::entry_of(VSTGUI::CControl const* control) const {
  for (built_control const& c : controls)
    if (c.control == control) return &c;
  return nullptr;
}

void built_editor::clear() {
  tab_views.fill(nullptr);
  pages.fill(nullptr);
  controls.clear();
  captions.clear();
  // The zoom goes back to its neutral value with the pointers, but scheme keeps its value.
  base_knob_zoom = 1.0f;
}

int slot_of(page p) {
  switch (p) {
    case page::ir2_edit:
    case page::ir2_eq:
    case page::ir2_file:
    case page::ir2_er:
    case page::ir2_tail:
    case page::chorus_ir2:
    case page::splitmod_ir2:
    case page::delay_ir2:
    case page::ir2_eq_overview:
      return 1;
    default:
      // The range test relies on the five IR2 band pages standing together and in order in the
      // page enum.
      return p >= page::ir2_eq_band1 && p <= page::ir2_eq_band5 ? 1 : 0;
  }
}

}  // namespace halvane_layout
