// The element step of the typed-entry value boxes: the text typed into a box becomes the value of the
// parameter the box shows, sent under the parameter's identifier; the box then shows the stored value in its
// own format again, through the parameter redraw (or the host's echo of the change, for the boxes that wait
// for it). An ignored text changes no parameter and the box shows its stored value again.
//
// GUI thread only.
#pragma once

#include <functional>

#include "editor/events/dispatch/editor_ports.h"
#include "editor/events/dispatch/parameter_redraw.h"
#include "editor/events/entry/typed_value.h"

namespace halvane_events {

class typed_entry {
 public:
  // `engine` answers the rate and filter limit of the engine state block copy.
  typed_entry(halvane_layout::built_editor const& editor, parameter_port& parameters, editor_services& services,
              parameter_redraw& redraw, std::function<eq_engine_state()> engine)
      : editor_(editor), parameters_(parameters), services_(services), redraw_(redraw), engine_(std::move(engine)) {}

  // Acts on the typed-entry tags; every other control passes untouched.
  void element(VSTGUI::CControl* control);

 private:
  halvane_layout::built_editor const& editor_;
  parameter_port& parameters_;
  editor_services& services_;
  parameter_redraw& redraw_;
  std::function<eq_engine_state()> engine_;
};

}  // namespace halvane_events
