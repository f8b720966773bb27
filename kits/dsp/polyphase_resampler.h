// Fixed-ratio polyphase resampler with a Kaiser-windowed sinc kernel.
// The kernel spans filter_length input samples (half of them before the output instant), its cut-off is
// rolloff times the lower of the two Nyquist frequencies, and every phase is normalised to unity gain at 0 Hz.
#pragma once

#include <cstdint>
#include <vector>

namespace dspkit {

class polyphase_resampler {
 public:
  // false for rates below 1, an odd or non-positive filter length, a roll-off outside (0, 1] or no memory.
  bool init(int in_rate, int out_rate, int filter_length, float rolloff, float kaiser_alpha);
  bool valid() const { return half_ > 0; }
  int half_length() const { return half_; }

  // Output j is taken at input time start + j * in_rate / out_rate, for every such time below src_count and
  // for at most dst_capacity outputs; each is scaled by norm. Input outside src[0, src_count) reads as zero.
  // Returns the number of outputs written. Calls on several threads at once may share one resampler.
  int64_t process(float const* src, int64_t src_count, float* dst, int64_t dst_capacity, int64_t start,
                  float norm) const;

 private:
  double kernel(double tau) const;
  void taps_at(int64_t phase, float* taps) const;

  int64_t in_step_ = 0;              // input rate / gcd
  int64_t out_step_ = 0;             // output rate / gcd (the number of phases)
  int half_ = 0;                     // half the filter length, in input samples
  double cutoff_ = 0.0;              // cycles per input sample
  double beta_ = 0.0;                // Kaiser window parameter
  double window_norm_ = 1.0;         // 1 / I0(beta)
  std::vector<float> phase_taps_;    // out_step_ rows of 2 * half_ taps, when the phase count is modest
  std::vector<float> dense_;         // finely sampled kernel for ratios with very many phases
};

}  // namespace dspkit
