/*
 * Keeps a circular copy of each input channel and cross-fades the plug-in's output with that copy
 * read `latency_` samples back. take_input stores a block and remembers its start; mix_output
 * reads relative to that start, so both need the same frame count. Between resets only mix_output
 * moves the gain.
 */
#include "kits/aax/lv2/lv2_bypass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace aax_lv2 {

namespace {
constexpr double ramp_seconds = 0.01;
}

latency_bypass::latency_bypass(uint32_t channels, uint32_t latency, double sample_rate)
    : channels_(std::max<uint32_t>(channels, 1)),
      latency_(latency),
      size_(latency + max_block),
      line_(std::size_t(channels_) * size_, 0.0f),
      step_(float(1.0 / std::max(1.0, std::round(sample_rate * ramp_seconds)))) {}

void latency_bypass::reset(bool enabled) {
  std::fill(line_.begin(), line_.end(), 0.0f);
  write_ = block_start_ = 0;
  gain_ = target_ = enabled ? 1.0f : 0.0f;
}

void latency_bypass::take_input(float const* const* in, uint32_t frames) {
  block_start_ = write_;
  // A block wraps at most once, since frames never exceed size_. With latency 100 (size_ 4196),
  // write_ 4000 and 512 frames, 196 go to the end and 316 to the start.
  uint32_t const first = std::min(frames, size_ - write_);
  for (uint32_t c = 0; c < channels_; ++c) {
    float* line = line_.data() + std::size_t(c) * size_;
    std::memcpy(line + write_, in[c], sizeof(float) * first);
    std::memcpy(line, in[c] + first, sizeof(float) * (frames - first));
  }
  write_ = (write_ + frames) % size_;
}

void latency_bypass::mix_output(float* const* out, uint32_t out_channels, uint32_t frames) {
  if (passes_output()) return;
  // The line holds latency + max_block samples, so the delayed samples of this block are still there.
  uint32_t const read = (block_start_ + size_ - latency_) % size_;
  float gain = gain_;
  for (uint32_t c = 0; c < out_channels; ++c) {
    float const* line = line_.data() + std::size_t(std::min(c, channels_ - 1)) * size_;
    // Each channel ramps from the same gain, so gain_ is stored only after the loop.
    gain = gain_;
    uint32_t r = read;
    for (uint32_t i = 0; i < frames; ++i) {
      // Clamping lands exactly on the target, which the equality tests here and in passes_output
      // rely on.
      if (gain != target_) gain = gain < target_ ? std::min(target_, gain + step_) : std::max(target_, gain - step_);
      float const dry = line[r];
      out[c][i] = gain == 0.0f ? dry : gain * out[c][i] + (1.0f - gain) * dry;
      if (++r == size_) r = 0;
    }
  }
  gain_ = gain;
}

}  // namespace aax_lv2
