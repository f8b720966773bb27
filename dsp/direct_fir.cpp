/*
 * Runs a bank of time-domain FIR filters, one per channel, whose taps can be replaced while audio
 * is being filtered. Construction builds the tap buffers and filter states, loading copies an
 * impulse response into the buffers and hands them to the states, and the processing calls end in
 * one shared loop that can skip channels. Loading, filtering and delay-line changes take the same
 * lock, so each waits for a block in progress. After the memory is destroyed, processing gives
 * silence and loading does nothing until it is initialised again.
 */
#include "dsp/direct_fir.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "kits/dsp/memory.h"
#include "kits/dsp/vector.h"

namespace {

template <typename T>
T** aligned_pointer_array(int count) {
  if (count < 1) return nullptr;
  auto** p = static_cast<T**>(dspkit::aligned_malloc(static_cast<std::size_t>(count) * sizeof(T*)));
  // Null entries let release_memory run on a half-built set: if channel 2 of 4 fails, entries 2
  // and 3 are still null and there is nothing to delete for them.
  if (p) std::memset(p, 0, static_cast<std::size_t>(count) * sizeof(T*));
  return p;
}

}  // namespace

direct_fir::direct_fir(int channels, int taps) : num_channels(channels), num_taps(taps) {
  try {
    initialise_fir_memory();
  } catch (...) {
    // The destructor will not run: give back what was made before the failure.
    release_memory();
    throw;
  }
}

direct_fir::~direct_fir() {
  // Released directly, not through destroy_fir_memory, which reports memory that is already gone by throwing;
  // under the lock, so a call still inside the filter finishes first.
  critical_section_lock hold(filter_lock);
  release_memory();
}

void direct_fir::initialise_fir_memory() {
  critical_section_lock hold(filter_lock);
  // A repeated call drops the previous set first, so nothing leaks and the filters start afresh.
  release_memory();
  filter_states = aligned_pointer_array<dspkit::fir_filter>(num_channels);
  if (!filter_states) throw std::runtime_error("FIR memory allocation error (state container initialisation error)");
  tap_buffers = aligned_pointer_array<float>(num_channels);
  if (!tap_buffers) throw std::runtime_error("FIR memory allocation error (taps container initialisation error)");
  for (int c = 0; c < num_channels; ++c) {
    // A tap count of 0 or less gives null here and so ends in the exception below, as a channel
    // count below 1 already did at the container.
    tap_buffers[c] = num_taps > 0 ? dspkit::aligned_zeroed_floats(static_cast<std::size_t>(num_taps)) : nullptr;
    if (!tap_buffers[c]) throw std::runtime_error("FIR memory allocation error (taps)");
    auto* state = new (std::nothrow) dspkit::fir_filter;
    if (!state || !state->create(num_taps)) {
      // This state is not in filter_states yet, so release_memory could not find it.
      delete state;
      throw std::runtime_error("FIR memory allocation error (state initialisation error)");
    }
    state->set_taps(tap_buffers[c], num_taps);
    filter_states[c] = state;
  }
}

void direct_fir::destroy_fir_memory() {
  critical_section_lock hold(filter_lock);
  if (!filter_states) throw std::runtime_error("FIR memory deallocation error (state container destruction error)");
  if (!tap_buffers) throw std::runtime_error("FIR memory deallocation error (taps container destruction error)");
  // All entries are checked before anything is freed, so a throw here leaves the set as it was.
  for (int c = 0; c < num_channels; ++c) {
    if (!tap_buffers[c]) throw std::runtime_error("FIR memory deallocation error (taps)");
    if (!filter_states[c]) throw std::runtime_error("FIR memory deallocation error (state)");
  }
  release_memory();
}

// Frees whatever exists, in any partial state, and leaves both arrays null.
void direct_fir::release_memory() {
  // Takes no lock itself: callers hold it, except the constructor, whose object no other thread
  // can know yet.
  for (int c = 0; c < num_channels; ++c) {
    if (tap_buffers) dspkit::aligned_free(tap_buffers[c]);
    if (filter_states) delete filter_states[c];
  }
  dspkit::aligned_free(tap_buffers);
  dspkit::aligned_free(filter_states);
  tap_buffers = nullptr;
  filter_states = nullptr;
}

void direct_fir::load_ir_data(float* const* taps, int n) {
  if (n > num_taps || n < 0)
    throw std::runtime_error("Incorrect number of sample frames attempted to be loaded by initial FIR block");
  critical_section_lock hold(filter_lock);
  if (!filter_states) return;
  for (int c = 0; c < num_channels; ++c) {
    // Zeroing first removes the tail of a longer earlier response: with 64 taps and n = 40, taps
    // 40 to 63 end up 0. With n = 0 the channel becomes silent.
    dspkit::vec_zero(tap_buffers[c], num_taps);
    dspkit::vec_copy(taps[c], tap_buffers[c], n);
    filter_states[c]->set_taps(tap_buffers[c], num_taps);
  }
}

void direct_fir::filter_channels(float const* const* in, float* const* out, int frames, channel_bits const* skip) {
  if (frames <= 0) return;
  critical_section_lock hold(filter_lock);
  for (int c = 0; c < num_channels; ++c) {
    // Without filters the output is still written, so the caller never plays stale samples.
    if (!filter_states || (skip && skip->test(c)))
      dspkit::vec_zero(out[c], frames);
    else
      filter_states[c]->process(in[c], out[c], frames);
  }
}

void direct_fir::process_not_replacing(float const* const* in, float* const* out, int frames) {
  filter_channels(in, out, frames, nullptr);
}

void direct_fir::process_replacing(float* const* buffers, int frames) {
  filter_channels(buffers, buffers, frames, nullptr);
}

void direct_fir::clear_delay_line() {
  // Allocated before the lock is taken, so the audio thread does not wait for the allocator; one
  // block of zeros serves all channels.
  float* zeros = num_taps > 0 ? dspkit::aligned_zeroed_floats(static_cast<std::size_t>(num_taps)) : nullptr;
  if (!zeros) throw std::runtime_error("FIR memory allocation error (delay line)");
  {
    critical_section_lock hold(filter_lock);
    for (int c = 0; filter_states && c < num_channels; ++c) filter_states[c]->set_delay_line(zeros);
  }
  dspkit::aligned_free(zeros);
}

void direct_fir::set_delay_lines(float const* const* recent) {
  critical_section_lock hold(filter_lock);
  for (int c = 0; filter_states && c < num_channels; ++c) filter_states[c]->set_delay_line(recent[c]);
}

direct_fir_bypassable::direct_fir_bypassable(int channels, int taps)
    : direct_fir(channels, taps), bypass_bits(channels) {}

void direct_fir_bypassable::process_not_replacing(float const* const* in, float* const* out, int frames) {
  filter_channels(in, out, frames, &bypass_bits);
}
