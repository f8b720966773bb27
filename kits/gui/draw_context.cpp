/*
 * Turns drawing calls into cairo paths and Pango layouts on one target surface. Shapes are moved
 * by the context's offset, filled first and framed afterwards, so the frame lies on top of the
 * fill. Measuring and drawing text share one layout builder, so a width measured for fitting
 * matches what is drawn as long as font, size and weight stay the same. The clip is held in
 * surface pixels and mirrored into cairo. An offscreen context brings its own image, which can be
 * copied to another context, read pixel by pixel or saved.
 */
#include "kits/gui/draw_context.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "kits/gui/text_contrast.h"

namespace VSTGUI {

namespace {

// DejaVu Sans comes with the fonts-dejavu-core package, its condensed faces with fonts-dejavu-extra.
constexpr CFontDesc system_font{"DejaVu Sans", 12, false};
constexpr CFontDesc font_very_big{"DejaVu Sans", 18, false};
constexpr CFontDesc font_big{"DejaVu Sans", 14, false};
constexpr CFontDesc font_normal{"DejaVu Sans", 12, false};
// The small sizes are condensed so that values fit the narrow boxes under the knobs.
constexpr CFontDesc font_small{"DejaVu Sans Condensed", 11, false};
constexpr CFontDesc font_smaller{"DejaVu Sans Condensed", 10, false};
constexpr CFontDesc font_very_small{"DejaVu Sans Condensed", 9, false};

double channel(uint8_t v) { return v / 255.0; }

// One observer serves all contexts. As a function-local static it is built on first use, so it can
// be set from other static initialisers; the returned reference lets setTextObserver replace it in
// place.
std::function<void(drawn_text const&)>& text_observer() {
  static std::function<void(drawn_text const&)> observer;
  return observer;
}

}  // namespace

void CDrawContext::setTextObserver(std::function<void(drawn_text const&)> observer) {
  text_observer() = std::move(observer);
}

// These pointers refer to the constants above, so they stay valid for the whole run and nobody
// frees them.
CFontRef const kSystemFont = &system_font;
CFontRef const kNormalFontVeryBig = &font_very_big;
CFontRef const kNormalFontBig = &font_big;
CFontRef const kNormalFont = &font_normal;
CFontRef const kNormalFontSmall = &font_small;
CFontRef const kNormalFontSmaller = &font_smaller;
CFontRef const kNormalFontVerySmall = &font_very_small;

// Null gives an empty string. GLib returns a newly allocated copy, which has to go back through
// g_free once std::string has taken its bytes.
std::string sanitize_utf8(char const* text) {
  if (text == nullptr) return {};
  gchar* valid = g_utf8_make_valid(text, -1);
  std::string out(valid);
  g_free(valid);
  return out;
}

// cairo_create takes its own reference to the surface, which cairo_destroy in the destructor gives
// back. The clip is reset here so that clip_ and cairo's clip agree from the start.
CDrawContext::CDrawContext(cairo_surface_t* surface)
    : surface_(surface), cr_(cairo_create(surface)), font_(kNormalFont), font_size_(kNormalFont->size) {
  resetClipRect();
}

CDrawContext::~CDrawContext() { cairo_destroy(cr_); }

// Null falls back to kNormalFont, and a size of 0 or less to the size in the description. font_
// has to be set first because the next two lines read it. The bold flag can add weight but not
// remove it: a font described as bold stays bold when false is passed.
void CDrawContext::setFont(CFontRef font, int size, bool bold) {
  font_ = font != nullptr ? font : kNormalFont;
  font_size_ = size > 0 ? size : font_->size;
  font_bold_ = bold || font_->bold;
}

// Cairo reports pixel dimensions for image surfaces only, so for another kind of surface the width
// and height come back as 0, meaning unknown rather than empty.
CCoord CDrawContext::getSurfaceWidth() const {
  return cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE ? cairo_image_surface_get_width(surface_) : 0;
}

CCoord CDrawContext::getSurfaceHeight() const {
  return cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE ? cairo_image_surface_get_height(surface_) : 0;
}

void CDrawContext::setClipRect(CRect const& clip) {
  clip_ = clip;
  applyClip();
}

void CDrawContext::resetClipRect() {
  // Large enough for any window; image surfaces clip to their own extent anyway.
  clip_ = CRect(-(1 << 20), -(1 << 20), 1 << 20, 1 << 20);
  applyClip();
}

// cairo_clip can only shrink the current clip by intersecting with it, so the old one is reset
// first; without that a larger rectangle could not take effect. The offset is not added, as clip_
// is already in surface pixels.
void CDrawContext::applyClip() {
  cairo_reset_clip(cr_);
  cairo_rectangle(cr_, double(clip_.left), double(clip_.top), double(clip_.width()), double(clip_.height()));
  cairo_clip(cr_);
}

void CDrawContext::setSource(CColor color) {
  cairo_set_source_rgba(cr_, channel(color.red), channel(color.green), channel(color.blue), channel(color.alpha));
}

// The draw mode decides about smooth edges unless the caller forces them, as drawRoundRect does
// because its corners need them.
void CDrawContext::setAntialias(bool forced_on) {
  cairo_set_antialias(cr_, forced_on || draw_mode_ == kAntiAliasing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// The pen is stored with the offset already added, so a later setOffset does not move it, and
// lineTo adds the offset to its new end point only.
void CDrawContext::moveTo(CPoint p) { pen_ = CPoint(p.x + offset_.x, p.y + offset_.y); }

void CDrawContext::lineTo(CPoint p) {
  CPoint to(p.x + offset_.x, p.y + offset_.y);
  setAntialias(false);
  setSource(frame_color_);
  cairo_set_line_width(cr_, double(line_width_));
  // A square cap reaches half a line width past each end, so both end pixels are covered. A
  // one-pixel line from x = 2 to x = 5 runs from 2.5 to 5.5 and, with its caps, fills columns 2 to
  // 5.
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
  // Pixel centres, so that a one-pixel line covers exactly one row or column.
  cairo_move_to(cr_, pen_.x + 0.5, pen_.y + 0.5);
  cairo_line_to(cr_, to.x + 0.5, to.y + 0.5);
  cairo_stroke(cr_);
  pen_ = to;
}

void CDrawContext::drawLine(CPoint from, CPoint to) {
  moveTo(from);
  lineTo(to);
}

void CDrawContext::drawPoint(CPoint p, CColor color) {
  setSource(color);
  cairo_rectangle(cr_, double(p.x + offset_.x), double(p.y + offset_.y), 1.0, 1.0);
  cairo_fill(cr_);
}

// The frame stays inside the rectangle: its path is inset by half the line width. With left 10,
// width 20 and line width 1 the path runs from 10.5 to 29.5, so the stroke covers columns 10 and
// 29. The max calls keep the size from going negative when the line is thicker than the rectangle.
void CDrawContext::drawRect(CRect const& rect, CDrawStyle style) {
  if (rect.isEmpty()) return;
  double const l = double(rect.left + offset_.x), t = double(rect.top + offset_.y);
  double const w = double(rect.width()), h = double(rect.height());
  setAntialias(false);
  if (style != kDrawStroked) {
    setSource(fill_color_);
    cairo_rectangle(cr_, l, t, w, h);
    cairo_fill(cr_);
  }
  if (style != kDrawFilled) {
    double const lw = double(line_width_);
    setSource(frame_color_);
    cairo_set_line_width(cr_, lw);
    cairo_rectangle(cr_, l + lw / 2, t + lw / 2, std::max(0.0, w - lw), std::max(0.0, h - lw));
    cairo_stroke(cr_);
  }
}

void CDrawContext::drawEllipse(CRect const& rect, CDrawStyle style) {
  if (rect.isEmpty()) return;
  double const cx = rect.left + offset_.x + rect.width() / 2.0, cy = rect.top + offset_.y + rect.height() / 2.0;
  setAntialias(false);
  // Builds a unit circle under a scaled matrix. The matrix is restored before the stroke, since
  // otherwise the line width would be scaled too and turn uneven. Radii stop at 0.1 because a
  // scale of zero cannot be inverted and would put the cairo context into an error state.
  auto path = [&](double inset) {
    double const rx = std::max(0.1, rect.width() / 2.0 - inset), ry = std::max(0.1, rect.height() / 2.0 - inset);
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr_);
  };
  if (style != kDrawStroked) {
    setSource(fill_color_);
    path(0);
    cairo_fill(cr_);
  }
  if (style != kDrawFilled) {
    setSource(frame_color_);
    cairo_set_line_width(cr_, double(line_width_));
    path(line_width_ / 2.0);
    cairo_stroke(cr_);
  }
}

// Needs at least two points. With a frame, all points move to pixel centres, and a fill drawn
// along with it moves too so that the two match; a plain fill keeps the exact corners. The outline
// is left open, so a caller who wants the last edge drawn repeats the first point.
void CDrawContext::drawPolygon(CPoint const* points, int count, CDrawStyle style) {
  if (points == nullptr || count < 2) return;
  setAntialias(false);
  double const half = style == kDrawFilled ? 0.0 : 0.5;
  auto path = [&] {
    cairo_move_to(cr_, points[0].x + offset_.x + half, points[0].y + offset_.y + half);
    for (int i = 1; i < count; ++i) cairo_line_to(cr_, points[i].x + offset_.x + half, points[i].y + offset_.y + half);
  };
  if (style != kDrawStroked) {
    setSource(fill_color_);
    path();
    cairo_close_path(cr_);
    cairo_fill(cr_);
  }
  if (style != kDrawFilled) {
    setSource(frame_color_);
    cairo_set_line_width(cr_, double(line_width_));
    path();
    cairo_stroke(cr_);
  }
}

void CDrawContext::drawRoundRect(CRect const& rect, double radius, CDrawStyle style) {
  if (rect.isEmpty()) return;
  setAntialias(true);
  auto path = [&](double inset) {
    double const l = rect.left + offset_.x + inset, t = rect.top + offset_.y + inset;
    double const r = rect.right + offset_.x - inset, b = rect.bottom + offset_.y - inset;
    // The radius is limited to half the shorter side so that opposite corners do not overlap: a 20
    // x 10 rectangle with radius 8 gets 5. A negative radius, or an inset larger than the
    // rectangle, ends at 0 and gives square corners.
    double const rad = std::max(0.0, std::min({radius, (r - l) / 2, (b - t) / 2}));
    // Starts without a current point; cairo_arc would otherwise draw a line from there to the
    // first corner. The four arcs go clockwise from the top right, and cairo joins them with the
    // straight sides.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, r - rad, t + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr_, r - rad, b - rad, rad, 0, M_PI / 2);
    cairo_arc(cr_, l + rad, b - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr_, l + rad, t + rad, rad, M_PI, 1.5 * M_PI);
    cairo_close_path(cr_);
  };
  if (style != kDrawStroked) {
    setSource(fill_color_);
    path(0);
    cairo_fill(cr_);
  }
  if (style != kDrawFilled) {
    setSource(frame_color_);
    cairo_set_line_width(cr_, double(line_width_));
    path(line_width_ / 2.0);
    cairo_stroke(cr_);
  }
}

// The options are set on the layout's Pango context, which copies them, so they can be destroyed
// here. The layout has to be told that its context changed, or it may keep measurements made with
// the earlier options.
void set_text_options(PangoLayout* layout) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  pango_layout_context_changed(layout);
  cairo_font_options_destroy(options);
}

namespace {

// The text must already be valid UTF-8. The caller owns the returned layout and releases it with
// g_object_unref.
PangoLayout* make_layout(cairo_t* cr, std::string const& text, CFontRef font, int size, bool bold) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  set_text_options(layout);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font->family);
  // An absolute size is in device units rather than points, so the resolution setting does not
  // change it: size 12 becomes 12 * 1024 Pango units, 12 pixels.
  pango_font_description_set_absolute_size(desc, double(size) * PANGO_SCALE);
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  // Keeps line breaks in the text from starting new paragraphs, so they do not add lines to the
  // layout.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, text.c_str(), int(text.size()));
  return layout;
}

}  // namespace

