// Threads held where they stand, as the system holds one it does not run: a signal's handler keeps the thread until
// it is let go. A thread held while it sleeps on a lock leaves the lock's queue for as long as it is held (the
// call it was in goes on once it is let go), which no other road can bring about at a known moment.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// A buffer of floats whose first page, while it is set, holds the thread that touches it at that very access, as the
// system holds a thread touching a page it has not brought in: where a thread touches the buffer tells where in its
// code it is held, by design rather than by the moment a signal happens to arrive. Let go, the page is open again
// and the access goes through. One buffer at a time.
class holding_buffer {
 public:
  explicit holding_buffer(std::size_t floats)
      : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        bytes_((floats * sizeof(float) + page_ - 1) / page_ * page_) {
    void* const at = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = at == MAP_FAILED ? nullptr : static_cast<float*>(at);
    active() = this;
    struct sigaction a {};
    a.sa_sigaction = &keep;
    a.sa_flags = SA_SIGINFO;
    sigemptyset(&a.sa_mask);
    sigaction(SIGSEGV, &a, &saved());
  }
  ~holding_buffer() {
    let_go();
    sigaction(SIGSEGV, &saved(), nullptr);
    active() = nullptr;
    if (data_) munmap(data_, bytes_);
  }
  holding_buffer(holding_buffer const&) = delete;
  holding_buffer& operator=(holding_buffer const&) = delete;

  float* data() const { return data_; }  // null if no pages could be had
  // The next access to the first page holds its thread.
  void set() {
    held_ = false;
    release_ = false;
    mprotect(data_, page_, PROT_NONE);
  }
  // A thread is held at its access.
  bool holding() const { return held_.load(); }
  void let_go() {
    mprotect(data_, page_, PROT_READ | PROT_WRITE);
    release_ = true;
  }

 private:
  static holding_buffer*& active() {
    static holding_buffer* buffer = nullptr;
    return buffer;
  }
  static struct sigaction& saved() {
    static struct sigaction action {};
    return action;
  }
  // A fault anywhere else is a real one: the handler before ours takes it when the access is made again.
  static void keep(int, siginfo_t* info, void*) {
    holding_buffer* const b = active();
    auto const at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    auto const first = b ? reinterpret_cast<std::uintptr_t>(b->data_) : 0;
    if (!b || at < first || at >= first + b->page_) {
      sigaction(SIGSEGV, &saved(), nullptr);
      return;
    }
    b->held_ = true;
    timespec const nap{0, 1'000'000};
    while (!b->release_.load()) nanosleep(&nap, nullptr);
  }

  std::size_t const page_;            // the system's page size
  std::size_t const bytes_;           // the mapping, whole pages
  float* data_ = nullptr;             // the mapping's first float
  std::atomic<bool> held_{false};     // a thread is in the handler, held
  std::atomic<bool> release_{true};   // the page is open again
};

}  // namespace testing_support
