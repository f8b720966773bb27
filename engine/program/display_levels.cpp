/*
 * Stateless conversions between samples, decibels, control values, pitches and drawing heights.
 * Floors are negative dB values: both the column display and the level meter map the floor to 0
 * and full scale to the top of their range.
 */
#include "engine/program/display_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

void create_ir_vis_display(float* columns, float const* samples, int column_count, int height, int length,
                           int floor_db) {
  if (column_count <= 0) return;
  std::fill(columns, columns + column_count, 0.0f);
  // Rounded down, so leftover samples are not drawn: 1000 samples over 300 columns give spans of 3
  // and omit the last 100.
  int span = static_cast<int>(std::floor(static_cast<float>(length) / static_cast<float>(column_count)));
  if (span < 1) span = 1;
  for (int c = 0; c < column_count; ++c) {
    float peak = 0.0f;
    float const* s = samples + static_cast<std::size_t>(c) * span;
    // A NaN sample compares false, so std::max keeps the peak found so far.
    for (int i = 0; i < span; ++i) peak = std::max(peak, std::fabs(s[i]));
    columns[c] = std::min(peak, 1.0f);
  }
  double const threshold = std::pow(10.0, floor_db / 20.0);
  float const floor = static_cast<float>(floor_db);
  for (int c = 0; c < column_count; ++c) {
    float const v = columns[c];
    // Peaks at or below the floor skip the logarithm, which has no finite value at 0. With floor
    // -80 and height 100, a peak of 0.1 is -20 dB and draws 75.
    float const db = v > threshold ? 20.0f * std::log10(v) : floor;
    columns[c] = (db - floor) / -floor * static_cast<float>(height);
  }
}

int calc_db_draw_level(int bit_depth) {
  switch (bit_depth) {
    case 20:
      return -90;
    case 24:
      return -100;
    case 32:
      return -120;
    default:
      return -80;
  }
}

float calculate_signal_level_db_unity(float const* samples, int count, int /*mode*/, float floor_db) {
  // Also keeps the division by floor_db below from meeting zero.
  if (floor_db >= 0.0f) return 0.0f;
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  double const level = std::sqrt(sum / count);
  double const db = 20.0 * std::log10(level);
  // max() keeps the floor for a NaN level (an empty block) as well as for silence.
  return static_cast<float>(1.0 - std::max<double>(floor_db, db) / floor_db);
}

// 0.5 is neutral. The ranges carry their own sign: 0.75 with 12 above gives 6 dB, 0.25 with -20
// below gives -10.
float get_db_gain_from_dual_scaling(float value, float range_below_db, float range_above_db) {
  double const x = value;
  if (x > 0.5) return static_cast<float>(range_above_db * (2.0 * x - 1.0));
  if (x < 0.5) return static_cast<float>(range_below_db * (1.0 - 2.0 * x));
  return 0.0f;
}

// Exponential: 0 gives 0.1 Hz, 0.5 gives 1 Hz and 1 gives 10 Hz.
double lfo_rate_hz_from_unity(float value) { return std::pow(100.0, static_cast<double>(value)) / 10.0; }

// The divisor 20 makes this an amplitude factor: -20 dB gives 0.1.
float convert_db_to_power(float db) { return powf(10.0f, db / 20.0f); }

float convert_power_to_db(float factor) { return factor == 0.0f ? -99.0f : 20.0f * log10f(factor); }

float convert_note_to_frequency(int note, int octave, int /*third*/) {
  double const semitone = 1.0594630943592953;
  // Note 0 of octave 4 is 440 Hz; each 12 steps double it.
  return static_cast<float>(440.0 * std::pow(semitone, static_cast<double>(note + 12 * octave - 48)));
}

void swap_endian_bytes(int& value) {
  // Unsigned, so the right shifts bring in zeros rather than copies of the sign bit.
  uint32_t u;
  std::memcpy(&u, &value, sizeof u);
  u = (u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24);
  std::memcpy(&value, &u, sizeof u);
}
