/*
 * Turns the table of browser rows into kit controls and keeps a pointer to each in
 * browser_page_controls. One pass over the rows evaluates the rectangle, makes the control for the
 * row's kind, files its pointer and adds the view to the page. The menu's entries and sub-menus
 * come after that pass, because they hang on the menu control a row creates. has_lines and
 * has_radios then tell whether the table filled every slot of those arrays. The page owns the
 * views, so the pointers hold only while the views live.
 */
#include "editor/layout/build/browser_page.h"

#include <cstdio>
#include <string>

#include "editor/shell/controls/clickable_controls.h"
#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view/rodazavo_view.h"
#include "kits/gui/option_menu.h"
#include "kits/gui/slider.h"
#include "platform/typed_settings.h"

using namespace VSTGUI;

namespace halvane_layout {
namespace {

constexpr int slider_travel_top = 2;     // the handle stops 2 below the track's top
constexpr int slider_travel_bottom = 6;  // and 6 above its bottom

CRect kit_rect(rect const& r) { return CRect(r.left, r.top, r.right, r.bottom); }

// Every text of the page: the small font in the scheme's text colour, left aligned, on no background.
void dress(CParamDisplay& t, int scheme) {
  t.setFont(kNormalFontSmall);
  t.setFontColor(kit_colour(colours_of_scheme(scheme).words[text_colour]));
  t.setHoriAlign(kLeftText);
  t.setTransparency(true);
}

template <class Clickable>
void forward_wheel(Clickable& c, CControlListener* listener) {
  // The cast gives null for a listener of another class, so the control is still built, but
  // without an editor to reach.
  c.mEditor = dynamic_cast<RodaZavo_View*>(listener);
  c.mWheelScrolls = true;
}

// The sub-menu takes the holder's rectangle and listener but has its own tag, by which its picks
// are told apart. The returned pointer is borrowed from the holder.
COptionMenu* sub_menu(COptionMenu& holder, char const* title, int tag, CRect const& size, build_context const& ctx) {
  auto* sub = new COptionMenu(size, ctx.listener, tag, nullptr, nullptr, style::page_menu);
  holder.addEntry(sub, title);
  sub->forget();  // the holding menu keeps its own reference
  return sub;
}

// Location numbers start at 0 in the settings and at 1 in the text: n = 0 gives "Save As User 1 ("
// followed by the folder and ")".
std::string save_entry_text(int n) {
  char head[32];
  std::snprintf(head, sizeof head, "Save As User %d (", n + 1);
  try {
    std::string const d = extract_data_from_registry_home_browser_dir(n);
    return head + d + ")";
  } catch (std::exception const&) {
    // A location whose folder cannot be read throws; catching it here for each entry lets the
    // other entries still be made.
    return head + std::string("empty)");
  }
}

// Needs c.menu set, so the page table must contain a menu row. Parents are made before their
// children: edit has to exist before remove and save can be added to it.
void build_menus(browser_page_controls& c, build_context const& ctx) {
  COptionMenu& m = *c.menu;
  CRect const size = m.getViewSize();
  for (int i = 0; i < static_cast<int>(browser_menu_entries.size()); ++i) {
    char const* title = browser_menu_entries[static_cast<size_t>(i)];
    // The cases are positions in browser_menu_entries. Entries 0, 1, 2 and 10 open sub-menus and
    // the rest are plain items, so moving or inserting an entry means changing these numbers too.
    // The code below uses load, remove, save, search and tfx without a null test, so each of those
    // positions must exist.
    switch (i) {
      case 0: c.load = sub_menu(m, title, browser_menu_tag::load, size, ctx); break;
      case 1:
        c.edit = sub_menu(m, title, browser_menu_tag::edit, size, ctx);
        c.remove = sub_menu(*c.edit, edit_locations_entries[0], browser_menu_tag::remove, size, ctx);
        c.save = sub_menu(*c.edit, edit_locations_entries[1], browser_menu_tag::save, size, ctx);
        break;
      case 2: c.search = sub_menu(m, title, browser_menu_tag::search, size, ctx); break;
      case 10: c.tfx = sub_menu(m, title, browser_menu_tag::tfx, size, ctx); break;
      default: m.addEntry(title);
    }
  }
  for (int n = 0; n < browser_locations; ++n) {
    c.load->addEntry("");
    c.remove->addEntry("");
    c.save->addEntry(save_entry_text(n).c_str());
    c.search->addEntry("");
  }
  // Added after the location entries, so it stands below them: with ten locations they take
  // entries 0 to 9 of the search menu and this one is entry 10.
  c.search_remove = sub_menu(*c.search, delete_search_location_entry, browser_menu_tag::search_remove, size, ctx);
  for (int n = 0; n < browser_locations; ++n) c.search_remove->addEntry("");
  c.tfx->addEntry(tfx_batch_entry);
}

}  // namespace

// True when each line has its icon and all its text columns. The parent folder's icon and text are
// not part of the test.
bool browser_page_controls::has_lines() const {
  for (int line = 0; line < browser_page_lines; ++line) {
    if (!icons[static_cast<size_t>(line)]) return false;
    for (CTextClickableLabel* t : columns[static_cast<size_t>(line)])
      if (!t) return false;
  }
  return true;
}

bool browser_page_controls::has_radios() const {
  for (CControl* r : radios)
    if (!r) return false;
  return true;
}

browser_page_controls set_up_file_browser_page(CViewContainer& page, build_context const& ctx) {
  browser_page_controls c;
  int const scheme = ctx.bitmaps.scheme();
  CControlListener* const l = ctx.listener;
  for (browser_row const& row : browser_page) {
    CRect const r = kit_rect(evaluate(row.rect, ctx.sizes));
    CBitmap* const bitmap = ctx.bitmaps.get(row.bitmap);
    // The parent folder's rows have a negative line, which becomes a huge index here. The icon and
    // text cases therefore test row.line before using it; radio rows have no such test and must
    // carry a real line.
    auto const line = static_cast<size_t>(row.line);
    CView* made = nullptr;
    switch (row.kind) {
      case browser_kind::folder_text: {
        auto* t = new CTextLabel(r, row.text);
        dress(*t, scheme);
        t->setTextTruncateMode(CParamDisplay::kTruncateHead);  // a deep folder keeps its own name in view
        t->setBackColor(kWhiteCColor);
        t->setFrameColor(kWhiteCColor);
        made = c.folder_text = t;
        break;
      }
      case browser_kind::filter_edit: {
        auto* t = new CTextEdit(r, l, row.tag, row.text);
        dress(*t, scheme);
        CColor const back = kit_colour(colours_of_scheme(scheme).words[value_box_back]);
        t->setBackColor(back);
        // The frame takes the background's colour, so no border shows around the edit box.
        t->setFrameColor(back);
        made = c.filter = t;
        break;
      }
      case browser_kind::icon: {
        auto* icon = new CMovieBitmapClickable(r, l, row.tag, bitmap, CPoint());
        // The bitmap is a strip of images, each as tall as the row's rectangle, so a change of
        // that height needs artwork to match.
        icon->setHeightOfOneImage(static_cast<CCoord>(r.height()));
        icon->setValue(row.value);
        forward_wheel(*icon, l);
        if (row.line < 0)
          c.parent_icon = icon;
        else
          c.icons[line] = icon;
        made = icon;
        break;
      }
      case browser_kind::line_text: {
        auto* t = new CTextClickableLabel(r, l, row.tag, row.text, nullptr);
        dress(*t, scheme);
        if (row.column == 0) t->setTextTruncateMode(CParamDisplay::kTruncateTail);  // names keep their size
        t->setBackColor(kWhiteCColor);
        t->setFrameColor(kWhiteCColor);
        forward_wheel(*t, l);
        if (row.line < 0)
          c.parent_text = t;
        else
          c.columns[line][static_cast<size_t>(row.column)] = t;
        made = t;
        break;
      }
      case browser_kind::radio:
      case browser_kind::scroll_button: {
        auto* b = new COnOffButton_aax_ext(r, l, row.tag, bitmap, 0);
        b->setValue(row.value);
        if (row.kind == browser_kind::radio)
          c.radios[browser_page_slots * line + static_cast<size_t>(row.column)] = b;
        else
          (row.tag == tag::browser_scroll_up ? c.scroll_up : c.scroll_down) = b;
        made = b;
        break;
      }
      case browser_kind::scroll_slider: {
        CBitmap* const handle = ctx.bitmaps.get(row.bitmap2);
        CCoord const handle_h = handle ? handle->getHeight() : 0;
        // The two limits are positions of the handle's top edge, so the lower one also gives up
        // the handle's height. For a track from 100 to 300 and a handle 20 high they are 102 and
        // 274, and at the lowest position the handle ends at 294, 6 above the bottom. A missing
        // handle bitmap counts as height 0.
        auto* s = new CVerticalSlider(r, l, row.tag, r.top + slider_travel_top,
                                      r.bottom - slider_travel_bottom - handle_h, handle, bitmap);
        s->setValue(row.value);
        made = c.slider = s;
        break;
      }
      case browser_kind::menu: {
        auto* m = new COptionMenu(r, l, row.tag, bitmap, nullptr, style::page_menu);
        m->setTransparency(true);
        made = c.menu = m;
        break;
      }
    }
    page.addView(made);
  }
  build_menus(c, ctx);
  return c;
}

}  // namespace halvane_layout
