// True-stereo convolver with a chosen latency: a power-of-two buffer length gives that latency with the
// FFT convolver alone; buffer length 0 gives zero latency, a 128-tap direct-FIR head taking the first IR
// samples and the FFT convolver (latency 128) the rest. Channels come in groups of four: channels 0 and 1 of a
// group take the left input and feed left and right, channels 2 and 3 take the right input; the FFT part sums
// all groups into output channels 0..3, which the owner adds in pairs (0 + 2 left, 1 + 3 right).
#pragma once

#include <memory>
#include <vector>

#include "dsp/channel_bits.h"
#include "dsp/direct_fir.h"
#include "dsp/fft_conv_worker_thread_ts_stack.h"

namespace halvane_dsp {

class convolver_ts_stack {
 public:
  static constexpr int head_length = 128;
  static constexpr int max_frames = 16384;  // output buffers hold this many frames

  // Throws std::runtime_error for a buffer length that is neither zero nor a power of two (>= 2), or when
  // the worker or memory cannot be had; nothing is leaked.
  convolver_ts_stack(int channels, int buffer_length);
  ~convolver_ts_stack();
  convolver_ts_stack(convolver_ts_stack const&) = delete;
  convolver_ts_stack& operator=(convolver_ts_stack const&) = delete;

  // Bits for one channel; channels out of range are ignored.
  void set_bypasses(bool head_bypass, bool fft_bypass, int channel);
  void set_input_hints(bool hint, int channel);
  // Loads an IR set of n samples per channel (IR thread); nothing happens for n <= 0.
  void set_sample_frames(float** ir, int n);
  // Convolves one block (audio thread); out has num_channels buffers.
  void process_frames(float** in, float** out, int frames);
  void clear_buffers();  // histories emptied, partitions restarted: as the stack played when new
  void minimise_ir_data_memory();
  // Samples from input to output: the buffer length, or 0 in zero-latency mode.
  int latency() const { return zero_latency ? 0 : buffer_length; }

  struct worker_stopper {
    void operator()(fft_conv_worker_thread_ts_stack* w) const;
  };
  using worker_ptr = std::unique_ptr<fft_conv_worker_thread_ts_stack, worker_stopper>;

  worker_ptr worker;                          // the FFT convolver
  ThreadHandle worker_thread = nullptr;       // its thread handle
  unsigned int worker_thread_id = 0;          // its thread id
  std::unique_ptr<direct_fir_bypassable> head;  // the 128-tap head, zero-latency mode only
  int num_channels = 0;                       // channel count
  int buffer_length = 0;                      // constructor's length, or 128 in zero-latency mode
  uint8_t zero_latency = 0;                   // constructed with buffer length 0
  float** head_outputs = nullptr;             // per channel max_frames samples
  float** worker_outputs = nullptr;           // per channel max_frames samples
  channel_bits head_bypass_bits;              // copied into the head's bypass_bits before each call
  channel_bits fft_bypass_bits;               // copied into the worker's bypass_bits before each call
  channel_bits input_hint_bits;               // copied into the worker's input_hint_bits before each call

 private:
  void process_chunk(float** in, float** out, int frames, int offset);
  std::vector<float*> in_at_, out_at_;  // per-channel pointers at an offset, sized once
};

}  // namespace halvane_dsp
