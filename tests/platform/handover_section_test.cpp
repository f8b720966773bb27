#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/handover_section.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::chrono_literals;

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

}  // namespace
