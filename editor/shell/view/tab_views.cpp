/*
 * Keeps the display in step with the tabs: a selection first sets the display mode and redraws,
 * then goes on to the base class.
 */
#include "editor/shell/view/tab_views.h"

#include <array>

#include "editor/shell/view/rodazavo_view.h"

namespace {

// In main_page order; a missing entry would be 0, which leaves the mode unchanged.
constexpr std::array<int, main_page_count> page_modes = {1, 2, 3, 4, 9, 6, 7, 5, 8, 8};

void show(VSTGUI::CView* view, bool visible) {
  if (!view) return;
  view->setVisible(visible);
  view->invalid();
}

}  // namespace

int display_mode_of_main_page(long page) {
  return page >= 0 && page < main_page_count ? page_modes[static_cast<size_t>(page)] : 0;
}

bool CTabView_ext1::selectTab(long index) {
  if (editor_ && editor_->vis_mode() != 0) {
    if (int mode = display_mode_of_main_page(index)) {
      // SplitMod shares one page between two modes: 9 becomes 10 when its second tab is selected,
      // so returning to the page restores the matching mode.
      if (mode == 9 && editor_->splitmod_tab_view &&
          static_cast<VSTGUI::CTabView*>(editor_->splitmod_tab_view)->getCurrentSelectedTab() == 1)
        mode = 10;
      editor_->set_vis_mode(mode);
    }
    int const mode = editor_->vis_mode();
    bool const overview = mode == 6 || mode == 7 || mode == 8;
    show(editor_->vis_container, !overview);
    show(editor_->overview_container, overview);
    editor_->redraw_vis();
  }
  return CTabView::selectTab(index);
}

bool CTabView_ext2::selectTab(long index) {
  if (editor_ && editor_->vis_mode() != 0) {
    if (index == 1) editor_->set_vis_mode(10);
    if (index == 0) editor_->set_vis_mode(9);
    editor_->redraw_vis();
  }
  return CTabView::selectTab(index);
}
