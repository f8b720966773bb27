#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/message_box.h"
#include "platform/win_threads.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::chrono_literals;

// Waits on the event from another thread and reports whether the wait returned within the time given.
bool wait_returns_within(EventHandle e, std::chrono::milliseconds limit) {
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    WaitForSingleObject(e, INFINITE);
    done = true;
  });
  bool returned = testing_support::wait_until([&] { return done.load(); }, limit);
  if (!returned) SetEvent(e);  // release the waiter
  waiter.join();
  return returned;
}

TEST(Events, InitialStateDecidesTheFirstWait) {
  EventHandle set = CreateEvent(nullptr, 0, 1, "set");
  EventHandle clear = CreateEvent(nullptr, 0, 0, "clear");
  EXPECT_TRUE(wait_returns_within(set, 120s));  // returns at once; the limit is for a fault
  EXPECT_FALSE(wait_returns_within(clear, 50ms));
  CloseHandle(set);
  CloseHandle(clear);
}

TEST(Events, SignalsLatchButDoNotCount) {
  EventHandle e = CreateEvent(nullptr, 0, 0, nullptr);
  EXPECT_TRUE(SetEvent(e));
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);  // latched before anyone waited
  EXPECT_FALSE(wait_returns_within(e, 50ms));  // the second signal was not counted
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Events, EachSignalReleasesExactlyOneWaiter) {
  EventHandle e = CreateEvent(nullptr, 0, 0, nullptr);
  std::atomic<int> released{0};
  std::thread a([&] { WaitForSingleObject(e, INFINITE); ++released; });
  std::thread b([&] { WaitForSingleObject(e, INFINITE); ++released; });
  SetEvent(e);
  // However late the waiters start, the one signal releases one of them, and only one.
  EXPECT_TRUE(testing_support::wait_until([&] { return released.load() > 0; }));
  std::this_thread::sleep_for(50ms);  // time for a wrongly released second waiter to show
  EXPECT_EQ(released.load(), 1);
  SetEvent(e);
  a.join();
  b.join();
  EXPECT_EQ(released.load(), 2);
  CloseHandle(e);
}

TEST(CriticalSections, AreRecursiveAndExclusive) {
  void* slot = nullptr;
  InitializeCriticalSection(&slot);
  EnterCriticalSection(&slot);
  EnterCriticalSection(&slot);  // the owner enters again without blocking
  std::atomic<bool> other_entered{false};
  std::thread other([&] {
    EnterCriticalSection(&slot);
    other_entered = true;
    LeaveCriticalSection(&slot);
  });
  std::this_thread::sleep_for(30ms);
  LeaveCriticalSection(&slot);
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(other_entered.load());  // still held once
  LeaveCriticalSection(&slot);
  other.join();
  EXPECT_TRUE(other_entered.load());
  DeleteCriticalSection(&slot);
}

unsigned int set_flag(void* p) {
  static_cast<std::atomic<bool>*>(p)->store(true);
  return 7;
}

TEST(Threads, StartAtOnceEvenWhenAskedToBeSuspended) {
  std::atomic<bool> ran{false};
  constexpr int create_suspended = 4;
  ThreadHandle t = _beginthreadex(nullptr, 0, set_flag, &ran, create_suspended, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(JoinThread(t));
  EXPECT_TRUE(ran.load());
  ResumeThread(t);  // a formality
}

TEST(Threads, PriorityOfAMissingThread) {
  EXPECT_EQ(GetThreadPriority(nullptr), 0);
  EXPECT_EQ(SetThreadPriority(nullptr, 10), 1);
}

TEST(MessageBox, ProviderAnswersAndResultRules) {
  testing_support::scripted_message_boxes script;
  struct row {
    int type, answer, expected;
  } rows[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  for (auto r : rows) {
    script.answer_next(r.answer);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Quellwave", r.type), r.expected) << r.type << " " << r.answer;
  }
  auto boxes = script.boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].caption, "Quellwave");
  EXPECT_EQ(boxes[0].text, "text");
}

TEST(MessageBox, DefaultProviderAnswersTheDefaultButton) {
  EXPECT_EQ(MessageBoxA(nullptr, "question?", "Quellwave", 1), 0);  // "No" is the default button
  EXPECT_EQ(MessageBoxA(nullptr, "info", "Quellwave", 0), 0);
}

}  // namespace
