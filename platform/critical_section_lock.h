// A recursive critical section owned for the lifetime of its holder, and scoped entry into one.
#pragma once

#include "platform/win_threads.h"

class critical_section {
 public:
  critical_section() { InitializeCriticalSection(&slot_); }
  ~critical_section() { DeleteCriticalSection(&slot_); }
  critical_section(critical_section const&) = delete;
  critical_section& operator=(critical_section const&) = delete;
  CriticalSectionSlot* slot() { return &slot_; }

 private:
  CriticalSectionSlot slot_ = nullptr;
};

// Entered on construction, left on every way out of the scope, failing ones included.
class critical_section_lock {
 public:
  explicit critical_section_lock(critical_section& section) : slot_(section.slot()) { EnterCriticalSection(slot_); }
  ~critical_section_lock() { LeaveCriticalSection(slot_); }
  critical_section_lock(critical_section_lock const&) = delete;
  critical_section_lock& operator=(critical_section_lock const&) = delete;

 private:
  CriticalSectionSlot* slot_;
};