// Places the text by its logical box, then corrects by its ink box, the pixels the glyphs really
// cover. Drawing is clipped to rect as well as to the context's clip, so a text too large for its
// box is cut at the edges.
void CDrawContext::drawString(char const* utf8, CRect const& rect, CHoriTxtAlign align) {
  if (utf8 == nullptr || *utf8 == '\0' || rect.isEmpty()) return;
  std::string const text = sanitize_utf8(utf8);
  PangoLayout* layout = make_layout(cr_, text, font_, font_size_, font_bold_);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  double const l = double(rect.left + offset_.x), t = double(rect.top + offset_.y);
  double x = l;
  // Rounding down keeps the start on a whole pixel: a text 33 wide in a box of 50 starts at 8, not
  // 8.5. A text wider than the box gets a negative start and sticks out on both sides.
  if (align == kCenterText) x = l + std::floor((rect.width() - logical.width) / 2.0);
  else if (align == kRightText) x = l + double(rect.width() - logical.width);
  double y = t + std::floor((rect.height() - logical.height) / 2.0);
  // Glyphs that reach past a side of their rectangle (a "T" overhangs its start, digits rise above a box lower
  // than a line) move in, so that nothing of a text that fits is cut.
  auto move_in = [](double from, int size, double start, CCoord length) {
    // Ink larger than the box stays where it is, since no shift could show all of it. Otherwise
    // the result is the shift needed: for a box from 10 to 30, ink of size 12 starting at 8 moves
    // by 2, and starting at 20 it moves by -2.
    if (size > length) return 0.0;
    if (from < start) return start - from;
    return std::min(0.0, start + double(length) - (from + size));
  };
  x += move_in(x - logical.x + ink.x, ink.width, l, rect.width());
  y += move_in(y + ink.y, ink.height, t, rect.height());
  // Reading pixels back is costly, so it is done only when an observer is set and the text has
  // visible ink.
  bool const observed = text_observer() && ink.width > 0 && ink.height > 0;
  CRect whole, shown;
  std::vector<CColor> behind;
  if (observed) {
    CCoord const left = CCoord(x - logical.x) + ink.x, top = CCoord(y) + ink.y;
    whole = CRect(left, top, left + ink.width, top + ink.height);
    shown = whole;
    shown.bound(CRect(CCoord(l), CCoord(t), CCoord(l) + rect.width(), CCoord(t) + rect.height())).bound(clip_);
    // Has to be read before the glyphs are drawn; the same rectangle is read again afterwards so
    // that the two lists match pixel by pixel.
    behind = surface_pixels(surface_, shown);
  }
  cairo_save(cr_);
  cairo_rectangle(cr_, l, t, double(rect.width()), double(rect.height()));
  cairo_clip(cr_);
  setSource(font_color_);
  cairo_move_to(cr_, x - logical.x, y);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  if (observed) {
    std::vector<CColor> const drawn = surface_pixels(surface_, shown);
    // The report refers to local variables of this call, so an observer that wants to keep the
    // text or the pixels has to copy them. The layout is still needed here to count foreign glyphs
    // and is released afterwards.
    text_observer()({*this, text, font_color_, whole, shown, behind, drawn, glyphs_not_in_font(layout)});
  }
  g_object_unref(layout);
}

