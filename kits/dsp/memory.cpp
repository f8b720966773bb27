/*
 * Obtains sample buffers from posix_memalign and releases them with std::free; the float variants
 * convert counts to bytes and go through aligned_malloc.
 */
#include "kits/dsp/memory.h"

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
  // A larger count would wrap the multiplication and yield too small a block.
  if (count > SIZE_MAX / sizeof(float)) return nullptr;
  return static_cast<float*>(aligned_malloc(count * sizeof(float)));
}

float* aligned_zeroed_floats(std::size_t count) {
  float* p = aligned_floats(count);
  if (p) std::memset(p, 0, count * sizeof(float));
  return p;
}

void aligned_free(void* p) { std::free(p); }

}  // namespace dspkit
