/*
 * Builds the tab tree into a frame, selects a page on request and writes the frame's picture to a
 * PNG file. The constructor fills built_, and the destructor reads it before releasing the frame
 * and clears it last.
 */
#include "editor/layout/build/standalone_editor.h"

using namespace VSTGUI;

namespace halvane_layout {

standalone_editor::standalone_editor(int scheme, layout_values const& values, tab_tree_options const& options,
                                     CControlListener* listener)
    : bitmaps_(scheme), sizes_(bitmaps_.sizes()), presets_hidden_(options.presets_hidden) {
  bitmap_size const window = sizes_.get(130);
  frame_ = new CFrame(CRect(0, 0, window.w, window.h), nullptr);
  frame_->setBackground(bitmaps_.get(130));
  build_context const ctx{bitmaps_, sizes_, values, listener, frame_};
  build_tab_tree(*frame_, ctx, options, built_);
  // Without the lower pane the window ends below the pane button.
  if (options.hide_lower_pane == 1) frame_->setSize(window.w, collapsed_height);
}

standalone_editor::~standalone_editor() {
  // Looked up while the frame still lives; a presets container built hidden gets a forget() of its
  // own after the frame's.
  CViewContainer* presets = built_.container(page::presets);
  frame_->forget();
  if (presets_hidden_ && presets) presets->forget();
  built_.clear();
}

bool standalone_editor::render(page top, std::string const& path, long type_tab) {
  CTabView* tabs = built_.tabs(tab_view::top);
  if (!tabs) return false;
  // Tabs count from ir1_edit, which gives 0; a page numbered before it gives a negative index and
  // fails before a tab is selected.
  int const index = static_cast<int>(top) - static_cast<int>(page::ir1_edit);
  if (index < 0 || !tabs->selectTab(index)) return false;
  if (type_tab >= 0) {
    if (CTabView* type = built_.tabs(top == page::ir2_edit ? tab_view::ir2_type : tab_view::ir1_type))
      type->selectTab(type_tab);
  }
  // The offscreen context is released here whether or not the PNG could be written.
  COffscreenContext* image = frame_->renderOffscreen();
  bool const ok = image->writePNG(path);
  image->forget();
  return ok;
}

}  // namespace halvane_layout