// With "Gain" followed by three blanks and kept_blanks 1, the text may shrink from 7 to 5
// characters before the font size is touched. A text still too wide at the smallest size is
// returned anyway. The reduced size lasts until the next setFont, so the result should be drawn
// before the font is set again.
std::string CDrawContext::fitString(char const* utf8, CCoord width, int smallest_size, size_t kept_blanks) {
  std::string text = utf8 != nullptr ? utf8 : "";
  size_t const letters = text.find_last_not_of(' ') + 1;  // 0 for a text of blanks only
  while (text.size() > letters + kept_blanks && getStringWidth(text.c_str()) > width) text.pop_back();
  while (font_size_ > smallest_size && getStringWidth(text.c_str()) > width) --font_size_;
  return text;
}

std::string CDrawContext::truncateString(char const* utf8, CCoord width, bool at_start) {
  std::string const text = sanitize_utf8(utf8);
  if (getStringWidth(text.c_str()) <= width) return text;
  std::vector<size_t> starts;  // byte offset of each character
  // Cutting at these offsets keeps characters of several bytes whole.
  for (char const* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) starts.push_back(size_t(p - text.c_str()));
  size_t const n = starts.size();
  auto cut = [&](size_t kept) {  // `kept` characters and the ellipsis, without blanks beside it
    std::string const ellipsis = "\u2026";
    if (at_start) {
      // Keeping no characters is handled apart because starts[n] lies past the end of the list. A
      // rest made of blanks only is erased completely, which leaves the bare ellipsis.
      std::string rest = text.substr(kept == 0 ? text.size() : starts[n - kept]);
      return ellipsis + rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
    }
    std::string rest = text.substr(0, kept == n ? text.size() : starts[kept]);
    return rest.erase(rest.find_last_not_of(' ') + 1) + ellipsis;
  };
  // The most characters that fit with the ellipsis; the ellipsis alone when none do.
  size_t fits = 0, too_many = n;
  // Binary search between a count that fits, or 0, and one known to be too many. With 8 characters
  // it tries 4, then 6 if 4 fits, then 5 if 6 does not, and stops once the two counts are
  // neighbours. It assumes that more characters make a wider text.
  while (too_many - fits > 1) {
    size_t const kept = (fits + too_many) / 2;
    if (getStringWidth(cut(kept).c_str()) <= width) fits = kept;
    else too_many = kept;
  }
  return cut(fits);
}

