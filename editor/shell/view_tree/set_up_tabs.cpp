// The view tree as the layout's tab tree gives it: the main and lower tab views, the sub-tab views of the
// pages and one container per page with its background. The controls of each page are the page builders'.
#include <memory>

#include "editor/layout/pages/tab_tree.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view/tab_views.h"
#include "editor/shell/view/view_settings.h"

using namespace VSTGUI;
namespace layout = halvane_layout;

namespace {

CColor colour(uint32_t word) {
  layout::rgba const c = layout::colour_of(word);
  return CColor{c.r, c.g, c.b, c.a};
}

CRect to_kit(layout::rect const& r) { return CRect(r.left, r.top, r.right, r.bottom); }

// Sizes of the scheme's bitmaps that the tab tree's rectangles refer to.
layout::bitmap_sizes scheme_bitmap_sizes(RodaZavo_View const& view) {
  // The bitmaps are loaded only to be measured: each is released as soon as its width and height
  // are stored, so the result holds sizes and no bitmap references. Both ends of the offset range
  // are included.
  layout::bitmap_sizes sizes;
  for (int offset = 130; offset <= 214; ++offset) {
    auto* bitmap = new CBitmap(view.bitmap_id(offset));
    sizes.set(offset, int(bitmap->getWidth()), int(bitmap->getHeight()));
    bitmap->forget();
  }
  return sizes;
}

// The caller owns the reference returned and must forget it. An offset of 0 or below means the row
// has no bitmap and gives null, so callers test before they forget.
CBitmap* scheme_bitmap(RodaZavo_View const& view, int offset) {
  return offset > 0 ? new CBitmap(view.bitmap_id(offset)) : nullptr;
}

// Builds the tab view without adding it to a container; that is left to set_up_all_tabs. The top
// and splitmod rows get the subclasses that know the editor, and their pointers are stored in the
// view here. The editor is set before any page is added or selected, because those subclasses
// override selectTab.
CTabView* make_tab_view(RodaZavo_View& view, layout::tab_view_row const& row, CRect const& size) {
  CBitmap* buttons = scheme_bitmap(view, row.tab_buttons);
  CBitmap* background = scheme_bitmap(view, row.background);
  long const position = row.position == layout::tab_position::top ? CTabView::kPositionTop : CTabView::kPositionBottom;
  CTabView* tabs;
  if (row.id == layout::tab_view::top) {
    auto* top = new CTabView_ext1(size, &view, buttons, background, position);
    top->set_editor_parent(&view);
    view.top_tab_view = top;
    tabs = top;
  } else if (row.id == layout::tab_view::splitmod) {
    auto* split = new CTabView_ext2(size, &view, buttons, background, position);
    split->set_editor_parent(&view);
    view.splitmod_tab_view = split;
    tabs = split;
  } else {
    tabs = new CTabView(size, &view, buttons, background, position);
  }
  if (buttons) buttons->forget();
  if (background) background->forget();
  SchemeColours const& scheme = view.scheme();
  // Rows with no title size or with a negative colour index keep the kit's tab font; the check
  // also keeps a negative index out of scheme.words.
  if (row.title_size > 0 && row.title_selected >= 0 && row.title_other >= 0)
    tabs->setTabFontStyle(kNormalFont, row.title_size, colour(scheme.words[size_t(row.title_selected)]),
                          colour(scheme.words[size_t(row.title_other)]));
  tabs->alignTabs(row.tabs == layout::align::left ? kLeftText : row.tabs == layout::align::right ? kRightText
                                                                                                 : kCenterText);
  return tabs;
}

// The page takes its size from the tab view's own page area, so the tab view must exist first.
CViewContainer* make_page(RodaZavo_View& view, CTabView* tabs, layout::page_row const& row) {
  CRect area;
  tabs->getTabViewSize(area);
  CBitmap* background = scheme_bitmap(view, row.background);
  auto* page = new CViewContainer(area, &view, background);
  if (background) background->forget();
  return page;
}

}  // namespace

void RodaZavo_View::set_up_all_tabs(CFrame* frame) {
  if (binding) {
    binding->set_up_all_tabs(frame);
    set_up_tab_settings(main_pages[page_settings]);
    return;
  }
  bool const lower_pane_hidden = view_settings::hide_lower_pane() == 1;
  presets_hidden = view_settings::hide_presets() ? 1 : 0;
  layout::bitmap_sizes const sizes = scheme_bitmap_sizes(*this);

  std::array<CTabView*, layout::tab_view_count> tab_views{};
  std::array<CViewContainer*, layout::page_count> pages{};
  int page_width = 0;

  // Tab views in table order; a sub-tab view goes into its page, built when its parent tab view was.
  for (layout::tab_view_row const& row : layout::tab_views) {
    // The table must list a tab view after the one that owns its containing page. If that page has
    // not been built, the row is skipped and its own pages are not built either.
    CViewContainer* container = row.container == layout::page::frame ? frame : pages[static_cast<size_t>(row.container)];
    if (!container) continue;
    // page_width is 0 until the top tab view has been built, so rows whose rectangles use it must
    // come after the top row.
    layout::placement where{page_width, {}};
    CTabView* tabs = make_tab_view(*this, row, to_kit(layout::evaluate(row.rect, sizes, where)));
    tab_views[static_cast<size_t>(row.id)] = tabs;
    for (layout::page_row const& p : layout::pages) {
      if (p.parent != row.id) continue;
      CViewContainer* page = make_page(*this, tabs, p);
      pages[static_cast<size_t>(p.id)] = page;
      if (p.id == layout::page::presets) {
        presets_container = page;
        // The page is already in the pages array, so tab views placed inside it are still built
        // although it never becomes a tab.
        if (presets_hidden) continue;  // kept by the view, freed by its destructor
      }
      if (p.id == layout::page::browser) browser_container = page;
      tabs->addTab(page, p.title);
    }
    if (row.id == layout::tab_view::top) {
      CRect area;
      tabs->getTabViewSize(area);
      page_width = int(area.width());
      // The main pages are copied by position, starting at ir1_edit, so their enumerators must
      // stay consecutive and in main_pages order.
      for (int m = 0; m < main_page_count; ++m)
        main_pages[static_cast<size_t>(m)] = pages[static_cast<size_t>(layout::page::ir1_edit) + size_t(m)];
    }
    if (row.id == layout::tab_view::lower) {
      lower_tab_view = tabs;
      // The saved tab is checked against the tabs actually added. With Presets left out and two
      // tabs remaining, a saved index of 2 is ignored and no tab is selected here.
      if (gui_state.lower_tab >= 0 && gui_state.lower_tab < tabs->getNbTabs())
        tabs->selectTab(static_cast<long>(gui_state.lower_tab));
      if (lower_pane_hidden) tabs->setVisible(false);
    }
    container->addView(tabs);
  }
  set_up_tab_settings(main_pages[page_settings]);
}
