// The editor's bitmap set: the table's invariants and the drawn files in the bundle.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "editor/display/view/overview_switches.h"
#include "kits/gui/bitmap.h"
#include "tools/bitmaps/bitmap_table.h"

namespace {

using namespace halvane_bitmaps;

bitmap_entry const* find(int offset) {
  for (bitmap_entry const& b : bitmaps)
    if (b.offset == offset) return &b;
  return nullptr;
}

TEST(BitmapSet, EveryOffsetFrom130To214OnceWithWholePictures) {
  std::set<int> offsets;
  for (bitmap_entry const& b : bitmaps) {
    EXPECT_TRUE(offsets.insert(b.offset).second) << b.offset;
    EXPECT_GT(b.width, 0) << b.offset;
    EXPECT_GT(b.pictures, 0) << b.offset;
    EXPECT_EQ(b.height % b.pictures, 0) << b.offset;
  }
  EXPECT_EQ(offsets.size(), 85u);
  EXPECT_EQ(*offsets.begin(), 130);
  EXPECT_EQ(*offsets.rbegin(), 214);
}

TEST(BitmapSet, SizesTheLayoutReliesOn) {
  struct {
    int offset, pictures, picture_height;
  } const strips[] = {{137, 65, 38}, {138, 65, 38}, {139, 65, 32}, {140, 65, 32}, {133, 3, 32}, {171, 4, 33},
                      {141, 2, 13},  {142, 2, 10},  {143, 2, 16},  {144, 2, 16},  {172, 2, 13}, {209, 2, 3}};
  for (auto const& s : strips) {
    bitmap_entry const* b = find(s.offset);
    ASSERT_NE(b, nullptr) << s.offset;
    EXPECT_EQ(b->pictures, s.pictures) << s.offset;
    EXPECT_EQ(b->height / b->pictures, s.picture_height) << s.offset;
  }
  EXPECT_EQ(find(136)->width, 38);                         // K, the large knob's side
  EXPECT_EQ(find(138)->width, 38);
  EXPECT_EQ(find(139)->width, 32);
  EXPECT_GE(find(130)->width, 605);                        // the splash hot area ends at x 605
  EXPECT_GT(find(130)->height, 421);                       // taller than the window without the lower pane
  EXPECT_EQ(find(152)->width, find(130)->width - 24);      // the top tab view stands 12 in from both sides
  EXPECT_LE(find(145)->width, 590);                        // the display's plot is at most 556 columns
  EXPECT_GE(find(145)->height, 197);
  EXPECT_EQ(find(200)->width, find(145)->width);
  EXPECT_EQ(find(187)->width, 9);                          // sliders travel to their right edge minus 9
  EXPECT_EQ(find(193)->width, 9);
  EXPECT_LE(find(142)->width, 12);                         // busy lamps stand at x 586 of a 598-pixel page
}

// The display overview's switches stand where the positions table puts them: each inside the overview
// background, none over another (the stereo and cross buttons are stacked 10 pixels apart).
TEST(BitmapSet, OverviewSwitchesFitTheOverviewWithoutOverlapping) {
  struct box {
    int left, top, right, bottom;
  };
  bitmap_entry const* const overview = find(145);
  ASSERT_NE(overview, nullptr);
  std::vector<box> boxes;
  for (overview_switch const& s : overview_switches) {
    bitmap_entry const* b = find(s.bitmap);
    ASSERT_NE(b, nullptr) << s.tag;
    box const at{s.x, s.y, s.x + b->width, s.y + b->height / b->pictures};
    EXPECT_LE(at.right, overview->width) << s.tag;
    EXPECT_LE(at.bottom, overview->height) << s.tag;
    for (box const& o : boxes)
      EXPECT_TRUE(o.left >= at.right || o.right <= at.left || o.top >= at.bottom || o.bottom <= at.top) << s.tag;
    boxes.push_back(at);
  }
}

TEST(BitmapSet, TheBundleHoldsEveryBitmapOfEveryScheme) {
  VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR);
  for (int scheme = 0; scheme < scheme_count; ++scheme) {
    for (bitmap_entry const& b : bitmaps) {
      VSTGUI::CBitmap loaded(long(scheme * scheme_stride + b.offset));
      ASSERT_TRUE(loaded.isLoaded()) << scheme << " " << b.offset;
      EXPECT_EQ(loaded.getWidth(), b.width);
      EXPECT_EQ(loaded.getHeight(), b.height);
    }
  }
  VSTGUI::setBitmapResourceFolder("");
}

}  // namespace
