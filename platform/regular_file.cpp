/*
 * Opens a path first and judges it afterwards from the descriptor; the stream opener is built on
 * the descriptor opener and so refuses the same things. The two path queries use stat instead and
 * describe only the moment of the call, so a later open can still fail.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What stands at a name in place of a file, for the messages.
char const* not_a_file(mode_t mode) { return S_ISDIR(mode) ? "it is a folder" : "not a regular file"; }

}  // namespace

int open_regular_file(std::string const& path, std::string* why) {
  int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    // Taken before close(), which may change errno.
    if (why) *why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    if (why) *why = not_a_file(st.st_mode);
    ::close(fd);
    return -1;
  }
  int const flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::FILE* fopen_regular_file(std::string const& path, std::string* why) {
  int const fd = open_regular_file(path, why);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "rb");
  // fdopen() takes over the descriptor only on success, so after a failure it must be closed here.
  if (!f) {
    if (why) *why = std::strerror(errno);
    ::close(fd);
  }
  return f;
}

std::string why_unreadable(std::string const& path, bool special_files) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  // A folder is refused even with special_files set.
  if (S_ISDIR(st.st_mode) || (!special_files && !S_ISREG(st.st_mode))) return not_a_file(st.st_mode);
  if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return "";
}

bool is_regular_file(std::string const& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
