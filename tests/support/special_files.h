// Things that are not regular files under the names of files a user picks: a FIFO, a device, a folder and a
// link to the FIFO. Every road that opens such a name must refuse it without blocking. So that a road that does
// block fails its test instead of hanging the run, a watchdog opens the FIFO for writing once `patience` has
// passed, which releases a reader stuck in its open, and remembers that it had to.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
                std::chrono::seconds patience = std::chrono::seconds(5))
      : fifo_(folder + "/pipe" + extension) {
    std::string const device = folder + "/zero" + extension, sub = folder + "/folder" + extension,
                      link = folder + "/link" + extension;
    ok_ = mkfifo(fifo_.c_str(), 0600) == 0 && symlink("/dev/zero", device.c_str()) == 0 &&
          mkdir(sub.c_str(), 0700) == 0 && symlink(fifo_.c_str(), link.c_str()) == 0;
    entries_ = {{"fifo", fifo_}, {"device", device}, {"folder", sub}, {"link to fifo", link}};
    watchdog_ = std::thread([this, patience] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wake_.wait_for(lock, patience, [this] { return stop_; })) return;
      while (!stop_) {
        int const fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // succeeds only with a reader
        if (fd >= 0) {
          had_to_release_ = true;
          close(fd);
        }
        wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; });
      }
    });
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
  // True once a reader sat in an open of the FIFO past the patience: something blocked on it.
  bool blocked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return had_to_release_;
  }

 private:
  std::string fifo_;
  std::vector<entry> entries_;
  bool ok_ = false;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool had_to_release_ = false;
  std::thread watchdog_;
};

}  // namespace testing_support
