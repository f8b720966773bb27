// The convolver of the blended topology: a set of true-stereo IRs in groups of four channels inside one
// convolver stack. Group 0 can play as a fixed part while the other groups are crossfaded two at a time under a
// slow LFO; at the end of each LFO period a new incoming group is drawn at random. The input of group 0 and of
// the blended groups is pitch-modulated by a pair of pitch modulators each.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/convolver_ts_stack.h"
#include "dsp/pitch_mod.h"
#include "platform/critical_section_lock.h"

namespace halvane_dsp {

class convolver_ts_stack_modulated {
 public:
  static constexpr int max_channels = 68;       // 17 groups of four
  static constexpr int min_channels = 8;        // group 0 and at least one group to draw from
  static constexpr int max_frames = 16384;      // per stack call; longer blocks are split

  // channels: 8..68 (groups of four); buffer_length: the stack's latency, a power of two or 0; seed: starts the
  // group generator, so the same seed draws the same groups. Throws std::runtime_error on bad arguments or short
  // memory.
  convolver_ts_stack_modulated(int channels, int buffer_length, uint32_t seed);
  ~convolver_ts_stack_modulated();
  convolver_ts_stack_modulated(convolver_ts_stack_modulated const&) = delete;
  convolver_ts_stack_modulated& operator=(convolver_ts_stack_modulated const&) = delete;

  // Loads an IR set of num_channels buffers of the given length (IR computation thread).
  void set_sample_frames(float** ir, int length);
  void minimise_ir_data_memory();
  // 0/2: rate of pair A/B, 1/3: depth of pair A/B, 4/5: pair A/B on or off; x is a 0..1 control value.
  void set_pitch_modulation_parameter(int id, float x);
  // Blend LFO rate in Hz; 0 suspends the blend with the incoming group held at full weight.
  void set_mod_rate(float rate_hz);
  // One stereo block (audio thread).
  void process_frames(float** in, float** out, int frames);
  // Forgets what it played: the stack's histories and the pitch units' lines. The IR set and the blend stay.
  void silence();
  // The blend (LFO, groups, group generator, idle counts) and the pitch units' LFOs back to where construction
  // starts them, the generator at its seeded state, so the same seed draws the same groups again.
  void restart_modulation();

  critical_section stack_lock;                  // held while buffers are made or released and IR sets load
  float mod_rate_hz = 1.0f;                     // blend LFO rate
  float reference_rate = 44100.0f;              // LFO and pitch modulators run at this rate, whatever the host's
  int num_channels;                             // G x 4
  int buffer_length;                            // the stack's latency setting
  std::unique_ptr<convolver_ts_stack> stack;
  float* fixed_inputs[4] = {};                  // L, L, R, R for group 0 (pitch pair A)
  float* blend_inputs[4] = {};                  // L, L, R, R for the blended groups (pitch pair B)
  float* stack_inputs[max_channels] = {};
  float* stack_outputs[max_channels] = {};
  static constexpr int first_incoming_group = 2, first_outgoing_group = 1;
  int incoming_group = first_incoming_group;    // fading in during the current period
  int outgoing_group = first_outgoing_group;    // fading out
  uint64_t idle_samples[max_channels] = {};     // per channel, samples since it was last fed
  std::atomic<int> ir_length{0};                // length of the IR set last loaded
  std::atomic<uint8_t> fixed_group_enabled{0};  // set: group 0 plays; clear: group 0 is silenced
  int lfo_period = 44100;                       // samples per crossfade
  int lfo_phase = 0;                            // 0 .. lfo_period - 1
  std::unique_ptr<pitch_mod> pitch_units[4];    // pair A: 0 (left), 1 (right); pair B: 2 (left), 3 (right)
  std::atomic<uint8_t> ir_loaded{0};
  bool suspended = false;                       // rate 0: no LFO movement, incoming group held
  uint32_t draw_state;                          // the group generator, seeded by the owner at construction
  uint32_t seeded_draw_state;                   // draw_state as seeded

 private:
  void initialise_input_output_buffers();
  void release_buffers();
  int draw_group();       // 1 .. G - 1
  void start_crossfade();  // the incoming group starts fading out against a newly drawn one
  void process_chunk(float* const* in, float* const* out, int frames);
};

}  // namespace halvane_dsp
