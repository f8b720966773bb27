// The engine's IR computation thread object ("IR Thread 1"). The thread waits on its event until the engine has
// finished construction, then polls once every 100 ms and runs the owner's IR pass until it is told to end.
#pragma once

#include <atomic>
#include <string>

#include "platform/win_threads.h"

class VST_Plugin;

class WorkerThread_01 {
 public:
  // One poll of the owner's flags; the engine's own pass by default.
  using pass_function = void (*)(VST_Plugin* owner);

  // Throws std::runtime_error when the event cannot be made.
  explicit WorkerThread_01(VST_Plugin* owner);
  ~WorkerThread_01();
  WorkerThread_01(WorkerThread_01 const&) = delete;
  WorkerThread_01& operator=(WorkerThread_01 const&) = delete;

  static unsigned int ThreadStaticEntryPoint(void* self);
  void ThreadEntryPoint();
  void trigger_event();  // throws std::runtime_error when the event cannot be set
  void trigger_kill();   // likewise

  std::atomic<bool> running{true};   // the loop ends once this is clear
  EventHandle event = nullptr;       // auto-reset; wakes the first wait and every poll wait
  VST_Plugin* owner;                 // the engine served
  std::string name;                  // "IR Thread 1" once started
  std::atomic<bool> exited{false};   // the thread function has returned
  std::atomic<pass_function> pass;   // run on every poll while running
};
