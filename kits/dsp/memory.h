// 32-byte-aligned sample memory. Allocation reports failure by returning null, never by throwing.
#pragma once

#include <cstddef>
#include <memory>

namespace dspkit {

constexpr std::size_t alignment = 32;

void* aligned_malloc(std::size_t bytes);  // null on failure or for 0 bytes
float* aligned_floats(std::size_t count);  // uninitialised; null on failure
float* aligned_zeroed_floats(std::size_t count);
void aligned_free(void* p);  // accepts null

// Owning handle for a buffer from aligned_floats / aligned_zeroed_floats.
struct aligned_deleter {
  void operator()(float* p) const { aligned_free(p); }
};
using aligned_float_buffer = std::unique_ptr<float[], aligned_deleter>;

}  // namespace dspkit
