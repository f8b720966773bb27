// Small stateless conversions shared by the engine, the editor and the file writers: the IR picture,
// its decibel floor, the meter level, the dual-range gain mapping, decibel factors, note frequencies and
// the byte-order reversal of the bank files.
#pragma once

// Reduces an IR channel to column heights: 0 at floor_db, height at full scale. Each column shows the peak of
// floor(length / column_count) samples (at least one), so the function reads max(length, column_count)
// samples: a short IR's buffer must be zero-padded to column_count samples.
void create_ir_vis_display(float* columns, float const* samples, int column_count, int height, int length,
                           int floor_db);
// Picture floor for a file's bit depth: -90 (20), -100 (24), -120 (32), else -80.
int calc_db_draw_level(int bit_depth);
// Meter level of a block in 0..1 (0 at or below floor_db, 1 at 0 dB, above 1 over full scale), from its
// root mean square; mode 0 is the only mode the engine uses and any other measures the same way.
float calculate_signal_level_db_unity(float const* samples, int count, int mode, float floor_db);
// Decibels of a gain control whose centre 0.5 is 0 dB: range_below_db (negative) at 0, range_above_db at 1.
float get_db_gain_from_dual_scaling(float value, float range_below_db, float range_above_db);
// Rate in Hz of the 0.1 to 10 Hz LFO controls (post-EQ and mixer LFOs): 100^value / 10.
double lfo_rate_hz_from_unity(float value);
// Linear amplitude factor of a decibel value (10^(dB/20)).
float convert_db_to_power(float db);
// Decibels of a linear amplitude factor; -99 for 0.
float convert_power_to_db(float factor);
// Equal-tempered frequency: note 0 of octave 4 is 440 Hz; the third argument is not used.
float convert_note_to_frequency(int note, int octave, int third);
// Reverses the four bytes of value in place.
void swap_endian_bytes(int& value);
