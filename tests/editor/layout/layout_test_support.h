// Bitmap sizes with the standard knobs (K = 38, small knobs 32) and helpers to look rows up by role.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "editor/layout/page_layout.h"

namespace halvane_layout::testing {

// Fixed width and height for each bitmap id, so layouts can be computed without loading images.
// The default for placed_page: a changed size can move the rectangles that tests expect. Heights
// written as a product are strips of equal frames, such as 38 * 65 for a knob.
inline bitmap_sizes standard_sizes() {
  bitmap_sizes s;
  s.set(130, 640, 700);
  s.set(132, 12, 24);
  s.set(133, 32, 96);
  s.set(136, 38, 38);
  s.set(137, 38, 38 * 65);
  s.set(138, 38, 38 * 65);
  s.set(139, 32, 32 * 65);
  s.set(140, 32, 32 * 65);
  s.set(142, 12, 24);
  s.set(143, 20, 40);
  s.set(144, 17, 34);
  s.set(147, 90, 16);
  s.set(148, 60, 40);
  s.set(149, 24, 30);
  s.set(150, 40, 30);
  s.set(152, 616, 300);
  s.set(157, 430, 100);
  s.set(158, 520, 150);
  s.set(159, 540, 160);
  s.set(161, 8, 30);
  s.set(162, 8, 30);
  s.set(163, 8, 30);
  s.set(164, 8, 30);
  s.set(165, 12, 24);
  s.set(166, 12, 24);
  s.set(168, 24, 18);
  s.set(169, 24, 18);
  s.set(170, 12, 24);
  s.set(171, 88, 4 * 33);
  s.set(172, 14, 28);
  s.set(179, 616, 250);
  s.set(185, 40, 10);
  s.set(186, 10, 20);
  s.set(187, 9, 10);
  s.set(190, 60, 17);
  s.set(191, 12, 24);
  s.set(193, 9, 10);
  s.set(194, 80, 10);
  s.set(195, 60, 10);
  s.set(196, 70, 14);
  s.set(197, 30, 26);
  s.set(198, 600, 40);
  s.set(201, 20, 20);
  s.set(202, 30, 26);
  s.set(203, 12, 12);
  s.set(205, 16, 32);
  s.set(207, 40, 20);
  s.set(209, 46, 14);
  s.set(210, 50, 20);
  s.set(213, 450, 110);
  return s;
}

// The row pointer refers to the page's table or to the fallback row and is not owned.
struct placed_row {
  control_row const* row;
  rect where;
};

// Rows and rectangles of a page, found by role (a role may repeat only for the frame's lamps).
class placed_page {
 public:
  // Places the whole page once; rows and rectangles then share the same index.
  placed_page(page p, int page_width, bitmap_sizes const& sizes = standard_sizes())
      : rows_(page_controls(p)), rects_(place_controls(rows_, sizes, page_width)) {}

  std::span<control_row const> rows() const { return rows_; }
  std::vector<rect> const& rects() const { return rects_; }

  // Returns the first row with the role. An unknown role records a failure but does not stop the
  // test, so the result points at a static empty row that the caller can still read.
  placed_row operator[](std::string_view role) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (role == rows_[i].role) return {&rows_[i], rects_[i]};
    ADD_FAILURE() << "no row " << role;
    static control_row const none{};
    return {&none, {}};
  }

 private:
  // Must stay declared before rects_, whose initialiser reads it.
  std::span<control_row const> rows_;
  std::vector<rect> rects_;
};

// Tags of other controls are left out, and a tag used by several rows counts once.
inline std::set<int> parameter_tags(std::span<control_row const> rows) {
  std::set<int> tags;
  for (control_row const& c : rows)
    if (is_parameter_tag(c.tag)) tags.insert(c.tag);
  return tags;
}

// Both ends are included: range(3, 5) holds 3, 4 and 5. It is empty when first is above last.
inline std::set<int> range(int first, int last) {
  std::set<int> s;
  for (int i = first; i <= last; ++i) s.insert(i);
  return s;
}

// Overlapping parts merge, so a number present in two of them appears once.
inline std::set<int> joined(std::initializer_list<std::set<int>> parts) {
  std::set<int> s;
  for (auto const& p : parts) s.insert(p.begin(), p.end());
  return s;
}

}  // namespace halvane_layout::testing
