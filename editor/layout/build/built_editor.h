// The editor's view tree as the builders made it: every tab view and page container, and every control
// with the row it was made from, so that the redraw, the dispatch and the visibility switches find a
// control by page and role or by tag without a member per control.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "editor/layout/page_layout.h"
#include "editor/layout/pages/captions.h"
#include "kits/gui/vstgui.h"

namespace halvane_layout {

struct built_control {
  page on;
  control_row const* row;
  VSTGUI::CControl* control;  // owned by its container
};

// A caption of a page where it stands: drawn into the page's background, or the label made for it.
struct built_caption {
  page on;
  caption const* of;
  rect where;                         // in the page's coordinates
  VSTGUI::CTextLabel* label;          // null for a caption in the background picture; owned by its container
};

class built_editor {
 public:
  std::array<VSTGUI::CTabView*, tab_view_count> tab_views{};     // null until made; tab_view::none stays null
  std::array<VSTGUI::CViewContainer*, page_count> pages{};       // the frame's entry is the frame container
  std::vector<built_control> controls;                           // in building order
  std::vector<built_caption> captions;                           // in building order, after each page's controls
  int scheme = 0;
  float base_knob_zoom = 1.0f;  // the zoom the Mixer page's first knob was built with; the dial zoom multiplies it

  // The control of a page's row with this role, or null (not built, or no such row).
  VSTGUI::CControl* find(page on, std::string_view role) const;
  template <class T>
  T* find_as(page on, std::string_view role) const {
    return dynamic_cast<T*>(find(on, role));
  }
  // Every control carrying the tag, in building order; empty for tag -1 and any tag no control carries.
  std::vector<VSTGUI::CControl*> with_tag(int tag) const;
  // The entry of a control made here, or null.
  built_control const* entry_of(VSTGUI::CControl const* control) const;

  VSTGUI::CTabView* tabs(tab_view v) const { return tab_views[static_cast<size_t>(v)]; }
  VSTGUI::CViewContainer* container(page p) const { return pages[static_cast<size_t>(p)]; }

  // Forgets every pointer (the views belong to the frame, which frees them).
  void clear();
};

// Slot of an IR page (0 IR1, 1 IR2); 0 for pages that belong to no slot.
int slot_of(page p);

}  // namespace halvane_layout
