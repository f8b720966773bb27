/*
 * Converts between the bank in memory and the host's chunk, a header followed by the raw records.
 * Reading and comparing both call chunk_holds_a_bank first, so a null or short chunk is refused
 * before any record is copied.
 */
#include "host/state/host_chunk.h"

#include <cstring>

#include "host/state/program_compare.h"

namespace {

constexpr char chunk_name[] = "VST Plug-In";
constexpr std::size_t name_offset = 24;

// Native byte order, unlike the big-endian FXB header.
void put_i32(unsigned char* at, int32_t value) { std::memcpy(at, &value, 4); }

}  // namespace

void write_chunk(program_bank& bank, unsigned char* chunk) {
  // Stamped before the copy below, so the chunk carries the number too.
  for (VST_Plugin_Program& p : bank) p.program_build = program_build_number;
  put_i32(chunk, chunk_data_bytes);
  put_i32(chunk + 4, chunk_version);
  // Length byte, 11: the NUL is not counted.
  chunk[name_offset] = sizeof chunk_name - 1;
  std::memcpy(chunk + name_offset + 1, chunk_name, sizeof chunk_name);  // with its NUL at byte 36
  std::memcpy(chunk + chunk_header_bytes, bank.data(), sizeof(program_bank));
}

int32_t chunk_data_size(unsigned char const* chunk, std::size_t size) {
  if (!chunk || size < chunk_header_bytes) return -1;
  int32_t value;
  std::memcpy(&value, chunk, 4);
  return value;
}

bool chunk_holds_a_bank(unsigned char const* chunk, std::size_t size) {
  // The first test also stops chunks shorter than the header, for which the subtraction would
  // wrap.
  return chunk_data_size(chunk, size) >= chunk_data_bytes && size - chunk_header_bytes >= sizeof(program_bank);
}

bool read_chunk_bank(unsigned char const* chunk, std::size_t size, program_bank& bank) {
  if (!chunk_holds_a_bank(chunk, size)) return false;
  std::memcpy(static_cast<void*>(bank.data()), chunk + chunk_header_bytes, sizeof(program_bank));
  return true;
}

bool chunk_matches_bank(unsigned char const* chunk, std::size_t size, program_bank const& bank) {
  if (!chunk_holds_a_bank(chunk, size)) return false;
  // Copied out per record, since chunk bytes may not be aligned for the struct.
  VST_Plugin_Program record;
  for (int i = 0; i < programs_per_bank; ++i) {
    std::memcpy(static_cast<void*>(&record), chunk + chunk_header_bytes + i * sizeof(VST_Plugin_Program),
                sizeof record);
    if (!compare_VST_Plugin_Program_struct(record, bank[i])) return false;
  }
  return true;
}
