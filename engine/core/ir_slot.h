// What one IR change works on: the slot's words of a program snapshot, and references to the engine members of
// slot 1 or 2, so that both slots run one implementation. IR computation thread only.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/vst_plugin.h"

// The program words an IR change reads, for one slot.
struct ir_slot_words {
  int32_t type;  // 0 file, 1 early reflections, 2 synthetic tail
  float sts_pre_delay, sts_relative_gain;
  float flt_master_toggle;
  float noise_wet, noise_dry, noise_decay;
  float er_size, er_diffusion, er_distance, er_position, er_separation, er_depth;
  int32_t er_room_number;
  float tail_length, tail_diffusion, tail_variant, tail_diffuse_length;
  int32_t tail_density, tail_tint;
  float user_resample_factor, reverse, crop_from_start, crop_from_end, width, normalise;
  float adshr_levels[5];    // a^2, d^2, s, h^2, r^2
  float adshr_shapes[3];    // attack, decay, release curvature
  float adshr_inverses[3];
  float pre_delay;
  float split_point;
  float stacked_head_tail_mix, stacked_head_permit_mod;
  std::string path_a, path_b;
};
ir_slot_words read_ir_slot_words(VST_Plugin_Program const& program, int slot);

// References to the engine members of one slot.
struct ir_slot_state {
  std::unique_ptr<IrBufferSet>& cache;
  int& buffer_frames;
  int& frames;
  int& loaded_frames;
  int& resampled_length_ms;
  std::atomic<int>& length_ms;
  std::atomic<int>& sounding_frames;
  int& bit_depth;
  int& file_sample_rate;
  ir_picture& picture;
  ir_picture& picture_scratch;
  int& draw_level_db;
  float& normalise_gain;
  std::atomic<uint8_t>& reload_from_disk;
  reflection* er;
  tail* generator;
  VST_Plugin::blended_convolver* blended;
  VST_Plugin::fft_convolver* ffts[4];  // A and B pairs of sections 1 and 2
};
ir_slot_state slot_state(VST_Plugin& engine, int slot);

// Samples of pre-delay for a 0..1 word spanning `maximum_ms`.
int delay_frames(int rate, float word, float maximum_ms);
// The ADSHR envelope of the words over `frames` of each of `channels` channels.
void apply_adshr(float** set, int channels, int frames, ir_slot_words const& w);
// Picture columns of one IR channel of `frames` frames at the slot's bit depth.
void draw_picture_channel(float* columns, float const* samples, int frames, int bit_depth);
// Publishes the scratch picture and its dB floor under ir_display_lock.
void publish_picture(VST_Plugin& engine, ir_slot_state& s);
// Publishes the IR length handed over, the resampled length and the normalisation gain under ir_display_lock.
void publish_sizes(VST_Plugin& engine, ir_slot_state& s, int frames, int resampled_length_ms, float normalise_gain);
