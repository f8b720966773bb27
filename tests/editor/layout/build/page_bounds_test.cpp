// Every control of a built page can be seen and reached: it keeps most of itself inside its page's container,
// in both the dark and the light scheme; the controls a value is set with keep clear of each other and show a
// strip the mouse reaches. The ER depth slider is the one control kept as the pages were drawn:
// its right half runs past the IR type sub-page, and its value box beside it shows the depth.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/layout/build/manifest.h"
#include "editor/layout/pages/tab_tree.h"
#include "tests/editor/layout/build/build_test_support.h"

namespace halvane_layout::testing {
namespace {

class page_bounds : public built_fixture {};

TEST_F(page_bounds, controls_lie_inside_their_page) {
  for (int scheme : {0, 2}) {
    build(scheme);
    int checked = 0;
    for (built_control const& c : built().controls) {
      VSTGUI::CViewContainer* page = built().container(c.on);
      if (!page || c.on == halvane_layout::page::frame || !c.control->isVisible()) continue;
      if (std::string_view(c.row->role) == "er_depth") continue;
      VSTGUI::CRect const r = c.control->getViewSize();
      VSTGUI::CCoord const w = page->getViewSize().width(), h = page->getViewSize().height();
      // A control may stick out a little (the layouts have odd offsets); it must keep most of itself on the page.
      VSTGUI::CCoord const inside_w = std::min(r.right, w) - std::max(r.left, VSTGUI::CCoord(0));
      VSTGUI::CCoord const inside_h = std::min(r.bottom, h) - std::max(r.top, VSTGUI::CCoord(0));
      EXPECT_GE(inside_w, 0.75 * r.width()) << "scheme " << scheme << " " << c.row->role << " tag " << c.row->tag
                                            << " on page " << static_cast<int>(c.on) << " of width " << w;
      EXPECT_GE(inside_h, 0.75 * r.height()) << "scheme " << scheme << " " << c.row->role << " tag " << c.row->tag
                                             << " on page " << static_cast<int>(c.on) << " of height " << h;
      ++checked;
    }
    EXPECT_GT(checked, 500);
  }
}

// The busy lamps and the band note menus stand clear of their neighbours: a menu draws its whole bitmap, and
// a lamp lit over a switch would hide the switch.
TEST_F(page_bounds, lamps_and_note_menus_cover_no_other_control) {
  for (int scheme : {0, 2}) {
    build(scheme);
    for (built_control const& c : built().controls) {
      std::string_view const role = c.row->role;
      if (role != "busy_lamp" && role != "note_menu") continue;
      VSTGUI::CRect const r = c.control->getViewSize();
      for (built_control const& other : built().controls) {
        if (other.control == c.control || other.on != c.on || !other.control->isVisible()) continue;
        VSTGUI::CRect const o = other.control->getViewSize();
        bool const apart = o.left >= r.right || o.right <= r.left || o.top >= r.bottom || o.bottom <= r.top;
        EXPECT_TRUE(apart) << "scheme " << scheme << " " << role << " tag " << c.row->tag << " covers "
                           << other.row->role << " on page " << static_cast<int>(c.on);
      }
    }
  }
}

// Controls of one page that can show together: the IR file sub-page shows one group of its second row at a time.
bool seen_together(built_control const& a, built_control const& b) {
  auto sim_ts = [](visibility_group g) {
    return g == visibility_group::sim_ts_menu || g == visibility_group::sim_ts_detail;
  };
  visibility_group const x = a.row->group, y = b.row->group;
  return a.on == b.on && (x == visibility_group::always || y == visibility_group::always || x == y ||
                          (sim_ts(x) && sim_ts(y)));
}

bool apart(VSTGUI::CRect const& a, VSTGUI::CRect const& b) {
  return a.left >= b.right || b.left >= a.right || a.top >= b.bottom || b.top >= a.bottom;
}

// No two of the controls a value is set with share a pixel: a click there would reach only the one drawn last.
TEST_F(page_bounds, controls_that_set_a_value_keep_clear_of_each_other) {
  for (int scheme : {0, 2}) {
    build(scheme);
    for (size_t i = 0; i < built().controls.size(); ++i) {
      built_control const& a = built().controls[i];
      if (a.on == page::frame || a.row->hidden || !sets_a_value(*a.row)) continue;
      for (size_t j = i + 1; j < built().controls.size(); ++j) {
        built_control const& b = built().controls[j];
        if (b.row->hidden || !sets_a_value(*b.row) || !seen_together(a, b)) continue;
        EXPECT_TRUE(apart(a.control->getViewSize(), b.control->getViewSize()))
            << "scheme " << scheme << " " << page_name(a.on) << ": " << a.row->role << " and " << b.row->role
            << " overlap";
      }
    }
  }
}

// Press at one point, move to another, release: as the mouse does it, through the frame.
void gui_drag(VSTGUI::CFrame& frame, VSTGUI::CPoint from, VSTGUI::CPoint to) {
  frame.onMouseDown(from, VSTGUI::kLButton);
  frame.onMouseMoved(to, VSTGUI::kLButton);
  frame.onMouseUp(to, VSTGUI::kLButton);
}

// The page in front, its tab views showing the page of each control looked at.
void show(built_editor& e, page p) {
  while (p != page::frame) {
    page_row const* row = nullptr;
    for (page_row const& r : pages)
      if (r.id == p) row = &r;
    VSTGUI::CTabView* tabs = e.tabs(row->parent);
    for (long i = 0; i < tabs->getNbTabs(); ++i)
      if (tabs->getTabView(i) == e.container(p)) tabs->selectTab(i);
    for (tab_view_row const& t : tab_views)
      if (t.id == row->parent) p = t.container;
  }
}

// The part of a control that nothing drawn after it on its page covers: its rows left whole by the views above
// it (the curve controls keep the rows under the value boxes over their tops).
VSTGUI::CRect uncovered_rows(built_editor& e, built_control const& c) {
  VSTGUI::CRect r = c.control->getViewSize();
  VSTGUI::CViewContainer* page = e.container(c.on);
  bool above = false;
  for (long i = 0; i < page->getNbViews(); ++i) {
    VSTGUI::CView* v = page->getView(i);
    if (v == c.control) above = true;
    else if (above && v->isVisible() && !apart(v->getViewSize(), r)) {
      VSTGUI::CRect const o = v->getViewSize();
      if (o.top <= r.top && o.bottom < r.bottom) r.top = o.bottom;            // covers its top
      else if (o.bottom >= r.bottom && o.top > r.top) r.bottom = o.top;       // covers its bottom
    }
  }
  return r;
}

// Every control a value is set with shows a strip the mouse reaches: the frame finds that very control in the
// middle of the rows nothing covers, at least 4 pixels high.
TEST_F(page_bounds, every_control_that_sets_a_value_is_reached_by_the_mouse) {
  build(0);
  int reached = 0;
  for (built_control const& c : built().controls) {
    if (c.on == page::frame || c.row->hidden || !sets_a_value(*c.row) || !c.control->isVisible()) continue;
    show(built(), c.on);
    VSTGUI::CRect const strip = uncovered_rows(built(), c);
    EXPECT_GE(strip.height(), 4) << page_name(c.on) << " " << c.row->role;
    VSTGUI::CPoint const middle = c.control->localToFrame(
        VSTGUI::CPoint((strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2));
    EXPECT_EQ(editor->frame().getViewAt(middle, true), c.control)
        << page_name(c.on) << " " << c.row->role << " at " << middle.x << "," << middle.y;
    ++reached;
  }
  EXPECT_GT(reached, 300);
}

// The envelope's curve controls in the rows the value boxes leave them: a drag along a slider's strip takes its
// curve from none to full and back, a click on a switch's strip turns its curve over and back.
TEST_F(page_bounds, curve_controls_are_set_with_the_mouse_in_their_strip) {
  build(0);
  VSTGUI::CFrame& frame = editor->frame();
  auto at_frame = [](VSTGUI::CControl* c, VSTGUI::CCoord x, VSTGUI::CCoord y) {
    return c->localToFrame(VSTGUI::CPoint(x, y));
  };
  for (page p : {page::ir1_edit, page::ir2_edit}) {
    show(built(), p);
    for (char const* segment : {"attack", "decay", "release"}) {
      std::string const name = std::string(segment) + "_shape";
      built_control const* slider = built().entry_of(at(p, name.c_str()));
      built_control const* flip = built().entry_of(at(p, (name + "_inverted").c_str()));
      ASSERT_TRUE(slider && flip) << name;
      VSTGUI::CRect const strip = uncovered_rows(built(), *slider);
      VSTGUI::CCoord const y = (strip.top + strip.bottom) / 2;
      gui_drag(frame, at_frame(slider->control, strip.left + 1, y), at_frame(slider->control, strip.right - 1, y));
      EXPECT_FLOAT_EQ(slider->control->getValue(), 1.0f) << page_name(p) << " " << name;
      gui_drag(frame, at_frame(slider->control, strip.right - 1, y), at_frame(slider->control, strip.left + 1, y));
      EXPECT_FLOAT_EQ(slider->control->getValue(), 0.0f) << page_name(p) << " " << name;

      VSTGUI::CRect const switch_strip = uncovered_rows(built(), *flip);
      VSTGUI::CPoint const middle = at_frame(flip->control, (switch_strip.left + switch_strip.right) / 2,
                                             (switch_strip.top + switch_strip.bottom) / 2);
      gui_drag(frame, middle, middle);
      EXPECT_FLOAT_EQ(flip->control->getValue(), 1.0f) << page_name(p) << " " << name << "_inverted";
      gui_drag(frame, middle, middle);
      EXPECT_FLOAT_EQ(flip->control->getValue(), 0.0f) << page_name(p) << " " << name << "_inverted";
    }
  }
}

// Alpha of a bitmap's pixel (its surface is premultiplied ARGB).
uint8_t alpha_at(VSTGUI::CBitmap const& b, int x, int y) {
  cairo_surface_t* s = b.getSurface();
  cairo_surface_flush(s);
  unsigned char const* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return static_cast<uint8_t>(reinterpret_cast<uint32_t const*>(row)[x] >> 24);
}

// The smallest rectangle holding every pixel of the bitmap that is not wholly transparent.
VSTGUI::CRect painted_part(VSTGUI::CBitmap const& b) {
  VSTGUI::CRect r;
  for (int y = 0; y < b.getHeight(); ++y)
    for (int x = 0; x < b.getWidth(); ++x)
      if (alpha_at(b, x, y) != 0) r.unite(VSTGUI::CRect(x, y, x + 1, y + 1));
  return r;
}

// A sub-page's panel is whole, and keeps off the frame line its page draws round its edge (column and row 0
// and the last ones): the painted part of the sub-page's background fits its container and lies inside that
// line.
TEST_F(page_bounds, sub_page_panels_lie_inside_their_page_frame) {
  for (int scheme = 0; scheme < scheme_count; ++scheme) {
    build(scheme);
    int checked = 0;
    for (page_row const& sub : pages) {
      tab_view_row const* tabs = nullptr;
      for (tab_view_row const& t : tab_views)
        if (t.id == sub.parent && t.container != page::frame) tabs = &t;
      if (!tabs) continue;  // a top page or a lower page
      VSTGUI::CViewContainer* holder = built().container(tabs->container);
      VSTGUI::CViewContainer* container = built().container(sub.id);
      ASSERT_TRUE(holder && container && container->getBackground()) << sub.builder;
      VSTGUI::CRect const tab_view = built().tabs(sub.parent)->getViewSize();
      VSTGUI::CRect shown = painted_part(*container->getBackground());
      VSTGUI::CRect const room(0, 0, container->getViewSize().width(), container->getViewSize().height());
      EXPECT_TRUE(VSTGUI::CRect(shown).bound(room) == shown)
          << "scheme " << scheme << ": " << sub.builder << "'s panel is cut at " << room.right << " x "
          << room.bottom;
      shown.offset(tab_view.left + container->getViewSize().left, tab_view.top + container->getViewSize().top);
      VSTGUI::CRect const frame = holder->getViewSize();
      VSTGUI::CRect const inside(1, 1, frame.width() - 1, frame.height() - 1);
      EXPECT_TRUE(VSTGUI::CRect(shown).bound(inside) == shown)
          << "scheme " << scheme << ": " << sub.builder << " paints " << shown.left << ".." << shown.right << " x "
          << shown.top << ".." << shown.bottom << " on a page of " << frame.width() << " x " << frame.height();
      ++checked;
    }
    EXPECT_EQ(checked, 32);
  }
}

// A bitmap the kit draws without alpha blending replaces what lies below it, and the display paints its
// background over white: a transparent pixel in either shows as a hole, so both are opaque throughout.
TEST_F(page_bounds, pictures_that_replace_what_lies_below_are_opaque) {
  for (int scheme = 0; scheme < scheme_count; ++scheme) {
    build(scheme);
    std::vector<VSTGUI::CBitmap*> replacing;
    for (VSTGUI::CViewContainer* c : built().pages)
      if (c && c->getBackground() && c->getBackground()->getNoAlpha()) replacing.push_back(c->getBackground());
    ASSERT_FALSE(replacing.empty());
    VSTGUI::CBitmap display(scheme_bitmap_id(scheme, 200));
    replacing.push_back(&display);
    for (VSTGUI::CBitmap const* b : replacing) {
      int holes = 0;
      for (int y = 0; y < b->getHeight(); ++y)
        for (int x = 0; x < b->getWidth(); ++x) holes += alpha_at(*b, x, y) != 255;
      EXPECT_EQ(holes, 0) << "scheme " << scheme << ", a bitmap of " << b->getWidth() << " x " << b->getHeight();
    }
  }
}

}  // namespace
}  // namespace halvane_layout::testing
