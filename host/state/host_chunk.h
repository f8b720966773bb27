// The host state chunk: a 56-byte header and the whole bank, 48 program records as stored (142,656 bytes).
//   bytes 0-3    data size, signed 32-bit little-endian: 142,656
//   bytes 4-7    version: 1
//   bytes 8-23   manufacturer, product, plug-in and chunk identifiers: the host's, never written here
//   bytes 24-55  name, length-prefixed: 11, "VST Plug-In", 0; the rest is the host's
//   bytes 56-    the bank
// Two chunk identifiers are served alike: "All " and "elck".
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/program/plugin_programs.h"

// A four-character code, first character in the most significant byte.
constexpr uint32_t fourcc(char const (&code)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

inline constexpr uint32_t chunk_id_all = fourcc("All ");
inline constexpr uint32_t chunk_id_elck = fourcc("elck");
inline constexpr std::size_t chunk_header_bytes = 56;
inline constexpr int32_t chunk_data_bytes = static_cast<int32_t>(sizeof(program_bank));
inline constexpr std::size_t chunk_bytes = chunk_header_bytes + sizeof(program_bank);
inline constexpr int32_t chunk_version = 1;

constexpr bool is_served_chunk_id(uint32_t id) { return id == chunk_id_all || id == chunk_id_elck; }

// Stamps the build number into every record of the bank itself, then writes the header fields above and the
// bank into chunk (at least chunk_bytes long). The host's header bytes are left as they are.
void write_chunk(program_bank& bank, unsigned char* chunk);

// The data-size field of a chunk of `size` bytes; -1 when the header is not all there.
int32_t chunk_data_size(unsigned char const* chunk, std::size_t size);

// True when the chunk, `size` bytes in all, holds a whole bank: its size field is at least a bank and the bytes
// are really there. Neither reader looks past `size` bytes, whatever the size field says.
bool chunk_holds_a_bank(unsigned char const* chunk, std::size_t size);
// Copies the chunk's bank into bank; false (bank untouched) when the chunk does not hold one.
bool read_chunk_bank(unsigned char const* chunk, std::size_t size, program_bank& bank);
// True when the chunk holds a bank whose 48 records compare equal to the bank's.
bool chunk_matches_bank(unsigned char const* chunk, std::size_t size, program_bank const& bank);
