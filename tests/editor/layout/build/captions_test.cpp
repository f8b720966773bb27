// The captions of the built pages, in every colour scheme: each knob, slider, switch and value menu is named by a
// caption, by its tooltip or by the reason uncaptioned_controls gives, and each readout beside a control's own box
// by a caption; no caption overlaps a control, a value box, another caption, the page's frame or what covers the
// page, and its letters lie whole inside it; each one shows on its page in the text colour, at 4.5:1 or more
// against what is behind it; labels come after the page's own controls and come and go with their group; a
// tooltip shows where the pointer rests on its control.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "build_test_support.h"
#include "editor/layout/build/manifest.h"
#include "editor/layout/build/visibility.h"
#include "kits/gui/draw_context.h"

namespace halvane_layout::testing {
namespace {

using VSTGUI::CPoint;
using VSTGUI::CRect;

// The display area (or the section overview in its place) covers the window from here down.
constexpr CRect display_area(13, 199, 603, 399);

bool apart(CRect const& a, CRect const& b) {
  return a.left >= b.right || b.left >= a.right || a.top >= b.bottom || b.top >= a.bottom;
}

std::string text_of(CRect const& r) {
  return std::to_string(long(r.left)) + "," + std::to_string(long(r.top)) + "," + std::to_string(long(r.right)) + "," +
         std::to_string(long(r.bottom));
}

// Whether controls of two groups of an IR file sub-page can show at the same time.
bool seen_together(visibility_group a, visibility_group b) {
  auto sim_ts = [](visibility_group g) {
    return g == visibility_group::sim_ts_menu || g == visibility_group::sim_ts_detail;
  };
  return a == visibility_group::always || b == visibility_group::always || a == b || (sim_ts(a) && sim_ts(b));
}

bool never_shown(std::string_view role) {
  return std::find(never_shown_controls.begin(), never_shown_controls.end(), role) != never_shown_controls.end();
}

// The roles a caption names: none for a heading, one or more separated by blanks.
std::vector<std::string_view> roles_named(caption const& c) {
  std::vector<std::string_view> roles;
  std::string_view rest = c.names;
  while (!rest.empty()) {
    size_t const end = std::min(rest.find(' '), rest.size());
    if (end > 0) roles.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return roles;
}

char const* tooltip_of(page p, std::string_view role) {
  for (tooltip const& t : page_tooltips(p))
    if (role == t.role) return t.text;
  return nullptr;
}

bool left_uncaptioned(std::string_view role) {
  return std::any_of(uncaptioned_controls.begin(), uncaptioned_controls.end(),
                     [role](uncaptioned const& u) { return role == u.role; });
}

// Contrast ratio of two colours by their relative luminance, 1 to 21.
double contrast(rgba a, rgba b) {
  auto luminance = [](rgba c) {
    auto linear = [](uint8_t v) {
      double const x = v / 255.0;
      return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  };
  double const la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether the text's letters, drawn in the small font as a caption is, lie whole inside its rectangle.
bool drawn_whole(char const* text, CRect const& r, align a) {
  if (!*text) return true;
  VSTGUI::COffscreenContext image(long(r.right) + 4, long(r.bottom) + 4);
  image.setFont(VSTGUI::kNormalFontSmall);
  bool whole = false;
  VSTGUI::CDrawContext::setTextObserver([&whole](VSTGUI::drawn_text const& t) { whole = t.shown == t.ink; });
  image.drawString(text, CRect(r).inset(2, 0),
                   a == align::left ? VSTGUI::kLeftText : a == align::right ? VSTGUI::kRightText : VSTGUI::kCenterText);
  VSTGUI::CDrawContext::setTextObserver(nullptr);
  return whole;
}

class captions : public built_fixture {
 protected:
  // Window position of a page container's top-left corner.
  CPoint origin(page p) {
    if (p == page::frame) return CPoint();
    page_row const* row = find_page(p);
    tab_view_row const* tabs_row = find_tab_view(row->parent);
    VSTGUI::CTabView* tabs = built().tabs(row->parent);
    CPoint const outer = origin(tabs_row->container);
    CRect const area = built().container(p)->getViewSize();
    return CPoint(outer.x + tabs->getViewSize().left + area.left, outer.y + tabs->getViewSize().top + area.top);
  }
  CRect in_window(page p, CRect r) {
    CPoint const o = origin(p);
    return r.offset(o.x, o.y);
  }
  // The page and every page it stands on.
  std::vector<page> with_ancestors(page p) {
    std::vector<page> chain{p};
    while (p != page::frame) {
      p = find_tab_view(find_page(p)->parent)->container;
      chain.push_back(p);
    }
    return chain;
  }
  // Shows the page: selects it in its tab view and that tab view's page in turn.
  void show(page p) {
    while (p != page::frame) {
      page_row const* row = find_page(p);
      VSTGUI::CTabView* tabs = built().tabs(row->parent);
      for (long i = 0; i < tabs->getNbTabs(); ++i)
        if (tabs->getTabView(i) == built().container(p)) tabs->selectTab(i);
      p = find_tab_view(row->parent)->container;
    }
  }
  // The Sim-TS details show (Parallel Stereo, Sim-TS dense on both slots), so that their captions do too.
  void show_sim_ts_details() {
    for (int slot = 0; slot < 2; ++slot) {
      values.set(8 + 36 * slot, 0.0f);
      values.set(332 + 5 * slot, 1.0f);
    }
  }
};

TEST_F(captions, every_control_that_sets_a_value_is_named) {
  build(0);
  std::set<std::pair<page, std::string_view>> named;
  for (built_caption const& c : built().captions)
    for (std::string_view role : roles_named(*c.of)) named.insert({c.on, role});
  int checked = 0, by_tooltip = 0;
  for (built_control const& c : built().controls) {
    std::string_view const role = c.row->role;
    if (c.on == page::frame || !sets_a_value(*c.row) || never_shown(role) || left_uncaptioned(role)) continue;
    ++checked;
    if (char const* tip = tooltip_of(c.on, role)) {
      EXPECT_EQ(c.control->getTooltipText(), tip) << role << " on " << page_name(c.on);
      EXPECT_FALSE(named.count({c.on, role})) << role << " on " << page_name(c.on) << " is named twice";
      ++by_tooltip;
      continue;
    }
    EXPECT_TRUE(named.count({c.on, role})) << role << " on " << page_name(c.on) << " has no caption";
  }
  EXPECT_GT(checked, 300);
  EXPECT_EQ(by_tooltip, 2 * int(ir_edit_tooltips.size()));

  // A readout is named by its control's caption only as that control's one box: a second line beside the box,
  // or a value no control sets, needs a name of its own.
  auto readouts_of = [this](page p, int parameter) {
    return std::count_if(built().controls.begin(), built().controls.end(), [&](built_control const& o) {
      return o.on == p && o.row->shows == parameter &&
             (o.row->kind == control_class::CParamDisplay || o.row->kind == control_class::CTextEdit);
    });
  };
  auto shown_by_a_named_control = [&](page p, int parameter) {
    return std::any_of(built().controls.begin(), built().controls.end(), [&](built_control const& o) {
      return o.on == p && sets_a_value(*o.row) && o.row->shows == parameter && named.count({p, o.row->role});
    });
  };
  for (built_control const& d : built().controls) {
    if (d.row->kind != control_class::CParamDisplay) continue;
    int const parameter = d.row->shows;
    if (is_parameter_tag(parameter) && readouts_of(d.on, parameter) == 1 && shown_by_a_named_control(d.on, parameter))
      continue;
    EXPECT_TRUE(named.count({d.on, d.row->role})) << d.row->role << " on " << page_name(d.on) << " has no name";
  }

  // Captions name controls of their own page, and the lists of the others name controls that exist.
  for (built_caption const& c : built().captions)
    for (std::string_view role : roles_named(*c.of))
      EXPECT_NE(built().find(c.on, role), nullptr) << c.of->text << " names " << role;
  for (page_row const& p : pages)
    for (tooltip const& t : page_tooltips(p.id)) EXPECT_NE(built().find(p.id, t.role), nullptr) << t.role;
  for (uncaptioned const& u : uncaptioned_controls) {
    bool const exists = std::any_of(built().controls.begin(), built().controls.end(),
                                    [&u](built_control const& c) { return std::string_view(c.row->role) == u.role; });
    EXPECT_TRUE(exists) << u.role;
  }
}

TEST_F(captions, overlap_nothing_in_any_scheme) {
  VSTGUI::COffscreenContext measure(1, 1);
  measure.setFont(VSTGUI::kNormalFontSmall);
  for (int scheme = 0; scheme < scheme_count; ++scheme) {
    build(scheme);
    for (built_caption const& c : built().captions) {
      std::string const what =
          "scheme " + std::to_string(scheme) + " " + page_name(c.on) + " caption \"" + c.of->text + "\" at ";
      CRect const r(c.where.left, c.where.top, c.where.right, c.where.bottom);
      VSTGUI::CViewContainer* container = built().container(c.on);
      CRect const page_size = container->getViewSize();

      // Its text fits at the small font's full size, its letters whole, inside the page's 1-pixel frame and its
      // background picture.
      EXPECT_LE(measure.getStringWidth(c.of->text), r.width() - 4) << what << text_of(r);
      EXPECT_GE(r.height(), tight_caption_height) << what << text_of(r);
      EXPECT_TRUE(drawn_whole(c.of->text, r, c.of->alignment)) << what << text_of(r) << ": letters cut";
      EXPECT_TRUE(r.left >= 1 && r.top >= 1 && r.right <= page_size.width() - 1 && r.bottom <= page_size.height() - 1)
          << what << text_of(r) << " outside the frame of a page " << page_size.width() << " x " << page_size.height();
      if (c.of->place == caption_place::artwork) {
        bitmap_size const picture = editor->sizes().get(find_page(c.on)->background);
        EXPECT_TRUE(r.right <= picture.w - 1 && r.bottom <= picture.h - 1) << what << text_of(r) << " off the picture";
      } else {
        ASSERT_NE(c.label, nullptr) << what;
        EXPECT_EQ(c.label->getViewSize(), r) << what;
      }
      CRect const window = in_window(c.on, r);
      EXPECT_TRUE(apart(window, display_area)) << what << text_of(r) << " under the display";

      // Nothing of its page or of the pages under it, no tab view on its page, no other caption of its page.
      std::vector<page> const chain = with_ancestors(c.on);
      for (built_control const& o : built().controls) {
        if (std::find(chain.begin(), chain.end(), o.on) == chain.end() || o.row->hidden) continue;
        if (o.on == c.on && !seen_together(o.row->group, c.of->group)) continue;
        CRect const other = in_window(o.on, o.control->getViewSize());
        EXPECT_TRUE(apart(window, other)) << what << text_of(r) << " overlaps " << o.row->role << " at "
                                          << text_of(o.control->getViewSize());
      }
      for (tab_view_row const& t : tab_views) {
        if (t.container != c.on) continue;
        EXPECT_TRUE(apart(r, built().tabs(t.id)->getViewSize())) << what << text_of(r) << " overlaps a tab view";
      }
      for (built_caption const& o : built().captions) {
        if (&o == &c || o.on != c.on || !seen_together(o.of->group, c.of->group)) continue;
        CRect const other(o.where.left, o.where.top, o.where.right, o.where.bottom);
        EXPECT_TRUE(apart(r, other)) << what << text_of(r) << " overlaps \"" << o.of->text << "\"";
      }
    }
  }
}

TEST_F(captions, show_on_their_pages_in_the_text_colour_at_a_readable_contrast) {
  show_sim_ts_details();
  for (int scheme = 0; scheme < scheme_count; ++scheme) {
    build(scheme);
    rgba const ink = colours_of_scheme(scheme).colour(text_colour);
    std::set<page> pictured;
    for (built_caption const& c : built().captions) {
      if (!pictured.insert(c.on).second) continue;
      show(c.on);
      VSTGUI::COffscreenContext* image = editor->frame().renderOffscreen();
      for (built_caption const& each : built().captions) {
        if (each.on != c.on) continue;
        CRect const window = in_window(each.on, CRect(each.where.left, each.where.top, each.where.right,
                                                      each.where.bottom));
        if (!*each.of->text) {
          // A heading's rule carried on: its line stands out from the page just above it.
          CPoint const mid((window.left + window.right) / 2, window.top + 8), above(mid.x, window.top + 2);
          VSTGUI::CColor const a = image->getPixel(mid.x, mid.y), b = image->getPixel(above.x, above.y);
          EXPECT_GT(std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue), 20)
              << "scheme " << scheme << " " << page_name(each.on) << " rule at " << text_of(window);
          continue;
        }
        int inked = 0;
        for (auto y = window.top; y < window.bottom; ++y)
          for (auto x = window.left; x < window.right; ++x) {
            VSTGUI::CColor const p = image->getPixel(x, y);
            // Near the ink: nothing else is drawn there, and the page behind is far from it.
            inked += std::abs(p.red - ink.r) + std::abs(p.green - ink.g) + std::abs(p.blue - ink.b) < 150;
          }
        EXPECT_GE(inked, 4) << "scheme " << scheme << " " << page_name(each.on) << " caption \"" << each.of->text
                            << "\" does not show";
        // Readable on what is behind it: the corner above the text and any rule shows the page.
        VSTGUI::CColor const behind = image->getPixel(window.left + 1, window.top + 1);
        EXPECT_GE(contrast(ink, {behind.red, behind.green, behind.blue, 255}), 4.5)
            << "scheme " << scheme << " " << page_name(each.on) << " caption \"" << each.of->text << "\"";
      }
      image->forget();
    }
  }
}

TEST_F(captions, labels_follow_the_page_controls_and_their_group) {
  show_sim_ts_details();
  build(0);
  int labels = 0;
  for (built_caption const& c : built().captions) {
    if (!c.label) continue;
    ++labels;
    EXPECT_EQ(c.label->getTag(), tag::none) << c.of->text;
    VSTGUI::CViewContainer* container = built().container(c.on);
    long label_index = -1, last_control = -1;
    for (long i = 0; i < container->getNbViews(); ++i) {
      VSTGUI::CView* v = container->getView(i);
      if (v == c.label) label_index = i;
      for (built_control const& o : built().controls)
        if (o.on == c.on && o.control == v) last_control = i;
    }
    EXPECT_GT(label_index, last_control) << c.of->text << " comes before the page's own controls";
  }
  EXPECT_GT(labels, 0);

  auto sim_ts_captions_visible = [this](int slot) {
    int shown = 0, total = 0;
    for (built_caption const& c : built().captions)
      if (c.on == file_page(slot) && c.label && c.of->group == visibility_group::sim_ts_detail) {
        ++total;
        shown += c.label->isVisible();
      }
    EXPECT_GT(total, 0);
    EXPECT_TRUE(shown == 0 || shown == total);
    return shown == total;
  };
  for (int slot = 0; slot < 2; ++slot) {
    EXPECT_TRUE(sim_ts_captions_visible(slot));
    show_second_row(built(), slot, topology_true_stereo, 1.0f);
    EXPECT_FALSE(sim_ts_captions_visible(slot));
    show_second_row(built(), slot, topology_parallel, 1.0f);  // back with Sim-TS on
    EXPECT_TRUE(sim_ts_captions_visible(slot));
    show_second_row(built(), slot, topology_tressel, 1.0f);
    EXPECT_FALSE(sim_ts_captions_visible(slot));
  }
}

// The curve controls name themselves: once the pointer rests on a control's strip, under the value box, the
// frame shows its tooltip in the value boxes' colours, inside the window; a click takes it away.
TEST_F(captions, curve_controls_show_their_names_where_the_pointer_rests) {
  uint64_t now = 1000;
  VSTGUI::CFrame::setTickSource([&now] { return now; });
  struct restore_clock {
    ~restore_clock() { VSTGUI::CFrame::setTickSource(nullptr); }
  } restore;
  for (int scheme : {0, 2}) {
    build(scheme);
    VSTGUI::CFrame& frame = editor->frame();
    rgba const ink = colours_of_scheme(scheme).colour(text_colour);
    for (page p : {page::ir1_edit, page::ir2_edit}) {
      show(p);
      for (tooltip const& t : ir_edit_tooltips) {
        VSTGUI::CControl* c = at(p, t.role);
        CRect const r = c->getViewSize();
        CPoint rest = c->localToFrame(CPoint((r.left + r.right) / 2, r.bottom - 3));
        frame.onMouseMoved(rest, 0);
        now += VSTGUI::CFrame::tooltip_delay_ms - 1;
        frame.idle();
        EXPECT_EQ(frame.getTooltip(), nullptr) << t.role << " shows before the pointer has rested";
        now += 1;
        frame.idle();
        CRect where;
        char const* shown = frame.getTooltip(&where);
        ASSERT_NE(shown, nullptr) << t.role;
        EXPECT_STREQ(shown, t.text);
        CRect window;
        frame.getSize(window);
        EXPECT_TRUE(CRect(where).bound(window) == where) << t.role;

        std::vector<std::string> drawn;
        VSTGUI::CDrawContext::setTextObserver([&](VSTGUI::drawn_text const& d) {
          if (d.colour.red == ink.r && d.colour.green == ink.g && d.colour.blue == ink.b && d.shown == d.ink &&
              where.rectOverlap(d.ink))
            drawn.push_back(d.text);
        });
        editor->frame().renderOffscreen()->forget();
        VSTGUI::CDrawContext::setTextObserver(nullptr);
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), t.text), drawn.end()) << t.text << " is not drawn whole";

        frame.onMouseDown(rest, VSTGUI::kLButton);
        frame.onMouseUp(rest, VSTGUI::kLButton);
        EXPECT_EQ(frame.getTooltip(), nullptr) << t.role << " stays through a click";
      }
    }
  }
}

// Pages that share a background picture carry the same captions in it.
TEST(caption_tables, pages_sharing_a_background_share_its_captions) {
  for (page_row const& a : pages)
    for (page_row const& b : pages)
      if (a.background == b.background) {
        auto const x = page_captions(a.id), y = page_captions(b.id);
        EXPECT_EQ(x.data(), y.data()) << a.title << " and " << b.title << " share bitmap " << a.background;
      }
}

}  // namespace
}  // namespace halvane_layout::testing
