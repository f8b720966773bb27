/*
 * Carries Windows-style threads, events and critical sections on pthreads. A thread handle is the
 * pthread_t itself, while an event handle and a critical section's slot point to heap objects that
 * CloseHandle and DeleteCriticalSection free. Both kinds of lock come from init_mutex, and an
 * event pairs its lock with a condition variable and a latch. The last functions change the
 * calling thread's own scheduling class and floating-point mode.
 */
#include "platform/win_threads.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <pthread.h>
#include <sched.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

struct event_record {
  pthread_cond_t cond;    // signalled on every SetEvent
  pthread_mutex_t mutex;  // guards signalled
  uint8_t signalled;      // the latch
};

// Carries both values through the single pointer pthread_create passes on. It lives on the heap
// because _beginthreadex may return before the new thread has read it.
struct thread_start {
  unsigned int (*start)(void*);
  void* arg;
};

void* thread_trampoline(void* p) {
  thread_start s = *static_cast<thread_start*>(p);
  // Freed before the routine runs, so the block is not held for the thread's lifetime. The
  // routine's result is dropped.
  delete static_cast<thread_start*>(p);
  s.start(s.arg);
  return nullptr;
}

pthread_t to_pthread(ThreadHandle h) { return reinterpret_cast<pthread_t>(h); }

// A mutex of the type, priority-inheriting unless the system cannot make one.
void init_mutex(pthread_mutex_t* m, int type) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, type);
  bool made = pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT) == 0 && pthread_mutex_init(m, &attr) == 0;
  if (!made) {
    // The same attributes are used again, so the fallback mutex keeps its type and loses only the
    // priority inheritance.
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_NONE);
    pthread_mutex_init(m, &attr);
  }
  pthread_mutexattr_destroy(&attr);
}

}  // namespace

void InitializeCriticalSection(void** slot) {
  auto* m = new pthread_mutex_t;
  init_mutex(m, PTHREAD_MUTEX_RECURSIVE);
  *slot = m;
}

void EnterCriticalSection(void** slot) { pthread_mutex_lock(static_cast<pthread_mutex_t*>(*slot)); }

// The mutex is recursive, so this also succeeds for a thread already inside, which then owes one
// more LeaveCriticalSection.
bool TryEnterCriticalSection(void** slot) { return pthread_mutex_trylock(static_cast<pthread_mutex_t*>(*slot)) == 0; }

void LeaveCriticalSection(void** slot) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(*slot)); }

void DeleteCriticalSection(void** slot) {
  auto* m = static_cast<pthread_mutex_t*>(*slot);
  pthread_mutex_destroy(m);
  delete m;
}

ThreadHandle _beginthreadex(void*, int, unsigned int (*start)(void*), void* arg, int, unsigned int*) {
  auto* s = new (std::nothrow) thread_start{start, arg};
  if (!s) return nullptr;
  pthread_t t;
  if (pthread_create(&t, nullptr, thread_trampoline, s) != 0) {
    // The trampoline never ran, so the block still belongs to this function.
    delete s;
    return nullptr;
  }
  return reinterpret_cast<ThreadHandle>(t);
}

void ResumeThread(ThreadHandle) {}

int GetThreadPriority(ThreadHandle thread) {
  if (!thread) return 0;
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(to_pthread(thread), &policy, &param) != 0) return 0;
  return param.sched_priority;
}

int SetThreadPriority(ThreadHandle thread, int priority) {
  if (!thread) return 1;
  int policy = 0;
  sched_param param{};
  // The policy is read first and passed back unchanged, so only the priority moves. The result is
  // 1 whether or not the change took effect.
  if (pthread_getschedparam(to_pthread(thread), &policy, &param) == 0) {
    param.sched_priority = priority;
    pthread_setschedparam(to_pthread(thread), policy, &param);  // refused without privileges: ignored
  }
  return 1;
}

bool JoinThread(ThreadHandle thread) {
  if (!thread) return false;
  return pthread_join(to_pthread(thread), nullptr) == 0;
}

