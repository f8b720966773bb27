// The editor view's pages, dispatch and redraw: the page builders build into the view, the dispatch and the
// redraw reach the parameters object, the state block copy, the display and the settings through the view.
#pragma once

namespace halvane_events {

// Makes every editor view opened from now on use the page builders and the dispatch.
void install_editor_binding();

}  // namespace halvane_events
