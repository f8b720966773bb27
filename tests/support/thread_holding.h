// Threads held where they stand, as the system holds one it does not run: a signal's handler keeps the thread until
// it is let go. A thread held while it sleeps on a lock leaves the lock's queue for as long as it is held (the
// call it was in goes on once it is let go), which no other road can bring about at a known moment.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <string_view>

namespace testing_support {

// ThreadSanitizer holds a signal back from a thread blocked in a lock until it gets in, so no thread can be held
// while it waits for one.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool threads_can_be_held_waiting = false;
#else
inline constexpr bool threads_can_be_held_waiting = true;
#endif

// The calling thread's id in the system.
inline pid_t this_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Whether the thread sleeps in the system (its state 'S'), as a thread blocked on a lock does; false for a thread
// that has ended.
inline bool thread_asleep(pid_t tid) {
  int const fd = open(("/proc/self/task/" + std::to_string(tid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  ssize_t const got = read(fd, buffer, sizeof buffer);
  close(fd);
  if (got <= 0) return false;
  std::string_view const text(buffer, static_cast<std::size_t>(got));
  std::size_t const after_name = text.rfind(')');
  return after_name != std::string_view::npos && after_name + 2 < text.size() && text[after_name + 2] == 'S';
}

// Holds one thread at a time with its own signal; lets it go on destruction at the latest.
class thread_holder {
 public:
  explicit thread_holder(int signal) : signal_(signal) {
    struct sigaction a {};
    a.sa_handler = &keep;
    sigemptyset(&a.sa_mask);
    sigaction(signal_, &a, &saved_);
  }
  ~thread_holder() {
    let_go();
    sigaction(signal_, &saved_, nullptr);
  }
  thread_holder(thread_holder const&) = delete;
  thread_holder& operator=(thread_holder const&) = delete;

  void hold(pid_t tid) {
    state(signal_).held = false;
    state(signal_).release = false;
    syscall(SYS_tgkill, getpid(), tid, signal_);
  }
  // The thread is in the handler, held.
  bool holding() const { return state(signal_).held.load(); }
  void let_go() { state(signal_).release = true; }

 private:
  struct hold_state {
    std::atomic<bool> held{false}, release{true};
  };
  static hold_state& state(int signal) {
    static hold_state states[65];
    return states[signal];
  }
  static void keep(int signal) {
    hold_state& s = state(signal);
    s.held = true;
    timespec const nap{0, 1'000'000};
    while (!s.release.load()) nanosleep(&nap, nullptr);
  }
  int const signal_;
  struct sigaction saved_ {};
};

}  // namespace testing_support
