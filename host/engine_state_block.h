// The engine state block (data block 0): the engine's present state as the editor sees it. The bridge fills
// it from the engine on every timer call; the parameters object keeps the last one; the editor reads a copy.
// A plain record: no pointers into the engine, so a copy stands on its own.
#pragma once

#include <cstdint>

#include "engine/core/vst_plugin.h"
#include "engine/program/plugin_programs.h"

struct EngineStateBlock {
  // Status and configuration.
  uint8_t engine_updated;       // the engine applied an update; cleared once the editor acknowledged it
  uint8_t ir_busy;              // the IR thread is rebuilding a slot
  uint8_t zero_latency;         // "Latency" 0
  uint8_t host_rate_dependent;  // "SRNorm" 1: highest EQ frequency is half the internal rate
  int32_t partition_size;       // samples; the processing delay is twice this
  int32_t internal_rate;        // Hz: the host rate, halved in half-rate mode
  int32_t wet_lock;             // "WetLock" as read at construction
  float ir_gain_min_db, ir_gain_max_db;
  float master_gain_min_db, master_gain_max_db;
  float host_tempo_bpm;         // as last received by the engine (120 until then)

  // Impulse responses, IR1 first.
  int32_t ir_length_frames[2];     // edited IR as loaded, at the internal rate
  int32_t ir_length_ms[2];         // the same, rounded down
  int32_t ir_source_length_ms[2];  // source before cropping, rounded up
  int32_t ir_picture_floor_db[2];  // -80, -90, -100 or -120 by source bit depth
  float ir_normalise_gain[2];      // 1.0 when none
  float ir_picture[2][4][ir_picture_columns];  // A-L, A-R, B-L, B-R: pixels above the baseline of a 180 px plot

  // Generator display values, IR1 first.
  float er_scale_x[2], er_scale_y[2];
  int32_t er_depth[2];
  float er_distance_m[2], er_position_m[2], er_separation_m[2];
  float tail_length_ms[2], tail_diffusion[2], tail_diffuse_length[2];
  int32_t tail_variant[2];
  float sts_high_pass_hz[2];

  // Running values written by the audio thread.
  float level_ir1[2], level_ir2[2], level_master[2];  // left, right; 0..0.9
  float mix_mod_offset;
  float ir1_balance_mod_offset, ir2_balance_mod_offset;
  int32_t post_eq_lfo[5][2];  // per band: gain-LFO counter, frequency-LFO counter (left channel)

  // Files the engine refused, IR1 first: the bank stops naming them as the engine's program did.
  refused_ir_files ir_refused[2];

  // Program.
  int32_t current_program_index;
  VST_Plugin_Program current_program;
  char program_names[programs_per_bank][program_name_bytes];  // not terminated when full
};
static_assert(std::is_trivially_copyable_v<EngineStateBlock>);
static_assert(alignof(EngineStateBlock) == 4, "no field needs more than 4-byte alignment, so there is no padding");

// Fills the block from the engine, through `scratch` (one published copy, taken under the engine's locks);
// every byte is zero when there is no engine.
void fill_engine_state_block(VST_Plugin* engine, engine_published_state& scratch, EngineStateBlock& block);
