#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool write_file_replacing(std::string const& path, void const* data, std::size_t size) {
  if (path.empty() || path.back() == '/') {
    errno = EISDIR;
    return false;
  }
  std::string temporary = path + ".XXXXXX";
  int const fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  int error = 0;  // the first failure's errno, which the clean-up must not hide
  auto failed = [&error] {
    if (!error) error = errno ? errno : EIO;
    return false;
  };
  struct stat old;
  fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) | 0600 : 0644);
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
  if (ok && (std::rename(temporary.c_str(), path.c_str()) == 0 || failed())) return true;
  unlink(temporary.c_str());
  errno = error;
  return false;
}
