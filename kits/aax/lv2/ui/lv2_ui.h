// The LV2 X11 UI front: opens the GUI object of a running instance (reached through the instance-access
// feature) inside the host's parent window. X events become the kit's events in the kit's X11 window; the
// host's idle interface drives events, the editor's timer and painting. Changes the editor makes go to the host
// through write_function (control ports), gestures through the touch feature; both are handed over on the UI
// thread, from idle. So are the values the plug-in changes by itself (program changes, page menus, restores),
// so that the host shows and saves what plays. The editor sizes its own window (it grows when its lower pane
// opens); with the host's resize feature, the host is asked for every new size, from idle. Requires
// instance-access and a parent window; fails to instantiate without them.
#pragma once

#include <lv2/ui/ui.h>

namespace aax_lv2 {

// The UI descriptor (index 0 only) for the effect identifier's UI URI; null for another index.
LV2UI_Descriptor const* ui_descriptor(char const* effect_id, uint32_t index);

}  // namespace aax_lv2
