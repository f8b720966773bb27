// The captions of the pages drawn into their backgrounds (editor/layout/pages/captions.h says which and where).
#pragma once

#include "tools/bitmaps/bitmap_table.h"

typedef struct _cairo_surface cairo_surface_t;

namespace halvane_bitmaps {

// Draws into the picture of bitmap b, in scheme's text colour and the editor's small font, the captions of the
// pages that show b as their background; nothing for any other bitmap.
void draw_page_captions(cairo_surface_t* image, int scheme, bitmap_entry const& b);

}  // namespace halvane_bitmaps
