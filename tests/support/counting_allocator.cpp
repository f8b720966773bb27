// The replaced allocation functions; see counting_allocator.h.
#include "tests/support/counting_allocator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace {
// Set per thread, so allocations on threads that did not call begin() pass uncounted. It is
// initialised with a constant, so reading it inside malloc runs no initialiser that could
// allocate.
thread_local bool counting = false;
// One total for all counting threads; only the sum matters, so relaxed additions are enough.
std::atomic<long> audio_allocations{0};
inline void note() {
  if (counting) audio_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// The sanitizers bring their own malloc; there only the C++ allocation functions are counted.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
// These are glibc's own entry points. Forwarding to malloc or free by name would call the
// replacements below again without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
  note();
  return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
  note();
  return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) {
  // Counted once per call, whether or not the block moves.
  note();
  return __libc_realloc(p, n);
}
void free(void* p) {
  if (p) note();
  __libc_free(p);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  note();
  void* p = __libc_memalign(alignment, n);
  // The error is returned as a code, and the caller's pointer is written only on success.
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
  note();
  return __libc_memalign(alignment, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
  note();
  return __libc_memalign(alignment, n);
}
}
#endif

void* operator new(std::size_t n) {
  // Where malloc is replaced too, it notes the same request again, so one new adds 2, and 1 under
  // the sanitizers. A zero size becomes 1 because malloc(0) may return null, which would look like
  // failure.
  note();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::nothrow_t const&) noexcept {
  note();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, std::nothrow_t const& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) {
  note();
  void* p = nullptr;
  // posix_memalign requires at least pointer alignment, so a request for 4 is raised to 8 on a
  // 64-bit platform.
  std::size_t const alignment = std::max(static_cast<std::size_t>(a), sizeof(void*));
  if (posix_memalign(&p, alignment, n ? n : 1) != 0) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// This file replaces the global allocation functions with malloc and free underneath; GCC sees both ends inlined
// and reports them as mismatched, which here they are by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static void release(void* p) noexcept {
  if (p) note();
  // Memory from posix_memalign is also given back with free, so the aligned and sized forms below
  // can all share this.
  std::free(p);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace allocation_counting {

void begin() {
  // Clears the total for all threads, so a second thread calling this discards what the first has
  // counted.
  audio_allocations.store(0);
  counting = true;
}

long end() {
  // Must run on the thread that called begin(), since it clears only the calling thread's flag.
  counting = false;
  return audio_allocations.load();
}

}  // namespace allocation_counting
