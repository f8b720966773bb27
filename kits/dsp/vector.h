// Vector arithmetic on float buffers. Written as plain loops the compiler vectorises.
#pragma once

namespace dspkit {

void vec_zero(float* dst, int n);
void vec_set(float value, float* dst, int n);
void vec_copy(float const* src, float* dst, int n);  // no overlap
void vec_move(float const* src, float* dst, int n);  // overlap allowed
void vec_add(float const* src, float* src_dst, int n);  // src_dst += src
void vec_add_scaled(float const* src, float gain, float* src_dst, int n);  // src_dst += gain * src
void vec_scale(float gain, float* src_dst, int n);
void vec_mul(float const* src, float* src_dst, int n);  // src_dst *= src
float vec_min(float const* src, int n);  // +inf for n <= 0
float vec_max(float const* src, int n);  // -inf for n <= 0
float vec_max_abs(float const* src, int n);  // 0 for n <= 0
bool vec_all_zero(float const* src, int n);  // every sample exactly 0, of either sign; true for n <= 0

}  // namespace dspkit
