// SIGINT and SIGTERM end a render cleanly: the handler only notes the signal; the render checks for it between
// blocks and unwinds, so every temporary file and folder is removed on the way out, and the program then ends by
// the same signal.
#pragma once

#include <stdexcept>

namespace render {

struct interrupted : std::runtime_error {
  explicit interrupted(int signal_number);
  int signal_number;
};

// Installs the handlers (without SA_RESTART: a blocking open or write returns early).
void catch_interrupts();
bool interrupt_requested();
// Throws `interrupted` once a signal has come.
void throw_if_interrupted();
// Ends the program by the signal, with its default action, as the caller of the program expects.
[[noreturn]] void end_by_signal(int signal_number);

// Keeps the signals away from the threads started while it lives (they inherit the mask), so that they reach the
// thread that checks for them.
class signals_blocked {
 public:
  signals_blocked();
  ~signals_blocked();
  signals_blocked(signals_blocked const&) = delete;
  signals_blocked& operator=(signals_blocked const&) = delete;
};

}  // namespace render
