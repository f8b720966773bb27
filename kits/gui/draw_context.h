// Drawing contexts over cairo. CDrawContext draws into any cairo surface (the window's back buffer or an
// image); COffscreenContext owns an image surface, which tests read pixel by pixel and tools save as PNG.
// Coordinates given to a context are moved by its offset, the origin of the view container being drawn.
// Texts are UTF-8; invalid bytes are replaced before they reach Pango.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kits/gui/base_object.h"
#include "kits/gui/gui_types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;

namespace VSTGUI {

class CBitmap;

enum CDrawMode { kCopyMode = 0, kAntiAliasing = 1 };
enum CDrawStyle { kDrawStroked = 0, kDrawFilled = 1, kDrawFilledAndStroked = 2 };

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(char const* text);

// The kit's text rendering (grey anti-aliasing, slight hinting, hinted metrics) for a layout of one's own, so that
// its pixels do not follow the system's font settings.
void set_text_options(PangoLayout* layout);

class CDrawContext;

// A text as drawn: the context, the text, its colour, the surface pixels its glyphs cover whole (ink) and the
// part of them inside the text's rectangle and the clip (shown), the pixels of `shown` before and after the
// glyphs reached the surface, row by row, and how many characters did not come from the text's own font
// (text_contrast.h measures them).
struct drawn_text {
  CDrawContext& context;
  std::string const& text;
  CColor colour;
  CRect ink;
  CRect shown;
  std::vector<CColor> const& behind;
  std::vector<CColor> const& drawn;
  int foreign_glyphs;
};

class CDrawContext : public CBaseObject {
 public:
  explicit CDrawContext(cairo_surface_t* surface);  // draws into surface (not owned)
  ~CDrawContext() override;

  void setFrameColor(CColor color) { frame_color_ = color; }
  CColor getFrameColor() const { return frame_color_; }
  void setFillColor(CColor color) { fill_color_ = color; }
  CColor getFillColor() const { return fill_color_; }
  void setFontColor(CColor color) { font_color_ = color; }
  CColor getFontColor() const { return font_color_; }
  void setLineWidth(CCoord width) { line_width_ = width < 1 ? 1 : width; }
  CCoord getLineWidth() const { return line_width_; }
  void setDrawMode(CDrawMode mode) { draw_mode_ = mode; }
  CDrawMode getDrawMode() const { return draw_mode_; }
  // size 0 keeps the font's own size.
  void setFont(CFontRef font, int size = 0, bool bold = false);
  CFontRef getFont() const { return font_; }
  int getFontSize() const { return font_size_; }

  // Origin of subsequent coordinates, in surface pixels.
  void setOffset(CPoint offset) { offset_ = offset; }
  CPoint getOffset() const { return offset_; }
  // Clip rectangle in surface pixels; drawing outside it is dropped.
  void setClipRect(CRect const& clip);
  CRect getClipRect() const { return clip_; }
  void resetClipRect();

  void moveTo(CPoint p);
  void lineTo(CPoint p);
  void drawLine(CPoint from, CPoint to);
  void drawPoint(CPoint p, CColor color);
  void drawRect(CRect const& rect, CDrawStyle style = kDrawStroked);
  void fillRect(CRect const& rect) { drawRect(rect, kDrawFilled); }
  void drawEllipse(CRect const& rect, CDrawStyle style = kDrawStroked);
  void drawPolygon(CPoint const* points, int count, CDrawStyle style = kDrawStroked);
  // A rectangle with rounded corners, drawn anti-aliased.
  void drawRoundRect(CRect const& rect, double radius, CDrawStyle style = kDrawStroked);

  // Draws the text in rect, vertically centred, with the font, font colour and alignment given.
  void drawString(char const* utf8, CRect const& rect, CHoriTxtAlign align = kCenterText);
  // Every text any context draws goes to the observer once drawn (legibility checks); empty stops the reports.
  static void setTextObserver(std::function<void(drawn_text const&)> observer);
  CCoord getStringWidth(char const* utf8);
  // A text too wide for `width`: its trailing padding blanks go first (all but `kept_blanks` of them), then the
  // font size steps down, not below `smallest_size`. Returns the text to draw; the context keeps the size.
  std::string fitString(char const* utf8, CCoord width, int smallest_size = 8, size_t kept_blanks = 0);
  // A text too wide for `width` at the current font and size: characters give way at its end (or, at_start,
  // at its start) to an ellipsis until it fits. Returns the text to draw; the size stays.
  std::string truncateString(char const* utf8, CCoord width, bool at_start = false);

  cairo_t* getCairo() const { return cr_; }
  cairo_surface_t* getSurface() const { return surface_; }
  CCoord getSurfaceWidth() const;
  CCoord getSurfaceHeight() const;

 protected:
  void applyClip();
  void setSource(CColor color);
  void setAntialias(bool forced_on);

  cairo_surface_t* surface_;  // target, owned by the caller or by a subclass
  cairo_t* cr_;               // drawing state on surface_
  CColor frame_color_ = kBlackCColor;
  CColor fill_color_ = kWhiteCColor;
  CColor font_color_ = kBlackCColor;
  CCoord line_width_ = 1;
  CDrawMode draw_mode_ = kCopyMode;
  CFontRef font_;
  int font_size_;
  bool font_bold_ = false;
  CPoint offset_;
  CPoint pen_;                // current point of moveTo/lineTo, surface pixels
  CRect clip_;
};

class COffscreenContext : public CDrawContext {
 public:
  // An image of width x height filled with background (transparent by default).
  COffscreenContext(CCoord width, CCoord height, CColor background = kTransparentCColor);
  ~COffscreenContext() override;

  CCoord getWidth() const { return width_; }
  CCoord getHeight() const { return height_; }

  // Copies this image's part that starts at source into dest of the other context.
  void copyFrom(CDrawContext* dest, CRect const& destRect, CPoint source = CPoint());

  // Colour of one pixel, un-premultiplied; transparent black outside the image.
  CColor getPixel(CCoord x, CCoord y);
  bool writePNG(std::string const& path);

 private:
  CCoord width_;
  CCoord height_;
};

}  // namespace VSTGUI
