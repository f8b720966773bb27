// Things that are not regular files under the names of files a user picks: a FIFO, a device, a folder and a
// link to the FIFO. Every road that opens such a name must refuse it without blocking.
//
// So that a road that does block fails its test instead of hanging the run, a watchdog looks, once `patience` has
// passed, for a thread of this process or of a process it started that sleeps in a blocking open (no O_NONBLOCK)
// of the FIFO, by its name or through a link, as /proc shows the call a sleeping thread is in. It remembers that
// one did and releases it by opening the FIFO itself. The refusing roads open the FIFO for a moment with
// O_NONBLOCK; meeting one of those, however slow the machine, never counts.
//
// Where /proc does not show a thread's call, the watchdog falls back to opening the FIFO for writing and counts
// any open that succeeds, which a slow run's passing O_NONBLOCK open can also make.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_table.h"

namespace testing_support {

class special_files {
 public:
  struct entry {
    std::string kind;  // "fifo", "device", "folder", "link to fifo"
    std::string path;
  };

  // In `folder`: pipe<extension> (FIFO), zero<extension> (a link to /dev/zero), folder<extension> (a folder) and
  // link<extension> (a link to the FIFO).
  special_files(std::string const& folder, std::string const& extension,
                std::chrono::milliseconds patience = std::chrono::seconds(5))
      : fifo_(folder + "/pipe" + extension) {
    std::string const device = folder + "/zero" + extension, sub = folder + "/folder" + extension,
                      link = folder + "/link" + extension;
    ok_ = mkfifo(fifo_.c_str(), 0600) == 0 && symlink("/dev/zero", device.c_str()) == 0 &&
          mkdir(sub.c_str(), 0700) == 0 && symlink(fifo_.c_str(), link.c_str()) == 0;
    struct stat st {};
    ok_ = ok_ && stat(fifo_.c_str(), &st) == 0;
    fifo_device_ = st.st_dev;
    fifo_inode_ = st.st_ino;
    entries_ = {{"fifo", fifo_}, {"device", device}, {"folder", sub}, {"link to fifo", link}};
    watchdog_ = std::thread([this, patience] { watch(patience); });
  }
  ~special_files() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
  }
  special_files(special_files const&) = delete;
  special_files& operator=(special_files const&) = delete;

  bool made() const { return ok_; }
  std::vector<entry> const& entries() const { return entries_; }
  // True once a thread sat in a blocking open of the FIFO past the patience: something blocked on it.
  bool blocked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return had_to_release_;
  }
  // How many times the watchdog has looked since its patience ran out.
  std::size_t looks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return looks_;
  }

 private:
  using call = std::array<std::uint64_t, 7>;  // a system call's number and its six arguments

  void watch(std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, patience, [this] { return stop_; })) return;
    bool const calls_shown = sleeping_call("/proc/thread-self").has_value();
    while (!stop_) {
      bool found = false;
      if (calls_shown) {
        lock.unlock();
        found = someone_waits_in_open();
        lock.lock();
      } else {
        found = open_succeeds(O_WRONLY);
      }
      // Under the lock, so that what was released cannot go on before blocked() says so.
      if (found) {
        had_to_release_ = true;
        open_succeeds(O_RDWR);  // wakes a waiting reader or writer; never waits itself
      }
      ++looks_;
      wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; });
    }
  }

  bool open_succeeds(int access) const {
    int const fd = open(fifo_.c_str(), access | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
  }

  // The call a task sleeps in, as its syscall line shows it ("running", or "-1 ..." outside any call, otherwise).
  // A thread reading its own line is in a call: that tells whether the kernel shows calls at all.
  static std::optional<call> sleeping_call(std::string const& task) {
    std::ifstream in(task + "/syscall");
    call found{};
    for (std::uint64_t& value : found) {
      std::string field;
      if (!(in >> field)) return std::nullopt;
      char* end = nullptr;
      value = std::strtoull(field.c_str(), &end, 0);
      if (end == field.c_str()) return std::nullopt;  // "running"
    }
    if (static_cast<std::int64_t>(found[0]) < 0) return std::nullopt;
    return found;
  }

  // The NUL-terminated text at `address` in the task's memory, or "" when it cannot be read. Read in aligned
  // pieces, so that no read crosses into a page that is not mapped.
  static std::string text_at(std::string const& task, std::uint64_t address) {
    int const fd = open((task + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char piece[256];
    while (text.size() < PATH_MAX) {
      ssize_t const n = pread(fd, piece, sizeof piece - address % sizeof piece, static_cast<off_t>(address));
      if (n <= 0) break;
      std::size_t const length = strnlen(piece, static_cast<std::size_t>(n));
      text.append(piece, length);
      if (length < static_cast<std::size_t>(n)) {
        close(fd);
        return text;
      }
      address += static_cast<std::uint64_t>(n);
    }
    close(fd);
    return "";
  }

  // Whether the task sleeps in a blocking open whose name, taken as the task takes it, is the FIFO.
  bool waits_in_open_of_the_fifo(std::string const& task) const {
    std::optional<call> const seen = sleeping_call(task);
    if (!seen) return false;
    call const& c = *seen;
    std::uint64_t directory = static_cast<std::uint32_t>(AT_FDCWD), name = 0, flags = 0;
    if (c[0] == SYS_openat) {
      directory = c[1], name = c[2], flags = c[3];
#ifdef SYS_open
    } else if (c[0] == SYS_open) {
      name = c[1], flags = c[2];
#endif
    } else {
      return false;
    }
    if (flags & O_NONBLOCK) return false;
    std::string const path = text_at(task, name);
    if (path.empty()) return false;
    std::string resolved = path;
    if (path[0] != '/') {
      int const at = static_cast<int>(static_cast<std::uint32_t>(directory));
      resolved = task + (at == AT_FDCWD ? "/cwd/" : "/fd/" + std::to_string(at) + "/") + path;
    }
    struct stat st {};
    if (stat(resolved.c_str(), &st) != 0 || st.st_dev != fifo_device_ || st.st_ino != fifo_inode_) return false;
    return sleeping_call(task) == seen;  // the same call still, not a later one that reused the memory
  }

  // This process and every process it started, through any depth.
  static std::vector<std::string> own_processes() {
    std::multimap<long, long> children;
    for (process_status const& s : all_processes()) children.emplace(s.parent, s.pid);
    std::vector<long> ids = {static_cast<long>(getpid())};
    for (std::size_t i = 0; i < ids.size(); ++i) {
      auto const [from, to] = children.equal_range(ids[i]);
      for (auto it = from; it != to; ++it) ids.push_back(it->second);
    }
    std::vector<std::string> folders;
    for (long id : ids) folders.push_back("/proc/" + std::to_string(id));
    return folders;
  }

  bool someone_waits_in_open() const {
    for (std::string const& process : own_processes()) {
      DIR* tasks = opendir((process + "/task").c_str());
      if (!tasks) continue;
      bool found = false;
      while (dirent const* e = readdir(tasks))
        if (e->d_name[0] != '.' && waits_in_open_of_the_fifo(process + "/task/" + e->d_name)) found = true;
      closedir(tasks);
      if (found) return true;
    }
    return false;
  }

  std::string fifo_;
  dev_t fifo_device_ = 0;
  ino_t fifo_inode_ = 0;
  std::vector<entry> entries_;
  bool ok_ = false;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool had_to_release_ = false;
  std::size_t looks_ = 0;
  std::thread watchdog_;
};

}  // namespace testing_support
