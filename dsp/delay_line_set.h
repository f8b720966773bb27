// What the modulated delays (pitch modulation, stereo delay, chorus) have in common: the lines with their
// all-pass memories and lookup tables, and the arithmetic of a sine-modulated, all-pass-interpolated read.
#pragma once

#include <cmath>

#include "dsp/anti_denormal.h"
#include "dsp/math_lookup.h"

namespace halvane_dsp {

constexpr int delay_max_channels = 2;
constexpr int delay_min_samples = 5;  // keeps both interpolation taps off the slot being written
// Sample rates (Hz) the modulated delays run at; they refuse any other.
constexpr int lowest_sample_rate = 10000, highest_sample_rate = 192000;
constexpr bool sample_rate_supported(int rate) { return rate >= lowest_sample_rate && rate <= highest_sample_rate; }
// The editor's value texts ("%.3fms" and the like) write at most this many bytes, the terminating zero included.
constexpr int value_text_size = 32;

// ceil(fs * ms / 1000): the product in single precision, the rest in double.
int delay_line_length(int sample_rate, float line_ms);

class delay_line_set {
 public:
  delay_line_set() = default;
  ~delay_line_set() { release(); }
  delay_line_set(delay_line_set const&) = delete;
  delay_line_set& operator=(delay_line_set const&) = delete;

  // Zeroed lines and all-pass memories for channels (0..2) lines of line_length samples. All or nothing:
  // throws std::runtime_error with the memory texts and leaves nothing allocated on failure.
  void allocate(int channels, int line_length);
  // Frees lines and memories; throws when they are missing.
  void free_memory();
  // Sine table, successor table (one, which every channel's entry points at, or only channel 0's entry when
  // shared_successor) and channel map; false when memory is short.
  bool build_tables(bool shared_successor);
  void free_tables();
  void release() noexcept;  // everything, without reporting
  void silence();  // lines and all-pass memories
  bool ready() const { return delay_line && feedback_frame && sine_table && next_index[0] && opposite_channel; }

  float* feedback_frame = nullptr;  // per channel: last interpolator output (all-pass memory)
  float** delay_line = nullptr;     // per channel: line_length samples, 32-byte aligned
  int channels = 0;
  int line_length = 0;              // samples per line
  float* sine_table = nullptr;      // as math_lookup's
  int* next_index[delay_max_channels] = {};  // (j + 1) mod line_length for j < 2 * line_length; one table
  int* opposite_channel = nullptr;  // (c + 1) mod channels
};

// What a feedback loop writes back into its line. A loop whose gains hold its level within a bound, whatever its
// delays and modulation, is left exactly linear at any level: every line takes back less than 1 in all (the sum
// of the magnitudes of what it takes of itself and of the other line), so it stays below its input over 1 minus
// that sum without a bound, and a bound would only distort a loud echo that is bounded anyway. Elsewhere (an
// echo that grows, or one that could rise far above its input before it dies away) the fed-back signal passes
// unchanged up to the knee (0 dBFS) and is saturated softly above it towards the ceiling (+3.5 dBFS), so the
// loop settles, as a tape delay does when it self-oscillates, instead of growing until it overflows. The
// ceiling is low because the interpolated read peaks at up to about twice its line's level (three times at the
// fastest modulation).
constexpr float loop_knee = 1.0f;
constexpr float loop_ceiling = 1.5f;

// Whether a line that feeds itself back by `gain` lacks that bound: a gain of 1 or more (or NaN).
inline bool loop_may_grow(float gain) { return !(std::fabs(gain) < 1.0f); }

// The same for two lines that each feed themselves back by own[c] and the other line by across[c]: each line's
// own gain plus the cross gain into it, in magnitude, must stay below 1. (That the echo dies away, the larger
// eigenvalue of the loop's gain matrix below 1, says nothing of how loud it gets on the way: one line feeding
// the other fully can rise tens of dB with both eigenvalues below 1.)
bool loop_may_grow(float const own[2], float const across[2]);

// The rare case of loop_write: the input plus the saturated fed-back signal, or 0 for a value that is not finite.
float saturated_loop_write(float input, float fed);

// The value to write into a line: `plain`, which the caller summed from `input` and the fed-back `fed` in its own
// order, as long as it is finite and either the loop cannot grow or `fed` is within the knee (exact as summed).
// Otherwise the bounded write above, so that no NaN or infinity enters a line and stays in its loop.
inline float loop_write(float plain, float input, float fed, bool may_grow) {
  if ((!may_grow || std::fabs(fed) <= loop_knee) && std::isfinite(plain)) [[likely]] return plain;
  return saturated_loop_write(input, fed);
}

// An all-pass memory keeps whatever it is given for ever: a value that is not finite becomes 0.
inline float finite_or_zero(float x) { return std::isfinite(x) ? x : 0.0f; }

// Per-block timing of one modulated read, with the delay and depth held inside the line.
struct delay_block {
  float D;     // base delay, samples
  float M;     // modulation depth, samples
  int Dint;    // D truncated
  int period;  // LFO period, samples (at least 1)
  float w;     // 1 / LFO period
};

// A NaN or negative delay or depth counts as 0 and base plus depth never exceed the line, so no
// setting can move a tap outside it; an LFO rate of 0, NaN, or above fs still gives a usable period.
delay_block delay_block_for(float delay_ms, float depth_ms, float rate_hz, float fs, int line_length);

// LFO period in samples from a period of p samples: p truncated, but at least 1 and small enough to count in.
int lfo_period_samples(float p);

// The two taps and the all-pass coefficient of a read at the LFO value s (-1..1).
struct allpass_read {
  int tap_a;  // pos - di + 2 (mod line)
  int tap_b;  // pos - di + 1 (mod line)
  float eta;  // all-pass coefficient (1 - f) / (1 + f)
};

inline allpass_read allpass_read_at(float s, delay_block const& b, int pos, int line_length, int const* next) {
  double u = 0.5 * s + 0.5;  // 0..1: the delay swings between D and D + M
  float d = static_cast<float>(b.M * u) + b.D;
  if (!(d >= static_cast<float>(delay_min_samples))) d = static_cast<float>(delay_min_samples);
  int di = static_cast<int>(d);
  float f = d - static_cast<float>(di);
  allpass_read r;
  r.eta = static_cast<float>((1.0 - f) / (1.0 + f));
  r.tap_a = next[pos - di + line_length + 1];
  r.tap_b = next[pos - di + line_length];
  return r;
}

// The feedback tap, Dint - 1 frames back.
inline int feedback_tap(delay_block const& b, int pos, int line_length, int const* next) {
  return next[pos - b.Dint + line_length];
}

}  // namespace halvane_dsp
