/*
 * Keeps the stop limit as an atomic count of milliseconds and the objects left to running threads
 * in a list under its own mutex, and words the message about a thread that overran the limit.
 */
#include "platform/thread_stop.h"

#include <mutex>
#include <vector>

namespace {

constexpr std::chrono::milliseconds default_limit{10000};
std::atomic<long long> limit_ms{default_limit.count()};

std::mutex kept_mutex;
// Never destroyed: what it holds must outlive every static destructor as well.
std::vector<void const*>* const kept = new std::vector<void const*>;

}  // namespace

std::chrono::milliseconds thread_stop_limit() { return std::chrono::milliseconds(limit_ms.load()); }

void set_thread_stop_limit(std::chrono::milliseconds limit) {
  limit_ms.store(limit.count() > 0 ? limit.count() : default_limit.count());
}

void keep_for_running_thread(void const* object) {
  if (!object) return;
  std::lock_guard<std::mutex> lock(kept_mutex);
  kept->push_back(object);
}

std::string thread_not_stopped_text(std::string const& thread, bool kept) {
  // Loaded once, so the test and the text use the same value: 10000 gives "10 seconds", 1500 gives
  // "1500 ms".
  long long const ms = limit_ms.load();
  std::string const limit = ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
  return thread + " did not stop within " + limit +
         (kept ? ". Its memory stays allocated until the host quits" : ". Waiting for it to finish");
}
