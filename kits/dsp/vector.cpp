/*
 * Elementwise fills, copies, arithmetic and scans over float buffers, in which a length of zero or
 * less touches no memory.
 */
#include "kits/dsp/vector.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace dspkit {

void vec_zero(float* dst, int n) {
  // A negative n cast to size_t would become an enormous byte count, hence the guard.
  if (n > 0) std::memset(dst, 0, static_cast<std::size_t>(n) * sizeof(float));
}

void vec_set(float value, float* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = value;
}

void vec_copy(float const* src, float* dst, int n) {
  if (n > 0) std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(float));
}

void vec_move(float const* src, float* dst, int n) {
  if (n > 0) std::memmove(dst, src, static_cast<std::size_t>(n) * sizeof(float));
}

// __restrict promises the compiler that the buffers do not overlap; overlapping arguments are
// undefined behaviour.
void vec_add(float const* __restrict src, float* __restrict src_dst, int n) {
  for (int i = 0; i < n; ++i) src_dst[i] += src[i];
}

void vec_add_scaled(float const* __restrict src, float gain, float* __restrict src_dst, int n) {
  for (int i = 0; i < n; ++i) src_dst[i] += gain * src[i];
}

void vec_scale(float gain, float* src_dst, int n) {
  for (int i = 0; i < n; ++i) src_dst[i] *= gain;
}

void vec_mul(float const* __restrict src, float* __restrict src_dst, int n) {
  for (int i = 0; i < n; ++i) src_dst[i] *= src[i];
}

float vec_min(float const* src, int n) {
  float m = std::numeric_limits<float>::infinity();
  // A comparison with NaN is false, so NaN samples are passed over: {NaN, 2} gives 2.
  for (int i = 0; i < n; ++i) m = src[i] < m ? src[i] : m;
  return m;
}

float vec_max(float const* src, int n) {
  float m = -std::numeric_limits<float>::infinity();
  for (int i = 0; i < n; ++i) m = src[i] > m ? src[i] : m;
  return m;
}

bool vec_all_zero(float const* src, int n) {
  // Stops at the first non-zero sample; NaN compares unequal to zero and so counts as non-zero.
  for (int i = 0; i < n; ++i)
    if (src[i] != 0.0f) return false;
  return true;
}

float vec_max_abs(float const* src, int n) {
  float m = 0.0f;
  for (int i = 0; i < n; ++i) {
    float a = std::fabs(src[i]);
    m = a > m ? a : m;
  }
  return m;
}

}  // namespace dspkit
