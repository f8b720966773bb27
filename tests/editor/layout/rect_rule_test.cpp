#include "editor/layout/rect_rule.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "editor/layout/page_layout.h"

namespace halvane_layout {
namespace {

bitmap_sizes sizes_of(std::initializer_list<std::array<int, 3>> list) {
  bitmap_sizes s;
  for (auto const& [offset, w, h] : list) s.set(offset, w, h);
  return s;
}

// Each halving drops its own remainder: W/2 - w(157)/2 is not (W - w(157))/2.
TEST(RectRule, DivisionsTruncateEachSizeOnItsOwn) {
  bitmap_sizes const s = sizes_of({{157, 431, 101}, {210, 51, 20}});
  EXPECT_EQ(evaluate(PW / 2 - w(157) / 2, s, {616}), 93);  // 308 - 215; the difference halved would give 92
  EXPECT_EQ(evaluate(311 - w(210) / 2, s), 286);
  EXPECT_EQ(evaluate(7 + h(157) / 2 + h(157), s), 7 + 50 + 101);
  EXPECT_EQ(evaluate(18 + 3 * w(210) + 3 * 17, s), 18 + 153 + 51);
}

// d halves the difference of the two knob sizes, as the layout names it.
TEST(RectRule, SmallKnobInsetHalvesTheDifference) {
  EXPECT_EQ(evaluate(d, sizes_of({{136, 38, 38}, {139, 32, 2080}})), 3);
  EXPECT_EQ(evaluate(d, sizes_of({{136, 38, 38}, {139, 31, 2015}})), 3);  // 7 / 2, not 19 - 15
  EXPECT_EQ(evaluate(60 + d + K, sizes_of({{136, 40, 40}, {139, 32, 2080}})), 104);
}

TEST(RectRule, FollowingRowsUseTheRightEdgePlaced) {
  control_row first = recipe::label(1, "first", {10, 0, 10 + w(194), 12}, align::left);
  control_row second = recipe::label(2, "second", {right_of(1) + 4, 0, right_of(1) + 40, 12}, align::left);
  std::array rows = {first, second};
  std::vector<rect> placed = place_controls(rows, sizes_of({{194, 80, 10}}), 600);
  EXPECT_EQ(placed[1], (rect{94, 0, 130, 12}));
  std::array reversed = {second, first};
  EXPECT_THROW(place_controls(reversed, sizes_of({{194, 80, 10}}), 600), std::out_of_range);
}

TEST(RectRule, RejectsRulesItCannotState) {
  EXPECT_THROW((void)((K + w(1)) / 2), std::logic_error);  // a sum is never divided
  EXPECT_THROW((void)(K + w(1) + w(2) + w(3)), std::logic_error);
  bitmap_sizes s;
  EXPECT_THROW(s.set(256, 1, 1), std::out_of_range);
  EXPECT_THROW((void)s.get(-1), std::out_of_range);
}

}  // namespace
}  // namespace halvane_layout
