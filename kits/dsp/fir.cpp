#include "kits/dsp/fir.h"

#include <immintrin.h>

#include <cstring>

#include "kits/dsp/memory.h"

namespace dspkit {

namespace {

using vec4 = float __attribute__((vector_size(16)));

constexpr int lanes = 32;  // outputs accumulated together: eight vec4
static_assert(fir_filter::block_frames % lanes == 0);

inline vec4 load4(float const* p) {
  vec4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store4(float* p, vec4 v) { std::memcpy(p, &v, sizeof v); }

// The same on AVX2 with FMA: 64 outputs in eight registers, each product fused with its add (which rounds once
// where the portable form rounds twice).
constexpr int wide_lanes = 64;
static_assert(fir_filter::block_frames % wide_lanes == 0);

__attribute__((target("avx2,fma"))) void filter_block_avx2(float const* history, float const* h, int t, float* out,
                                                           int frames) {
  int const padded = (frames + wide_lanes - 1) / wide_lanes * wide_lanes;
  for (int b = 0; b < padded; b += wide_lanes) {
    float const* x = history + (t - 1) + b;
    __m256 a[8];
    for (int v = 0; v < 8; ++v) a[v] = _mm256_setzero_ps();
    for (int k = 0; k < t; ++k) {
      float const* xk = x - k;
      __m256 const hk = _mm256_set1_ps(h[k]);
#pragma GCC unroll 8
      for (int v = 0; v < 8; ++v) a[v] = _mm256_fmadd_ps(hk, _mm256_loadu_ps(xk + 8 * v), a[v]);
    }
    for (int v = 0; v < 8; ++v) _mm256_storeu_ps(out + b + 8 * v, a[v]);
  }
}

bool use_avx2() {
  static bool const answer = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return answer;
}

}  // namespace

fir_filter::~fir_filter() { destroy(); }

bool fir_filter::create(int num_taps) {
  destroy();
  if (num_taps < 1) return false;
  taps_ = aligned_zeroed_floats(static_cast<std::size_t>(num_taps));
  history_ = aligned_zeroed_floats(static_cast<std::size_t>(num_taps) - 1 + block_frames);
  block_out_ = aligned_zeroed_floats(block_frames);
  if (!taps_ || !history_ || !block_out_) {
    destroy();
    return false;
  }
  num_taps_ = num_taps;
  return true;
}

void fir_filter::destroy() {
  aligned_free(taps_);
  aligned_free(history_);
  aligned_free(block_out_);
  taps_ = history_ = block_out_ = nullptr;
  num_taps_ = 0;
}

void fir_filter::set_taps(float const* taps, int n) {
  if (!valid()) return;
  if (n > num_taps_) n = num_taps_;
  if (n < 0) n = 0;
  if (n > 0) std::memcpy(taps_, taps, static_cast<std::size_t>(n) * sizeof(float));
  std::memset(taps_ + n, 0, static_cast<std::size_t>(num_taps_ - n) * sizeof(float));
}

void fir_filter::set_delay_line(float const* samples) {
  if (!valid()) return;
  std::memcpy(history_, samples + 1, static_cast<std::size_t>(num_taps_ - 1) * sizeof(float));
}

void fir_filter::clear_delay_line() {
  if (!valid()) return;
  std::memset(history_, 0, static_cast<std::size_t>(num_taps_ - 1) * sizeof(float));
}

// Filters the frames at history_[T-1 ...] into block_out_. Each group of 32 outputs keeps its sums in
// registers across all taps; every output adds its products in tap order, so the grouping does not change
// the result. Written with generic vectors so the sums stay in registers whatever the SIMD width.
void fir_filter::filter_block(int frames) {
  int const t = num_taps_;
  if (use_avx2()) {
    filter_block_avx2(history_, taps_, t, block_out_, frames);
    return;
  }
  float const* __restrict h = taps_;
  int const padded = (frames + lanes - 1) / lanes * lanes;
  for (int b = 0; b < padded; b += lanes) {
    float const* x = history_ + (t - 1) + b;
    vec4 a[8] = {};
    for (int k = 0; k < t; ++k) {
      float const* xk = x - k;
      vec4 const hk = {h[k], h[k], h[k], h[k]};
#pragma GCC unroll 8
      for (int v = 0; v < 8; ++v) a[v] += hk * load4(xk + 4 * v);
    }
    float* y = block_out_ + b;
    for (int v = 0; v < 8; ++v) store4(y + 4 * v, a[v]);
  }
}

void fir_filter::process(float const* in, float* out, int frames) {
  if (!valid()) return;
  std::size_t const kept = static_cast<std::size_t>(num_taps_ - 1) * sizeof(float);
  for (int done = 0; done < frames;) {
    int const m = frames - done < block_frames ? frames - done : block_frames;
    std::memcpy(history_ + (num_taps_ - 1), in + done, static_cast<std::size_t>(m) * sizeof(float));
    filter_block(m);
    std::memcpy(out + done, block_out_, static_cast<std::size_t>(m) * sizeof(float));
    std::memmove(history_, history_ + m, kept);
    done += m;
  }
}

}  // namespace dspkit
