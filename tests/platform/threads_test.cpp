#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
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

TEST(CriticalSections, TryEnterFailsOnlyWhileAnotherThreadHolds) {
  void* slot = nullptr;
  InitializeCriticalSection(&slot);
  EXPECT_TRUE(TryEnterCriticalSection(&slot));
  EXPECT_TRUE(TryEnterCriticalSection(&slot));  // the owner again
  bool other_got_it = true;
  std::thread([&] { other_got_it = TryEnterCriticalSection(&slot); }).join();
  EXPECT_FALSE(other_got_it);
  LeaveCriticalSection(&slot);
  LeaveCriticalSection(&slot);
  std::thread([&] {
    other_got_it = TryEnterCriticalSection(&slot);
    if (other_got_it) LeaveCriticalSection(&slot);
  }).join();
  EXPECT_TRUE(other_got_it);
  DeleteCriticalSection(&slot);
}

// The calling thread's priority as the kernel schedules it now (the "priority" field of its stat record: 20 +
// nice for a time-shared thread, -1 - priority for a real-time one).
int effective_priority() {
  std::ifstream f("/proc/thread-self/stat");
  std::string record((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream fields(record.substr(record.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 16; ++i) fields >> field;  // state is field 3, priority field 18
  return std::atoi(field.c_str());
}

// A time-shared thread that holds a section a real-time thread waits for runs at the waiter's priority until
// it leaves, so that nothing of lower priority can hold the waiter up.
TEST(CriticalSections, TheHolderRunsAtThePriorityOfARealTimeWaiter) {
  void* slot = nullptr;
  InitializeCriticalSection(&slot);
  int const before = effective_priority();
  EnterCriticalSection(&slot);
  std::atomic<int> permitted{-1};
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    sched_param p{};
    p.sched_priority = 30;
    permitted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    if (!permitted) return;
    EnterCriticalSection(&slot);
    entered = true;
    LeaveCriticalSection(&slot);
  });
  int boosted = before;
  auto const deadline = std::chrono::steady_clock::now() + 10s;
  while (permitted != 0 && boosted != -31 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    boosted = effective_priority();
  }
  EXPECT_FALSE(entered.load());
  LeaveCriticalSection(&slot);
  waiter.join();
  DeleteCriticalSection(&slot);
  if (permitted == 0) GTEST_SKIP() << "real-time scheduling is not permitted here";
  EXPECT_EQ(boosted, -31);
  EXPECT_EQ(effective_priority(), before);
  EXPECT_TRUE(entered.load());
}

// The class a thread runs in, however it was given (rtkit marks the threads it makes real-time to be reset on
// fork), and the class of a helper it waits for.
TEST(Threads, SchedulingClassOfTheCallingThread) {
  thread_scheduling initial{-1, -1}, given_outside, dropped, set;
  bool permitted = false;
  std::thread([&] {
    initial = calling_thread_scheduling();
    sched_param p{};
    p.sched_priority = 12;
    permitted = sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0;
    if (!permitted) return;
    given_outside = calling_thread_scheduling();
    EXPECT_TRUE(set_calling_thread_scheduling({}));
    dropped = calling_thread_scheduling();
    EXPECT_TRUE(set_calling_thread_scheduling({SCHED_RR, 5}));
    set = calling_thread_scheduling();
  }).join();
  EXPECT_EQ(initial, thread_scheduling{});
  struct row {
    thread_scheduling waiter, helper;
  } const rows[] = {{{SCHED_FIFO, 70}, {SCHED_FIFO, 69}}, {{SCHED_RR, 1}, {SCHED_RR, 1}}, {{}, {}}};
  for (row const& r : rows) EXPECT_EQ(helper_scheduling(r.waiter), r.helper) << r.waiter.policy << " " << r.waiter.priority;
  if (!permitted) GTEST_SKIP() << "real-time scheduling is not permitted here";
  EXPECT_EQ(given_outside, (thread_scheduling{SCHED_FIFO, 12}));
  EXPECT_EQ(dropped, thread_scheduling{});
  EXPECT_EQ(set, (thread_scheduling{SCHED_RR, 5}));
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
