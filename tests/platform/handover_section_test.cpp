#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/handover_section.h"
#include "tests/support/test_support.h"
#include "tests/support/thread_holding.h"

namespace {

using namespace std::chrono_literals;
using testing_support::this_thread_id;
using testing_support::thread_asleep;

// Keeps the processor busy for a while, as a chunk of audio does.
void work_for(std::chrono::microseconds t) {
  auto const until = std::chrono::steady_clock::now() + t;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// A thread that takes its turns back to back, leaving the section only between them, as a host running its
// blocks flat out does: a thread that comes to wait for the section gets in before the busy thread's next turn
// but one (it may start waiting just after a turn has let no one in), however many turns follow.
TEST(HandoverSection, AThreadWaitingGetsInBetweenTwoTurns) {
  handover_section section(60'000'000);  // a waiter is always let in: the machine may be slow to run it
  section.hand_over_turns(true);
  std::atomic<int> turns{0};
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    while (!stop.load()) {
      handover_lock turn(section, handover_lock::turn::busy_thread);
      turns.fetch_add(1);
      work_for(200us);
    }
  });
  for (int k = 0; k < 20; ++k) {
    ASSERT_TRUE(testing_support::wait_until([&] { return turns.load() > 3 * k + 2; }, 60s));
    int const waiting_from = turns.load();
    handover_lock entry(section);
    EXPECT_LE(turns.load() - waiting_from, 2) << "entry " << k;
  }
  stop = true;
  busy.join();
}

// The busy thread nests its entries (a turn calls code that enters the section again), and so does any other
// thread: a nested entry never waits, whoever waits meanwhile.
TEST(HandoverSection, NestedEntriesNeverWait) {
  handover_section section(60'000'000);
  section.hand_over_turns(true);
  std::atomic<bool> other_in{false};
  std::thread other;
  {
    handover_lock outer(section, handover_lock::turn::busy_thread);
    other = std::thread([&] {
      handover_lock entry(section);
      other_in = true;
    });
    std::this_thread::sleep_for(50ms);  // the other thread is waiting now, or soon
    {
      handover_lock inner(section, handover_lock::turn::busy_thread);
      handover_lock plain(section);
      EXPECT_FALSE(other_in.load());
    }
  }
  other.join();
  EXPECT_TRUE(other_in.load());
}

// A thread that came to wait for the section and then stopped running (preempted, or held up in the system)
// before it got in: a turn waits for it only while turns are handed over, and then lets it in first; otherwise
// the turn enters at once, while that thread is still held, and the thread gets in after it.
TEST(HandoverSection, ATurnWaitsForAWaiterTheSystemDoesNotRunOnlyWhileTurnsAreHandedOver) {
  if (!testing_support::threads_can_be_held_waiting) GTEST_SKIP() << "no thread can be held while it waits";
  for (bool hand_over : {true, false}) {
    SCOPED_TRACE(hand_over ? "turns handed over" : "plain turns");
    handover_section section(600'000'000);  // handed over, a turn waits for the waiter however long it is held
    section.hand_over_turns(hand_over);
    testing_support::thread_holder holder(SIGUSR1);
    std::atomic<int> entries{0}, waiter_entry{-1}, turn_entry{-1};
    std::atomic<pid_t> waiter_tid{0}, busy_tid{0};
    std::thread waiter, busy;
    // Whatever the outcome, the waiter is let go and both threads are joined.
    struct joined {
      std::function<void()> end;
      ~joined() { end(); }
    } const join_both{[&] {
      holder.let_go();
      if (busy.joinable()) busy.join();
      if (waiter.joinable()) waiter.join();
    }};
    {
      handover_lock inside(section);
      waiter = std::thread([&] {
        waiter_tid = this_thread_id();
        handover_lock entry(section);
        waiter_entry = entries.fetch_add(1);
      });
      // Asleep, the waiter is blocked on the section: it counts as waiting. Held, it no longer waits in the lock.
      ASSERT_TRUE(testing_support::wait_until([&] { return waiter_tid != 0 && thread_asleep(waiter_tid); }));
      holder.hold(waiter_tid.load());
      ASSERT_TRUE(testing_support::wait_until([&] { return holder.holding(); }));
    }
    busy = std::thread([&] {
      busy_tid = this_thread_id();
      handover_lock turn(section, handover_lock::turn::busy_thread);
      turn_entry = entries.fetch_add(1);
    });
    if (hand_over) {
      // The turn waits (asleep) for the waiter until it is let go.
      EXPECT_TRUE(testing_support::wait_until([&] { return busy_tid != 0 && thread_asleep(busy_tid); }));
    } else {
      EXPECT_TRUE(testing_support::wait_until([&] { return turn_entry.load() >= 0; })) << "in while the waiter is held";
    }
    holder.let_go();
    busy.join();
    waiter.join();
    EXPECT_EQ(waiter_entry.load(), hand_over ? 0 : 1);
    EXPECT_EQ(turn_entry.load(), hand_over ? 1 : 0);
  }
}

}  // namespace
