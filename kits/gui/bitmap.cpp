/*
 * Loads PNG images into cairo surfaces, or creates blank ones, and paints them into a drawing
 * context. The resource folder is process-wide state that has to be set before a bitmap is made by
 * number, since the path is built in the constructor. Every failed load leaves the surface null,
 * which the drawing code tests before it touches cairo. The three draw calls share one path that
 * clips, positions and blends.
 */
#include "kits/gui/bitmap.h"

#include <cairo.h>

#include <cstdio>

#include "kits/gui/draw_context.h"

namespace VSTGUI {

namespace {

// A function-local static is built on first use, so static objects in other files can call this
// during their own initialisation.
std::string& resource_folder() {
  static std::string folder;
  return folder;
}

}  // namespace

void setBitmapResourceFolder(std::string const& folder) { resource_folder() = folder; }

std::string const& getBitmapResourceFolder() { return resource_folder(); }

std::string bitmapResourceName(long id) {
  char name[32];
  // Number 7 gives "bmp00007.png"; even the longest 64-bit value fits in 32 bytes.
  std::snprintf(name, sizeof name, "bmp%05ld.png", id);
  return name;
}

CBitmap::CBitmap(long resourceId) : resource_id_(resourceId) {
  if (resourceId < 0 || resource_folder().empty()) return;
  load(resource_folder() + "/" + bitmapResourceName(resourceId));
}

CBitmap::CBitmap(std::string const& path) { load(path); }

CBitmap::CBitmap(CCoord width, CCoord height) {
  if (width <= 0 || height <= 0 || width > (1 << 15) || height > (1 << 15)) return;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
  width_ = width;
  height_ = height;
}

CBitmap::~CBitmap() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void CBitmap::load(std::string const& path) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  // A missing or unreadable file gives an error surface, never null; it is dropped so the bitmap stays empty.
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(image) <= 0 ||
      cairo_image_surface_get_height(image) <= 0) {
    cairo_surface_destroy(image);
    return;
  }
  // The bitmap now owns the surface and releases it in its destructor.
  surface_ = image;
  width_ = cairo_image_surface_get_width(image);
  height_ = cairo_image_surface_get_height(image);
}

void CBitmap::draw(CDrawContext* context, CRect const& dest, CPoint const& offset) {
  drawAlphaBlend(context, dest, offset, 255);
}

void CBitmap::drawTransparent(CDrawContext* context, CRect const& dest, CPoint const& offset) {
  drawAlphaBlend(context, dest, offset, 255);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, CRect const& dest, CPoint const& offset, unsigned char alpha) {
  if (surface_ == nullptr || context == nullptr || dest.isEmpty()) return;
  cairo_t* cr = context->getCairo();
  CPoint const o = context->getOffset();
  double const x = double(dest.left + o.x), y = double(dest.top + o.y);
  // Save and restore keep the clip and operator set here from affecting later drawing.
  cairo_save(cr);
  // Clipped to both the destination and the image: an offset past the image draws nothing.
  cairo_rectangle(cr, x, y, double(dest.width()), double(dest.height()));
  cairo_clip(cr);
  // The image origin is shifted back by offset: with x = 10 and offset.x = 30 it lies at -20, so
  // image column 30 lands on the left edge of dest.
  cairo_rectangle(cr, x - double(offset.x), y - double(offset.y), double(width_), double(height_));
  cairo_clip(cr);
  cairo_set_source_surface(cr, surface_, x - double(offset.x), y - double(offset.y));
  if (no_alpha_) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (alpha == 255) cairo_paint(cr);
  else cairo_paint_with_alpha(cr, alpha / 255.0);
  cairo_restore(cr);
}

}  // namespace VSTGUI
