// The presets menu's tree of sub-menus: made from the menu table when the Presets page is built, and found
// again by tag by the commands that rewrite their entries. Sub-menus are held by their parent entries only.
#pragma once

#include "editor/layout/build/page_builder.h"

namespace halvane_layout {

// Gives the built presets menu (860) its sub-menus, each reporting to the context's listener under its own tag.
void build_preset_menus(built_editor& out, build_context const& ctx);

// The menu of the tree with this tag (860 to 869), or null when the page or that menu was not built.
VSTGUI::COptionMenu* find_preset_menu(built_editor const& built, int tag);

}  // namespace halvane_layout
