// Windows-style threads, events and critical sections over POSIX threads.
// The signal-processing and engine code is written against these calls; arguments that
// only Windows uses are accepted and ignored so callers keep their form.
#pragma once

#include <cstdint>

using CriticalSectionSlot = void*;  // a heap-allocated recursive mutex, owned through the slot
using EventHandle = void*;          // an auto-reset latch made by CreateEvent
using ThreadHandle = void*;         // the POSIX thread id of a thread; 0 when there is none

constexpr int INFINITE = -1;
constexpr int WAIT_OBJECT_0 = 0;
constexpr int WAIT_TIMEOUT = 258;

// Critical sections and the events' mutexes inherit priority where the system offers it: a real-time thread
// waiting for a lock lends its priority to the holder until the lock is released, so a time-shared thread that
// is preempted while it holds a lock the audio thread needs cannot keep the audio thread waiting.
void InitializeCriticalSection(void** slot);
void EnterCriticalSection(void** slot);
// Enters without waiting: false when another thread holds the section.
bool TryEnterCriticalSection(void** slot);
void LeaveCriticalSection(void** slot);
void DeleteCriticalSection(void** slot);

// Starts a thread at once on start(arg); creation flags never suspend it. Returns 0 on failure.
ThreadHandle _beginthreadex(void* security, int stack_size, unsigned int (*start)(void*), void* arg,
                            int creation_flags, unsigned int* thread_id);
void ResumeThread(ThreadHandle thread);
int GetThreadPriority(ThreadHandle thread);
int SetThreadPriority(ThreadHandle thread, int priority);
// Waits until the thread's start routine has returned and reclaims it; false when it cannot be joined.
bool JoinThread(ThreadHandle thread);
// For a thread that will never be joined: it reclaims itself once its start routine returns.
void DetachThread(ThreadHandle thread);

EventHandle CreateEvent(void* attributes, int manual_reset, int initial_state, char const* name);
bool SetEvent(EventHandle event);
// INFINITE waits without limit; a time-out of 0 or more returns WAIT_TIMEOUT if nothing was signalled in time.
int WaitForSingleObject(EventHandle event, int timeout_ms);
void CloseHandle(EventHandle event);

// A thread's scheduling class: a real-time policy (SCHED_FIFO or SCHED_RR) with its priority, or policy 0 for
// the default time-shared scheduling.
struct thread_scheduling {
  int policy = 0;
  int priority = 0;
  bool operator==(thread_scheduling const&) const = default;
};
// The calling thread's class (two system calls, no lock).
thread_scheduling calling_thread_scheduling();
// Moves the calling thread into the class; false when the system refuses (no permission for real time).
bool set_calling_thread_scheduling(thread_scheduling s);
// The class of a helper that a thread of class `s` waits for: real-time one priority below a real-time thread
// (the lowest real-time priority at least), the default class otherwise.
inline thread_scheduling helper_scheduling(thread_scheduling s) {
  if (s.policy != 0 && s.priority > 1) --s.priority;
  return s;
}

// Sets the calling thread's flush-to-zero and denormals-are-zero modes.
void set_denormals_flush(bool on);
