/*
 * Guards a recursive critical section and uses a futex on the count of admissions to tell a
 * turning thread that a waiter got in. An ordinary entry counts itself as waiting, takes the
 * section, then raises that count and wakes sleepers; a turn may sleep on the count before taking
 * the section. Each entry needs its own leave() on the same thread.
 */
#include "platform/handover_section.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <ctime>

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

uint32_t* word_of(std::atomic<uint32_t>& a) { return reinterpret_cast<uint32_t*>(&a); }

void wake_all(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, word_of(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Sleeps while `word` still holds `seen`, at most `us` microseconds; returns at once when it has changed.
void wait_while(std::atomic<uint32_t>& word, uint32_t seen, long us) {
  // 1500000 us becomes 1 s and 500000000 ns; tv_nsec has to stay below one second.
  timespec const limit{us / 1000000, (us % 1000000) * 1000};
  syscall(SYS_futex, word_of(word), FUTEX_WAIT_PRIVATE, seen, &limit, nullptr, 0);
}

}  // namespace

void handover_section::enter() {
  std::thread::id const self = std::this_thread::get_id();
  // Relaxed is enough: only this thread stores its own id, so a match cannot be stale.
  if (owner_.load(std::memory_order_relaxed) == self) {
    EnterCriticalSection(section_.slot());
    ++depth_;
    return;
  }
  waiting_.fetch_add(1, std::memory_order_acq_rel);
  EnterCriticalSection(section_.slot());
  waiting_.fetch_sub(1, std::memory_order_acq_rel);
  note_entered();
  admitted_.fetch_add(1, std::memory_order_release);
  wake_all(admitted_);
}

void handover_section::enter_turn() {
  std::thread::id const self = std::this_thread::get_id();
  if (hand_over_.load(std::memory_order_relaxed) && owner_.load(std::memory_order_relaxed) != self) {
    // Read before waiting_, so an admission after this point changes the count and the wait ends
    // at once.
    uint32_t const seen = admitted_.load(std::memory_order_acquire);
    if (waiting_.load(std::memory_order_acquire) > 0) {
      auto const until = std::chrono::steady_clock::now() + std::chrono::microseconds(admit_limit_us_);
      while (waiting_.load(std::memory_order_acquire) > 0 && admitted_.load(std::memory_order_acquire) == seen) {
        long const left =
            std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        wait_while(admitted_, seen, left);
      }
    }
  }
  EnterCriticalSection(section_.slot());
  if (owner_.load(std::memory_order_relaxed) == self)
    ++depth_;
  else
    note_entered();
}

void handover_section::note_entered() {
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  depth_ = 1;
}

void handover_section::leave() {
  // Cleared while the section is still held; afterwards it could erase the next owner's id.
  if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
  LeaveCriticalSection(section_.slot());
}
