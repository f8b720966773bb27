// How far a text stands out from what lies behind it, measured on the pixels its glyphs left, not on its colour:
// strokes a pixel or less wide rarely cover a pixel whole, so small anti-aliased text shows lighter (or darker)
// than its ink.
#pragma once

#include <span>
#include <vector>

#include "kits/gui/gui_types.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;

namespace VSTGUI {

// Contrast of two opaque colours by their relative luminance, as the web content guidelines measure it: 1 to 21.
double contrast_ratio(CColor a, CColor b);

// The pixels of an area of a surface, un-premultiplied, row by row; transparent black outside the surface.
std::vector<CColor> surface_pixels(cairo_surface_t* surface, CRect const& area);

// Given the pixels of a text's area before and after its glyphs were drawn: the contrast of the strongest glyph
// pixel against what lay behind that very pixel, so that a gradient or a rule behind the text counts where it is.
// A translucent pixel is seen over white, as a picture viewer shows it. 1 when the glyphs changed no pixel.
double drawn_contrast(std::span<CColor const> behind, std::span<CColor const> drawn);

// Glyphs of a layout that are boxes for characters its font lacks, or come from another installed font: what
// shows then is not the text, or differs from one system to the next.
int glyphs_not_in_font(PangoLayout* layout);

}  // namespace VSTGUI
