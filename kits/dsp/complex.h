// Complex products over interleaved (re, im) float pairs, as the real FFT packs its bins.
#pragma once

namespace dspkit {

// dst[k] = a[k] * b[k] for n complex values.
void complex_mul(float const* a, float const* b, float* dst, int n);
// acc[k] += a[k] * b[k] for n complex values.
void complex_mul_add(float const* a, float const* b, float* acc, int n);

}  // namespace dspkit
