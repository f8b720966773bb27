// The LV2 front's own bypass (lv2:enabled): click-free, and keeping the latency the plug-in reports, so that a
// host compensating that latency hears the bypassed track in time.
//
// The input of every block goes into a delay line of the reported latency before the plug-in runs (hosts may
// hand the same buffer in and out); after it ran, the output is cross-faded with the delayed input over a
// short linear ramp whenever the switch moves. Fully bypassed, the output is the delayed input, exactly; the
// plug-in keeps running underneath, so that switching back brings in a reverb that heard the input all along.
// Everything is allocated at construction; the audio calls only copy and mix.
#pragma once

#include <cstdint>
#include <vector>

namespace aax_lv2 {

class latency_bypass {
 public:
  static constexpr uint32_t max_block = 4096;  // frames per call of take_input / mix_output

  latency_bypass(uint32_t channels, uint32_t latency, double sample_rate);

  // Not real-time: the delay line empties and the switch takes `enabled` at once.
  void reset(bool enabled);
  // Where the ramp goes from now: the plug-in's output (true) or the delayed input (false).
  void set_enabled(bool enabled) { target_ = enabled ? 1.0f : 0.0f; }
  // True while nothing but the plug-in's output is heard.
  bool passes_output() const { return gain_ == 1.0f && target_ == 1.0f; }

  // Audio thread. At most max_block frames per call, take_input before the plug-in runs, then mix_output
  // for the same frames; output channel c takes input channel min(c, channels - 1).
  void take_input(float const* const* in, uint32_t frames);
  void mix_output(float* const* out, uint32_t out_channels, uint32_t frames);

 private:
  uint32_t channels_;             // input channels kept
  uint32_t latency_;              // samples the dry path is delayed by
  uint32_t size_;                 // samples per channel in the delay line: latency + max_block
  std::vector<float> line_;       // channels_ x size_, channel after channel
  uint32_t write_ = 0;            // where the next block starts
  uint32_t block_start_ = 0;      // where the block take_input wrote starts
  float gain_ = 1.0f;             // of the plug-in's output; 1 - gain_ of the delayed input
  float target_ = 1.0f;           // 1 enabled, 0 bypassed
  float step_;                    // gain change per sample while ramping
};

}  // namespace aax_lv2
