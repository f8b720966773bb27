/*
 * Finds a parameter's row by identifier, editor index or host position without scanning the table.
 * make_lookups fills three arrays of row numbers at compile time; find_parameter does a binary
 * search in the sorted one, while the other two lookups check the range and index theirs directly.
 */
#include "host/parameter_table.h"

#include <algorithm>
#include <array>

namespace {

// Row numbers sorted by identifier, and the rows of each editor index and host position, built once at compile
// time from the table so the lookups cannot drift from it.
struct lookups {
  std::array<short, parameter_row_count> by_id{};
  std::array<short, 366> by_index{};
  std::array<short, host_parameter_count> by_position{};
};

constexpr lookups make_lookups() {
  lookups l;
  // -1 marks an index or position that no row claims; a zero left there would pass for row 0.
  l.by_index.fill(-1);
  l.by_position.fill(-1);
  for (int r = 0; r < parameter_row_count; ++r) {
    l.by_id[r] = static_cast<short>(r);
    if (parameter_table[r].index >= 0) l.by_index[parameter_table[r].index] = static_cast<short>(r);
    if (parameter_table[r].position >= 0) l.by_position[parameter_table[r].position] = static_cast<short>(r);
  }
  // Compared as string_view, because comparing the pointers would order addresses. find_parameter
  // relies on this same order.
  std::sort(l.by_id.begin(), l.by_id.end(), [](short a, short b) {
    return std::string_view(parameter_table[a].id) < std::string_view(parameter_table[b].id);
  });
  return l;
}

constexpr lookups table_lookups = make_lookups();

}  // namespace

parameter_row const* find_parameter(std::string_view id) {
  auto const& ids = table_lookups.by_id;
  auto const at = std::lower_bound(ids.begin(), ids.end(), id,
                                   [](short r, std::string_view key) { return parameter_table[r].id < key; });
  // lower_bound stops at the first identifier not below the one asked for, so an unknown one lands
  // on a neighbour or the end.
  if (at == ids.end() || parameter_table[*at].id != id) return nullptr;
  return &parameter_table[*at];
}

parameter_row const* parameter_at_index(int index) {
  if (index < 0 || index >= 366 || table_lookups.by_index[index] < 0) return nullptr;
  return &parameter_table[table_lookups.by_index[index]];
}

parameter_row const* parameter_at_position(int position) {
  if (position < 0 || position >= host_parameter_count || table_lookups.by_position[position] < 0) return nullptr;
  return &parameter_table[table_lookups.by_position[position]];
}
