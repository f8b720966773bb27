// Draws the editor's bitmaps for every colour scheme into a folder (the bundle's Contents/Resources).
// Usage: halvane_bitmaps <output folder>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/display/view/overview_switches.h"
#include "editor/layout/pages/browser_page.h"
#include "editor/layout/pages/tab_tree.h"
#include "editor/shell/settings/settings_menus.h"
#include "kits/gui/draw_context.h"
#include "kits/gui/text_contrast.h"
#include "tools/bitmaps/bitmap_table.h"
#include "tools/bitmaps/page_captions.h"
#include "tools/bitmaps/table_sizes.h"

namespace {

using namespace halvane_bitmaps;

struct rgb {
  double r, g, b;
};

constexpr rgb hex(unsigned v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

// Colours of one scheme. Dark schemes carry light text and the light ones black text, as the editor's
// colour-scheme records expect.
struct palette {
  bool dark;
  rgb base;      // window
  rgb panel;     // pages
  rgb inset;     // sub-pages and the display
  rgb raised;    // controls
  rgb line;      // borders
  rgb text;
  rgb dim;       // inactive marks
  rgb accent;
  rgb accent2;   // second knob style
};

palette scheme_palette(int scheme) {
  palette dark{true, hex(0x15171b), hex(0x1e2127), hex(0x17191e), hex(0x2c3038), hex(0x3a3f49), hex(0xcee3fd),
               hex(0x5d6470), hex(0x1574e7), hex(0x58a0f0)};
  palette light{false, hex(0xd9dbe0), hex(0xeeeff2), hex(0xe4e6ea), hex(0xfbfbfc), hex(0xb9bdc6), hex(0x141414),
                hex(0x9aa0aa), hex(0x91ba43), hex(0x6f9a2c)};
  switch (scheme) {
    case 0: return dark;
    case 1: dark.accent = hex(0x00b4ff); dark.accent2 = hex(0x5fd4ff); dark.base = hex(0x111419); return dark;
    case 2: return light;
    case 3: light.accent = hex(0x3f9a4e); light.accent2 = hex(0x2f7a3c); return light;
    case 4: dark.accent = hex(0x9c72b8); dark.accent2 = hex(0xc09ad8); return dark;
    case 5: dark.accent = hex(0xff7454); dark.accent2 = hex(0xffa07f); return dark;
    case 6: light.accent = hex(0xdc7d4e); light.accent2 = hex(0xb8602f); return light;
    case 7: dark.accent = hex(0xff5557); dark.accent2 = hex(0xff8a8b); return dark;
    default: light.accent = hex(0xdc4e4e); light.accent2 = hex(0xb43434); return light;
  }
}

// Face of the light schemes' unselected tabs, dark enough for their grey titles.
constexpr rgb slate = hex(0x2a2d33);

rgb mix(rgb a, rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
// Relative luminance, for choosing text that stands out on a colour.
double luminance(rgb c) {
  auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Every text on a picture stands out from what it is drawn over by at least 4.5 to 1, as the editor's own texts
// do (the drawer checks each one as it draws it).
constexpr double least_contrast = 4.5;

double contrast(rgb a, rgb b) {
  double const la = luminance(a), lb = luminance(b);
  return (std::fmax(la, lb) + 0.05) / (std::fmin(la, lb) + 0.05);
}

// The colour shaded towards black just enough that `ink` stands out from it, with a little to spare.
rgb shaded_for(rgb face, rgb ink) {
  rgb shaded = face;
  for (double t = 0.05; contrast(shaded, ink) < least_contrast + 0.1 && t <= 1.0; t += 0.05)
    shaded = mix(face, hex(0x000000), t);
  return shaded;
}

constexpr rgb white = hex(0xffffff);
constexpr rgb dark_ink = hex(0x15171b);

// The face of a button that is on: the accent, shaded where neither white nor the dark ink would stand out
// from it well enough for the labels on it.
rgb lit_face(palette const& p) {
  if (std::fmax(contrast(p.accent, white), contrast(p.accent, dark_ink)) >= least_contrast + 0.1) return p.accent;
  return shaded_for(p.accent, white);
}

// Marks on a button that is on: white or near-black, whichever stands out more from its face.
rgb on_accent(palette const& p) {
  rgb const face = lit_face(p);
  return contrast(face, white) >= contrast(face, dark_ink) ? white : dark_ink;
}

void set(cairo_t* cr, rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void round_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::fmin(r, std::fmin(w, h) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

void vertical_gradient(cairo_t* cr, double y0, double y1, rgb top, rgb bottom, double alpha = 1.0) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

// Texts that do not stand out enough: the drawer names each one and fails.
char const* drawing = "";  // the picture being drawn, for the report
int unreadable_texts = 0;

// Judges a text by the pixels under it before and after its glyphs were drawn: its strongest glyph pixel must
// stand out from what lay behind it, and that must be an opaque picture, the same wherever the bitmap is shown.
void judge_text(char const* s, std::vector<VSTGUI::CColor> const& behind, std::vector<VSTGUI::CColor> const& drawn,
                int foreign_glyphs) {
  bool const opaque = std::all_of(behind.begin(), behind.end(), [](VSTGUI::CColor c) { return c.alpha == 255; });
  double const ratio = VSTGUI::drawn_contrast(behind, drawn);
  if (opaque && ratio >= least_contrast && foreign_glyphs == 0) return;
  std::fprintf(stderr, "%s: \"%s\" stands out by %.2f:1 as drawn%s%s\n", drawing, s, ratio,
               opaque ? "" : " over a partly transparent picture",
               foreign_glyphs == 0 ? "" : ", with characters its font lacks");
  ++unreadable_texts;
}

// The surface pixels a layout shown at (left, top) inks, inside the surface.
VSTGUI::CRect ink_area(cairo_t* cr, PangoLayout* layout, double left, double top) {
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  double x0 = left + ink.x, y0 = top + ink.y, x1 = x0 + ink.width, y1 = y0 + ink.height;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  cairo_surface_t* target = cairo_get_target(cr);
  VSTGUI::CRect area(VSTGUI::CCoord(std::floor(x0)), VSTGUI::CCoord(std::floor(y0)), VSTGUI::CCoord(std::ceil(x1)),
                     VSTGUI::CCoord(std::ceil(y1)));
  area.bound(VSTGUI::CRect(0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)));
  return area;
}

// Text centred in (x, y, w, h); align -1 puts it at the left edge, 1 at the right edge.
void text(cairo_t* cr, char const* s, double x, double y, double w, double h, double size, rgb c, bool bold,
          double spacing = 0, int align = 0) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  VSTGUI::set_text_options(layout);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, "DejaVu Sans");
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  if (spacing != 0) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(int(spacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout, s, -1);
  int tw, th;
  pango_layout_get_pixel_size(layout, &tw, &th);
  set(cr, c);
  double const left = std::floor(align < 0 ? x : align > 0 ? x + w - tw : x + (w - tw) / 2);
  double const top = std::floor(y + (h - th) / 2);
  cairo_surface_t* target = cairo_get_target(cr);
  VSTGUI::CRect const area = ink_area(cr, layout, left, top);
  std::vector<VSTGUI::CColor> const behind = VSTGUI::surface_pixels(target, area);
  cairo_move_to(cr, left, top);
  pango_cairo_show_layout(cr, layout);
  if (!area.isEmpty()) judge_text(s, behind, VSTGUI::surface_pixels(target, area), VSTGUI::glyphs_not_in_font(layout));
  g_object_unref(layout);
}

// Knob picture of value v in the square (x, y, s).
void knob(cairo_t* cr, palette const& p, double y, double s, double v, bool alt) {
  double const c = s / 2, cy = y + s / 2;
  double const a0 = 0.75 * M_PI, a1 = a0 + 1.5 * M_PI * v, aend = 2.25 * M_PI;
  double const track_r = s / 2 - 2.5, track_w = s >= 36 ? 3.0 : 2.5;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, track_w);
  set(cr, p.dark ? mix(p.base, p.line, 0.6) : mix(p.line, p.raised, 0.2));
  cairo_arc(cr, c, cy, track_r, a0, aend);
  cairo_stroke(cr);
  if (v > 0.004) {
    set(cr, alt ? p.accent2 : p.accent);
    cairo_arc(cr, c, cy, track_r, a0, a1);
    cairo_stroke(cr);
  }
  double const body_r = s / 2 - 6.5;
  if (!alt) {
    // Shadow, body with a soft top light, rim.
    set(cr, hex(0x000000), p.dark ? 0.45 : 0.18);
    cairo_arc(cr, c, cy + 1.2, body_r + 0.8, 0, 2 * M_PI);
    cairo_fill(cr);
    rgb const top = p.dark ? mix(p.raised, hex(0xffffff), 0.10) : p.raised;
    rgb const bottom = p.dark ? mix(p.raised, p.base, 0.55) : mix(p.raised, p.line, 0.35);
    vertical_gradient(cr, cy - body_r, cy + body_r, top, bottom);
    cairo_arc(cr, c, cy, body_r, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    set(cr, p.dark ? hex(0x000000) : p.line, p.dark ? 0.6 : 1.0);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    set(cr, hex(0xffffff), p.dark ? 0.08 : 0.7);
    cairo_arc(cr, c, cy, body_r - 1.0, 1.1 * M_PI, 1.9 * M_PI);
    cairo_stroke(cr);
  } else {
    set(cr, p.dark ? mix(p.raised, p.base, 0.3) : p.raised);
    cairo_arc(cr, c, cy, body_r, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    set(cr, alt ? p.accent2 : p.accent, 0.55);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }
  // Pointer.
  double const dx = std::cos(a1), dy = std::sin(a1);
  cairo_set_line_width(cr, s >= 36 ? 2.2 : 2.0);
  set(cr, p.dark ? p.text : hex(0x202228));
  cairo_move_to(cr, c + dx * body_r * 0.30, cy + dy * body_r * 0.30);
  cairo_line_to(cr, c + dx * (body_r - 1.5), cy + dy * (body_r - 1.5));
  cairo_stroke(cr);
}

void icon(cairo_t* cr, std::string const& name, double x, double y, double w, double h, rgb c) {
  double const side = std::fmin(w, h), cx = x + w / 2, cy = y + h / 2, u = side / 2 - (side < 14 ? 2 : 3);
  set(cr, c);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (name == "previous" || name == "next") {
    double const d = name == "next" ? 1 : -1;
    cairo_move_to(cr, cx - d * u * 0.6, cy - u);
    cairo_line_to(cr, cx + d * u * 0.7, cy);
    cairo_line_to(cr, cx - d * u * 0.6, cy + u);
    cairo_close_path(cr);
    cairo_fill(cr);
  } else if (name == "up" || name == "down") {
    double const d = name == "down" ? 1 : -1;
    cairo_move_to(cr, cx - u, cy - d * u * 0.5);
    cairo_line_to(cr, cx, cy + d * u * 0.6);
    cairo_line_to(cr, cx + u, cy - d * u * 0.5);
    cairo_close_path(cr);
    cairo_fill(cr);
  } else if (name == "eject") {
    cairo_move_to(cr, cx - u, cy + u * 0.15);
    cairo_line_to(cr, cx, cy - u * 0.9);
    cairo_line_to(cr, cx + u, cy + u * 0.15);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, cx - u, cy + u * 0.45, 2 * u, u * 0.45);
    cairo_fill(cr);
  } else if (name == "unload") {
    cairo_move_to(cr, cx - u * 0.75, cy - u * 0.75);
    cairo_line_to(cr, cx + u * 0.75, cy + u * 0.75);
    cairo_move_to(cr, cx + u * 0.75, cy - u * 0.75);
    cairo_line_to(cr, cx - u * 0.75, cy + u * 0.75);
    cairo_stroke(cr);
  } else if (name == "lock") {
    cairo_rectangle(cr, cx - u * 0.8, cy - u * 0.1, u * 1.6, u * 1.1);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy - u * 0.15, u * 0.55, M_PI, 2 * M_PI);
    cairo_stroke(cr);
  } else if (name == "invert") {
    cairo_move_to(cr, cx - u, cy + u * 0.8);
    cairo_curve_to(cr, cx - u * 0.2, cy + u * 0.8, cx + u * 0.2, cy - u * 0.8, cx + u, cy - u * 0.8);
    cairo_stroke(cr);
  } else if (name == "note") {
    cairo_arc(cr, cx - u * 0.35, cy + u * 0.55, u * 0.38, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, cx, cy + u * 0.55);
    cairo_line_to(cr, cx, cy - u * 0.9);
    cairo_line_to(cr, cx + u * 0.6, cy - u * 0.5);
    cairo_stroke(cr);
  } else if (name == "load") {
    cairo_move_to(cr, cx, cy - u);
    cairo_line_to(cr, cx, cy + u * 0.4);
    cairo_move_to(cr, cx - u * 0.6, cy - u * 0.1);
    cairo_line_to(cr, cx, cy + u * 0.5);
    cairo_line_to(cr, cx + u * 0.6, cy - u * 0.1);
    cairo_move_to(cr, cx - u, cy + u);
    cairo_line_to(cr, cx + u, cy + u);
    cairo_stroke(cr);
  } else {
    cairo_arc(cr, cx, cy, u * 0.45, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// A small button face of one picture: raised when off, accent when on.
void button_face(cairo_t* cr, palette const& p, double y, double w, double h, bool on) {
  double const inset = h < 12 ? 0.5 : 1.5;  // the overview's 10-pixel buttons need every pixel for their text
  round_rect(cr, inset, y + inset, w - 2 * inset, h - 2 * inset, h < 12 ? 2.5 : 3.5);
  if (on) set(cr, lit_face(p));
  else vertical_gradient(cr, y, y + h, p.dark ? mix(p.raised, hex(0xffffff), 0.05) : p.raised,
                         p.dark ? p.raised : mix(p.raised, p.line, 0.25));
  cairo_fill_preserve(cr);
  set(cr, on ? mix(lit_face(p), hex(0x000000), 0.25) : (p.dark ? hex(0x000000) : p.line), p.dark && !on ? 0.55 : 1.0);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

// One picture of a table bitmap: its width and height.
struct picture_size {
  double w, h;
};
picture_size picture_of(int offset) {
  for (bitmap_entry const& b : bitmaps)
    if (b.offset == offset) return {double(b.width), double(b.height) / b.pictures};
  return {0, 0};
}

bitmap_entry const& entry_of(int offset) {
  for (bitmap_entry const& b : bitmaps)
    if (b.offset == offset) return b;
  return bitmaps[0];
}

// Where a sub-page whose background is the bitmap lies: the background of the top page that holds its tab view
// and the sub-page's top-left corner on that page; page_background 0 when no sub-page of a top page has it.
struct sub_page_place {
  int page_background = 0;
  int left = 0, top = 0;
};
sub_page_place place_of(int offset) {
  namespace layout = halvane_layout;
  layout::bitmap_sizes const sizes = table_sizes();
  for (layout::page_row const& sub : layout::pages) {
    if (sub.background != offset) continue;
    for (layout::tab_view_row const& tabs : layout::tab_views) {
      if (tabs.id != sub.parent) continue;
      for (layout::page_row const& holder : layout::pages) {
        if (holder.id != tabs.container || holder.parent != layout::tab_view::top) continue;
        layout::rect const r = evaluate(tabs.rect, sizes, {page_width, {}});
        bool const buttons_above = tabs.position == layout::tab_position::top && tabs.tab_buttons != 0;
        return {holder.background, r.left, r.top + (buttons_above ? sizes.get(tabs.tab_buttons).h / 2 : 0)};
      }
    }
  }
  return {};
}

void draw(cairo_t* cr, palette const& p, bitmap_entry const& b);

// What lies behind a picture at (left, top) of the bitmap `behind`: for pictures drawn without alpha blending.
void backdrop(cairo_t* cr, palette const& p, int behind, int left, int top) {
  cairo_save(cr);
  cairo_translate(cr, -left, -top);
  draw(cr, p, entry_of(behind));
  cairo_restore(cr);
}

// The inset panel in columns [x0, x1) of a picture ph high.
void panel_face(cairo_t* cr, palette const& p, double x0, double x1, double ph) {
  round_rect(cr, x0 + 0.5, 0.5, x1 - x0 - 1, ph - 1, 5);
  set(cr, p.inset);
  cairo_fill_preserve(cr);
  set(cr, p.dark ? hex(0x000000) : p.line, p.dark ? 0.5 : 0.9);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Small captions (8 and 9 pixels, mostly of normal weight) show lighter than their ink on the light pages and
// darker on the dark ones, so their ink is darker (lighter) than a caption grey would otherwise be.
rgb caption_colour(palette const& p) { return p.dark ? mix(p.dim, p.text, 0.62) : mix(p.dim, hex(0x000000), 0.7); }

// The signal flow behind the overview's switches: the input splits into the IR1 and IR2 rows (slot on, EQ,
// delay left and right, chorus, stereo/mono and cross), the rows meet in the master row (chorus, post EQ,
// delay) that leads out; the chain runs from IR1's end back into IR2. Everything is placed from the switches'
// own places, so the picture follows them.
void overview_flow(cairo_t* cr, palette const& p) {
  struct box {
    double x, y, w, h;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
  };
  auto at = [](long tag) {
    for (overview_switch const& s : overview_switches)
      if (s.tag == tag) {
        picture_size const size = picture_of(s.bitmap);
        return box{double(s.x), double(s.y), size.w, size.h};
      }
    return box{0, 0, 0, 0};
  };
  rgb const wire = p.dark ? mix(p.line, p.text, 0.25) : mix(p.line, hex(0x000000), 0.2);
  rgb const caption = caption_colour(p);
  double const r1 = at(416).cy(), r2 = at(417).cy(), rm = at(421).cy(), mid = (r1 + r2) / 2;
  double const split = 36, merge = 356, sum = 366, out = 548;

  text(cr, "SIGNAL FLOW", 10, 6, 200, 12, 8, caption, true, 1.5, -1);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  set(cr, wire);
  cairo_move_to(cr, 22, mid);
  cairo_line_to(cr, split, mid);
  cairo_move_to(cr, split, r1);
  cairo_line_to(cr, split, r2);
  for (double row : {r1, r2}) {
    cairo_move_to(cr, split, row);
    cairo_line_to(cr, merge, row);
  }
  cairo_move_to(cr, merge, r1);
  cairo_line_to(cr, merge, r2);
  cairo_move_to(cr, merge, rm);
  cairo_line_to(cr, sum - 5, rm);
  cairo_move_to(cr, sum + 5, rm);
  cairo_line_to(cr, out, rm);
  cairo_stroke(cr);
  cairo_arc(cr, sum, rm, 5, 0, 2 * M_PI);  // the two slots summed
  cairo_move_to(cr, sum - 2.5, rm);
  cairo_line_to(cr, sum + 2.5, rm);
  cairo_move_to(cr, sum, rm - 2.5);
  cairo_line_to(cr, sum, rm + 2.5);
  cairo_stroke(cr);
  text(cr, "In", 4, mid - 6, 18, 12, 8, caption, true, 0, -1);
  text(cr, "Out", out + 3, rm - 6, 30, 12, 8, caption, true, 0, -1);

  // The chain: from the tap after IR1's chorus back round to the switch at IR2's input, dashed.
  box const tap = at(425), in = at(424);
  double const dash[] = {3, 2.5};
  double const back = (r1 + r2) / 2 + 1;
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 1.2);
  cairo_move_to(cr, tap.cx(), tap.y + tap.h);
  cairo_line_to(cr, tap.cx(), back);
  cairo_line_to(cr, in.cx(), back);
  cairo_line_to(cr, in.cx(), in.y);
  cairo_move_to(cr, in.cx(), in.y + in.h);
  cairo_line_to(cr, in.cx(), r2);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_arc(cr, in.cx(), r2, 2, 0, 2 * M_PI);
  cairo_fill(cr);

  auto above = [&](char const* s, box a, box b) { text(cr, s, a.x - 12, a.y - 12, b.x + b.w - a.x + 24, 11, 8, caption, false); };
  auto below = [&](char const* s, box a, box b) {
    text(cr, s, a.x - 12, a.y + a.h + 1, b.x + b.w - a.x + 24, 11, 8, caption, false);
  };
  above("IR1", at(416), at(416));
  above("EQ", at(418), at(418));
  above("Delay", at(428), at(429));
  above("Chorus", at(422), at(422));
  above("Chain", tap, tap);
  below("IR2", at(417), at(417));
  below("EQ", at(419), at(419));
  below("Delay", at(430), at(431));
  below("Chorus", at(423), at(423));
  above("Chorus", at(421), at(421));
  above("Post EQ", at(420), at(420));
  above("Delay", at(426), at(427));
  text(cr, "Chain", in.x - 40, in.y, 37, in.h, 8, caption, false, 0, 1);
  box const master = at(5);
  text(cr, "Output", master.x - 50, master.y, 46, master.h, 8, caption, false, 0, 1);
}

// A caption over each Settings menu, placed from the menus' own places.
void settings_captions(cairo_t* cr, palette const& p) {
  static constexpr char const* captions[settings_page::menu_count] = {
      "Presets tab", "Sample rate", "Latency", "L/R pairing", "IR dialog folder",
      "Knob mode",   "Wet lock",    "Display channels", "Colour scheme"};
  for (settings_page::menu_row const& m : settings_page::menus) {
    picture_size const size = picture_of(m.background);
    double const left = m.left_edge ? m.x : m.x - size.w;
    text(cr, captions[m.which], left, m.y - 14, size.w, 12, 9, caption_colour(p), false);
  }
}

// Headings of the file browser's columns over its first line: the four load radios (IR1-A, IR1-B, IR2-A,
// IR2-B) and the file details, placed from the page's own rows.
void browser_headings(cairo_t* cr, palette const& p) {
  namespace layout = halvane_layout;
  layout::bitmap_sizes const sizes = table_sizes();
  static constexpr char const* slots[layout::browser_page_slots] = {"1A", "1B", "2A", "2B"};
  rgb const caption = caption_colour(p);
  for (layout::browser_row const& r : layout::browser_page)
    if (r.kind == layout::browser_kind::radio && r.line == 0) {
      layout::rect const at = evaluate(r.rect, sizes);
      text(cr, slots[r.column], at.left - 4, at.top - 15, at.width() + 8, 11, 8, caption, true);
    }
  static constexpr char const* details[] = {"kHz", "Bits", "Sec", "Ch"};
  for (size_t c = 1; c < layout::browser_columns.size(); ++c) {
    layout::browser_column const& col = layout::browser_columns[c];
    text(cr, details[c - 1], col.left, layout::browser_line_top - 14, col.width, 11, 8, caption, true, 0, -1);
  }
}

// The envelope's curve controls show only their lowest rows, [3, 8) of each picture: the value boxes above
// cover the rest. The slider's ramp rises as the attack does, sagging as a shaped curve sags; its handle is a bar
// across it; the switch draws the curve sagging (off) or bulging (on, as it turns the curve over), the other
// faint beside it.
void curve_control(cairo_t* cr, palette const& p, look kind, double w, double y, double ph, bool on) {
  double const top = y + 3.5, bottom = y + ph - 0.5;
  rgb const ink = p.dark ? p.text : hex(0x2e3036);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // From the bottom left to the top right of [l, r], sagging or bulging as a shaped envelope segment does.
  auto curve = [&](double l, double r, bool bulging) {
    constexpr int steps = 24;
    for (int i = 0; i <= steps; ++i) {
      double const t = double(i) / steps, rise = bulging ? 1 - std::pow(1 - t, 2.2) : std::pow(t, 2.2);
      double const x = l + t * (r - l), yy = bottom - rise * (bottom - top);
      if (i == 0) cairo_move_to(cr, x, yy);
      else cairo_line_to(cr, x, yy);
    }
  };
  switch (kind) {
    case look::curve_track:
      curve(1, w - 1, false);
      cairo_line_to(cr, w - 1, bottom);
      cairo_close_path(cr);
      set(cr, p.accent, p.dark ? 0.30 : 0.35);
      cairo_fill(cr);
      curve(1, w - 1, false);
      set(cr, ink, 0.9);
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
      break;
    case look::curve_handle:
      round_rect(cr, w / 2 - 1.5, y + 3, 3, ph - 3, 1);
      set(cr, p.accent);
      cairo_fill_preserve(cr);
      set(cr, p.dark ? hex(0xffffff) : hex(0x000000), 0.55);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    default:
      curve(2.5, w - 1, !on);
      set(cr, ink, 0.3);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      curve(2.5, w - 1, on);
      set(cr, on ? (p.dark ? p.accent : mix(p.accent, hex(0x000000), 0.3)) : ink);  // a thin line: darker on light
      cairo_set_line_width(cr, 1.4);
      cairo_stroke(cr);
      break;
  }
}

void draw(cairo_t* cr, palette const& p, bitmap_entry const& b) {
  double const w = b.width, ph = double(b.height) / b.pictures;
  for (int k = 0; k < b.pictures; ++k) {
    double const y = k * ph;
    bool const on = k == 1;
    cairo_save(cr);
    cairo_rectangle(cr, 0, y, w, ph);
    cairo_clip(cr);
    switch (b.kind) {
      case look::window: {
        vertical_gradient(cr, 0, b.height, mix(p.base, p.panel, 0.35), p.base);
        cairo_paint(cr);
        text(cr, "HALVANE", 14, 401, 90, 18, 9, p.dark ? mix(p.dim, p.text, 0.3) : caption_colour(p), true, 2.5);
        break;
      }
      case look::splash: {
        vertical_gradient(cr, 0, ph, hex(0xffffff), hex(0xe9ebef));
        round_rect(cr, 0.5, 0.5, w - 1, ph - 1, 8);
        cairo_fill_preserve(cr);
        set(cr, hex(0xb9bdc6));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_save(cr);
        round_rect(cr, 0.5, 0.5, w - 1, ph - 1, 8);
        cairo_clip(cr);
        rgb const top = shaded_for(mix(p.accent, hex(0x000000), 0.15), white);  // under the white title
        vertical_gradient(cr, 0, 110, top, mix(top, hex(0x000000), 0.35));
        cairo_rectangle(cr, 0, 0, w, 110);
        cairo_fill(cr);
        // Decaying reflections, the picture of a reverb.
        for (int i = 0; i < 28; ++i) {
          double const x = 40 + i * 10.5, amp = 26 * std::exp(-i / 9.0) * (0.6 + 0.4 * std::cos(i * 2.1));
          set(cr, hex(0xffffff), 0.18 + 0.25 * std::exp(-i / 12.0));
          cairo_rectangle(cr, x, 104 - amp, 4, amp);
          cairo_fill(cr);
        }
        cairo_restore(cr);
        text(cr, "Halvane", 0, 12, w, 40, 30, hex(0xffffff), true, 1);
        text(cr, "CONVOLUTION REVERB", 0, 50, w, 20, 10, hex(0xffffff), false, 3);
        break;
      }
      case look::knob: knob(cr, p, y, w, k / double(b.pictures - 1), false); break;
      case look::knob_alt: knob(cr, p, y, w, k / double(b.pictures - 1), true); break;
      case look::knob_plate:
        set(cr, p.dark ? hex(0x000000) : p.line, 0.12);
        cairo_arc(cr, w / 2, ph / 2, w / 2 - 0.5, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      case look::band_switch: {
        button_face(cr, p, y, w, ph, false);
        set(cr, p.accent);
        cairo_set_line_width(cr, 1.6);
        double const l = 6, r = w - 6, mid = y + ph / 2, amp = ph * 0.22;
        cairo_move_to(cr, l, mid + (k == 0 ? -amp : k == 2 ? amp : 0));
        if (k == 1) {
          cairo_curve_to(cr, l + 6, mid, w / 2 - 5, mid - 2 * amp, w / 2, mid - 2 * amp);
          cairo_curve_to(cr, w / 2 + 5, mid - 2 * amp, r - 6, mid, r, mid);
        } else {
          double const from = k == 0 ? -amp : amp, to = -from;
          cairo_curve_to(cr, w / 2 - 2, mid + from, w / 2 + 2, mid + to, r, mid + to);
        }
        cairo_stroke(cr);
        break;
      }
      case look::pill: {
        bool const small = w < 24;
        double const px = small ? 1.5 : 3, pw = w - 2 * px, phh = small ? 10 : 12, py = y + (ph - phh) / 2;
        round_rect(cr, px, py, pw, phh, phh / 2);
        set(cr, on ? p.accent : (p.dark ? mix(p.base, p.raised, 0.4) : mix(p.line, p.raised, 0.3)));
        cairo_fill_preserve(cr);
        set(cr, p.dark ? hex(0x000000) : p.line, on ? 0.2 : 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        double const kx = on ? px + pw - phh / 2 : px + phh / 2;
        set(cr, hex(0x000000), 0.3);
        cairo_arc(cr, kx, py + phh / 2 + 0.6, phh / 2 - 1.5, 0, 2 * M_PI);
        cairo_fill(cr);
        set(cr, on ? hex(0xffffff) : (p.dark ? mix(p.text, p.dim, 0.5) : hex(0xffffff)));
        cairo_arc(cr, kx, py + phh / 2, phh / 2 - 2, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      }
      case look::led:
      case look::lamp: {
        double const r = w / 2 - (b.kind == look::lamp ? 1.5 : 2.0);
        rgb const lit = b.kind == look::lamp ? hex(0xffb02e) : p.accent;
        if (on) {
          cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, y + ph / 2, 0, w / 2, y + ph / 2, w / 2);
          cairo_pattern_add_color_stop_rgba(glow, 0, lit.r, lit.g, lit.b, 0.55);
          cairo_pattern_add_color_stop_rgba(glow, 1, lit.r, lit.g, lit.b, 0);
          cairo_set_source(cr, glow);
          cairo_paint(cr);
          cairo_pattern_destroy(glow);
        }
        cairo_arc(cr, w / 2, y + ph / 2, r, 0, 2 * M_PI);
        set(cr, on ? lit : (p.dark ? mix(p.base, p.raised, 0.5) : mix(p.line, p.raised, 0.2)));
        cairo_fill_preserve(cr);
        set(cr, p.dark ? hex(0x000000) : p.line, on ? 0.25 : 0.7);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (on) {
          set(cr, hex(0xffffff), 0.55);
          cairo_arc(cr, w / 2 - r * 0.3, y + ph / 2 - r * 0.3, r * 0.3, 0, 2 * M_PI);
          cairo_fill(cr);
        }
        break;
      }
      case look::radio: {
        double const r = w / 2 - 1.5;
        cairo_arc(cr, w / 2, y + ph / 2, r, 0, 2 * M_PI);
        set(cr, p.dark ? mix(p.base, p.raised, 0.5) : p.raised);
        cairo_fill_preserve(cr);
        set(cr, on ? p.accent : (p.dark ? p.line : mix(p.line, hex(0x000000), 0.1)));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        if (on) {
          set(cr, p.accent);
          cairo_arc(cr, w / 2, y + ph / 2, r - 2.6, 0, 2 * M_PI);
          cairo_fill(cr);
        }
        break;
      }
      case look::text_button:
        button_face(cr, p, y, w, ph, on);
        text(cr, b.label, 0, y, w, ph, ph >= 18 ? 10 : ph >= 12 ? 9 : 6.5,
             on ? on_accent(p) : (p.dark ? p.text : hex(0x303238)), ph < 12);
        break;
      case look::icon_button:
        if (ph >= 12) {
          button_face(cr, p, y, w, ph, on);
          icon(cr, b.label, 0, y, w, ph, on ? on_accent(p) : (p.dark ? p.text : hex(0x3a3d44)));
        } else {
          icon(cr, b.label, 0, y, w, ph, on ? p.accent : (p.dark ? p.text : hex(0x3a3d44)));  // bare, no face
        }
        break;
      case look::glow:
        round_rect(cr, 0, y, w, ph, ph / 2);
        set(cr, on ? p.accent : (p.dark ? p.line : p.line), on ? 1.0 : 0.35);
        cairo_fill(cr);
        break;
      case look::menu_box:
      case look::page_menu: {
        round_rect(cr, 0.5, y + 0.5, w - 1, ph - 1, 3);
        set(cr, p.dark ? hex(0x000000) : hex(0xf4f3f4), p.dark ? 0.55 : 1.0);
        cairo_fill_preserve(cr);
        set(cr, p.dark ? p.line : p.line);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        set(cr, p.dark ? p.text : hex(0x3a3d44), 0.85);
        if (b.kind == look::menu_box) {
          double const cx = w - 8, cy = y + ph / 2;
          cairo_move_to(cr, cx - 3, cy - 1.5);
          cairo_line_to(cr, cx, cy + 1.5);
          cairo_line_to(cr, cx + 3, cy - 1.5);
          cairo_set_line_width(cr, 1.3);
          cairo_stroke(cr);
        } else {
          for (int i = -1; i <= 1; ++i) {
            cairo_rectangle(cr, w / 2 - 5, y + ph / 2 + i * 3.5 - 0.6, 10, 1.3);
            cairo_fill(cr);
          }
        }
        break;
      }
      case look::tab:
        if (on) {
          cairo_new_sub_path(cr);
          cairo_arc(cr, w - 5.5, y + 5.5, 5, -M_PI / 2, 0);
          cairo_line_to(cr, w - 0.5, y + ph);
          cairo_line_to(cr, 0.5, y + ph);
          cairo_arc(cr, 5.5, y + 5.5, 5, M_PI, 1.5 * M_PI);
          cairo_close_path(cr);
          set(cr, p.panel);
          cairo_fill(cr);
          // Sides and top only: the tab runs into its page.
          cairo_move_to(cr, 0.5, y + ph);
          cairo_arc(cr, 5.5, y + 5.5, 5, M_PI, 1.5 * M_PI);
          cairo_arc(cr, w - 5.5, y + 5.5, 5, -M_PI / 2, 0);
          cairo_line_to(cr, w - 0.5, y + ph);
          set(cr, p.line, 0.9);
          cairo_set_line_width(cr, 1);
          cairo_stroke(cr);
        } else if (p.dark) {
          set(cr, p.line, 0.8);
          cairo_rectangle(cr, w - 1, y + 6, 1, ph - 11);
          cairo_fill(cr);
        } else {
          // The light schemes title their other tabs in a light grey: a slate tab carries it.
          cairo_new_sub_path(cr);
          cairo_arc(cr, w - 6.5, y + 6.5, 5, -M_PI / 2, 0);
          cairo_line_to(cr, w - 1.5, y + ph);
          cairo_line_to(cr, 1.5, y + ph);
          cairo_arc(cr, 6.5, y + 6.5, 5, M_PI, 1.5 * M_PI);
          cairo_close_path(cr);
          vertical_gradient(cr, y + 1, y + ph, mix(slate, hex(0xffffff), 0.08), slate);
          cairo_fill(cr);
        }
        break;
      case look::sub_tab:
        round_rect(cr, 1.5, y + 2.5, w - 3, ph - 5, 4);
        if (on && !p.dark) {
          set(cr, p.accent);  // black title
          cairo_fill(cr);
        } else if (on) {
          // Light title: a raised face marked by the accent, which is too bright to carry it.
          set(cr, p.raised);
          cairo_fill_preserve(cr);
          set(cr, p.accent);
          cairo_set_line_width(cr, 1.2);
          cairo_stroke(cr);
          cairo_rectangle(cr, 5, y + ph - 5.5, w - 10, 1.6);
          cairo_fill(cr);
        } else {
          // Other titles are a mid grey (light schemes) or a dim blue (dark ones): dark faces carry both.
          set(cr, p.dark ? hex(0x08090b) : slate);
          cairo_fill_preserve(cr);
          set(cr, p.dark ? p.line : slate);
          cairo_set_line_width(cr, 1);
          cairo_stroke(cr);
        }
        break;
      case look::page:
      case look::settings:
      case look::browser:
        vertical_gradient(cr, 0, ph, mix(p.panel, hex(0xffffff), p.dark ? 0.02 : 0.3), p.panel);
        round_rect(cr, 0.5, 0.5, w - 1, ph - 1, 6);
        cairo_fill_preserve(cr);
        set(cr, p.line, 0.9);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (b.kind == look::settings) settings_captions(cr, p);
        if (b.kind == look::browser) browser_headings(cr, p);
        break;
      case look::panel: {
        // A sub-page's panel leaves its page's frame line (column 0 and the last) uncovered.
        sub_page_place const at = place_of(b.offset);
        double const x0 = at.page_background ? std::fmax(0, 1 - at.left) : 0;
        double const x1 = at.page_background ? std::fmin(w, page_width - 1 - at.left) : w;
        panel_face(cr, p, x0, x1, ph);
        break;
      }
      case look::band_panel: {
        sub_page_place const at = place_of(b.offset);
        backdrop(cr, p, at.page_background, at.left, at.top);
        panel_face(cr, p, 0, picture_of(192).w, ph);
        break;
      }
      case look::display_panel:
        backdrop(cr, p, 130, display_area_left, display_area_top);
        panel_face(cr, p, 0, w, ph);
        break;
      case look::overview:
        panel_face(cr, p, 0, w, ph);
        overview_flow(cr, p);
        break;
      case look::meter_on:
      case look::meter_off: {
        int const segments = int(ph / 3);
        for (int i = 0; i < segments; ++i) {
          double const t = double(i) / (segments - 1);  // 0 at the bottom
          rgb const c = t > 0.85 ? hex(0xff4d4d) : t > 0.65 ? hex(0xffc233) : hex(0x3ddc84);
          set(cr, b.kind == look::meter_on ? c : mix(c, p.base, p.dark ? 0.82 : 0.7));
          cairo_rectangle(cr, 0, y + ph - (i + 1) * 3, w, 2);
          cairo_fill(cr);
        }
        break;
      }
      case look::track: {
        bool const vertical = std::string(b.label) == "vertical";
        if (vertical) round_rect(cr, w / 2 - 2, 1, 4, ph - 2, 2);
        else round_rect(cr, 1, ph / 2 - 2, w - 2, 4, 2);
        set(cr, p.dark ? hex(0x000000) : mix(p.line, p.raised, 0.2), p.dark ? 0.6 : 1.0);
        cairo_fill_preserve(cr);
        set(cr, p.line, 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
      }
      case look::handle:
        round_rect(cr, 0.5, y + 0.5, w - 1, ph - 1, 2.5);
        vertical_gradient(cr, y, y + ph, hex(0xf4f5f7), hex(0xc9ccd3));
        cairo_fill_preserve(cr);
        set(cr, hex(0x000000), 0.45);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        set(cr, p.accent);
        if (std::string(b.label) == "vertical") cairo_rectangle(cr, 2, y + ph / 2 - 1, w - 4, 2);
        else cairo_rectangle(cr, w / 2 - 1, y + 3, 2, ph - 6);
        cairo_fill(cr);
        break;
      case look::line_icons: {
        rgb const c = p.dark ? p.text : hex(0x3a3d44);
        set(cr, c, 0.9);
        cairo_set_line_width(cr, 1.2);
        double const l = 2, r = w - 2, t = y + 3, bt = y + ph - 3;
        if (k == 0) {  // folder
          cairo_move_to(cr, l, bt);
          cairo_line_to(cr, l, t + 1);
          cairo_line_to(cr, l + 4, t + 1);
          cairo_line_to(cr, l + 5.5, t + 2.5);
          cairo_line_to(cr, r, t + 2.5);
          cairo_line_to(cr, r, bt);
          cairo_close_path(cr);
          set(cr, p.accent, 0.85);
          cairo_fill(cr);
        } else if (k == 1) {  // file
          cairo_move_to(cr, l + 1.5, t);
          cairo_line_to(cr, r - 4, t);
          cairo_line_to(cr, r - 1.5, t + 2.5);
          cairo_line_to(cr, r - 1.5, bt);
          cairo_line_to(cr, l + 1.5, bt);
          cairo_close_path(cr);
          cairo_stroke(cr);
          cairo_move_to(cr, l + 3.5, (t + bt) / 2 + 1);
          for (int i = 0; i < 5; ++i) cairo_line_to(cr, l + 3.5 + i * 1.3, (t + bt) / 2 + 1 + (i % 2 ? -2.5 : 2.0));
          cairo_stroke(cr);
        } else {  // parent: an arrow up and left
          cairo_move_to(cr, r - 1, bt);
          cairo_line_to(cr, r - 1, t + 4);
          cairo_line_to(cr, l + 2, t + 4);
          cairo_move_to(cr, l + 5, t + 1);
          cairo_line_to(cr, l + 2, t + 4);
          cairo_line_to(cr, l + 5, t + 7);
          cairo_stroke(cr);
        }
        break;
      }
      case look::topology: {
        rgb const c = p.dark ? p.text : hex(0x3a3d44);
        cairo_set_line_width(cr, 1.3);
        double const in_x = 10, out_x = w - 10, top = y + 11, bot = y + ph - 11;
        auto box = [&](double bx, double by) {
          round_rect(cr, bx - 10, by - 5, 20, 10, 2);
          set(cr, p.accent, 0.9);
          cairo_fill(cr);
        };
        set(cr, c, 0.8);
        for (double row : {top, bot}) {
          cairo_move_to(cr, in_x, row);
          cairo_line_to(cr, out_x, row);
        }
        if (k == 2 || k == 3) {  // cross paths
          cairo_move_to(cr, in_x + 12, top);
          cairo_line_to(cr, w / 2 + 20, bot);
          cairo_move_to(cr, in_x + 12, bot);
          cairo_line_to(cr, w / 2 + 20, top);
        }
        cairo_stroke(cr);
        box(w / 2 - (k == 1 ? 14 : 0), top);
        box(w / 2 - (k == 1 ? 14 : 0), bot);
        if (k == 1) {
          box(w / 2 + 14, top);
          box(w / 2 + 14, bot);
        }
        if (k == 3) box(w / 2 + 30, (top + bot) / 2);
        break;
      }
      case look::curve_track:
      case look::curve_handle:
      case look::curve_switch: curve_control(cr, p, b.kind, w, y, ph, on); break;
      case look::pane_button: {
        cairo_new_sub_path(cr);
        cairo_move_to(cr, 0.5, y + 0.5);
        cairo_line_to(cr, w - 0.5, y + 0.5);
        cairo_arc(cr, w - 4.5, y + ph - 4.5, 4, 0, M_PI / 2);
        cairo_arc(cr, 4.5, y + ph - 4.5, 4, M_PI / 2, M_PI);
        cairo_close_path(cr);
        set(cr, p.panel);
        cairo_fill_preserve(cr);
        set(cr, p.line);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        set(cr, p.dark ? p.text : hex(0x3a3d44), 0.85);
        cairo_move_to(cr, w / 2 - 4, y + ph / 2 - 1.5);
        cairo_line_to(cr, w / 2, y + ph / 2 + 2);
        cairo_line_to(cr, w / 2 + 4, y + ph / 2 - 1.5);
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
        break;
      }
    }
    cairo_restore(cr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::string const folder = argv[1];
  // The page captions go through the kit's text drawing, which reports them as drawn.
  VSTGUI::CDrawContext::setTextObserver(
      [](VSTGUI::drawn_text const& t) { judge_text(t.text.c_str(), t.behind, t.drawn, t.foreign_glyphs); });
  int written = 0;
  for (int scheme = 0; scheme < scheme_count; ++scheme) {
    palette const p = scheme_palette(scheme);
    for (bitmap_entry const& b : bitmaps) {
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.width, b.height);
      cairo_t* cr = cairo_create(image);
      char name[32];
      std::snprintf(name, sizeof name, "/bmp%05d.png", scheme * scheme_stride + b.offset);
      drawing = name + 1;
      draw(cr, p, b);
      cairo_destroy(cr);
      draw_page_captions(image, scheme, b);
      cairo_status_t const status = cairo_surface_write_to_png(image, (folder + name).c_str());
      cairo_surface_destroy(image);
      if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s%s: %s\n", folder.c_str(), name, cairo_status_to_string(status));
        return 1;
      }
      ++written;
    }
  }
  if (unreadable_texts > 0) {
    std::fprintf(stderr, "%d texts too faint for what they are drawn over\n", unreadable_texts);
    return 1;
  }
  std::printf("%d bitmaps in %s\n", written, folder.c_str());
  return 0;
}
