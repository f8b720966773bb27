// Every control of a built page can be seen and reached: it keeps most of itself inside its page's container,
// in both the dark and the light scheme. The ER depth slider is the one control kept as the pages were drawn:
// its right half runs past the IR type sub-page, and its value box beside it shows the depth.
#include <algorithm>
#include <string_view>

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

}  // namespace
}  // namespace halvane_layout::testing
