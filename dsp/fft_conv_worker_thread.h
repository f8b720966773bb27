// Multi-channel partitioned FFT convolver with a latency of two base blocks (one IR channel per audio
// channel). Stages grow by 4 up to 65535 samples, six partitions each; stages above 4096 samples run on
// the object's worker thread. IRs are prepared on the caller's thread and swapped in between audio blocks.
//
// Life cycle: fft_conv_worker_thread_initialise -> load_ir_data / process_not_replacing ... ->
// trigger_kill -> wait for thread_exited -> delete (the destructor also stops and joins the worker).
#pragma once

#include "dsp/partitioned_convolver.h"

namespace halvane_dsp {

class fft_conv_worker_thread : public partitioned_convolver<fft_conv_worker_thread> {
 public:
  static constexpr stage_rules rules{6, 4, 65535, 4096};

  // Creates the object and starts its worker thread; false when construction or the thread start fails
  // (a failed construction leaves object null; a failed start leaves the object for the caller to delete).
  static bool fft_conv_worker_thread_initialise(fft_conv_worker_thread*& object, ThreadHandle& thread,
                                                unsigned int& thread_id, int channels, int block_size);

  // Throws std::runtime_error for a channel count below 1 or a block size that is not a power of two.
  fft_conv_worker_thread(int channels, int block_size);
  ~fft_conv_worker_thread();

  // Convolves one stage for all channels (audio thread for small stages, worker thread for large ones).
  void process_convolution_block(int stage);
  // Loads an all-zero 65536-sample IR once after an IR was loaded, shrinking a long IR's layout.
  void minimise_ir_data_memory();

  std::atomic<uint8_t> ir_loaded{0};  // set by load_ir_data, cleared by minimise_ir_data_memory

 private:
  friend class partitioned_convolver<fft_conv_worker_thread>;
  bool has_x_spectra(int) const { return true; }
  // The channels' steps run one after another, so one accumulator per stage serves them all.
  bool has_accumulator(int channel) const { return channel == 0; }
  int convolution_steps(int) const { return 2 * num_channels; }
  void convolution_step(int stage, int step);
  // Every channel's ring from `age` periods back convolved with the spectra in place, into `result`.
  void convolve_history(int stage, int age, float* IR_PARTITION_BLOCK::*result);
  void hold_bits(int) {}
  void rotate_stage(int stage);
  void stage_io(int stage, float** in, float** out, int off, int chunk);
  void pass_through(float** in, float** out, int frames);
  void zero_outputs(float** out, int frames);
  void report(std::string const& text, char const* caption);
  void on_ir_loaded() { ir_loaded.store(1, std::memory_order_release); }
};

}  // namespace halvane_dsp
