/*
 * Puts a read() in front of the C library's that knows its target by device and inode, and fails,
 * shortens or passes on each call, with the target set by a caller or from the environment at
 * load.
 */
#include "tests/support/failing_reads/failing_reads.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

std::atomic<bool> failing{false};
std::atomic<dev_t> failing_device{0};
std::atomic<ino_t> failing_inode{0};
std::atomic<long long> failing_from{0};

using read_function = ssize_t (*)(int, void*, size_t);

read_function next_read() {
  // RTLD_NEXT looks past this object; calling read() by name would come straight back here.
  static read_function const next = reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read"));
  return next;
}

__attribute__((constructor)) void start_from_environment() {
  char const* spec = std::getenv("HALVANE_FAILING_READS");
  if (!spec) return;
  std::string const s = spec;
  std::size_t const colon = s.find(':');
  if (colon != std::string::npos) failing_reads_start(s.c_str() + colon + 1, std::atoll(s.substr(0, colon).c_str()));
}

}  // namespace

extern "C" bool failing_reads_start(char const* path, long long from) {
  struct stat st {};
  // Off before anything can fail, so a start that returns false also ends an earlier target's
  // failures.
  failing = false;
  if (!path || stat(path, &st) != 0) return false;
  failing_device = st.st_dev;
  failing_inode = st.st_ino;
  failing_from = from;
  failing = true;
  return true;
}

extern "C" void failing_reads_stop() { failing = false; }

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  struct stat st {};
  if (failing && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == failing_device &&
      st.st_ino == failing_inode) {
    off_t const at = lseek(fd, 0, SEEK_CUR);
    long long const from = failing_from;
    if (at >= from) {
      errno = EIO;
      return -1;
    }
    // With from 10, a read of 16 at offset 4 is cut to 6; the next one, at 10, gets EIO.
    if (at + static_cast<long long>(count) > from) count = static_cast<size_t>(from - at);
  }
  return next_read()(fd, buffer, count);
}
