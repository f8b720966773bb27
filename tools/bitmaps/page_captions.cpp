#include "tools/bitmaps/page_captions.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <span>
#include <utility>

#include "editor/layout/colour_schemes.h"
#include "editor/layout/pages/captions.h"
#include "editor/layout/pages/tab_tree.h"
#include "kits/gui/draw_context.h"
#include "tools/bitmaps/table_sizes.h"

namespace halvane_bitmaps {
namespace {

namespace layout = halvane_layout;

// Pages that share a background carry the same captions in it, so the first page that shows it speaks for all.
std::span<layout::caption const> captions_of_background(int offset) {
  for (layout::page_row const& p : layout::pages)
    if (p.background == offset) return layout::page_captions(p.id);
  return {};
}

VSTGUI::CHoriTxtAlign kit_align(layout::align a) {
  return a == layout::align::left ? VSTGUI::kLeftText : a == layout::align::right ? VSTGUI::kRightText : VSTGUI::kCenterText;
}

// Faint rules from a heading's text out to the ends of its rectangle, at the height of the letters' middle; one
// rule across the rectangle for a heading's rule without a text.
void rule_out(VSTGUI::CDrawContext& context, char const* text, VSTGUI::CRect const& r, layout::align a,
              layout::rgba ink) {
  constexpr double gap = 5, shortest = 4;
  double const width = context.getStringWidth(text);
  double const text_left = a == layout::align::left    ? double(r.left)
                           : a == layout::align::right ? r.right - width
                                                       : r.left + std::floor((r.width() - width) / 2.0);
  double const text_right = text_left + width;
  double const y = r.top + 8.5;
  cairo_t* cr = context.getCairo();
  cairo_save(cr);
  cairo_set_source_rgba(cr, ink.r / 255.0, ink.g / 255.0, ink.b / 255.0, 0.35);
  cairo_set_line_width(cr, 1);
  auto const rules = *text ? std::array{std::pair{double(r.left), text_left - gap},
                                        std::pair{text_right + gap, double(r.right)}}
                           : std::array{std::pair{double(r.left), double(r.right)}, std::pair{0.0, 0.0}};
  for (auto [from, to] : rules) {
    if (to - from < shortest) continue;
    cairo_move_to(cr, from, y);
    cairo_line_to(cr, to, y);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace

void draw_page_captions(cairo_surface_t* image, int scheme, bitmap_entry const& b) {
  std::span<layout::caption const> const captions = captions_of_background(b.offset);
  if (captions.empty()) return;
  layout::bitmap_sizes const sizes = table_sizes();
  layout::rgba const ink = layout::colours_of_scheme(scheme).colour(layout::text_colour);

  VSTGUI::CDrawContext context(image);
  context.setFont(VSTGUI::kNormalFontSmall);
  context.setFontColor({ink.r, ink.g, ink.b, ink.a});
  for (layout::caption const& c : captions) {
    if (c.place != layout::caption_place::artwork) continue;
    layout::rect const r = layout::evaluate(c.rect, sizes, layout::placement{b.width, {}});
    // Inset as a label insets its text, so a caption reads the same in a picture and as a label.
    VSTGUI::CRect const text_rect = VSTGUI::CRect(r.left, r.top, r.right, r.bottom).inset(2, 0);
    context.drawString(c.text, text_rect, kit_align(c.alignment));
    if (c.ruled) rule_out(context, c.text, text_rect, c.alignment, ink);
  }
  cairo_surface_flush(image);
}

}  // namespace halvane_bitmaps
