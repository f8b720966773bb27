#include "dsp/fft_conv_worker_thread_ts_stack.h"

#include "dsp/partitioned_convolver_impl.h"

namespace halvane_dsp {

template class partitioned_convolver<fft_conv_worker_thread_ts_stack>;

namespace {

constexpr int outputs = 4;  // every group is summed into four output channels

int checked_channels(int channels) {
  if (channels < outputs || channels % outputs != 0)
    throw std::runtime_error("True-stereo FFT convolver needs a multiple of four channels");
  return channels;
}

// A pair's products with the input spectra x[0 .. terms), IR partitions from `first` on, each channel's into its
// output's accumulator; a channel bypassed at the hand-over adds nothing.
void accumulate_pair(IR_PARTITION_BLOCK const& pair, IR_PARTITION_BLOCK const& partner, float* const* x, int first,
                     int terms, float* y_even, float* y_odd, int bins) {
  if (!pair.held_bypass && !partner.held_bypass)
    dspkit::complex_mul_accumulate_pair(x, pair.h_spectra + first, partner.h_spectra + first, terms, y_even, y_odd,
                                        bins);
  else if (!pair.held_bypass)
    dspkit::complex_mul_accumulate(x, pair.h_spectra + first, terms, y_even, bins);
  else if (!partner.held_bypass)
    dspkit::complex_mul_accumulate(x, partner.h_spectra + first, terms, y_odd, bins);
}

}  // namespace

bool fft_conv_worker_thread_ts_stack::fft_conv_worker_thread_initialise_ts_stack(
    fft_conv_worker_thread_ts_stack*& object, ThreadHandle& thread, unsigned int& thread_id, int channels,
    int block_size) {
  return initialise(object, thread, thread_id, channels, block_size);
}

fft_conv_worker_thread_ts_stack::fft_conv_worker_thread_ts_stack(int channels, int block_size)
    : partitioned_convolver(checked_channels(channels), block_size),
      bypass_bits(channels),
      input_hint_bits(channels) {
  for (int c = 0; c < channels; ++c) input_hint_bits.set(c, true);
  construct_layout();
}

fft_conv_worker_thread_ts_stack::~fft_conv_worker_thread_ts_stack() { stop_worker(); }

void fft_conv_worker_thread_ts_stack::swap_block_pointers(int s) {
  for (int c = 0; c < num_channels; ++c) rotate_stage_buffers(stages[c][s]);
}

void fft_conv_worker_thread_ts_stack::stage_io(int s, float** in, float** out, int off, int chunk) {
  for (int c = 0; c < outputs; ++c) {
    IR_PARTITION_BLOCK& b = stages[c][s];
    float* o = out[c] + off;
    if (bypass_bits.test(c)) {
      dspkit::vec_zero(o, chunk);
    } else {
      dspkit::vec_add(b.y_latest + b.position, o, chunk);
      dspkit::vec_add(b.y_previous + b.block_size + b.position, o, chunk);
    }
  }
  // An odd channel's x_block is never transformed (the pair shares the even channel's input): skip it.
  for (int c = 0; c < num_channels; c += 2) {
    IR_PARTITION_BLOCK& b = stages[c][s];
    if (bypass_bits.test(c))
      dspkit::vec_zero(b.x_block + b.position, chunk);
    else
      dspkit::vec_copy(in[c] + off, b.x_block + b.position, chunk);
  }
}

void fft_conv_worker_thread_ts_stack::pass_through(float** in, float** out, int frames) {
  for (int c = 0; c < num_channels; ++c) dspkit::vec_copy(in[c], out[c], frames);
}

void fft_conv_worker_thread_ts_stack::zero_outputs(float** out, int frames) {
  for (int c = 0; c < outputs; ++c) dspkit::vec_zero(out[c], frames);
}

void fft_conv_worker_thread_ts_stack::process_convolution_block(int s) { convolve_all_steps(s); }

void fft_conv_worker_thread_ts_stack::hold_bits(int s) {
  for (int c = 0; c < num_channels; ++c) {
    stages[c][s].held_bypass = bypass_bits.test(c);
    stages[c][s].held_hint = input_hint_bits.test(c);
  }
}

// One step per channel pair (its forward transform and the products of both channels), then one inverse
// transform per output channel. The even channel's input is transformed first, so the odd channel uses the
// pair's transform and counter of the same pass.
void fft_conv_worker_thread_ts_stack::convolution_step(int s, int step) {
  int const pairs = num_channels / 2;
  if (step >= pairs) {
    IR_PARTITION_BLOCK& y = stages[step - pairs][s];
    y.fft_spec->inverse_unscaled(y.y_spectrum, y.y_sum);
    return;
  }
  int const bins = stages[0][s].block_size + 1;  // the whole spectrum
  if (step == 0)
    for (int c = 0; c < outputs; ++c) dspkit::vec_zero(stages[c][s].y_spectrum, 2 * bins);
  IR_PARTITION_BLOCK& pair = stages[2 * step][s];
  IR_PARTITION_BLOCK& partner = stages[2 * step + 1][s];
  if (pair.held_bypass) {
    // A bypassed channel takes no input: its partner convolves silence for this block.
    dspkit::vec_zero(pair.x_spectra[0], 2 * bins);
  } else {
    pair.triggered = 0;
    if (pair.held_hint) {
      pair.silent_blocks = 0;
      dspkit::vec_zero(pair.x_held + pair.block_size, pair.block_size);
      pair.fft_spec->forward(pair.x_held, pair.x_spectra[0]);
    } else {
      dspkit::vec_zero(pair.x_spectra[0], 2 * bins);
      // Capped: beyond K every product is skipped already, and an unbounded count would overflow.
      if (pair.silent_blocks < pair.num_blocks) ++pair.silent_blocks;
    }
  }
  if (!partner.held_bypass) partner.triggered = 0;
  int const j = pair.silent_blocks;
  if (j >= pair.num_blocks) return;
  // Both channels of the pair take the same input spectra; each sums into its output channel.
  int const terms = pair.num_blocks - j;
  accumulate_pair(pair, partner, pair.x_spectra + j, j, terms, stages[(2 * step) % outputs][s].y_spectrum,
                  stages[(2 * step + 1) % outputs][s].y_spectrum, bins);
}

void fft_conv_worker_thread_ts_stack::convolve_history(int s, int age, float* IR_PARTITION_BLOCK::*result) {
  int const bins = stages[0][s].block_size + 1;
  for (int c = 0; c < outputs; ++c) dspkit::vec_zero(stages[c][s].y_spectrum, 2 * bins);
  for (int even = 0; even < num_channels; even += 2) {
    IR_PARTITION_BLOCK const& pair = stages[even][s];
    accumulate_pair(pair, stages[even + 1][s], pair.x_spectra + age, 0, pair.num_blocks,
                    stages[even % outputs][s].y_spectrum, stages[(even + 1) % outputs][s].y_spectrum, bins);
  }
  for (int c = 0; c < outputs; ++c) {
    IR_PARTITION_BLOCK& y = stages[c][s];
    y.fft_spec->inverse_unscaled(y.y_spectrum, y.*result);
  }
}

void fft_conv_worker_thread_ts_stack::minimise_ir_data_memory() { load_silence(8192); }

}  // namespace halvane_dsp
