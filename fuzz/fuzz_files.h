// The fuzzers' scratch files: each input is written to disk, since the readers under test open files by path.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz_files {

// A private folder made once per process, in memory where the system offers it (every input is written there),
// and removed when the process ends normally.
inline std::string const& scratch_folder() {
  static char name[64];  // outlives every static object, for the removal at exit
  static std::string const folder = [] {
    for (char const* parent : {"/dev/shm", "/tmp"}) {
      std::snprintf(name, sizeof name, "%s/halvane-fuzz-XXXXXX", parent);
      if (!mkdtemp(name)) continue;
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(name, ignored);
      });
      return std::string(name);
    }
    return std::string("/tmp");
  }();
  return folder;
}

// Overwrites the file in place and then cuts it to size: emptying it first would hand its memory back and take it
// again for every input.
inline bool write_file(std::string const& path, uint8_t const* data, size_t size) {
  int const fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t const n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool const ok = done == size && ftruncate(fd, static_cast<off_t>(size)) == 0;
  return close(fd) == 0 && ok;
}

}  // namespace fuzz_files
