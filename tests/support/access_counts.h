// How often files or folders are opened and read while a test runs, as the kernel reports them to watches on
// them (inotify): a listing opens and reads its folder, a parse opens and reads its file. A watch follows the file
// it was set on, not its name: a file replaced by renaming another over it is no longer watched.
#pragma once

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <ctime>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

class access_counts {
 public:
  struct counts {
    int opened = 0;
    int read = 0;  // reads in a row between an opening and its closing count once
    bool operator==(counts const&) const = default;
  };

  explicit access_counts(std::vector<std::string> const& paths) : counts_(paths.size()) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (std::size_t i = 0; fd_ >= 0 && i < paths.size(); ++i) {
      // Closings are watched too: reports alike in a row are merged, so two openings would otherwise be one.
      int const watch = inotify_add_watch(fd_, paths[i].c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE);
      if (watch >= 0) paths_[watch] = i;
    }
  }
  ~access_counts() {
    if (fd_ >= 0) close(fd_);
  }
  access_counts(access_counts const&) = delete;
  access_counts& operator=(access_counts const&) = delete;

  // Whether every path is watched.
  bool watching() const { return fd_ >= 0 && paths_.size() == counts_.size(); }

  // What happened to each path since the last call, in the order given; `complete` is false when the kernel
  // dropped reports.
  std::vector<counts> take(bool& complete) {
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char const* at = buffer; at < buffer + got;) {
        inotify_event event;
        std::memcpy(&event, at, sizeof event);
        at += sizeof event + event.len;
        if (event.mask & IN_Q_OVERFLOW) overflowed_ = true;
        auto const watched = paths_.find(event.wd);
        if (watched == paths_.end() || event.len != 0) continue;  // a report of something inside a folder
        if (event.mask & IN_OPEN) ++counts_[watched->second].opened;
        if (event.mask & IN_ACCESS) ++counts_[watched->second].read;
      }
    }
    complete = !std::exchange(overflowed_, false);
    return std::exchange(counts_, std::vector<counts>(counts_.size()));
  }

 private:
  int fd_ = -1;
  std::map<int, std::size_t> paths_;  // watch descriptor → index of its path
  std::vector<counts> counts_;
  bool overflowed_ = false;
};

// Waits until the file at `path` has been left unchanged for 3 s (or is gone). The settings store reuses a parse
// only of a file unchanged for 2 s, whose times are sure to show any later change; a test counting its reads
// waits for this first.
inline void wait_until_unchanged_for_a_while(std::string const& path) {
  for (;;) {
    struct stat st {};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (stat(path.c_str(), &st) != 0 || st.st_ctim.tv_sec + 3 < now.tv_sec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace testing_support
