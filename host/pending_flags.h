// The pending-flag block (data block 52): what the parameters object has to tell the engine, handed over to the
// direct-data bridge and handed back with what it did not handle.
#pragma once

#include <cstddef>
#include <cstdint>

enum pending_flag : int {
  flag_update_acknowledge = 0,  // the editor saw the engine's update
  flag_programs_changed = 1,    // the bank must be copied into the engine; gates flags 2-5 and 7-17
  flag_ir1_partial = 2,
  flag_ir2_partial = 3,
  flag_ir1_full = 4,
  flag_ir2_full = 5,
  flag_buffer_silence = 6,
  flag_program_load = 7,
  flag_tempo = 8,
  flag_chorus_master = 9,
  flag_chorus_ir1 = 10,
  flag_chorus_ir2 = 11,
  flag_delay_master = 12,
  flag_delay_ir1 = 13,
  flag_delay_ir2 = 14,
  flag_post_eq = 15,
  flag_pitch_ir1 = 16,
  flag_pitch_ir2 = 17,
};
constexpr int pending_flag_count = 18;

// Each flag also has a one-byte data port in the algorithm context.
constexpr int flag_field(int flag) { return 12 + flag; }

struct pending_flag_block {
  uint8_t flag[pending_flag_count];  // 1 raised, 0 clear
  uint8_t reserved[6];               // written as zero, ignored
  double tempo_bpm;                  // host tempo, 120.0 at construction
};
static_assert(sizeof(pending_flag_block) == 32);
static_assert(offsetof(pending_flag_block, tempo_bpm) == 24);
