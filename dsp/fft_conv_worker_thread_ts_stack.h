// True-stereo partitioned FFT convolver: channels come in groups of four (the four paths of a true-stereo
// IR) and every group is summed into four output channels (channel c into output c mod 4). Channels 2k and
// 2k+1 share the even channel's input, so each pair needs one forward transform. Stages hold two partitions
// and double in size up to 4096 samples; stages above 2048 run on the worker thread. Per-channel bypass and
// silent-input hints let the owner skip work. Errors are dropped silently: the owner shows nothing.
#pragma once

#include "dsp/channel_bits.h"
#include "dsp/partitioned_convolver.h"

namespace halvane_dsp {

class fft_conv_worker_thread_ts_stack : public partitioned_convolver<fft_conv_worker_thread_ts_stack> {
 public:
  static constexpr stage_rules rules{2, 2, 8191, 2048};

  // Creates the object and starts its worker thread; false when construction or the thread start fails.
  static bool fft_conv_worker_thread_initialise_ts_stack(fft_conv_worker_thread_ts_stack*& object,
                                                         ThreadHandle& thread, unsigned int& thread_id, int channels,
                                                         int block_size);

  // Throws std::runtime_error when channels is not a positive multiple of four or the block size is not
  // a power of two.
  fft_conv_worker_thread_ts_stack(int channels, int block_size);
  ~fft_conv_worker_thread_ts_stack();

  void process_convolution_block(int stage);
  // The period-end rotation of one stage on every channel.
  void swap_block_pointers(int stage);
  // Loads an all-zero 8192-sample IR, shrinking a long IR's layout.
  void minimise_ir_data_memory();

  channel_bits bypass_bits;      // set: the channel neither takes input nor produces output
  channel_bits input_hint_bits;  // clear on an even channel: its newest input block is silent

 private:
  friend class partitioned_convolver<fft_conv_worker_thread_ts_stack>;
  bool has_x_spectra(int channel) const { return (channel & 1) == 0; }
  bool has_accumulator(int channel) const { return channel < 4; }
  int convolution_steps(int) const { return num_channels / 2 + 4; }
  void convolution_step(int stage, int step);
  // The pairs' rings from `age` periods back convolved with the spectra in place, with the bits held at the last
  // hand-over, into the output channels' `result`.
  void convolve_history(int stage, int age, float* IR_PARTITION_BLOCK::*result);
  void hold_bits(int stage);
  void rotate_stage(int stage) { swap_block_pointers(stage); }
  void stage_io(int stage, float** in, float** out, int off, int chunk);
  void pass_through(float** in, float** out, int frames);
  void zero_outputs(float** out, int frames);
  void report(std::string const&, char const*) {}
  void on_ir_loaded() {}
};

}  // namespace halvane_dsp
