// Shared by the chunk and FXB fuzzers: the input's mode byte decides whether the rest is taken as it is or
// repeated to the length a whole bank needs, so short inputs still reach the admission of a bank full of junk.
// The settings and factory folders point into the scratch folder, so a run never reads the user's own.
// The bank and the shaped input live for the whole run: a fresh 140 kB bank per input spent most of the time
// zeroing and faulting in memory rather than reading.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/program/plugin_programs.h"
#include "fuzz/fuzz_files.h"
#include "host/repair/lost_file_repair.h"
#include "platform/message_box.h"

namespace fuzz_files {

inline int answer_no(void*, char const*, char const*, int) { return 0; }

inline void isolate_once() {
  static bool const done = [] {
    setenv("HALVANE_PREFERENCES_DIR", (scratch_folder() + "/prefs").c_str(), 1);
    setenv("HALVANE_LIBRARY_DIR", (scratch_folder() + "/library").c_str(), 1);
    set_message_box_provider(&answer_no, nullptr);
    return true;
  }();
  (void)done;
}

// The lost-file search locations, read from the (scratch) settings once for the run as a bank entry reads them
// once per bank.
inline std::array<std::string, lost_file_search_slots> const& search_locations() {
  static auto const locations = read_lost_file_search_locations();
  return locations;
}

// In a whole bank image whose records start at `bank_offset`, ends the four path texts of programs 1 to 47 at
// their first byte: the lost-file search then runs for program 0's paths alone. Searching all 192 junk paths
// (a handful of file system calls each) took most of an input's time and covered the same code as four.
inline void keep_paths_of_first_program(std::vector<unsigned char>& image, size_t bank_offset) {
  if (image.size() < bank_offset + sizeof(program_bank)) return;
  size_t const fields[] = {offsetof(VST_Plugin_Program, ir1a_path), offsetof(VST_Plugin_Program, ir1b_path),
                           offsetof(VST_Plugin_Program, ir2a_path), offsetof(VST_Plugin_Program, ir2b_path)};
  for (size_t program = 1; program < programs_per_bank; ++program)
    for (size_t field : fields) image[bank_offset + program * sizeof(VST_Plugin_Program) + field] = 0;
}

// The bytes after the mode byte, as they are or repeated to exactly `whole` bytes, into `out` (reused).
inline void shape_input(uint8_t const* data, size_t size, bool repeat, size_t whole, std::vector<unsigned char>& out) {
  out.assign(data + 1, data + size);
  if (!repeat || out.empty()) return;
  size_t held = out.size();
  out.resize(whole);
  if (held > whole) held = whole;
  for (; held < whole; held *= 2) std::memcpy(out.data() + held, out.data(), std::min(held, whole - held));
}

}  // namespace fuzz_files
