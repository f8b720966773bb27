// Multi-channel time-domain FIR filter, one set of taps per channel, without latency: the head of a
// zero-latency convolution and the engine's short fixed filters. Tap changes (IR thread) and processing
// (audio thread) are serialised by filter_lock, so new taps take effect between two blocks and the delay
// line carries on across them.
#pragma once

#include "dsp/channel_bits.h"
#include "kits/dsp/fir.h"
#include "platform/critical_section_lock.h"

class direct_fir {
 public:
  // Throws std::runtime_error when memory cannot be had.
  direct_fir(int channels, int taps);
  ~direct_fir();
  direct_fir(direct_fir const&) = delete;
  direct_fir& operator=(direct_fir const&) = delete;

  // Makes zeroed taps and a zero delay line for every channel.
  void initialise_fir_memory();
  void destroy_fir_memory();

  // Loads taps[c][0..n-1] into every channel c, zeroing the taps above n; n must not exceed get_length().
  // The delay line is kept, so filtering continues without a gap.
  void load_ir_data(float* const* taps, int n);
  void process_not_replacing(float const* const* in, float* const* out, int frames);
  void process_replacing(float* const* buffers, int frames);
  int get_length() const { return num_taps; }
  void clear_delay_line();
  // Every channel's delay line as if channel c had been given recent[c]: its get_length() newest inputs, oldest
  // first. The next block is filtered as it would have been after them.
  void set_delay_lines(float const* const* recent);

 protected:
  // Filters every channel whose bit in skip is clear; a skipped channel's output is zeroed and its delay
  // line is left as it was.
  void filter_channels(float const* const* in, float* const* out, int frames, channel_bits const* skip);

 private:
  void release_memory();

  int num_channels;                     // channel count
  int num_taps;                         // filter length T
  critical_section filter_lock;         // held by every operation that touches the filters
  float** tap_buffers = nullptr;        // per channel T taps, 32-byte aligned
  dspkit::fir_filter** filter_states = nullptr;  // per channel taps plus a delay line
};

// The same filter with a bypass bit per channel: a bypassed channel outputs zeros and keeps its delay line
// untouched, so it resumes where it stopped when the bit is cleared. The owner writes bypass_bits directly.
class direct_fir_bypassable : private direct_fir {
 public:
  direct_fir_bypassable(int channels, int taps);

  using direct_fir::clear_delay_line;
  using direct_fir::destroy_fir_memory;
  using direct_fir::get_length;
  using direct_fir::initialise_fir_memory;
  using direct_fir::load_ir_data;
  void process_not_replacing(float const* const* in, float* const* out, int frames);

  channel_bits bypass_bits;  // one bit per channel, all clear at construction
};
