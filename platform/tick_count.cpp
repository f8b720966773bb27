/*
 * Answers with the installed provider's reading, or with a monotonic clock cut down to 60 steps a
 * second when there is none.
 */
#include "platform/tick_count.h"

#include <chrono>
#include <mutex>

namespace {

struct provider_slot {
  tick_count_provider provider;
  void* context;
};
std::mutex current_mutex;
provider_slot current{nullptr, nullptr};

int64_t system_milliseconds() {
  static auto const start = std::chrono::steady_clock::now();
  auto const elapsed = std::chrono::steady_clock::now() - start;
  // Whole ticks first, then milliseconds, in 64 bits: the multiplication cannot overflow in any lifetime.
  int64_t const ticks = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 60 / 1000000;
  // Both divisions round down: 40 ms is 2 ticks and reads as 33.
  return ticks * 1000 / 60;
}

}  // namespace

int64_t tick_count_milliseconds() {
  provider_slot slot;
  {
    // Copied under the lock but called outside it: function and context stay a pair, and a
    // provider may itself call set_tick_count_provider.
    std::lock_guard<std::mutex> hold(current_mutex);
    slot = current;
  }
  return slot.provider ? slot.provider(slot.context) : system_milliseconds();
}

void set_tick_count_provider(tick_count_provider provider, void* context) {
  std::lock_guard<std::mutex> hold(current_mutex);
  current = provider_slot{provider, context};
}
