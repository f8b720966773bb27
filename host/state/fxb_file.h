// FXB bank files in the opaque-chunk form: a 160-byte big-endian header and the bank as stored.
//   0 "CcnK"   4 byte size 142,808   8 "FBCh"   12 format version 1   16 plug-in id "519q"   20 plug-in version 0
//   24 programs 48   28 current program   32 reserved, 124 zero bytes   156 chunk size 142,656   160 the bank
// The loader takes files of 142,816 or 142,818 bytes (some writers add two bytes) and reads the bank from
// byte 160 without examining the header, so files with odd headers still load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/program/plugin_programs.h"

inline constexpr std::size_t fxb_header_bytes = 160;
inline constexpr std::size_t fxb_file_bytes = fxb_header_bytes + sizeof(program_bank);  // 142,816
inline constexpr std::size_t fxb_padded_file_bytes = fxb_file_bytes + 2;

// The header for a bank whose current program is `current_program`.
std::array<unsigned char, fxb_header_bytes> make_fxb_header(int32_t current_program);
// The whole file for a copy of the bank with every record stamped with the build number and program index 0.
std::vector<unsigned char> make_fxb_file(program_bank const& bank);
// Writes make_fxb_file(bank) through a temporary file renamed over the target, so a failed write never leaves a
// partial bank in place of a good one; a link is written through to its file, anything but a regular file is
// refused (write_file_replacing). False when any step failed, with the reason in `why` (may be null).
bool write_fxb_file(std::string const& path, program_bank const& bank, std::string* why = nullptr);

enum class fxb_read_status {
  ok,
  missing,     // no such file, or not a plain file
  wrong_size,  // neither 142,816 nor 142,818 bytes
  unreadable,  // could not be opened or read in full
};

// Reads the bank of an FXB file into bank; bank is untouched unless the result is ok.
fxb_read_status read_fxb_bank(char const* path, program_bank& bank);

// The editor's report for a bank file that could not be loaded.
std::string fxb_load_failure_text(std::string const& path);
