// A virtual X server (Xvfb) on a display number it picks itself (so parallel tests never share one), stopped at
// the end; running() is false when Xvfb is not installed or would not start.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace testing_support {

class virtual_display {
 public:
  virtual_display() {
    struct stat st;
    if (stat("/usr/bin/Xvfb", &st) != 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    fcntl(fds[1], F_SETFD, 0);  // the server writes its display number here
    std::string const fd = std::to_string(fds[1]);
    char const* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x800x24",
                          "-nolisten", "tcp", nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&wait, 1, 120000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      stop();
      return;
    }
    name_ = ":" + number;
  }
  ~virtual_display() { stop(); }
  virtual_display(virtual_display const&) = delete;
  virtual_display& operator=(virtual_display const&) = delete;
  bool running() const { return pid_ > 0; }
  char const* name() const { return name_.c_str(); }

 private:
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  pid_t pid_ = 0;
  std::string name_;
};

}  // namespace testing_support
