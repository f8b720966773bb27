// Shared by the chunk and FXB fuzzers: the input's mode byte decides whether the rest is taken as it is or
// repeated to the length a whole bank needs, so short inputs still reach the admission of a bank full of junk.
// The settings and factory folders point into the scratch folder, so a run never reads the user's own.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "fuzz/fuzz_files.h"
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

// The bytes after the mode byte, as they are or repeated to exactly `whole` bytes.
inline std::vector<unsigned char> shaped_input(uint8_t const* data, size_t size, bool repeat, size_t whole) {
  std::vector<unsigned char> bytes(data + 1, data + size);
  if (!repeat || bytes.empty()) return bytes;
  std::vector<unsigned char> out(whole);
  for (size_t i = 0; i < whole; ++i) out[i] = bytes[i % bytes.size()];
  return out;
}

}  // namespace fuzz_files
