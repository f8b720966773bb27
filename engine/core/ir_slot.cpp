/*
 * Gives an IR change one view of either slot, so that the code working on it need not know which
 * slot it has. The words are copied out of a program snapshot, with the envelope values already
 * squared and shaped, while the state refers to the engine's own members, so a write through it
 * changes the engine. The results the display needs go out through the two publish functions,
 * which both hold ir_display_lock. The scratch picture has to be complete before publish_picture
 * copies it.
 */
#include "engine/core/ir_slot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/program/display_levels.h"
#include "engine/ir/ir_edit.h"
#include "kits/dsp/parallel.h"

ir_slot_words read_ir_slot_words(VST_Plugin_Program const& p, int slot) {
  // s(w): the envelope curvature of a shape control.
  auto shape = [](float w) {
    float const angle = static_cast<float>(std::numbers::pi * static_cast<double>(w) + std::numbers::pi);
    // The raised cosine runs from 0 at w = 0 through 0.5 at w = 0.5 to 1 at w = 1. The power 0.15
    // then lifts it steeply near zero: w = 0.1 gives about 0.57 and w = 0.5 about 0.90.
    return powf(0.5f * cosf(angle) + 0.5f, 0.15f);
  };
// The values fill ir_slot_words by position, so their order must follow the struct's fields; two
// neighbouring floats swapped would still compile. The attack, decay, hold and release words are
// squared here (0.5 arrives as 0.25), the sustain level is not.
#define HALVANE_SLOT(n)                                                                                            \
  ir_slot_words {                                                                                                  \
    p.ir##n##_type, p.ir##n##_sts_pre_delay, p.ir##n##_sts_relative_gain, p.ir##n##_flt_master_toggle,             \
        p.ir##n##_additive_noise_wet, p.ir##n##_additive_noise_dry, p.ir##n##_additive_noise_decay,                \
        p.ir##n##_er_size, p.ir##n##_er_diffusion, p.ir##n##_er_distance, p.ir##n##_er_position,                   \
        p.ir##n##_er_separation, p.ir##n##_er_depth, p.ir##n##_er_room_number, p.ir##n##_tail_length,              \
        p.ir##n##_tail_diffusion, p.ir##n##_tail_variant, p.ir##n##_tail_diffuse_length, p.ir##n##_tail_density,   \
        p.ir##n##_tail_tint, p.ir##n##_user_resample_factor, p.ir##n##_reverse, p.ir##n##_crop_from_start,         \
        p.ir##n##_crop_from_end, p.ir##n##_width, p.ir##n##_normalise,                                             \
        {p.ir##n##_adshr_a * p.ir##n##_adshr_a, p.ir##n##_adshr_d * p.ir##n##_adshr_d, p.ir##n##_adshr_s,          \
         p.ir##n##_adshr_h * p.ir##n##_adshr_h, p.ir##n##_adshr_r * p.ir##n##_adshr_r},                            \
        {shape(p.ir##n##_adshr_a_alpha), shape(p.ir##n##_adshr_d_alpha), shape(p.ir##n##_adshr_r_alpha)},          \
        {p.ir##n##_adshr_a_alpha_inv, p.ir##n##_adshr_d_alpha_inv, p.ir##n##_adshr_r_alpha_inv},                   \
        p.ir##n##_pre_delay, p.pitch_mod_ir##n##_split_point, p.ir##n##_stacked_head_tail_mix,                     \
        p.ir##n##_stacked_head_permit_mod, program_path_text(p.ir##n##a_path), program_path_text(p.ir##n##b_path)  \
  }
  return slot == 1 ? HALVANE_SLOT(1) : HALVANE_SLOT(2);
#undef HALVANE_SLOT
}

// The plain pointers are read once, at the call: a state taken before the engine replaces a
// convolver or generator would still point at the old one. The blended pointer is null when the
// engine could not build its stack.
ir_slot_state slot_state(VST_Plugin& e, int slot) {
  bool const first = slot == 1;
  auto fft = [&e, slot](int pair, int section) { return e.fft[VST_Plugin::position_of(slot, pair, section)]; };
  return ir_slot_state{
      first ? e.ir1_multichannel_load_ir_buffer : e.ir2_multichannel_load_ir_buffer,
      first ? e.ir1_buffer_frames : e.ir2_buffer_frames,
      first ? e.ir1_frames : e.ir2_frames,
      first ? e.ir1_loaded_frames : e.ir2_loaded_frames,
      first ? e.ir1_resampled_length_ms : e.ir2_resampled_length_ms,
      first ? e.ir1_length_ms : e.ir2_length_ms,
      first ? e.ir1_sounding_frames : e.ir2_sounding_frames,
      first ? e.ir1_bit_depth : e.ir2_bit_depth,
      first ? e.ir1_file_sample_rate : e.ir2_file_sample_rate,
      first ? e.ir1_picture : e.ir2_picture,
      first ? e.ir1_picture_scratch : e.ir2_picture_scratch,
      first ? e.ir1_draw_level_db : e.ir2_draw_level_db,
      first ? e.ir1_normalise_gain : e.ir2_normalise_gain,
      first ? e.reload_ir1_from_disk : e.reload_ir2_from_disk,
      first ? e.ir1_reflection.get() : e.ir2_reflection.get(),
      first ? e.ir1_tail.get() : e.ir2_tail.get(),
      first ? e.ir1_blended.get() : e.ir2_blended.get(),
      {fft(0, 1), fft(1, 1), fft(0, 2), fft(1, 2)},
  };
}

int delay_frames(int rate, float word, float maximum_ms) {
  // Words are 0..1; one from a damaged record must not overflow the conversion.
  float const w = std::clamp(word, 0.0f, 1.0f);
  // The fraction of a sample is cut off, not rounded. At 48000 Hz a word of 0.25 over 200 ms is 50
  // ms, which gives 2400 samples.
  return static_cast<int>(static_cast<float>(rate) * (w * maximum_ms) / 1000.0f);
}

void apply_adshr(float** set, int channels, int frames, ir_slot_words const& w) {
  // A curved envelope costs a power per sample: the channels take it side by side.
  dspkit::for_each_index(channels, [&](int c) {
    compute_adshr_envelope(set[c], frames, w.adshr_levels, w.adshr_shapes, w.adshr_inverses);
  });
}

// The level floor is worked out from the bit depth just as publish_picture does it, so both must
// be given the same depth, or the published floor would not belong to the columns drawn.
void draw_picture_channel(float* columns, float const* samples, int frames, int bit_depth) {
  create_ir_vis_display(columns, samples, ir_picture_columns, 180, frames, calc_db_draw_level(bit_depth));
}

// Picture and floor change under one hold of the lock, so a reader that takes it cannot pair a new
// picture with an old floor.
void publish_picture(VST_Plugin& e, ir_slot_state& s) {
  critical_section_lock hold(e.ir_display_lock);
  std::memcpy(s.picture, s.picture_scratch, sizeof(ir_picture));
  s.draw_level_db = calc_db_draw_level(s.bit_depth);
}

// The atomic sounding_frames can also be read without the lock. The other three are plain members,
// so another thread has to hold ir_display_lock to read them as one consistent set.
void publish_sizes(VST_Plugin& e, ir_slot_state& s, int frames, int resampled_length_ms, float normalise_gain) {
  critical_section_lock hold(e.ir_display_lock);
  s.sounding_frames.store(frames, std::memory_order_release);
  s.frames = frames;
  s.resampled_length_ms = resampled_length_ms;
  s.normalise_gain = normalise_gain;
}
