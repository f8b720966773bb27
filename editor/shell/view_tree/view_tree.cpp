/*
 * Walks the view tree recursively, handing each view to the callback before its children; the root
 * itself is not passed. for_each_control is a filter on top of that walk, so it reaches hidden
 * pages too.
 */
#include "editor/shell/view_tree/view_tree.h"

namespace view_tree {

void for_each_view(VSTGUI::CViewContainer const* root, std::function<void(VSTGUI::CView*)> const& f) {
  if (!root) return;
  auto visit = [&](VSTGUI::CView* view) {
    f(view);
    if (auto* container = dynamic_cast<VSTGUI::CViewContainer*>(view)) for_each_view(container, f);
  };
  if (auto const* tabs = dynamic_cast<VSTGUI::CTabView const*>(root)) {
    // The page shown is a child as well; visit every page once, then the tab buttons.
    for (long i = 0; i < tabs->getNbTabs(); ++i)
      if (VSTGUI::CView* page = tabs->getTabView(i)) visit(page);
    for (long i = 0; i < root->getNbViews(); ++i) {
      VSTGUI::CView* child = root->getView(i);
      bool is_page = false;
      // With three pages and the second one shown, the first loop has visited all three, so the
      // shown page is skipped here and its controls are not met twice.
      for (long p = 0; p < tabs->getNbTabs(); ++p) is_page = is_page || tabs->getTabView(p) == child;
      if (!is_page) visit(child);
    }
    return;
  }
  for (long i = 0; i < root->getNbViews(); ++i) visit(root->getView(i));
}

void for_each_control(VSTGUI::CViewContainer const* root, long tag, std::function<void(VSTGUI::CControl*)> const& f) {
  for_each_view(root, [&](VSTGUI::CView* view) {
    if (auto* control = dynamic_cast<VSTGUI::CControl*>(view); control && control->getTag() == tag) f(control);
  });
}

}  // namespace view_tree
