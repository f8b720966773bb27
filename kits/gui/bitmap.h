// Bitmaps: PNG images loaded by resource number from the kit's resource folder ("bmp%05d.png") or from a path.
// A bitmap that could not be loaded has size 0 x 0 and draws nothing.
#pragma once

#include <string>

#include "kits/gui/base_object.h"
#include "kits/gui/gui_types.h"

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CDrawContext;

// Folder that resource numbers are loaded from (the bundle's Contents/Resources); empty until set.
void setBitmapResourceFolder(std::string const& folder);
std::string const& getBitmapResourceFolder();
// The file name of resource number id: "bmp%05d.png".
std::string bitmapResourceName(long id);

class CBitmap : public CBaseObject {
 public:
  explicit CBitmap(long resourceId);           // from the resource folder
  explicit CBitmap(std::string const& path);   // from a PNG file
  CBitmap(CCoord width, CCoord height);        // transparent, to draw into
  ~CBitmap() override;

  bool isLoaded() const { return surface_ != nullptr; }
  long getResourceId() const { return resource_id_; }
  CCoord getWidth() const { return width_; }
  CCoord getHeight() const { return height_; }

  // Drawn without blending when set (the image replaces what is below it).
  void setNoAlpha(bool state) { no_alpha_ = state; }
  bool getNoAlpha() const { return no_alpha_; }

  // Draws the part of the image that starts at offset into dest (clipped to dest and to the image).
  void draw(CDrawContext* context, CRect const& dest, CPoint const& offset = CPoint());
  void drawTransparent(CDrawContext* context, CRect const& dest, CPoint const& offset = CPoint());
  void drawAlphaBlend(CDrawContext* context, CRect const& dest, CPoint const& offset, unsigned char alpha);

  cairo_surface_t* getSurface() const { return surface_; }

 private:
  void load(std::string const& path);

  long resource_id_ = -1;            // -1 when not loaded by number
  cairo_surface_t* surface_ = nullptr;  // ARGB32 image, null when loading failed
  CCoord width_ = 0;
  CCoord height_ = 0;
  bool no_alpha_ = false;
};

}  // namespace VSTGUI
