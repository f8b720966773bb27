#include "editor/shell/format/delay_note_menu.h"

namespace {

constexpr note_fraction_blocks blocks[] = {{26, 27}, {28, 29}, {30, 31}, {32, 33}, {34, 35}, {36, 37}};

int32_t read_integer(data_block_reader const& read, int block) {
  int32_t value = 0;
  if (!read || read(block, &value, sizeof value) != sizeof value) return 0;
  return value;
}

}  // namespace

int delay_note_menu_index(note_fraction stored) {
  for (int item = 1; item < delay_note_item_count; ++item) {
    note_fraction const f = delay_note_items[item];
    if (f.numerator == stored.numerator && f.denominator == stored.denominator) return item;
  }
  return 0;
}

note_fraction delay_note_fraction(int item) {
  return delay_note_items[item >= 0 && item < delay_note_item_count ? item : 0];
}

note_fraction_blocks delay_note_blocks(delay_line line) {
  int const k = static_cast<int>(line);
  return blocks[k >= 0 && k < 6 ? k : 0];
}

int calculate_delay_menu_index(delay_line line, data_block_reader const& read) {
  note_fraction_blocks const b = delay_note_blocks(line);
  return delay_note_menu_index({read_integer(read, b.numerator), read_integer(read, b.denominator)});
}
