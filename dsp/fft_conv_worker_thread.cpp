/*
 * Convolves each channel with its own impulse response, stage by stage, by overlap-add in the
 * frequency domain. stage_io adds finished results to the output and collects new input in
 * x_block; convolution_step turns a held input block into the next result. The products of all
 * channels go through one accumulator per stage, held by channel 0, so a stage's steps must run in
 * order, one at a time.
 */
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

// The worker runs this class's convolution, so it must stop before members such as ir_loaded are
// destroyed.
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
    // The newest result's first half overlaps the previous result's tail: at block size 256 and
    // position 64, y_latest[64] and y_previous[320] meet in one output sample.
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

void fft_conv_worker_thread::process_convolution_block(int s) { convolve_all_steps(s); }

// Two steps per channel: the forward transform with the products, then the inverse transform.
void fft_conv_worker_thread::convolution_step(int s, int step) {
  // With two channels, steps 0 and 1 serve channel 0, steps 2 and 3 channel 1.
  IR_PARTITION_BLOCK& b = stages[step / 2][s];
  float* acc = stages[0][s].y_spectrum;
  if (step % 2) {
    b.fft_spec->inverse_unscaled(acc, b.y_sum);
    return;
  }
  // Padding to twice the block leaves room for the tail, which would otherwise wrap round onto the
  // start.
  dspkit::vec_zero(b.x_held + b.block_size, b.block_size);
  b.triggered = 0;
  b.fft_spec->forward(b.x_held, b.x_spectra[0]);
  // N+1 complex bins are the whole spectrum.
  int const bins = b.block_size + 1;
  dspkit::vec_zero(acc, 2 * bins);  // 0 + X0 H0 is exactly X0 H0
  dspkit::complex_mul_accumulate(b.x_spectra, b.h_spectra, b.num_blocks, acc, bins);
}

// Overwrites the stage's shared accumulator, so it must not run between a channel's two steps.
// Spectra age to age + num_blocks - 1 must be valid.
void fft_conv_worker_thread::convolve_history(int s, int age, float* IR_PARTITION_BLOCK::*result) {
  float* acc = stages[0][s].y_spectrum;
  int const bins = stages[0][s].block_size + 1;
  for (int c = 0; c < num_channels; ++c) {
    IR_PARTITION_BLOCK& b = stages[c][s];
    dspkit::vec_zero(acc, 2 * bins);
    dspkit::complex_mul_accumulate(b.x_spectra + age, b.h_spectra, b.num_blocks, acc, bins);
    b.fft_spec->inverse_unscaled(acc, b.*result);
  }
}

void fft_conv_worker_thread::minimise_ir_data_memory() {
  if (ir_loaded.load(std::memory_order_acquire)) load_silence(65536);
  ir_loaded.store(0, std::memory_order_release);
}

}  // namespace halvane_dsp
