#include "kits/dsp/polyphase_resampler.h"

#include <immintrin.h>

#include <cmath>
#include <new>
#include <numbers>
#include <numeric>

namespace dspkit {

namespace {

constexpr int64_t max_tabled_phases = 1024;  // beyond this the per-phase table outgrows a few megabytes
constexpr int dense_resolution = 4096;       // kernel points per input sample for untabled ratios
constexpr int lanes = 8;                     // partial sums in the inner product

double bessel_i0(double x) {
  double sum = 1.0, term = 1.0;
  double const q = x * x / 4.0;
  for (int k = 1; k < 200; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The inner product over a whole kernel (taps a multiple of lanes), in eight running sums.
float dot_generic(float const* x, float const* h, int taps) {
  float part[lanes] = {};
  for (int i = 0; i < taps; i += lanes)
    for (int l = 0; l < lanes; ++l) part[l] += x[i + l] * h[i + l];
  double acc = 0.0;
  for (float p : part) acc += p;
  return static_cast<float>(acc);
}

// The same eight sums in one AVX register with fused multiply-adds: half the instructions of the baseline's
// two SSE registers.
__attribute__((target("avx2,fma"))) float dot_avx2(float const* x, float const* h, int taps) {
  __m256 sum = _mm256_setzero_ps();
  for (int i = 0; i < taps; i += lanes) sum = _mm256_fmadd_ps(_mm256_loadu_ps(x + i), _mm256_loadu_ps(h + i), sum);
  alignas(32) float part[lanes];
  _mm256_store_ps(part, sum);
  double acc = 0.0;
  for (float p : part) acc += p;
  return static_cast<float>(acc);
}

bool use_avx2() {
  static bool const answer = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return answer;
}

}  // namespace

bool polyphase_resampler::init(int in_rate, int out_rate, int filter_length, float rolloff, float kaiser_alpha) {
  half_ = 0;
  phase_taps_.clear();
  dense_.clear();
  if (in_rate < 1 || out_rate < 1 || filter_length < 2 || filter_length % 2 != 0) return false;
  if (!(rolloff > 0.0f && rolloff <= 1.0f) || !(kaiser_alpha >= 0.0f)) return false;
  int64_t const g = std::gcd(static_cast<int64_t>(in_rate), static_cast<int64_t>(out_rate));
  in_step_ = in_rate / g;
  out_step_ = out_rate / g;
  int const half = filter_length / 2;
  cutoff_ = 0.5 * rolloff * std::min(1.0, static_cast<double>(out_rate) / in_rate);
  beta_ = kaiser_alpha;
  window_norm_ = 1.0 / bessel_i0(beta_);
  half_ = half;
  try {
    if (out_step_ <= max_tabled_phases) {
      phase_taps_.resize(static_cast<std::size_t>(out_step_) * 2 * half);
      for (int64_t p = 0; p < out_step_; ++p) taps_at(p, &phase_taps_[static_cast<std::size_t>(p) * 2 * half]);
    } else {
      dense_.resize(static_cast<std::size_t>(2 * half) * dense_resolution + 2);
      for (std::size_t i = 0; i < dense_.size(); ++i)
        dense_[i] = static_cast<float>(kernel(static_cast<double>(i) / dense_resolution - half));
    }
  } catch (std::bad_alloc const&) {
    half_ = 0;
    phase_taps_.clear();
    dense_.clear();
    return false;
  }
  return true;
}

double polyphase_resampler::kernel(double tau) const {
  double const x = tau / half_;
  if (x <= -1.0 || x >= 1.0) return 0.0;
  double const arg = 2.0 * cutoff_ * tau;
  double const sinc = arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
  return 2.0 * cutoff_ * sinc * bessel_i0(beta_ * std::sqrt(1.0 - x * x)) * window_norm_;
}

// Taps for input offsets k = -half+1 .. half around an output instant that lies phase/out_step_ past an
// input sample; normalised so that a constant input passes at unity gain.
void polyphase_resampler::taps_at(int64_t phase, float* taps) const {
  double const frac = static_cast<double>(phase) / static_cast<double>(out_step_);
  double row[1024];
  double* values = 2 * half_ <= 1024 ? row : nullptr;
  std::vector<double> big;
  if (!values) {
    big.resize(static_cast<std::size_t>(2 * half_));
    values = big.data();
  }
  double sum = 0.0;
  for (int i = 0; i < 2 * half_; ++i) {
    double const tau = (i - half_ + 1) - frac;
    double v;
    if (dense_.empty()) {
      v = kernel(tau);
    } else {
      double const pos = (tau + half_) * dense_resolution;
      auto const idx = static_cast<std::size_t>(pos);
      double const f = pos - static_cast<double>(idx);
      v = dense_[idx] + f * (dense_[idx + 1] - dense_[idx]);
    }
    values[i] = v;
    sum += v;
  }
  double const scale = sum != 0.0 ? 1.0 / sum : 1.0;
  for (int i = 0; i < 2 * half_; ++i) taps[i] = static_cast<float>(values[i] * scale);
}

int64_t polyphase_resampler::process(float const* src, int64_t src_count, float* dst, int64_t dst_capacity,
                                     int64_t start, float norm) const {
  if (!valid() || !src || !dst || src_count < 1 || dst_capacity < 1) return 0;
  int const taps = 2 * half_;
  bool const avx2 = use_avx2();
  // Untabled ratios build each phase's row here, so that calls on several threads share nothing they write.
  std::vector<float> row(phase_taps_.empty() ? static_cast<std::size_t>(taps) : 0);
  int64_t written = 0;
  int64_t base = start;  // integer part of the output instant
  int64_t phase = 0;     // fractional part, in 1/out_step_
  while (written < dst_capacity && base < src_count) {
    float const* h;
    if (phase_taps_.empty()) {
      taps_at(phase, row.data());
      h = row.data();
    } else {
      h = &phase_taps_[static_cast<std::size_t>(phase) * taps];
    }
    int64_t const first = base - half_ + 1;  // input index under h[0]
    int lo = 0, hi = taps;
    if (first < 0) lo = static_cast<int>(std::min<int64_t>(-first, taps));
    if (first + taps > src_count) hi = static_cast<int>(std::max<int64_t>(src_count - first, 0));
    float value;
    if (lo == 0 && hi == taps && taps % lanes == 0) {
      // Whole kernel inside the input: eight running sums kept in vector registers.
      value = avx2 ? dot_avx2(src + first, h, taps) : dot_generic(src + first, h, taps);
    } else {
      double acc = 0.0;
      for (int i = lo; i < hi; ++i) acc += static_cast<double>(src[first + i]) * h[i];
      value = static_cast<float>(acc);
    }
    dst[written++] = value * norm;
    phase += in_step_;
    base += phase / out_step_;
    phase %= out_step_;
  }
  return written;
}

}  // namespace dspkit
