/*
 * Measures how readable drawn text is. One part turns colours into relative luminance and contrast
 * ratios; another copies pixels out of a cairo surface and compares the picture before and after
 * drawing. The last part walks a Pango layout and counts glyphs that its own font did not supply.
 * Pixels are passed between these steps with straight, not premultiplied, alpha.
 */
#include "kits/gui/text_contrast.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace VSTGUI {

namespace {

struct linear_rgb {
  double r, g, b;
};

// One stored channel to linear light.
double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// A pixel as it shows over white.
linear_rgb seen(CColor c) {
  // The blend with white is done on the stored values, before conversion to linear light. Black at
  // alpha 128 becomes about 0.498.
  double const a = c.alpha / 255.0;
  auto over_white = [a](uint8_t v) { return linear(a * v / 255.0 + (1 - a)); };
  return {over_white(c.red), over_white(c.green), over_white(c.blue)};
}

double luminance(linear_rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// The order of the arguments does not matter. Equal luminances give 1, black against white gives
// 1.05 / 0.05 = 21.
double ratio(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

}  // namespace

double contrast_ratio(CColor a, CColor b) {
  // Both colours are compared as opaque; the arguments are copies, so the caller's stay unchanged.
  a.alpha = b.alpha = 255;
  return ratio(luminance(seen(a)), luminance(seen(b)));
}

// Returns the pixels row by row from the top left of the area. A negative width or height counts
// as 0 and gives an empty result.
std::vector<CColor> surface_pixels(cairo_surface_t* surface, CRect const& area) {
  int const w = int(std::max<CCoord>(0, area.width())), h = int(std::max<CCoord>(0, area.height()));
  std::vector<CColor> pixels(size_t(w) * size_t(h), CColor{0, 0, 0, 0});
  if (pixels.empty()) return pixels;
  // A copy through cairo reads any kind of surface, and leaves transparent what lies outside it.
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(copy);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The shift brings the area's top left corner to the copy's origin.
  cairo_set_source_surface(cr, surface, -double(area.left), -double(area.top));
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(copy);  // before reading its memory
  unsigned char const* data = cairo_image_surface_get_data(copy);
  int const stride = cairo_image_surface_get_stride(copy);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Cairo stores this format as a 32-bit word in native byte order with alpha on top, so
      // reading whole words works on either byte order. Rows are stride bytes apart, which may be
      // more than 4 * w.
      uint32_t const argb = *reinterpret_cast<uint32_t const*>(data + y * stride + x * 4);
      uint8_t const a = uint8_t(argb >> 24);
      // Cairo's colours are premultiplied. Dividing by alpha with rounding restores them: 64 at
      // alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 would divide by zero and yields 0.
      auto unmultiply = [a](uint32_t c) {
        return a == 0 ? uint8_t(0) : uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
      };
      pixels[size_t(y) * size_t(w) + size_t(x)] =
          CColor{unmultiply((argb >> 16) & 255), unmultiply((argb >> 8) & 255), unmultiply(argb & 255), a};
    }
  cairo_surface_destroy(copy);
  return pixels;
}

// Both spans must cover the same area in the same order. The strongest pixel counts because
// smoothed glyph edges mix with the background and show less contrast. If nothing differs, the
// result is 1.
double drawn_contrast(std::span<CColor const> behind, std::span<CColor const> drawn) {
  double strongest = 1.0;
  size_t const n = std::min(behind.size(), drawn.size());
  for (size_t i = 0; i < n; ++i) {
    if (behind[i] == drawn[i]) continue;  // no glyph here
    strongest = std::max(strongest, ratio(luminance(seen(behind[i])), luminance(seen(drawn[i]))));
  }
  return strongest;
}

int glyphs_not_in_font(PangoLayout* layout) {
  PangoFont* own = pango_context_load_font(pango_layout_get_context(layout), pango_layout_get_font_description(layout));
  // Fonts are compared by their description text, since equal fonts need not be the same object.
  auto face_of = [](PangoFont* font) {
    PangoFontDescription* d = pango_font_describe(font);
    char* text = pango_font_description_to_string(d);
    std::string face(text);
    g_free(text);
    pango_font_description_free(d);
    return face;
  };
  std::string const own_face = own != nullptr ? face_of(own) : "";
  if (own != nullptr) g_object_unref(own);
  int count = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    // In a do-while loop, continue still evaluates the condition, so the iterator moves on.
    if (run == nullptr) continue;  // the end of a line
    bool const own_font = run->item->analysis.font != nullptr && face_of(run->item->analysis.font) == own_face;
    for (int g = 0; g < run->glyphs->num_glyphs; ++g) {
      PangoGlyph const glyph = run->glyphs->glyphs[g].glyph;
      if (glyph == PANGO_GLYPH_EMPTY) continue;
      // Adds 1 at most per glyph, even if it comes from another font and is also flagged as
      // unknown.
      count += !own_font || (glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0;
    }
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return count;
}

}  // namespace VSTGUI
