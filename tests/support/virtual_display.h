// A virtual X server (Xvfb) on the first free display number, stopped at the end; running() is false when
// Xvfb is not installed or would not start.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace testing_support {

class virtual_display {
 public:
  virtual_display() {
    if (!exists("/usr/bin/Xvfb")) return;
    for (int n = 150 + int(getpid() % 50); n < 260 && pid_ <= 0; ++n) {
      std::string const number = std::to_string(n);
      if (exists("/tmp/.X" + number + "-lock") || exists("/tmp/.X11-unix/X" + number)) continue;
      name_ = ":" + number;
      char const* argv[] = {"/usr/bin/Xvfb", name_.c_str(), "-screen", "0", "800x800x24", "-nolisten", "tcp", nullptr};
      if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
      for (int i = 0; i < 100 && pid_ > 0; ++i) {
        if (Display* d = XOpenDisplay(name_.c_str())) {
          XCloseDisplay(d);
          return;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_)
          pid_ = 0;
        else
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      stop();
    }
  }
  ~virtual_display() { stop(); }
  virtual_display(virtual_display const&) = delete;
  virtual_display& operator=(virtual_display const&) = delete;
  bool running() const { return pid_ > 0; }
  char const* name() const { return name_.c_str(); }

 private:
  static bool exists(std::string const& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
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
