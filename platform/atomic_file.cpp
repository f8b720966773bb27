#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int link_limit = 40;  // as the kernel's own limit on a chain of links

std::string refuse(std::string* why, int error, char const* text) {
  if (why) *why = text ? text : std::strerror(error);
  errno = error;
  return "";
}

// The text of the link at `path`, made a path of its own: a relative one is taken from the link's folder.
bool read_link(std::string const& path, std::string& target) {
  std::vector<char> text(256);
  for (;;) {
    ssize_t const n = readlink(path.c_str(), text.data(), text.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < text.size()) {
      target.assign(text.data(), static_cast<std::size_t>(n));
      break;
    }
    text.resize(text.size() * 2);
  }
  if (!target.empty() && target[0] != '/') {
    std::size_t const slash = path.rfind('/');
    if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
  }
  return true;
}

}  // namespace

std::string replacement_target(std::string const& path, std::string* why) {
  if (path.empty() || path.back() == '/') return refuse(why, EISDIR, nullptr);
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) {
      int const error = errno;
      if (error != ENOENT) return refuse(why, error, nullptr);
      if (links == 0) return at;  // a new file
      return refuse(why, ENOENT, "the link leads to no file");
    }
    if (S_ISREG(st.st_mode)) return at;
    if (S_ISDIR(st.st_mode)) return refuse(why, EISDIR, nullptr);
    if (!S_ISLNK(st.st_mode)) return refuse(why, EINVAL, "not a regular file");
    if (links == link_limit) return refuse(why, ELOOP, nullptr);
    std::string next;
    if (!read_link(at, next)) return refuse(why, errno, nullptr);
    if (next.empty()) return refuse(why, ENOENT, "the link leads to no file");
    at = std::move(next);
  }
}

bool write_file_replacing(std::string const& path, void const* data, std::size_t size, std::string* why) {
  std::string const target = replacement_target(path, why);
  if (target.empty()) return false;
  std::string temporary = target + ".XXXXXX";
  int error = 0;  // the first failure's errno, which the clean-up must not hide
  auto failed = [&error] {
    if (!error) error = errno ? errno : EIO;
    return false;
  };
  int const fd = mkstemp(temporary.data());
  if (fd < 0) {
    failed();
    if (why) *why = std::strerror(error);
    errno = error;
    return false;
  }
  struct stat old;
  fchmod(fd, stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) | 0600 : 0644);
  auto const* from = static_cast<unsigned char const*>(data);
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    ssize_t const n = write(fd, from + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    ok = n > 0 || failed();
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = (fsync(fd) == 0 || failed()) && ok;
  ok = (close(fd) == 0 || failed()) && ok;
  if (ok && (std::rename(temporary.c_str(), target.c_str()) == 0 || failed())) return true;
  unlink(temporary.c_str());
  if (why) *why = std::strerror(error);
  errno = error;
  return false;
}
