#include "kits/dsp/complex.h"

namespace dspkit {

void complex_mul(float const* __restrict a, float const* __restrict b, float* __restrict dst, int n) {
  for (int k = 0; k < n; ++k) {
    float ar = a[2 * k], ai = a[2 * k + 1];
    float br = b[2 * k], bi = b[2 * k + 1];
    dst[2 * k] = ar * br - ai * bi;
    dst[2 * k + 1] = ar * bi + ai * br;
  }
}

void complex_mul_add(float const* __restrict a, float const* __restrict b, float* __restrict acc, int n) {
  for (int k = 0; k < n; ++k) {
    float ar = a[2 * k], ai = a[2 * k + 1];
    float br = b[2 * k], bi = b[2 * k + 1];
    acc[2 * k] += ar * br - ai * bi;
    acc[2 * k + 1] += ar * bi + ai * br;
  }
}

}  // namespace dspkit
