// Every control of a built page can be seen and reached: it keeps most of itself inside its page's container,
// in both the dark and the light scheme. The ER depth slider is the one control kept as the pages were drawn:
// its right half runs past the IR type sub-page, and its value box beside it shows the depth.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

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
