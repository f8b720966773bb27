// A recursive critical section that one thread enters turn after turn (the audio road, once per chunk) while
// other threads want it now and then.
//
// With a plain mutex the busy thread may take the section back the moment it leaves, before a waiter it woke gets
// to run, so a waiter could wait for as long as the busy thread keeps turning (a host running its blocks back to
// back). While turns are handed over, the busy thread, at the top of a turn, first lets in one thread that is
// already waiting, then enters after it, waiting at most the admission limit for that thread to get in. That wait
// is for a thread the system may not have run yet, which a real-time thread must never do: hand turns over only
// while the busy thread keeps no deadline (a host rendering offline). Otherwise a turn enters as any thread does
// and waits only for a thread already inside, to which it lends its priority where the system makes the section's
// mutex priority-inheriting.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/critical_section_lock.h"

class handover_section {
 public:
  explicit handover_section(long admit_limit_us = 1000) : admit_limit_us_(admit_limit_us) {}
  handover_section(handover_section const&) = delete;
  handover_section& operator=(handover_section const&) = delete;

  // Any thread but the busy one, in the order they come; re-entrant.
  void enter();
  // The busy thread at the top of a turn; a nested entry (the thread is inside already) lets no one in.
  void enter_turn();
  void leave();
  // Whether turns let a waiting thread in first (off until set). Any thread; the next turn follows it.
  void hand_over_turns(bool on) { hand_over_.store(on, std::memory_order_relaxed); }

 private:
  void note_entered();

  long const admit_limit_us_;           // the longest a turn waits for a waiting thread to get in
  std::atomic<bool> hand_over_{false};  // turns let a waiting thread in first
  critical_section section_;
  std::atomic<int> waiting_{0};         // threads inside enter() that have not got in yet
  std::atomic<uint32_t> admitted_{0};   // entries of waiting threads, counted (a futex word)
  std::atomic<std::thread::id> owner_{};  // the thread inside, if any
  int depth_ = 0;                       // the owner's nested entries (under the section)
};

// Entered on construction (as a turn of the busy thread, or as another thread's entry), left on every way out.
class handover_lock {
 public:
  enum class turn { busy_thread, other_thread };
  explicit handover_lock(handover_section& section, turn t = turn::other_thread) : section_(section) {
    if (t == turn::busy_thread)
      section_.enter_turn();
    else
      section_.enter();
  }
  ~handover_lock() { section_.leave(); }
  handover_lock(handover_lock const&) = delete;
  handover_lock& operator=(handover_lock const&) = delete;

 private:
  handover_section& section_;
};
