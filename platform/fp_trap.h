// A debug build's hunt for non-finite samples (HALVANE_TRAP_FP): the first invalid operation or overflow on a
// thread of the audio road stops the process with a backtrace on standard error, and every
// stage of the audio road checks its output for NaN and infinity, naming the first stage that made one. Both
// stay out of every other build: they cost a check per sample and end the host.
#pragma once

#ifdef HALVANE_TRAP_FP

// Traps on for a scope (the host's thread inside the plug-in), the thread's own mask again after it.
class fp_trap_scope {
 public:
  fp_trap_scope();
  ~fp_trap_scope();
  fp_trap_scope(fp_trap_scope const&) = delete;
  fp_trap_scope& operator=(fp_trap_scope const&) = delete;

 private:
  int previous_;
};

// Traps on for the rest of the calling thread's life (the plug-in's own threads).
void fp_trap_thread();
// Stops the process, naming the stage, when a sample of a channel is not finite.
void fp_check_stage(float* const* channels, int count, int frames, char const* stage);

#else

class fp_trap_scope {
 public:
  fp_trap_scope() {}
};
inline void fp_trap_thread() {}
inline void fp_check_stage(float* const*, int, int, char const*) {}

#endif
