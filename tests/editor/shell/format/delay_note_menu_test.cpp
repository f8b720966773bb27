#include "editor/shell/format/delay_note_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

TEST(DelayNoteMenu, ItemsRiseInNoteLength) {
  // The items are distinct and in rising note length, so no two items share a fraction.
  for (int item = 1; item < delay_note_item_count; ++item) {
    note_fraction const a = delay_note_items[item - 1], b = delay_note_items[item];
    EXPECT_LT(static_cast<long long>(a.numerator) * b.denominator, static_cast<long long>(b.numerator) * a.denominator);
  }
}

TEST(DelayNoteMenu, StoredFractions) {
  struct row {
    note_fraction stored;
    int item;
  };
  for (row const r : {row{{8, 16}, 9}, row{{16, 16}, 13}, row{{1, 32}, 1}, row{{2, 16}, 3}, row{{14, 16}, 12},
                      row{{1, 64}, 0}, row{{1, 8}, 0}, row{{2, 32}, 0}, row{{0, 0}, 0}, row{{8, 0}, 0},
                      row{{-8, -16}, 0}, row{{INT32_MAX, INT32_MIN}, 0}})
    EXPECT_EQ(delay_note_menu_index(r.stored), r.item) << r.stored.numerator << "/" << r.stored.denominator;
}

// Each line reads its own two blocks; a block that delivers nothing, or only part of its integer, counts as 0.
TEST(DelayNoteMenu, LinesReadTheirBlocks) {
  std::map<int, int32_t> blocks = {{26, 8},  {27, 16}, {28, 16}, {29, 16}, {30, 1},  {31, 32},
                                   {32, 12}, {33, 16}, {34, 1},  {35, 8},  {36, 10}, {37, 16}};
  auto reader = [&](int block, void* data, uint32_t size) -> uint32_t {
    auto const found = blocks.find(block);
    if (found == blocks.end() || size < 4) return 0;
    std::memcpy(data, &found->second, 4);
    return 4;
  };
  struct row {
    delay_line line;
    int item;
  };
  for (row const r : {row{delay_line::master_l, 9}, row{delay_line::master_r, 13}, row{delay_line::ir1_l, 1},
                      row{delay_line::ir1_r, 11}, row{delay_line::ir2_l, 0}, row{delay_line::ir2_r, 10}})
    EXPECT_EQ(calculate_delay_menu_index(r.line, reader), r.item) << static_cast<int>(r.line);

  EXPECT_EQ(calculate_delay_menu_index(delay_line::master_l, [](int, void*, uint32_t) { return 0u; }), 0);
  EXPECT_EQ(calculate_delay_menu_index(delay_line::master_l, nullptr), 0);
  // The single byte 0x10 delivered for the denominator would make 1/16 (item 2) if it counted.
  auto partial = [&](int block, void* data, uint32_t size) -> uint32_t {
    if (block == 27) {
      std::memset(data, 0x10, 1);
      return 1;
    }
    return reader(block, data, size);
  };
  blocks[27] = 16;
  blocks[26] = 1;
  EXPECT_EQ(calculate_delay_menu_index(delay_line::master_l, partial), 0);
}

}  // namespace
