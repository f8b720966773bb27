/*
 * A signal number passes from the handler through one process-wide flag to throw_if_interrupted,
 * which turns it into an exception on an ordinary thread; end_by_signal later raises the same
 * number again. Blocking and unblocking share one signal set, so they cover the same two signals.
 */
#include "tools/render/interrupts.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <string>

namespace render {

namespace {

// A handler can write this between any two instructions, hence the type; a later signal replaces
// the number, and nothing sets it back to 0.
volatile sig_atomic_t pending_signal = 0;

void note_signal(int signal_number) { pending_signal = signal_number; }

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

interrupted::interrupted(int number)
    : std::runtime_error(std::string("interrupted by ") + (number == SIGINT ? "SIGINT" : "SIGTERM")),
      signal_number(number) {}

void catch_interrupts() {
  struct sigaction action{};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool interrupt_requested() { return pending_signal != 0; }

void throw_if_interrupted() {
  if (int const number = pending_signal) throw interrupted(number);
}

void end_by_signal(int signal_number) {
  // With note_signal still installed, raise would only set the flag again and return.
  signal(signal_number, SIG_DFL);
  sigset_t const set = interrupt_signals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  // Reached only if raise did not end the process; SIGINT (2) then gives status 130.
  std::_Exit(128 + signal_number);
}

signals_blocked::signals_blocked() {
  sigset_t const set = interrupt_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

signals_blocked::~signals_blocked() {
  sigset_t const set = interrupt_signals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace render
