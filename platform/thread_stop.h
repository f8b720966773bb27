// Waiting for a thread that was told to end, with a limit. Teardown runs on the host's thread: a worker that
// never leaves (stuck on a device, a hung network volume or a box nobody answers) must not freeze the host. An
// object whose thread did not leave in time is kept for the rest of the process instead of freed, since that
// thread may still use it: a leak is better than a use after free.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// How long teardown waits for each thread it stops: 10 seconds (a rebuild of a long IR may be under way).
std::chrono::milliseconds thread_stop_limit();
// Tests shorten the limit; a limit of 0 or less restores the default.
void set_thread_stop_limit(std::chrono::milliseconds limit);

// Polls `flag` every millisecond until it is set or `limit` has passed; true when it was set.
template <class Flag>
bool wait_for_thread_exit(std::atomic<Flag> const& flag, std::chrono::milliseconds limit = thread_stop_limit()) {
  auto const deadline = std::chrono::steady_clock::now() + limit;
  while (!flag.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Keeps `object` reachable for the rest of the process and never frees it (leak checkers see it as in use).
void keep_for_running_thread(void const* object);

// The message for a thread that did not stop in time: names it and says whether its memory was kept (or is waited
// for).
std::string thread_not_stopped_text(std::string const& thread, bool kept = true);
