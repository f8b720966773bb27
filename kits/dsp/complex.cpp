/*
 * Multiplies arrays of interleaved complex floats, storing the products or adding them to
 * accumulators. Each public function asks use_avx2 and then runs either the AVX2 loops or the
 * portable ones. The AVX2 loops work in fixed-size steps and pass whatever remains to a narrower
 * form. Counts are in complex values, so value k starts at float 2 * k.
 */
#include "kits/dsp/complex.h"

#include <immintrin.h>

namespace dspkit {

namespace {

// The portable forms; the compiler vectorises them for the baseline instruction set.
void mul_generic(float const* __restrict a, float const* __restrict b, float* __restrict dst, int n) {
  for (int k = 0; k < n; ++k) {
    float ar = a[2 * k], ai = a[2 * k + 1];
    float br = b[2 * k], bi = b[2 * k + 1];
    // For example (1 + 2i)(3 + 4i) stores 3 - 8 = -5 here and 4 + 6 = 10 in the next float.
    dst[2 * k] = ar * br - ai * bi;
    dst[2 * k + 1] = ar * bi + ai * br;
  }
}

void mul_add_generic(float const* __restrict a, float const* __restrict b, float* __restrict acc, int n) {
  for (int k = 0; k < n; ++k) {
    float ar = a[2 * k], ai = a[2 * k + 1];
    float br = b[2 * k], bi = b[2 * k + 1];
    acc[2 * k] += ar * br - ai * bi;
    acc[2 * k + 1] += ar * bi + ai * br;
  }
}

// Four complex values per step on AVX2 with FMA: (ar, ar) * (br, bi) -+ (ai, ai) * (bi, br). The baseline
// form needs three shuffles per pair of values; this one needs three per four.
__attribute__((target("avx2,fma"))) inline __m256 product4(float const* a, float const* b) {
  __m256 const va = _mm256_loadu_ps(a), vb = _mm256_loadu_ps(b);
  // 0xb1 swaps the two floats of each pair in b, so cross holds (ai * bi, ai * br). fmaddsub then
  // subtracts cross in the even floats and adds it in the odd ones, giving real and imaginary
  // parts in place. Cross is already rounded; only the product with ar is fused.
  __m256 const cross = _mm256_mul_ps(_mm256_movehdup_ps(va), _mm256_permute_ps(vb, 0xb1));
  return _mm256_fmaddsub_ps(_mm256_moveldup_ps(va), vb, cross);
}

__attribute__((target("avx2,fma"))) void mul_avx2(float const* __restrict a, float const* __restrict b,
                                                  float* __restrict dst, int n) {
  int k = 0;
  for (; k + 4 <= n; k += 4) _mm256_storeu_ps(dst + 2 * k, product4(a + 2 * k, b + 2 * k));
  // Finishes the 0 to 3 values that do not fill a register: with n = 10 the loop covers 0 to 7 and
  // this call gets 2.
  mul_generic(a + 2 * k, b + 2 * k, dst + 2 * k, n - k);
}

__attribute__((target("avx2,fma"))) void mul_add_avx2(float const* __restrict a, float const* __restrict b,
                                                      float* __restrict acc, int n) {
  int k = 0;
  for (; k + 4 <= n; k += 4)
    _mm256_storeu_ps(acc + 2 * k, _mm256_add_ps(_mm256_loadu_ps(acc + 2 * k), product4(a + 2 * k, b + 2 * k)));
  mul_add_generic(a + 2 * k, b + 2 * k, acc + 2 * k, n - k);
}

// Sixteen values of acc stay in registers while every term is added, so acc is read and written once rather than
// once per term; each value still takes its terms in order.
__attribute__((target("avx2,fma"))) void mul_accumulate_avx2(float const* const* a, float const* const* b,
                                                             int terms, float* __restrict acc, int n) {
  // Counted in complex values: 16 of them are 32 floats, which fill the four registers s0 to s3.
  constexpr int tile = 16;
  int k = 0;
  for (; k + tile <= n; k += tile) {
    float* y = acc + 2 * k;
    __m256 s0 = _mm256_loadu_ps(y), s1 = _mm256_loadu_ps(y + 8), s2 = _mm256_loadu_ps(y + 16),
           s3 = _mm256_loadu_ps(y + 24);
    for (int t = 0; t < terms; ++t) {
      float const* x = a[t] + 2 * k;
      float const* h = b[t] + 2 * k;
      s0 = _mm256_add_ps(s0, product4(x, h));
      s1 = _mm256_add_ps(s1, product4(x + 8, h + 8));
      s2 = _mm256_add_ps(s2, product4(x + 16, h + 16));
      s3 = _mm256_add_ps(s3, product4(x + 24, h + 24));
    }
    _mm256_storeu_ps(y, s0);
    _mm256_storeu_ps(y + 8, s1);
    _mm256_storeu_ps(y + 16, s2);
    _mm256_storeu_ps(y + 24, s3);
  }
  // The remainder, at most 15 values, goes over acc once per term. With n = 22 one tile is done
  // and 6 values remain, of which mul_add_avx2 takes 4 with product4 and 2 in the portable loop.
  for (int t = 0; t < terms; ++t) mul_add_avx2(a[t] + 2 * k, b[t] + 2 * k, acc + 2 * k, n - k);
}

// Runs the tile scheme of mul_accumulate_avx2 on two sums side by side, s for acc0 and r for acc1.
// Both take their terms in the same order and through the same product4 calls as the single
// version, which keeps their results equal to two separate calls; a change to one loop has to be
// made in the other as well. acc0 and acc1 must not overlap, since both are held in registers
// until the tile ends.
__attribute__((target("avx2,fma"))) void mul_accumulate_pair_avx2(float const* const* a, float const* const* b0,
                                                                  float const* const* b1, int terms,
                                                                  float* __restrict acc0, float* __restrict acc1,
                                                                  int n) {
  constexpr int tile = 16;
  int k = 0;
  for (; k + tile <= n; k += tile) {
    float* y = acc0 + 2 * k;
    float* z = acc1 + 2 * k;
    __m256 s0 = _mm256_loadu_ps(y), s1 = _mm256_loadu_ps(y + 8), s2 = _mm256_loadu_ps(y + 16),
           s3 = _mm256_loadu_ps(y + 24);
    __m256 r0 = _mm256_loadu_ps(z), r1 = _mm256_loadu_ps(z + 8), r2 = _mm256_loadu_ps(z + 16),
           r3 = _mm256_loadu_ps(z + 24);
    for (int t = 0; t < terms; ++t) {
      float const* x = a[t] + 2 * k;
      float const* h = b0[t] + 2 * k;
      float const* g = b1[t] + 2 * k;
      s0 = _mm256_add_ps(s0, product4(x, h));
      s1 = _mm256_add_ps(s1, product4(x + 8, h + 8));
      s2 = _mm256_add_ps(s2, product4(x + 16, h + 16));
      s3 = _mm256_add_ps(s3, product4(x + 24, h + 24));
      r0 = _mm256_add_ps(r0, product4(x, g));
      r1 = _mm256_add_ps(r1, product4(x + 8, g + 8));
      r2 = _mm256_add_ps(r2, product4(x + 16, g + 16));
      r3 = _mm256_add_ps(r3, product4(x + 24, g + 24));
    }
    _mm256_storeu_ps(y, s0);
    _mm256_storeu_ps(y + 8, s1);
    _mm256_storeu_ps(y + 16, s2);
    _mm256_storeu_ps(y + 24, s3);
    _mm256_storeu_ps(z, r0);
    _mm256_storeu_ps(z + 8, r1);
    _mm256_storeu_ps(z + 16, r2);
    _mm256_storeu_ps(z + 24, r3);
  }
  // The tail keeps the single version's split as well, so its last values round alike.
  for (int t = 0; t < terms; ++t) {
    mul_add_avx2(a[t] + 2 * k, b0[t] + 2 * k, acc0 + 2 * k, n - k);
    mul_add_avx2(a[t] + 2 * k, b1[t] + 2 * k, acc1 + 2 * k, n - k);
  }
}

bool has_avx2_fma() {
  __builtin_cpu_init();
  // Both features are required because the AVX2 functions are compiled for the two together; a
  // processor lacking either could stop on an illegal instruction.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Asked once, on first use (also safe from other objects' static initialisation).
bool use_avx2() {
  static bool const answer = has_avx2_fma();
  return answer;
}

}  // namespace

void complex_mul(float const* a, float const* b, float* dst, int n) {
  if (use_avx2())
    mul_avx2(a, b, dst, n);
  else
    mul_generic(a, b, dst, n);
}

void complex_mul_add(float const* a, float const* b, float* acc, int n) {
  if (use_avx2())
    mul_add_avx2(a, b, acc, n);
  else
    mul_add_generic(a, b, acc, n);
}

}  // namespace dspkit

namespace dspkit {

void complex_mul_accumulate(float const* const* a, float const* const* b, int terms, float* acc, int n) {
  if (use_avx2()) {
    mul_accumulate_avx2(a, b, terms, acc, n);
    return;
  }
  // Terms are added in rising t, the same order as in the AVX2 path; with terms at 0, acc is left
  // as it was.
  for (int t = 0; t < terms; ++t) mul_add_generic(a[t], b[t], acc, n);
}

}  // namespace dspkit

namespace dspkit {

void complex_mul_accumulate_pair(float const* const* a, float const* const* b0, float const* const* b1, int terms,
                                 float* acc0, float* acc1, int n) {
  if (use_avx2()) {
    mul_accumulate_pair_avx2(a, b0, b1, terms, acc0, acc1, n);
    return;
  }
  // Alternating between the sums does not change either one, because each accumulator still
  // receives only its own terms, in order.
  for (int t = 0; t < terms; ++t) {
    mul_add_generic(a[t], b0[t], acc0, n);
    mul_add_generic(a[t], b1[t], acc1, n);
  }
}

}  // namespace dspkit