void DetachThread(ThreadHandle thread) {
  if (thread) pthread_detach(to_pthread(thread));
}

EventHandle CreateEvent(void*, int, int initial_state, char const*) {
  auto* e = new event_record;
  std::memset(e, 0, sizeof *e);
  pthread_cond_init(&e->cond, nullptr);
  init_mutex(&e->mutex, PTHREAD_MUTEX_NORMAL);
  // Comes after both inits because SetEvent locks the mutex and signals the condition. Only the
  // value 1 sets the latch; the manual-reset argument is ignored.
  if (initial_state == 1) SetEvent(e);
  return e;
}

bool SetEvent(EventHandle event) {
  auto* e = static_cast<event_record*>(event);
  pthread_mutex_lock(&e->mutex);
  e->signalled = 1;
  // Wakes all waiters, but the first to get the mutex clears the latch and the others wait on, so
  // one set releases one waiter. Sets with no wait between them count once.
  pthread_cond_broadcast(&e->cond);
  pthread_mutex_unlock(&e->mutex);
  return true;
}

int WaitForSingleObject(EventHandle event, int timeout_ms) {
  auto* e = static_cast<event_record*>(event);
  int result = WAIT_OBJECT_0;
  pthread_mutex_lock(&e->mutex);
  if (timeout_ms < 0) {
    while (!e->signalled) pthread_cond_wait(&e->cond, &e->mutex);
  } else {
    timespec deadline;
    // pthread_cond_timedwait takes an absolute time on the condition's clock, which is
    // CLOCK_REALTIME for one made with default attributes.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    // Nanoseconds must stay below one second: 1500 ms from 10.7 s gives 11 s and 1200000000 ns,
    // carried to 12.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    // Wakes without a set latch just wait again; the fixed deadline keeps them from lengthening
    // the time-out.
    while (!e->signalled) {
      if (pthread_cond_timedwait(&e->cond, &e->mutex, &deadline) == ETIMEDOUT) break;
    }
    // Judged by the latch, not by the time-out, so a set that arrives at the last moment still
    // counts.
    if (!e->signalled) result = WAIT_TIMEOUT;
  }
  e->signalled = 0;
  pthread_mutex_unlock(&e->mutex);
  return result;
}

// For events only: a thread handle is no event_record and is given up through JoinThread or
// DetachThread.
void CloseHandle(EventHandle event) {
  auto* e = static_cast<event_record*>(event);
  pthread_cond_destroy(&e->cond);
  pthread_mutex_destroy(&e->mutex);
  delete e;
}

// Anything but the two real-time policies, a failed query included, comes back as policy 0 and
// priority 0.
thread_scheduling calling_thread_scheduling() {
  thread_scheduling s;
  int const policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;  // a flag, set on threads rtkit made real-time
  sched_param param{};
  if ((policy == SCHED_FIFO || policy == SCHED_RR) && sched_getparam(0, &param) == 0) {
    s.policy = policy;
    s.priority = param.sched_priority;
  }
  return s;
}

bool set_calling_thread_scheduling(thread_scheduling s) {
  sched_param param{};
  // Policy 0 ends up here, with the priority 0 that SCHED_OTHER requires.
  int policy = SCHED_OTHER;
  if (s.policy == SCHED_FIFO || s.policy == SCHED_RR) {
    policy = s.policy;
    param.sched_priority = s.priority;
  }
  return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

void set_denormals_flush(bool on) {
#if defined(__SSE__) || defined(__x86_64__)
  // Read, changed and written back, so the rounding mode and exception masks in the same register
  // are kept.
  unsigned int csr = _mm_getcsr();
  constexpr unsigned int ftz_daz = 0x8040;  // FTZ (bit 15) and DAZ (bit 6)
  _mm_setcsr(on ? (csr | ftz_daz) : (csr & ~ftz_daz));
#else
  (void)on;
#endif
}
