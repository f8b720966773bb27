/*
 * Reads single values out of a program record for the page builders: parameters by their word
 * position, and the slot's type and file paths from named fields.
 */
#include "editor/layout/build/layout_values.h"

#include <cstring>

#include "host/parameter_table.h"

namespace halvane_layout {

float program_parameter(VST_Plugin_Program const& program, int index) {
  parameter_row const* row = parameter_at_index(index);
  // An unknown index and a row without a word in the record both read as 0.
  if (!row || row->word < 0) return 0.0f;
  float v = 0.0f;
  // Words are 4 bytes, so word 3 starts at byte 12. Copying the bytes avoids reading the record
  // through a float pointer.
  std::memcpy(&v, reinterpret_cast<unsigned char const*>(&program) + 4 * row->word, sizeof v);
  return v;
}

int program_values::ir_type(int slot) const { return slot == 0 ? program_.ir1_type : program_.ir2_type; }

std::string program_values::file_path(int slot, int file) const {
  char const* path = slot == 0 ? (file == 0 ? program_.ir1a_path : program_.ir1b_path)
                               : (file == 0 ? program_.ir2a_path : program_.ir2b_path);
  // The bound stops at the field's end when a path fills it without a terminator. One size serves
  // all four paths, so their arrays must stay equally long.
  return std::string(path, strnlen(path, sizeof program_.ir1a_path));
}

}  // namespace halvane_layout
