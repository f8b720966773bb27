#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int link_limit = 40;  // as the kernel's own limit on a chain of links
constexpr char access_acl_name[] = "system.posix_acl_access";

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

std::string folder_of(std::string const& path) {
  std::size_t const slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule for following a link (fs.protected_symlinks), with the user's effective id: a link in a
// world-writable sticky folder is followed only when the user or the folder's owner owns it. Anyone may plant a
// link there, and following it would let them choose which of the user's files gets written.
bool may_follow(std::string const& link, struct stat const& st, std::string* why) {
  if (st.st_uid == geteuid()) return true;
  std::string const folder = folder_of(link);
  struct stat shared;
  if (stat(folder.c_str(), &shared) != 0) {
    refuse(why, errno, nullptr);
    return false;
  }
  if ((shared.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || shared.st_uid == st.st_uid) return true;
  std::string const text = "the link " + link + " belongs to another user, in a folder anyone can write to";
  refuse(why, EACCES, text.c_str());
  return false;
}

// A new, empty file beside `target` opened for writing, its name in `temporary`. Made with `mode` before the
// umask (O_EXCL, so nothing already at the name is ever opened); -1 with errno when that failed.
int create_temporary(std::string const& target, mode_t mode, std::string& temporary) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[6] = {};
    if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20) ^
                            static_cast<unsigned long>(attempt) * 2654435761u;
      for (unsigned char& c : noise) c = static_cast<unsigned char>(mixed >>= 5);
    }
    temporary = target + ".";
    for (unsigned char c : noise) temporary += letters[c % (sizeof letters - 1)];
    int const fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The file's POSIX access ACL as the kernel stores it; empty when it has none (or its file system knows none).
bool access_acl(std::string const& path, std::vector<char>& acl) {
  acl.clear();
  for (;;) {
    ssize_t const size = getxattr(path.c_str(), access_acl_name, nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP;
    acl.resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    ssize_t const got = getxattr(path.c_str(), access_acl_name, acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile
  }
}

}  // namespace

std::string replacement_target(std::string const& path, std::string* why, dangling_links dangling) {
  if (path.empty() || path.back() == '/') return refuse(why, EISDIR, nullptr);
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) {
      int const error = errno;
      if (error != ENOENT) return refuse(why, error, nullptr);
      if (links == 0 || dangling == dangling_links::follow) return at;  // a new file
      return refuse(why, ENOENT, "the link leads to no file");
    }
    if (S_ISREG(st.st_mode)) return at;
    if (S_ISDIR(st.st_mode)) return refuse(why, EISDIR, nullptr);
    if (!S_ISLNK(st.st_mode)) return refuse(why, EINVAL, "not a regular file");
    if (links == link_limit) return refuse(why, ELOOP, nullptr);
    if (!may_follow(at, st, why)) return "";
    std::string next;
    if (!read_link(at, next)) return refuse(why, errno, nullptr);
    if (next.empty()) return refuse(why, ENOENT, "the link leads to no file");
    at = std::move(next);
  }
}

bool write_file_replacing(std::string const& path, void const* data, std::size_t size, std::string* why) {
  std::string const target = replacement_target(path, why);
  if (target.empty()) return false;
  int error = 0;  // the first failure's errno, which the clean-up must not hide
  auto failed = [&error] {
    if (!error) error = errno ? errno : EIO;
    return false;
  };
  // A copy that is to take an existing file's bits is private to its owner until it holds every byte.
  struct stat old;
  bool const replacing = stat(target.c_str(), &old) == 0;
  std::string temporary;
  int const fd = create_temporary(target, replacing ? 0600 : 0666, temporary);
  if (fd < 0) {
    failed();
    if (why) *why = std::strerror(error);
    errno = error;
    return false;
  }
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
  // The permissions before the sync, so that the file that takes the name has them on the disk too.
  if (replacing && ok) ok = take_permissions_of(target, fd, old.st_mode) || failed();
  ok = (fsync(fd) == 0 || failed()) && ok;
  ok = (close(fd) == 0 || failed()) && ok;
  if (ok && (std::rename(temporary.c_str(), target.c_str()) == 0 || failed())) return true;
  unlink(temporary.c_str());
  if (why) *why = std::strerror(error);
  errno = error;
  return false;
}

bool take_permissions_of(std::string const& replaced, int fd, mode_t mode) {
  // With an access ACL the mode's group bits are only its mask: the entries themselves (a named user's rights,
  // the owning group's) must travel too, or the copy would lose them and give the group the mask's rights.
  std::vector<char> acl;
  if (!access_acl(replaced, acl)) return false;
  if (!acl.empty() && fsetxattr(fd, access_acl_name, acl.data(), acl.size(), 0) != 0) return false;
  // The copy took the folder's default ACL when it was made: a file that had none must not gain one, which could
  // let a user named there write a file they could not write before.
  // The copy took the folder's default ACL when it was made: a file that had none must not gain one, which could
  // let a user named there write a file they could not write before.
  if (acl.empty() && fremovexattr(fd, access_acl_name) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
  fchmod(fd, mode & 07777);  // a file system without modes keeps its own
  return true;
}
