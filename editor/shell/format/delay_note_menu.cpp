/*
 * Finds the menu item for a delay line: the line selects a pair of block numbers, the caller's
 * reader delivers both integers, and the pair is searched for in the item table.
 */
#include "editor/shell/format/delay_note_menu.h"

namespace {

// The six lines in delay_line order, each with the view's name of its menu-index operation (which is
// calculate_delay_menu_index with that line).
struct line_row {
  char const* operation;
  note_fraction_blocks blocks;
};
constexpr line_row lines[] = {
    {"calculate_delay_menu_index_master_l", {26, 27}}, {"calculate_delay_menu_index_master_r", {28, 29}},
    {"calculate_delay_menu_index_ir1_l", {30, 31}},    {"calculate_delay_menu_index_ir1_r", {32, 33}},
    {"calculate_delay_menu_index_ir2_l", {34, 35}},    {"calculate_delay_menu_index_ir2_r", {36, 37}},
};

int32_t read_integer(data_block_reader const& read, int block) {
  int32_t value = 0;
  // The empty reader is tested first because calling an empty std::function throws.
  if (!read || read(block, &value, sizeof value) != sizeof value) return 0;
  return value;
}

}  // namespace

int delay_note_menu_index(note_fraction stored) {
  // Item 0 needs no comparison, since it is also the result when nothing matches.
  for (int item = 1; item < delay_note_item_count; ++item) {
    note_fraction const f = delay_note_items[item];
    if (f.numerator == stored.numerator && f.denominator == stored.denominator) return item;
  }
  return 0;
}

note_fraction_blocks delay_note_blocks(delay_line line) {
  int const k = static_cast<int>(line);
  // A value outside the enum uses the first row instead of indexing past the table.
  return lines[k >= 0 && k < 6 ? k : 0].blocks;
}

int calculate_delay_menu_index(delay_line line, data_block_reader const& read) {
  note_fraction_blocks const b = delay_note_blocks(line);
  return delay_note_menu_index({read_integer(read, b.numerator), read_integer(read, b.denominator)});
}
