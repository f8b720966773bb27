// The bitmap table's sizes, as the layout's rectangle rules read them.
#pragma once

#include "editor/layout/rect_rule.h"
#include "tools/bitmaps/bitmap_table.h"

namespace halvane_bitmaps {

inline halvane_layout::bitmap_sizes table_sizes() {
  halvane_layout::bitmap_sizes sizes;
  for (bitmap_entry const& b : bitmaps) sizes.set(b.offset, b.width, b.height);
  return sizes;
}

}  // namespace halvane_bitmaps
