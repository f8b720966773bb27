/*
 * Checks the sine table against std::sin at chosen entries, then the interpolated lookup inside
 * the table's two periods and its fallback to std::sin elsewhere.
 */
#include "dsp/math_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using halvane_dsp::math_lookup;

TEST(MathLookup, TableHoldsTwoSinePeriods) {
  math_lookup m;
  for (int i : {0, 1, 512, 1024, 1536, 2047, 2048, 3000, 4095}) {
    EXPECT_NEAR(m.sin_table[i], std::sin(i * 2.0 * std::numbers::pi / 2048.0), 3e-6) << i;  // single-precision argument
  }
}

TEST(MathLookup, InterpolatesInsideTheTableAndFallsBackOutside) {
  math_lookup m;
  double const pi = std::numbers::pi;
  struct {
    // 0.3 falls at 0.3 * 2048 / (2 pi), about entry 97.8, between samples; 3.5 pi is entry 3584,
    // in the second period.
    double x, expected;
  } const inside[] = {{0, 0}, {pi / 2, 1}, {pi, 0}, {3.5 * pi, -1}, {0.3, std::sin(0.3)}, {7.0, std::sin(7.0)}};
  for (auto c : inside) EXPECT_NEAR(m.sin_lookup_interp(float(c.x)), c.expected, 5e-6) << c.x;
  // Interpolation error of a 2048-per-period table is far below the table's own rounding only near the samples.
  EXPECT_NE(m.sin_lookup_interp(0.3f), std::sin(0.3f));
  // Compared exactly, as std::sin itself must answer here; float(4 * pi) rounds to just above two
  // periods.
  for (float outside : {float(4 * pi), -0.1f, 100.0f}) EXPECT_EQ(m.sin_lookup_interp(outside), std::sin(outside));
  // Without a table, even an argument inside the range must come from std::sin.
  EXPECT_EQ(halvane_dsp::sine_from_table(nullptr, 0.3f, 0.159), std::sin(0.3f));
}

}  // namespace
