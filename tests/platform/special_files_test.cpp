// The watchdog the special-file tests rely on: it catches a road that blocks in the open of a FIFO, in this process
// or in one it started, and releases it; the refusing roads' passing O_NONBLOCK opens never count, however often
// it meets them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/regular_file.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

using testing_support::special_files;
using testing_support::temp_folder;

constexpr std::chrono::milliseconds no_patience{0};

// Runs `reader` on a thread until it returns, which it does only once the watchdog has released it. Should the
// watchdog never do so, the FIFO is opened here, so that the test fails instead of hanging.
bool returns(special_files const& special, std::function<void()> const& reader) {
  std::atomic<bool> done{false};
  std::thread thread([&] {
    reader();
    done = true;
  });
  bool const released = testing_support::wait_until([&] { return done.load(); });
  if (!released) close(open(special.entries()[0].path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  thread.join();
  return released;
}

void open_and_close(std::string const& path, int flags) {
  int const fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd >= 0) close(fd);
}

// A shell that opens the FIFO (named by $0) in a child of its own, as a program run through a shell would.
void shell_opens(std::string const& path) {
  char const* argv[] = {"/bin/sh", "-c", "cat \"$0\" >/dev/null; :", path.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return;
  waitpid(pid, nullptr, 0);
}

TEST(SpecialFiles, ABlockingOpenIsCaughtAndReleased) {
  struct row {
    char const* what;
    std::function<void(std::string const& folder)> reader;
  } const rows[] = {
      {"a thread reading the FIFO", [](std::string const& f) { open_and_close(f + "/pipe.wav", O_RDONLY); }},
      {"a thread writing the FIFO", [](std::string const& f) { open_and_close(f + "/pipe.wav", O_WRONLY); }},
      {"a thread reading through the link", [](std::string const& f) { open_and_close(f + "/link.wav", O_RDONLY); }},
      {"a thread reading by a name relative to a folder",
       [](std::string const& f) {
         int const folder = open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
         int const fd = openat(folder, "pipe.wav", O_RDONLY | O_CLOEXEC);
         if (fd >= 0) close(fd);
         close(folder);
       }},
      {"a program run through a shell", [](std::string const& f) { shell_opens(f + "/link.wav"); }},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    temp_folder folder;
    special_files special(folder.path(), ".wav", no_patience);
    ASSERT_TRUE(special.made());
    EXPECT_TRUE(returns(special, [&] { r.reader(folder.path()); }));
    EXPECT_TRUE(special.blocked());
  }
}

// Readers that open the FIFO for a moment, without waiting, all the time the watchdog looks: as a slow run of a
// refusing road looks to it.
TEST(SpecialFiles, PassingNonBlockingOpensDoNotCount) {
  temp_folder folder;
  special_files special(folder.path(), ".wav", no_patience);
  ASSERT_TRUE(special.made());
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (std::string const name : {"/pipe.wav", "/link.wav"})
    readers.emplace_back([&, path = folder.path() + name] {
      while (!stop) EXPECT_EQ(open_regular_file(path, nullptr), -1);
    });
  EXPECT_TRUE(testing_support::wait_until([&] { return special.looks() >= 50; }));
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_FALSE(special.blocked());
}

}  // namespace
