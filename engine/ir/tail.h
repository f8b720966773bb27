// Synthetic diffuse tail: Gaussian noise at 44.1 kHz whose beginning is thinned by silent gaps that close up
// along a build-up region, faded out by an exponential release over the chosen length, optionally coloured
// by one of twelve tints (a 64-tap FIR per output channel), then resampled to the engine's rate. Every
// generation restarts its random sequences, so the same controls give the same tail.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/direct_fir.h"
#include "engine/ir/ir_buffer_set.h"
#include "platform/critical_section_lock.h"

class tail {
 public:
  static constexpr int generation_rate = 44100;

  // Throws std::runtime_error for 5 or more channels, or when the tint filter cannot be made.
  tail(int channels, int sample_rate);
  ~tail();
  tail(tail const&) = delete;
  tail& operator=(tail const&) = delete;

  void init_tints();
  void set_sample_rate(float rate);
  void set_length_unity(float x);  // 50 ms .. 30 s, cubic
  float get_length_ms() const { return length_ms; }
  int get_length_samples_44k() const { return length_samples_44k; }
  void set_diffusion_unity(float x);  // 1 gives no gaps
  float get_diffusion_unity() const;
  void set_variant_unity(float x);  // 0..34, offsets every seed
  int get_variant() const { return variant; }
  void set_diffuse_length_unity(float x);  // share of the tail that builds up
  float get_diffuse_length_unity() const { return diffuse_length; }
  void set_tint(int value);  // 0 none, 1..12
  void apply_channel_subtint(int sub_tint);

  // Generates L = length_samples_44k frames of tail into buffers[0 .. count) at 44.1 kHz.
  void multichannel_tails(float** buffers, int count, int frames);
  // Makes a whole tail into an empty set: allocated = its buffer length, frames = the tail's length at `rate`.
  // A set that is not empty is left as it is; the out-values then describe it. Throws std::runtime_error.
  void create_multichannel_tails(IrBufferSet& buffers, int rate, int& allocated, int& frames, int& bit_depth,
                                 int& sample_rate_out, int count, bool add_noise, float noise_amount,
                                 float noise_dry_gain, int noise_seed_offset, float noise_decay_control);

  int density = 0;  // gap pattern 0..6, written by the engine before generating

 private:
  void cut_gaps(float* channel, int channel_index, int frames);
  uint32_t draw();

  int channels;
  int sample_rate;
  float diffusion = 1.0f;         // (1 - control)^2: scales the longest gap
  int length_samples_44k = 2205;  // tail length at 44.1 kHz
  float length_ms = 50.0f;
  int tint = 0;
  int variant = 0;
  float diffuse_length = 1.0f;
  std::unique_ptr<direct_fir> tint_filter;  // one channel, 64 taps
  float* current_tint_data = nullptr;       // taps of the current sub-tint, 32-byte aligned
  float tint_gain = 1.0f;
  critical_section lock;
  uint32_t seed = 1;
};
