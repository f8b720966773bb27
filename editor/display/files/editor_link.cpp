/*
 * Reads and writes slot paths, the program index and the whole bank as numbered blocks of an
 * editor_link. An outgoing path is checked for length first, and one too long shows a message and
 * is not sent.
 */
#include "editor/display/files/editor_link.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/message_box.h"
#include "platform/message_title.h"

std::string read_slot_path(editor_link& link, int half) {
  char buffer[program_path_bytes] = {};
  uint32_t const got = link.get_block(ir_path_block(half), sizeof buffer, buffer);
  // An unterminated answer is cut at the field's last byte rather than read past it.
  std::size_t const n = strnlen(buffer, std::min<std::size_t>(got, sizeof buffer - 1));
  return std::string(buffer, n);
}

bool slot_path_fits(std::string const& path) {
  if (program_path_fits(path)) return true;
  MessageBoxA(nullptr, program_path_too_long_text(path).c_str(), halvane_message_title, MB_OK);
  return false;
}

bool send_slot_path(editor_link& link, int half, std::string const& path) {
  if (!slot_path_fits(path)) return false;
  // The size leaves out the terminator, so an empty path sends 0 bytes.
  link.set_block(ir_path_block(half), static_cast<uint32_t>(path.size()), path.c_str());
  return true;
}

int read_program_index(editor_link& link) {
  int32_t index = 0;
  // A short or failed answer counts as program 0.
  if (link.get_block(1, sizeof index, &index) != sizeof index) return 0;
  return std::clamp<int32_t>(index, 0, programs_per_bank - 1);
}

bool read_bank(editor_link& link, program_bank& bank) {
  return link.get_block(3, sizeof bank, bank.data()) == sizeof bank;
}
