// The fuzzers' scratch files: each input is written to disk, since the readers under test open files by path.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz_files {

// A private folder made once per process.
inline std::string const& scratch_folder() {
  static std::string const folder = [] {
    char pattern[] = "/tmp/halvane-fuzz-XXXXXX";
    char const* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

inline bool write_file(std::string const& path, uint8_t const* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool const ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz_files
