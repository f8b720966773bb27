// Complex products over interleaved (re, im) float pairs, as the real FFT packs its bins. On processors with AVX2
// and FMA the products are fused multiply-adds, which round differently from the portable form in the last bit.
#pragma once

namespace dspkit {

// dst[k] = a[k] * b[k] for n complex values.
void complex_mul(float const* a, float const* b, float* dst, int n);
// acc[k] += a[k] * b[k] for n complex values.
void complex_mul_add(float const* a, float const* b, float* acc, int n);
// acc[k] += a[0][k] * b[0][k] + a[1][k] * b[1][k] + ... over `terms` pairs of arrays, added in that order; faster
// than one complex_mul_add per term, since acc is passed over once.
void complex_mul_accumulate(float const* const* a, float const* const* b, int terms, float* acc, int n);
// Two such sums over the same a, each exactly as complex_mul_accumulate would form it: acc0 takes the products with
// b0, acc1 those with b1. Every a[t] is read once for both, which saves a quarter of the memory traffic.
void complex_mul_accumulate_pair(float const* const* a, float const* const* b0, float const* const* b1, int terms,
                                 float* acc0, float* acc1, int n);

}  // namespace dspkit
