/*
 * Convolves blocks by adding the output of an optional direct head to that of an FFT worker, each
 * holding its own part of the impulse response. The constructor starts the worker and makes the
 * output buffers; set_sample_frames divides the response between the two parts. Bypass and hint
 * bits are kept here and handed to the parts at the start of each chunk, so a change takes effect
 * with the next chunk.
 */
#include "dsp/convolver_ts_stack.h"

#include <cstring>
#include <stdexcept>

#include "kits/dsp/memory.h"
#include "kits/dsp/vector.h"
#include "platform/message_box.h"
#include "platform/message_title.h"
#include "platform/thread_stop.h"

namespace halvane_dsp {

namespace {

constexpr int fft_outputs = 4;

// The count must be the one the buffers were made with. The pointer is nulled through the
// reference, so a second call does nothing.
void free_buffers(float**& buffers, int channels) {
  if (!buffers) return;
  for (int c = 0; c < channels; ++c) dspkit::aligned_free(buffers[c]);
  dspkit::aligned_free(buffers);
  buffers = nullptr;
}

float** make_buffers(int channels) {
  auto** p = static_cast<float**>(dspkit::aligned_malloc(sizeof(float*) * channels));
  if (!p) return nullptr;
  // If a later channel fails, free_buffers walks the whole array and must find null, not garbage,
  // in the entries not yet made.
  std::memset(p, 0, sizeof(float*) * channels);
  for (int c = 0; c < channels; ++c) {
    p[c] = dspkit::aligned_zeroed_floats(convolver_ts_stack::max_frames);
    if (!p[c]) {
      free_buffers(p, channels);
      return nullptr;
    }
  }
  return p;
}

}  // namespace

// Deleting the object under a running thread would take away memory it still uses, so when the
// thread has not left, the object stays allocated and the user is told.
void convolver_ts_stack::worker_stopper::operator()(fft_conv_worker_thread_ts_stack* w) const {
  try {
    w->trigger_kill();
  } catch (std::exception const&) {
    // `running` is cleared all the same; the wait below decides
  }
  // The worker only ever touches its own object: keeping that is enough.
  if (delete_once_worker_left(w)) return;
  MessageBoxA(nullptr, thread_not_stopped_text("Blended IR convolution thread worker").c_str(), halvane_message_title,
              MB_OK);
}

// A power of two shares no bit with the number below it: 256 & 255 is 0 and passes, while 384 &
// 383 is 256 and throws.
convolver_ts_stack::convolver_ts_stack(int channels, int length)
    : head_bypass_bits(channels), fft_bypass_bits(channels), input_hint_bits(channels) {
  // Length 1 would give the FFT convolver a base block of 0 samples.
  if (length < 0 || length == 1 || (length != 0 && (length & (length - 1)) != 0))
    throw std::runtime_error("Convolver must be initialised with a buffer length as a power of two or zero");
  num_channels = channels;
  buffer_length = length;
  if (length == 0) {
    zero_latency = 1;
    buffer_length = head_length;
    head = std::make_unique<direct_fir_bypassable>(channels, head_length);
  }
  // The worker is given half the buffer length: 64 in zero-latency mode, 128 for a length of 256.
  fft_conv_worker_thread_ts_stack* w = nullptr;
  bool const started = fft_conv_worker_thread_ts_stack::fft_conv_worker_thread_initialise_ts_stack(
      w, worker_thread, worker_thread_id, channels, buffer_length / 2);
  if (!started) {
    delete w;  // a thread that never started leaves nothing to wait for
    worker_thread = nullptr;
    worker_thread_id = 0;
    throw std::runtime_error("FFT convolution thread worker creation error");
  }
  // From here on a throw stops the thread through the deleter, since finished members are
  // destroyed even when the constructor fails. The raw output buffers have no such owner and are
  // freed by hand below.
  worker.reset(w);
  head_outputs = make_buffers(channels);
  worker_outputs = head_outputs ? make_buffers(channels) : nullptr;
  if (!worker_outputs) {
    free_buffers(head_outputs, channels);
    throw std::runtime_error("FFT convolution thread worker memory allocation error");
  }
  in_at_.resize(channels);
  out_at_.resize(channels);
  worker->stagger_samples = 16352;
}

convolver_ts_stack::~convolver_ts_stack() {
  head.reset();
  worker.reset();
  free_buffers(head_outputs, num_channels);
  free_buffers(worker_outputs, num_channels);
}

void convolver_ts_stack::set_bypasses(bool head_bypass, bool fft_bypass, int channel) {
  head_bypass_bits.set(channel, head_bypass);
  fft_bypass_bits.set(channel, fft_bypass);
}

void convolver_ts_stack::set_input_hints(bool hint, int channel) { input_hint_bits.set(channel, hint); }

// In zero-latency mode a response of 1000 samples gives the head samples 0 to 127 and the worker
// the other 872. The worker answers 128 samples late, which is just where its share begins. With
// 100 samples the head takes them all and the worker is called with a length of 0.
void convolver_ts_stack::set_sample_frames(float** ir, int n) {
  if (n <= 0) return;
  int h = 0;
  if (zero_latency && head) {
    h = std::min(head->get_length(), n);
    head->load_ir_data(ir, h);
  }
  if (!worker) return;
  auto** rest = static_cast<float**>(dspkit::aligned_malloc(sizeof(float*) * num_channels));
  if (!rest) return;  // the worker keeps its previous IR
  for (int c = 0; c < num_channels; ++c) rest[c] = ir[c] + h;
  worker->load_ir_data(rest, n - h);
  dspkit::aligned_free(rest);
}

// 40000 frames run as 16384, 16384 and 7232.
void convolver_ts_stack::process_frames(float** in, float** out, int frames) {
  // Blocks above the buffers' size are taken in pieces (the owner never passes one).
  for (int offset = 0; offset < frames; offset += max_frames)
    process_chunk(in, out, std::min(max_frames, frames - offset), offset);
}

void convolver_ts_stack::process_chunk(float** in, float** out, int frames, int offset) {
  for (int c = 0; c < num_channels; ++c) {
    if (head) head->bypass_bits.set(c, head_bypass_bits.test(c));
    worker->bypass_bits.set(c, fft_bypass_bits.test(c));
    worker->input_hint_bits.set(c, input_hint_bits.test(c));
    in_at_[c] = in[c] + offset;
    out_at_[c] = out[c] + offset;
  }
  if (head) head->process_not_replacing(in_at_.data(), head_outputs, frames);
  worker->process_not_replacing(in_at_.data(), worker_outputs, frames);
  // A channel is silent only when it is bypassed and its hint is clear; either one alone leaves it
  // in the mix. Each output is written here in both cases, because the worker's part is then added
  // on top.
  for (int c = 0; c < num_channels; ++c) {
    if (head && !(head_bypass_bits.test(c) && !input_hint_bits.test(c)))
      dspkit::vec_copy(head_outputs[c], out_at_[c], frames);
    else
      dspkit::vec_zero(out_at_[c], frames);
  }
  // The worker's sums for all groups arrive in these four channels, but only the bits of channels
  // 0 to 3 are looked at. Setting the FFT bypass there without the hint therefore also drops what
  // the other groups contribute.
  for (int c = 0; c < fft_outputs && c < num_channels; ++c)
    if (!(fft_bypass_bits.test(c) && !input_hint_bits.test(c))) dspkit::vec_add(worker_outputs[c], out_at_[c], frames);
}

void convolver_ts_stack::clear_buffers() {
  if (head) head->clear_delay_line();
  if (!worker) return;
  worker->silence_x_y_buffers();
  worker->restart_partitions();
}

void convolver_ts_stack::minimise_ir_data_memory() {
  if (worker) worker->minimise_ir_data_memory();
}

}  // namespace halvane_dsp