// Returns the logical width, which includes the space around the glyphs and can differ from the
// inked pixels. Each call builds and frees a layout, which the loops in fitString and
// truncateString pay for on every step.
CCoord CDrawContext::getStringWidth(char const* utf8) {
  if (utf8 == nullptr || *utf8 == '\0') return 0;
  PangoLayout* layout = make_layout(cr_, sanitize_utf8(utf8), font_, font_size_, font_bold_);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return logical.width;
}

namespace {

// Sizes are clamped to 0..32768 before narrowing to int, so a negative size gives an empty image.
cairo_surface_t* new_image(CCoord width, CCoord height) {
  int const w = int(std::clamp<CCoord>(width, 0, 1 << 15)), h = int(std::clamp<CCoord>(height, 0, 1 << 15));
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

}  // namespace

// The members take their size from the surface itself, so getWidth and getHeight can differ from
// the arguments when those were clamped.
COffscreenContext::COffscreenContext(CCoord width, CCoord height, CColor background)
    : CDrawContext(new_image(width, height)),
      width_(cairo_image_surface_get_width(surface_)),
      height_(cairo_image_surface_get_height(surface_)) {
  cairo_surface_destroy(surface_);  // the cairo context keeps the image alive from here on
  cairo_save(cr_);
  // Writes the background including its alpha in place of what is there, rather than blending it.
  // The restore brings back normal blending for later drawing.
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  setSource(background);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

COffscreenContext::~COffscreenContext() = default;

// The other context's offset moves the target, and its clip still applies because the new clip is
// intersected with it.
void COffscreenContext::copyFrom(CDrawContext* dest, CRect const& destRect, CPoint source) {
  if (dest == nullptr || destRect.isEmpty()) return;
  cairo_surface_flush(surface_);
  cairo_t* cr = dest->getCairo();
  CPoint const o = dest->getOffset();
  cairo_save(cr);
  cairo_rectangle(cr, double(destRect.left + o.x), double(destRect.top + o.y), double(destRect.width()),
                  double(destRect.height()));
  cairo_clip(cr);
  // The image's origin is placed so that source lands on the target's corner: for a left edge of
  // 30, no offset and source.x of 10, the image starts at 20 and its column 10 falls on 30.
  cairo_set_source_surface(cr, surface_, double(destRect.left + o.x - source.x), double(destRect.top + o.y - source.y));
  cairo_paint(cr);
  cairo_restore(cr);
}

CColor COffscreenContext::getPixel(CCoord x, CCoord y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CColor{0, 0, 0, 0};
  // Cairo may still hold back drawing; the flush makes the image memory current before it is read
  // directly.
  cairo_surface_flush(surface_);
  unsigned char const* data = cairo_image_surface_get_data(surface_);
  int const stride = cairo_image_surface_get_stride(surface_);
  uint32_t const argb = *reinterpret_cast<uint32_t const*>(data + y * stride + x * 4);
  uint8_t const a = uint8_t(argb >> 24);
  // ARGB32 stores colours multiplied by alpha, so this divides with rounding: 64 at alpha 128
  // gives (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero and yields 0, and the limit of
  // 255 keeps the result within a byte.
  auto unmultiply = [a](uint32_t c) { return a == 0 ? uint8_t(0) : uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
  return CColor{unmultiply((argb >> 16) & 255), unmultiply((argb >> 8) & 255), unmultiply(argb & 255), a};
}

// Returns false for any failure cairo reports, such as a path that cannot be written.
bool COffscreenContext::writePNG(std::string const& path) {
  cairo_surface_flush(surface_);
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace VSTGUI
