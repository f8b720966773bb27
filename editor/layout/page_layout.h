// The editor's controls, page by page: the rows a page builder walks, and their rectangles for the bitmap
// sizes of one colour scheme.
//
// A builder takes page_controls(p), places them with place_controls(rows, sizes, container width) and
// makes each row in order by the recipe of its class: the row's tag, bitmaps, frames, style, default,
// starting value (source, shows, scale, offset), converter, alignment, colours and texts say the rest.
// Rows of a visibility group on the IR file sub-pages start as the slot's topology shows them (show_second_row).
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "editor/layout/control_row.h"
#include "editor/layout/pages/page_ids.h"
#include "editor/layout/pages/tab_tree.h"

namespace halvane_layout {

// The rows of a page in building order; empty for a page whose table is not written here.
std::span<control_row const> page_controls(page p);

// Rectangles of a page's rows, in row order, for these bitmap sizes and the width of the page's container.
// Throws std::out_of_range when a rule refers to a row not placed before it.
std::vector<rect> place_controls(std::span<control_row const> rows, bitmap_sizes const& sizes, int page_width);

// How many rows of each kit class a page holds.
using class_counts = std::array<int, control_class_count>;
class_counts count_by_class(std::span<control_row const> rows);

// Where a row stands: its page and its place in that page's table.
struct row_ref {
  page on;
  int index;
  constexpr bool operator==(row_ref const&) const = default;
};

// Every row that carries this tag, in page order; empty for a tag no control carries (negative, above
// 1200, or a number the tag table leaves out).
std::vector<row_ref> rows_with_tag(int tag);

// Every row whose value follows this parameter (its own tag or the parameter it shows or mirrors);
// empty for an index outside 0 to 365.
std::vector<row_ref> rows_showing(int parameter);

// Every row whose converter follows this parameter (the mix law's IR mix boxes); empty for any other.
std::vector<row_ref> rows_converted_by(int parameter);

// A value of a host parameter that the editor offers by name: an item of the menu that shows the parameter.
struct named_value {
  float value;       // what choosing the item stores
  std::string name;  // the item's text without the blanks that pad it
};

// The items of the editor's menu of this parameter (the topologies, the Sim-TS modes, the mix laws, an EQ band's
// types), in menu order, separators left out; empty for a parameter no menu shows. A host offers these as the
// parameter's list, so it offers what the editor offers.
std::vector<named_value> menu_choices(int parameter);

// The page row (title, background, builder) of a page; null for the frame.
page_row const* find_page(page p);

// The tab view row of a tab view; null for none.
tab_view_row const* find_tab_view(tab_view v);

}  // namespace halvane_layout
