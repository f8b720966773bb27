#include "dsp/fft_conv_worker_thread.h"

#include "dsp/partitioned_convolver_impl.h"

namespace halvane_dsp {

template class partitioned_convolver<fft_conv_worker_thread>;

bool fft_conv_worker_thread::fft_conv_worker_thread_initialise(fft_conv_worker_thread*& object, ThreadHandle& thread,
                                                               unsigned int& thread_id, int channels,
                                                               int block_size) {
  return initialise(object, thread, thread_id, channels, block_size);
}

fft_conv_worker_thread::fft_conv_worker_thread(int channels, int block_size)
    : partitioned_convolver(channels, block_size) {
  construct_layout();
}

fft_conv_worker_thread::~fft_conv_worker_thread() { stop_worker(); }

void fft_conv_worker_thread::report(std::string const& text, char const* caption) {
  MessageBoxA(nullptr, text.c_str(), caption, 0);
}

void fft_conv_worker_thread::rotate_stage(int s) {
  for (int c = 0; c < num_channels; ++c) rotate_stage_buffers(stages[c][s]);
}

void fft_conv_worker_thread::stage_io(int s, float** in, float** out, int off, int chunk) {
  for (int c = 0; c < num_channels; ++c) {
    IR_PARTITION_BLOCK& b = stages[c][s];
    float* o = out[c] + off;
    dspkit::vec_add(b.y_latest + b.position, o, chunk);
    dspkit::vec_add(b.y_previous + b.block_size + b.position, o, chunk);
    dspkit::vec_copy(in[c] + off, b.x_block + b.position, chunk);
  }
}

void fft_conv_worker_thread::pass_through(float** in, float** out, int frames) {
  for (int c = 0; c < num_channels; ++c) dspkit::vec_copy(in[c], out[c], frames);
}

void fft_conv_worker_thread::zero_outputs(float** out, int frames) {
  for (int c = 0; c < num_channels; ++c) dspkit::vec_zero(out[c], frames);
}

void fft_conv_worker_thread::process_convolution_block(int s) {
  for (int c = 0; c < num_channels; ++c) {
    IR_PARTITION_BLOCK& b = stages[c][s];
    dspkit::vec_zero(b.x_spectra[0] + b.block_size, b.block_size + 4);
  }
  for (int c = 0; c < num_channels; ++c) {
    IR_PARTITION_BLOCK& b = stages[c][s];
    b.triggered = 0;
    b.fft_spec->forward(b.x_spectra[0]);
    // Bin N+1 of every spectrum is zero, so N+1 complex products cover the result.
    int const bins = b.block_size + 1;
    dspkit::complex_mul(b.x_spectra[0], b.h_spectra[0], b.y_sum, bins);
    for (int k = 1; k < b.num_blocks; ++k) dspkit::complex_mul_add(b.x_spectra[k], b.h_spectra[k], b.y_sum, bins);
    b.fft_spec->inverse(b.y_sum);
  }
}

void fft_conv_worker_thread::minimise_ir_data_memory() {
  if (ir_loaded.load(std::memory_order_acquire)) load_silence(65536);
  ir_loaded.store(0, std::memory_order_release);
}

}  // namespace halvane_dsp
