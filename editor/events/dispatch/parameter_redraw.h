// The parameter redraw: makes every built control that shows a parameter agree with its current value
// (knobs, buttons, menus, pictures, value boxes, the IR file sub-page's labels and second-row groups, the EQ
// boxes and type labels from their band's display biquad, reloaded first),
// marks the IR display for the parameters it draws, and lights the glow lamps over the top tabs. The display
// area's section overview, which the pages do not hold, follows through the editor services.
//
// A control's value comes from the same row expression the builders start it with, so a redraw and a fresh
// build always show the same thing. GUI thread only; it changes controls, never a parameter.
#pragma once

#include <vector>

#include "editor/events/dispatch/editor_ports.h"
#include "editor/layout/build/built_editor.h"
#include "editor/layout/page_layout.h"

namespace halvane_events {

class parameter_redraw {
 public:
  parameter_redraw(halvane_layout::built_editor& editor, editor_services& services)
      : editor_(editor), services_(services) {}

  // Index 0..365. A negative index does nothing; above 365 only the engine values are refreshed. When a
  // control that the index's entry uses is missing from a built page, no control changes.
  void redraw(int index);
  // The nine lamps over the first nine top tabs; nothing unless all nine exist.
  void update_glows(halvane_layout::layout_values const& v);

  // Whether the index is drawn by the IR display, and whether a lamp reads it.
  static bool marks_display(int index);
  static bool lamp_input(int index);

 private:
  void entry(int index, halvane_layout::layout_values const& v);
  bool built_rows(std::vector<halvane_layout::row_ref> const& rows,
                  std::vector<halvane_layout::built_control const*>& out) const;

  halvane_layout::built_editor& editor_;
  editor_services& services_;
};

}  // namespace halvane_events
