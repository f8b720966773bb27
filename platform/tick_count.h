// The system tick count (1/60 s) as milliseconds since start, for the host timers' throttles.
// Tests replace the clock through a provider, as they do the message box.
#pragma once

#include <cstdint>

// Milliseconds since the process's clock started, in steps of one tick (1/60 s); never wraps.
int64_t tick_count_milliseconds();

// A provider returns milliseconds; null restores the system clock. Takes effect for the next reading.
using tick_count_provider = int64_t (*)(void* context);
void set_tick_count_provider(tick_count_provider provider, void* context);
