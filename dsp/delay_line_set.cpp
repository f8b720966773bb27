#include "dsp/delay_line_set.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "kits/dsp/memory.h"
#include "kits/dsp/vector.h"

namespace halvane_dsp {

int delay_line_length(int sample_rate, float line_ms) {
  float product = static_cast<float>(sample_rate) * line_ms;
  return static_cast<int>(std::ceil(static_cast<double>(product) / 1000.0));
}

void delay_line_set::allocate(int new_channels, int new_length) {
  if (delay_line) throw std::runtime_error("Chorus memory allocation error (delay line memory was already allocated)");
  if (feedback_frame) {
    throw std::runtime_error("Chorus memory allocation error (output frame feedback memory was already allocated)");
  }
  if (new_channels < 0 || new_channels > delay_max_channels || new_length < 1) {
    throw std::runtime_error("Chorus memory allocation error");
  }
  channels = new_channels;
  line_length = new_length;
  // One slot more than needed, so that a set without channels still owns a (empty) holder.
  delay_line = static_cast<float**>(std::calloc(static_cast<std::size_t>(channels) + 1, sizeof(float*)));
  if (!delay_line) throw std::runtime_error("Chorus memory allocation error");
  for (int c = 0; c < channels; ++c) {
    delay_line[c] = dspkit::aligned_zeroed_floats(static_cast<std::size_t>(line_length));
    if (!delay_line[c]) {
      release();
      throw std::runtime_error("Chorus aligned memory allocation error");
    }
  }
  feedback_frame = dspkit::aligned_zeroed_floats(static_cast<std::size_t>(channels) + 1);
  if (!feedback_frame) {
    release();
    throw std::runtime_error("Chorus aligned memory allocation error");
  }
}

void delay_line_set::free_memory() {
  if (!delay_line) throw std::runtime_error("Chorus tried to free unallocated delay line memory holder");
  if (!feedback_frame) throw std::runtime_error("Chorus tried to free unallocated feedback frame memory");
  for (int c = 0; c < channels; ++c) {
    if (!delay_line[c]) throw std::runtime_error("Chorus memory deallocation error");
  }
  for (int c = 0; c < channels; ++c) dspkit::aligned_free(delay_line[c]);
  std::free(delay_line);
  delay_line = nullptr;
  dspkit::aligned_free(feedback_frame);
  feedback_frame = nullptr;
}

bool delay_line_set::build_tables(bool shared_successor) {
  free_tables();
  sine_table = make_sine_table();
  // Every channel's line has the same length, so their successor tables would be equal: one is built and each
  // channel that has a table of its own points at it (for a 5 s delay that spares megabytes held for nothing).
  int tables = shared_successor ? 1 : delay_max_channels;
  std::size_t entries = 2 * static_cast<std::size_t>(line_length);
  if (line_length > 0) {
    next_index[0] = static_cast<int*>(dspkit::aligned_malloc(entries * sizeof(int)));
    if (next_index[0]) {
      for (std::size_t j = 0; j < entries; ++j) next_index[0][j] = static_cast<int>((j + 1) % line_length);
      for (int t = 1; t < tables; ++t) next_index[t] = next_index[0];
    }
  }
  if (channels > 0) {
    opposite_channel = static_cast<int*>(dspkit::aligned_malloc(static_cast<std::size_t>(channels) * sizeof(int)));
    if (opposite_channel) {
      for (int c = 0; c < channels; ++c) opposite_channel[c] = (c + 1) % channels;
    }
  }
  bool complete = sine_table && opposite_channel;
  for (int t = 0; t < tables; ++t) complete = complete && next_index[t];
  return complete;
}

void delay_line_set::free_tables() {
  free_sine_table(sine_table);
  sine_table = nullptr;
  dspkit::aligned_free(next_index[0]);  // the only table; the other channels' entries point at it
  for (int*& table : next_index) table = nullptr;
  dspkit::aligned_free(opposite_channel);
  opposite_channel = nullptr;
}

void delay_line_set::release() noexcept {
  if (delay_line) {
    for (int c = 0; c < channels; ++c) dspkit::aligned_free(delay_line[c]);
    std::free(delay_line);
    delay_line = nullptr;
  }
  dspkit::aligned_free(feedback_frame);
  feedback_frame = nullptr;
  free_tables();
}

void delay_line_set::silence() {
  if (!delay_line || !feedback_frame) return;
  for (int c = 0; c < channels; ++c) dspkit::vec_zero(delay_line[c], line_length);
  // A whole-sample delay makes the all-pass coefficient 1: a memory kept over silent lines would never decay.
  dspkit::vec_zero(feedback_frame, channels);
}

bool loop_may_grow(float const own[2], float const across[2]) {
  // Line 0 takes own[0] of itself and across[1] of line 1, line 1 own[1] of itself and across[0] of line 0. The
  // sums are exact in double precision; a NaN fails the test.
  double const into0 = std::fabs(own[0]) + double(std::fabs(across[1]));
  double const into1 = std::fabs(own[1]) + double(std::fabs(across[0]));
  bool const bounded = into0 < 1.0 && into1 < 1.0;
  return !bounded;
}

float saturated_loop_write(float input, float fed) {
  float const size = std::fabs(fed);
  float bounded = 0.0f;  // a fed-back value that is not finite is dropped
  if (size <= loop_knee) {
    bounded = fed;
  } else if (std::isfinite(size)) {
    // Slope 1 at the knee, approaching the ceiling without reaching it; plain arithmetic, so renders repeat.
    float const range = loop_ceiling - loop_knee;
    float const t = (size - loop_knee) / range;
    bounded = std::copysign(loop_knee + range * (t / (1.0f + t)), fed);
  }
  float const v = input + bounded;
  return std::isfinite(v) ? v : 0.0f;
}

int lfo_period_samples(float p) {
  constexpr float longest = 1073741824.0f;  // 2^30: counters never overflow
  if (!(p >= 1.0f)) return 1;
  if (p >= longest) return static_cast<int>(longest);
  return static_cast<int>(p);
}

delay_block delay_block_for(float delay_ms, float depth_ms, float rate_hz, float fs, int line_length) {
  delay_block b;
  b.D = static_cast<float>(static_cast<double>(delay_ms) / 1000.0 * fs);
  b.M = static_cast<float>(static_cast<double>(depth_ms) / 1000.0 * fs);
  float limit = static_cast<float>(line_length);
  if (!(b.D >= 0.0f)) b.D = 0.0f;
  if (b.D > limit) b.D = limit;
  if (!(b.M >= 0.0f)) b.M = 0.0f;
  if (b.M > limit - b.D) b.M = limit - b.D;
  b.Dint = static_cast<int>(b.D);
  float p = fs / rate_hz;
  b.period = lfo_period_samples(p);
  if (!(p >= 1.0f) || p > static_cast<float>(b.period) + 1.0f) p = static_cast<float>(b.period);
  b.w = 1.0f / p;
  return b;
}

}  // namespace halvane_dsp
