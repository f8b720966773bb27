#include "platform/fp_trap.h"

#ifdef HALVANE_TRAP_FP

#include <execinfo.h>
#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Not division by zero: the meters take the logarithm of silence on purpose. An infinity made so still
// traps at the first product with zero or difference with itself, and the stage checks see it.
constexpr int trapped = FE_INVALID | FE_OVERFLOW;

// Async-signal-safe: the reason and the stack, then the default action (a core where the system keeps one).
void write_stack(char const* why) {
  ssize_t ignored = write(STDERR_FILENO, why, std::strlen(why));
  void* frames[64];
  int const depth = backtrace(frames, 64);
  backtrace_symbols_fd(frames, depth, STDERR_FILENO);
  (void)ignored;
}

void on_fpe(int, siginfo_t* info, void*) {
  char const* why = "halvane: floating-point trap\n";
  if (info->si_code == FPE_FLTINV) why = "halvane: floating-point trap: invalid operation\n";
  if (info->si_code == FPE_FLTDIV) why = "halvane: floating-point trap: division by zero\n";
  if (info->si_code == FPE_FLTOVF) why = "halvane: floating-point trap: overflow\n";
  write_stack(why);
  signal(SIGFPE, SIG_DFL);
  raise(SIGFPE);
}

void install_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = &on_fpe;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGFPE, &action, nullptr);
    // backtrace() loads libgcc on its first call, which a signal handler must not be the one to do.
    void* warm[1];
    backtrace(warm, 1);
  });
}

}  // namespace

fp_trap_scope::fp_trap_scope() : previous_(fegetexcept()) {
  install_handler();
  // A flag the host left raised would trap at the plug-in's first instruction.
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(trapped);
}

fp_trap_scope::~fp_trap_scope() {
  fedisableexcept(trapped & ~previous_);
  feclearexcept(FE_ALL_EXCEPT);
}

void fp_trap_thread() {
  install_handler();
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(trapped);
}

void fp_check_stage(float* const* channels, int count, int frames, char const* stage) {
  for (int c = 0; c < count; ++c) {
    if (!channels || !channels[c]) continue;
    for (int i = 0; i < frames; ++i) {
      if (std::isfinite(channels[c][i])) continue;
      std::fprintf(stderr, "halvane: %s: channel %d frame %d of %d is %g\n", stage, c, i, frames,
                   static_cast<double>(channels[c][i]));
      write_stack("halvane: non-finite sample\n");
      std::abort();
    }
  }
}

#endif
