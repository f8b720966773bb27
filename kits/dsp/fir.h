// Single-rate direct-form FIR filter with replaceable taps.
// The filter keeps its past inputs in a linear history (T-1 samples followed by one working block), so the
// inner loop runs over contiguous memory with no wrap-around and vectorises; changing the taps or the delay
// line never touches the other. Nothing allocates after create().
#pragma once

namespace dspkit {

class fir_filter {
 public:
  static constexpr int block_frames = 256;  // frames filtered per inner pass

  fir_filter() = default;
  ~fir_filter();
  fir_filter(fir_filter const&) = delete;
  fir_filter& operator=(fir_filter const&) = delete;

  // Makes a filter of num_taps taps, all zero, with a zero delay line; false when num_taps < 1 or memory fails.
  bool create(int num_taps);
  void destroy();
  bool valid() const { return taps_ != nullptr; }
  int length() const { return num_taps_; }

  // Copies n taps h[0..n-1] (n <= length(), checked by the caller); the rest become zero. The delay line stays.
  void set_taps(float const* taps, int n);
  // Sets the delay line from length() samples, oldest first (the last one is the most recent input).
  void set_delay_line(float const* samples);
  void clear_delay_line();

  // y[n] = sum h[k] x[n-k]; in and out may be the same buffer but must not otherwise overlap.
  void process(float const* in, float* out, int frames);

 private:
  void filter_block(int frames);

  int num_taps_ = 0;            // T
  float* taps_ = nullptr;       // T taps, h[0] first
  float* history_ = nullptr;    // T-1 past inputs, oldest first, then block_frames new ones
  float* block_out_ = nullptr;  // block_frames outputs of the current pass
};

}  // namespace dspkit
