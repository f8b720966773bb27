/*
 * Checks the level and conversion helpers of display_levels.h against values worked out by hand:
 * the peak picture of an impulse response, its floor for a bit depth, a signal level scaled to its
 * floor, and the gain, pitch and byte order conversions. The tests are independent and share only
 * the picture size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/program/display_levels.h"

namespace {

// The picture has one value per column, from 0 at the floor to 180 at full scale.
constexpr int columns = 556, height = 180;

TEST(IrPicture, ColumnHeightsFollowThePeakInDecibels) {
  // The picture starts at -1, a height never expected, so a column left unwritten fails the check
  // for 0.
  std::vector<float> ir(columns * 2, 0.0f), picture(columns, -1.0f);
  // Two samples per column; the peak is what counts, whatever its sign or place in the span.
  ir[0] = 0.5f;
  ir[3] = -0.5f;
  ir[4] = 0.0001f;  // exactly the -80 dB floor: not above it
  ir[6] = 3.0f;     // over full scale: limited to full height
  ir[9] = 0.01f;    // -40 dB: half height
  create_ir_vis_display(picture.data(), ir.data(), columns, height, columns * 2, -80);
  // 0.5 is -6.02 dB, which is 73.98 dB above the floor: 73.98 / 80 x 180 = 166.45.
  double const half = (20.0 * std::log10(0.5) + 80.0) / 80.0 * height;
  EXPECT_NEAR(picture[0], half, 1e-3);
  EXPECT_NEAR(picture[0], 166.45, 0.01);
  EXPECT_NEAR(picture[1], half, 1e-3);
  EXPECT_EQ(picture[2], 0.0f);
  EXPECT_EQ(picture[3], 180.0f);
  EXPECT_NEAR(picture[4], 90.0f, 1e-3);
  for (int c = 5; c < columns; ++c) ASSERT_EQ(picture[c], 0.0f);
}

TEST(IrPicture, SpanIsTheWholeNumberOfSamplesPerColumn) {
  // A short IR shows one sample per column, reading past its length into the padded buffer.
  std::vector<float> buffer(columns, 0.0f), picture(columns);
  buffer[99] = 1.0f;
  buffer[300] = 1.0f;  // beyond the length of 100, still shown
  // 100 / 556 is less than one whole sample, so each column takes one; the buffer must therefore
  // hold at least 556 samples, whatever length is passed.
  create_ir_vis_display(picture.data(), buffer.data(), columns, height, 100, -80);
  EXPECT_EQ(picture[99], 180.0f);
  EXPECT_EQ(picture[300], 180.0f);
  EXPECT_EQ(picture[100], 0.0f);

  // 10 samples per column for 5569 samples: the last 9 samples are not shown.
  std::vector<float> long_ir(5569, 0.0f);
  long_ir[19] = 1.0f;    // column 1
  long_ir[5565] = 1.0f;  // past the last column
  create_ir_vis_display(picture.data(), long_ir.data(), columns, height, 5569, -100);
  EXPECT_EQ(picture[1], 180.0f);
  EXPECT_EQ(picture[columns - 1], 0.0f);
}

TEST(DrawLevel, FloorByBitDepth) {
  struct row {
    int bits, floor;
  } const rows[] = {{8, -80}, {16, -80}, {20, -90}, {24, -100}, {32, -120}, {64, -80}};
  for (auto r : rows) EXPECT_EQ(calc_db_draw_level(r.bits), r.floor) << r.bits << " bits";
}

TEST(SignalLevel, RootMeanSquareAgainstTheFloor) {
  std::vector<float> square(32), silence(32, 0.0f), half(32, 0.5f);
  for (int i = 0; i < 32; ++i) square[i] = i % 2 ? 1.0f : -1.0f;
  EXPECT_FLOAT_EQ(calculate_signal_level_db_unity(square.data(), 32, 0, -96.0f), 1.0f);
  EXPECT_FLOAT_EQ(calculate_signal_level_db_unity(silence.data(), 32, 0, -96.0f), 0.0f);
  // A floor of 0 dB leaves no range to scale by, and the level is 0.
  EXPECT_FLOAT_EQ(calculate_signal_level_db_unity(square.data(), 32, 0, 0.0f), 0.0f);
  // The level is 1 - dB / floor: -6.02 / -96 = 0.0627, so about 0.937.
  EXPECT_NEAR(calculate_signal_level_db_unity(half.data(), 32, 0, -96.0f), 1.0 - 20.0 * std::log10(0.5) / -96.0 - 0.0,
              1e-6);
  // Levels above full scale are not limited: +6.02 dB gives about 1.063.
  std::vector<float> hot(32, 2.0f);
  EXPECT_GT(calculate_signal_level_db_unity(hot.data(), 32, 0, -96.0f), 1.0f);
  // No samples means no mean to take; the result is 0, not a NaN.
  EXPECT_FLOAT_EQ(calculate_signal_level_db_unity(silence.data(), 0, 0, -96.0f), 0.0f);
}

TEST(Conversions, GainMappingsAndDecibels) {
  // Each half of the control has its own scale: 0.75 is halfway up to 12, 0.25 halfway down to
  // -60.
  EXPECT_FLOAT_EQ(get_db_gain_from_dual_scaling(0.75f, -60.0f, 12.0f), 6.0f);
  EXPECT_FLOAT_EQ(get_db_gain_from_dual_scaling(0.25f, -60.0f, 12.0f), -30.0f);
  EXPECT_FLOAT_EQ(get_db_gain_from_dual_scaling(0.5f, -60.0f, 12.0f), 0.0f);
  EXPECT_FLOAT_EQ(get_db_gain_from_dual_scaling(0.0f, -60.0f, 12.0f), -60.0f);
  EXPECT_FLOAT_EQ(get_db_gain_from_dual_scaling(1.0f, -60.0f, 12.0f), 12.0f);

  EXPECT_FLOAT_EQ(convert_power_to_db(1.0f), 0.0f);
  // Zero has no logarithm, so it gets a fixed -99 dB.
  EXPECT_FLOAT_EQ(convert_power_to_db(0.0f), -99.0f);
  EXPECT_NEAR(convert_power_to_db(0.5f), -6.0206, 1e-4);
  EXPECT_NEAR(convert_db_to_power(-6.0f), 0.501187, 1e-6);
  EXPECT_FLOAT_EQ(convert_db_to_power(0.0f), 1.0f);
}

TEST(Conversions, NoteFrequencies) {
  EXPECT_FLOAT_EQ(convert_note_to_frequency(0, 4, 0), 440.0f);
  EXPECT_FLOAT_EQ(convert_note_to_frequency(0, 5, 7), 880.0f);
  // Note 0 is the A that begins an octave: 220 x 2^(9/12) = 369.994.
  EXPECT_NEAR(convert_note_to_frequency(9, 3, 0), 369.994, 1e-3);
  EXPECT_NEAR(convert_note_to_frequency(3, 4, 0), 440.0 * std::pow(2.0, 3.0 / 12.0), 1e-3);
}

TEST(Conversions, SwapEndianBytesReversesTheStoredBytes) {
  // 142656 is 0x00022D40, whose four bytes all differ, so any wrong order shows.
  int value = 142656;
  unsigned char const little[4] = {0x40, 0x2D, 0x02, 0x00};
  ASSERT_EQ(std::memcmp(&value, little, 4), 0);  // the host is little-endian
  swap_endian_bytes(value);
  unsigned char bytes[4];
  std::memcpy(bytes, &value, 4);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x02);
  EXPECT_EQ(bytes[2], 0x2D);
  EXPECT_EQ(bytes[3], 0x40);
  swap_endian_bytes(value);
  EXPECT_EQ(value, 142656);
}

}  // namespace
