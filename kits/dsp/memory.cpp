#include "kits/dsp/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace dspkit {

void* aligned_malloc(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void* p = nullptr;
  if (posix_memalign(&p, alignment, bytes) != 0) return nullptr;
  return p;
}

float* aligned_floats(std::size_t count) {
  if (count > SIZE_MAX / sizeof(float)) return nullptr;
  return static_cast<float*>(aligned_malloc(count * sizeof(float)));
}

float* aligned_zeroed_floats(std::size_t count) {
  float* p = aligned_floats(count);
  if (p) std::memset(p, 0, count * sizeof(float));
  return p;
}

void aligned_free(void* p) { std::free(p); }

void release_pages(float* p, std::size_t count) {
  if (!p) return;
  static std::uintptr_t const page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::uintptr_t const begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
  std::uintptr_t const end = (reinterpret_cast<std::uintptr_t>(p + count)) / page * page;
  // Only pages wholly inside the buffer: the allocator's own data around it stays untouched.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace dspkit
