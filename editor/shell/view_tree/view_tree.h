// Walks of the editor's view tree, including the pages a tab view is not showing.
#pragma once

#include <functional>

#include "kits/gui/tab_view.h"

namespace view_tree {

// Calls f for every view below root (depth first, in add order), the pages of tab views included.
void for_each_view(VSTGUI::CViewContainer const* root, std::function<void(VSTGUI::CView*)> const& f);
// Calls f for every control below root that carries the tag.
void for_each_control(VSTGUI::CViewContainer const* root, long tag, std::function<void(VSTGUI::CControl*)> const& f);

}  // namespace view_tree
