// Copy controls: a second control of a parameter on another page (the display area's section overview, the
// "1-5" overview pages of the three EQs). They carry element tags of their own, so the parameter dispatcher
// never sees them: the element step sends their value to the parameter they mirror, and the copies step
// redraws that parameter so that the original and every copy follow.
//
// The IR gain copies (552, 553) stay with the event entry, which redraws both gains after every event.
// GUI thread only.
#pragma once

#include <optional>

#include "editor/events/dispatch/event_dispatch.h"
#include "editor/layout/pages/page_ids.h"

namespace halvane_events {

struct copy_mirror {
  int index;                    // the parameter mirrored
  double scale;                 // sent value = control value x scale (type menus send item x 0.5)
  halvane_layout::tab_view tabs;  // tab view to turn to the section's page; none: stay
  long tab;                     // that page
};

// The mirror of a copy tag 416..506; none for any other tag.
std::optional<copy_mirror> mirror_of(long tag);

class copy_controls {
 public:
  copy_controls(halvane_layout::built_editor& editor, parameter_port& parameters, parameter_redraw& redraw)
      : editor_(editor), parameters_(parameters), redraw_(redraw) {}

  // Element step: the copy's value to its parameter, then its section's page shown.
  void element(VSTGUI::CControl* control);
  // Copies step: the mirrored parameter redrawn.
  void redraw(VSTGUI::CControl* control);

  // Joins the dispatch's element and copies steps (after the families already there).
  void install(event_dispatch& dispatch);

 private:
  halvane_layout::built_editor& editor_;
  parameter_port& parameters_;
  parameter_redraw& redraw_;
};

}  // namespace halvane_events
