/*
 * Flattens one published copy of the engine's state into the plain record the editor reads. The
 * engine is asked once, and the assignments after that read only the scratch copy, so the fields
 * of a block come from the same moment. Separate ir1 and ir2 members become two-element arrays,
 * with index 0 for IR1 and 1 for IR2.
 */
#include "host/engine_state_block.h"

#include <cstring>

void fill_engine_state_block(VST_Plugin* engine, engine_published_state& s, EngineStateBlock& b) {
  // Clears what an earlier call left. Without an engine the block stays all zero, which
  // GetCustomData takes as no state yet and answers with a size of 0.
  std::memset(static_cast<void*>(&b), 0, sizeof b);
  if (!engine) return;
  // Must come before the assignments below: until this call, the caller's scratch may still hold
  // the previous state.
  engine->copy_engine_state(s);
  b.engine_updated = s.engine_updated;
  b.ir_busy = s.ir_busy;
  b.zero_latency = s.zero_latency;
  b.host_rate_dependent = s.amplitude_only_normalisation;
  b.partition_size = s.partition_size;
  b.internal_rate = s.sample_rate;
  b.wet_lock = s.wet_lock_setting;
  b.ir_gain_min_db = s.ir_gain_min_db;
  b.ir_gain_max_db = s.ir_gain_max_db;
  b.master_gain_min_db = s.master_gain_min_db;
  b.master_gain_max_db = s.master_gain_max_db;
  b.host_tempo_bpm = s.tempo_bpm;

  b.ir_length_frames[0] = s.ir1_frames;
  b.ir_length_frames[1] = s.ir2_frames;
  b.ir_length_ms[0] = s.ir1_length_ms;
  b.ir_length_ms[1] = s.ir2_length_ms;
  b.ir_source_length_ms[0] = s.ir1_resampled_length_ms;
  b.ir_source_length_ms[1] = s.ir2_resampled_length_ms;
  b.ir_picture_floor_db[0] = s.ir1_draw_level_db;
  b.ir_picture_floor_db[1] = s.ir2_draw_level_db;
  b.ir_normalise_gain[0] = s.ir1_normalise_gain;
  b.ir_normalise_gain[1] = s.ir2_normalise_gain;
  // The size is the destination's, four traces of ir_picture_columns floats, so the engine's
  // picture must hold at least that many.
  std::memcpy(b.ir_picture[0], s.ir1_picture, sizeof b.ir_picture[0]);
  std::memcpy(b.ir_picture[1], s.ir2_picture, sizeof b.ir_picture[1]);

  supporting_obj_struct const& g = s.supporting;
  b.er_scale_x[0] = g.ir1_er_scale_x, b.er_scale_x[1] = g.ir2_er_scale_x;
  b.er_scale_y[0] = g.ir1_er_scale_y, b.er_scale_y[1] = g.ir2_er_scale_y;
  b.er_depth[0] = g.ir1_er_recursion_depth, b.er_depth[1] = g.ir2_er_recursion_depth;
  b.er_distance_m[0] = g.ir1_er_distance_m, b.er_distance_m[1] = g.ir2_er_distance_m;
  b.er_position_m[0] = g.ir1_er_position_m, b.er_position_m[1] = g.ir2_er_position_m;
  b.er_separation_m[0] = g.ir1_er_separation_m, b.er_separation_m[1] = g.ir2_er_separation_m;
  b.tail_length_ms[0] = g.ir1_tail_length_ms, b.tail_length_ms[1] = g.ir2_tail_length_ms;
  b.tail_diffusion[0] = g.ir1_tail_diffusion, b.tail_diffusion[1] = g.ir2_tail_diffusion;
  b.tail_diffuse_length[0] = g.ir1_tail_diffuse_length, b.tail_diffuse_length[1] = g.ir2_tail_diffuse_length;
  b.tail_variant[0] = g.ir1_tail_variant, b.tail_variant[1] = g.ir2_tail_variant;
  b.sts_high_pass_hz[0] = g.ir1_sts_high_pass_hz, b.sts_high_pass_hz[1] = g.ir2_sts_high_pass_hz;

  // Here the index is the channel, 0 left and 1 right, not the slot as above.
  b.level_ir1[0] = s.meter_ir1_l, b.level_ir1[1] = s.meter_ir1_r;
  b.level_ir2[0] = s.meter_ir2_l, b.level_ir2[1] = s.meter_ir2_r;
  b.level_master[0] = s.meter_out_l, b.level_master[1] = s.meter_out_r;
  b.mix_mod_offset = s.mix_mod_value;
  b.ir1_balance_mod_offset = s.ir1_balance_mod_value;
  b.ir2_balance_mod_offset = s.ir2_balance_mod_value;
  // The engine keeps both channels of each band, left first.
  for (int band = 0; band < 5; ++band)
    for (int k = 0; k < 2; ++k) b.post_eq_lfo[band][k] = s.post_eq_lfo_states[2 * band][k];

  std::memcpy(b.ir_refused, s.refused, sizeof b.ir_refused);

  b.current_program_index = s.current_program_index;
  copy_program(b.current_program, s.current_program);
  // Copied as raw bytes, because a name that fills its field has no terminator to stop a string
  // copy.
  std::memcpy(b.program_names, s.program_names, sizeof b.program_names);
}
