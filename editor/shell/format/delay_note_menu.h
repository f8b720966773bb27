// The note-length menus of the six tempo-synced delay lines: the fraction each menu item stands for, and the
// item that a stored fraction selects. The parameters object keeps each line's note length as a numerator and
// a denominator (data blocks 26 to 37), matched exactly: 2/16 is the eighth note, 1/8 is no item.
#pragma once

#include <cstdint>
#include <functional>

struct note_fraction {
  int32_t numerator;
  int32_t denominator;
};

constexpr int delay_note_item_count = 14;
// Fraction of each menu item, in menu order. Item 0 (1/64) is also what any pair outside the table selects.
inline constexpr note_fraction delay_note_items[delay_note_item_count] = {
    {1, 64}, {1, 32}, {1, 16}, {2, 16}, {3, 16},  {4, 16},  {5, 16},
    {6, 16}, {7, 16}, {8, 16}, {10, 16}, {12, 16}, {14, 16}, {16, 16}};

// Menu item of a stored fraction: its index in delay_note_items, or 0 for a pair that is none of them
// (a denominator of 0 included).
int delay_note_menu_index(note_fraction stored);

// The six delay lines and the data blocks holding their fraction.
enum class delay_line { master_l, master_r, ir1_l, ir1_r, ir2_l, ir2_r };
struct note_fraction_blocks {
  int numerator;
  int denominator;
};
note_fraction_blocks delay_note_blocks(delay_line line);

// Reads up to `size` bytes of a data block into `data`; returns the bytes delivered.
using data_block_reader = std::function<uint32_t(int block, void* data, uint32_t size)>;
// Menu item of a line's stored fraction, read through `read`. A block that does not deliver all four bytes of
// its integer counts as 0, so an unreadable fraction selects item 0.
int calculate_delay_menu_index(delay_line line, data_block_reader const& read);
