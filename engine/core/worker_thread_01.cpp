/*
 * Runs the engine's background pass on a thread of its own: it sleeps until the first trigger,
 * then repeats the pass and the audio error report on each trigger or after the poll interval. The
 * event wakes the thread, and the atomic running flag tells it whether to go on.
 */
#include "engine/core/worker_thread_01.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "platform/message_title.h"
#include "engine/core/vst_plugin.h"
#include "platform/fp_trap.h"
#include "platform/message_box.h"

namespace {
constexpr char const* set_event_error = "Thread error (SetEvent). Processing will be disabled and plugin locked";
constexpr int poll_interval_ms = 100;
}  // namespace

// The event resets itself and starts unsignalled: a trigger sent before the thread waits is kept,
// and several sent during one pass merge into a single wake-up.
WorkerThread_01::WorkerThread_01(VST_Plugin* owner_engine) : owner(owner_engine), pass(&VST_Plugin::ir_thread_pass) {
  event = CreateEvent(nullptr, 0, 0, nullptr);
  if (!event)
    throw std::runtime_error("Thread creation error #2 (CreateEvent). Processing will be disabled and plugin locked");
}

// The thread must have left its loop by now, since it waits on this handle.
WorkerThread_01::~WorkerThread_01() {
  if (event) CloseHandle(event);
}

unsigned int WorkerThread_01::ThreadStaticEntryPoint(void* self) {
  auto* thread = static_cast<WorkerThread_01*>(self);
  // Denormal flushing is a per-thread processor setting, so it is made on the new thread itself.
  set_denormals_flush(true);
  fp_trap_thread();
  thread->exited.store(false, std::memory_order_release);
  thread->ThreadEntryPoint();
  thread->exited.store(true, std::memory_order_release);
  return 1;
}

void WorkerThread_01::ThreadEntryPoint() {
  try {
    WaitForSingleObject(event, INFINITE);
    while (running.load(std::memory_order_acquire)) {
      pass.load(std::memory_order_acquire)(owner);
      owner->report_audio_error();
      // A timed wait rather than a sleep, so that trigger_kill ends the thread without waiting out the poll.
      if (running.load(std::memory_order_acquire)) WaitForSingleObject(event, poll_interval_ms);
    }
  } catch (std::exception const& e) {
    // An exception ends the loop for good; the thread then still reports itself as exited.
    MessageBoxA(nullptr, (std::string(e.what()) + ": \nSeen during ThreadEntryPoint (main thread loop)").c_str(),
                halvane_message_title, MB_OK);
  } catch (...) {
    MessageBoxA(nullptr, "Unhandled exception in thread process loop, contact Quellwave technical support.",
                halvane_message_title, MB_OK);
  }
}

void WorkerThread_01::trigger_event() {
  if (!SetEvent(event)) throw std::runtime_error(set_event_error);
}

// The flag is cleared before the signal, so the woken thread finds it false. A pass under way
// finishes first, and this call does not wait for it.
void WorkerThread_01::trigger_kill() {
  running.store(false, std::memory_order_release);
  if (!SetEvent(event)) throw std::runtime_error(set_event_error);
}
