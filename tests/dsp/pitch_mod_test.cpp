#include "dsp/pitch_mod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/dsp/delay_test_support.h"
#include "tests/support/test_support.h"

namespace {

using delay_testing::run;
using halvane_dsp::pitch_mod;

std::string construction_error(int rate) {
  return delay_testing::error_text([&] { pitch_mod p(rate); });
}

// The engine's vibrato setting with a fixed delay: wet only, no feedback.
void fixed_delay(pitch_mod& p, float delay_ms) {
  for (int c = 0; c < 2; ++c) {
    p.set_dry(0.0f, c);
    p.set_wet(1.0f, c);
    p.set_delay_ms(delay_ms, c);
    p.set_delay_mod_ms(0.0f, c);
    p.set_delay_mod_rate_hz(1.0f, c);
  }
}

TEST(PitchMod, LineLengthFollowsTheRateAndBadRatesFail) {
  struct {
    int rate, length;
  } const rows[] = {{44100, 1015}, {10000, 230}, {192000, 4416}, {48000, 1104}};
  for (auto r : rows) {
    pitch_mod p(r.rate);
    EXPECT_EQ(p.lines.line_length, r.length) << r.rate;
    EXPECT_EQ(p.line_length[1], r.length);
  }
  EXPECT_EQ(construction_error(9999), "Invalid pitch_mod sample rate");
  EXPECT_EQ(construction_error(192001), "Invalid pitch_mod sample rate");
  EXPECT_EQ(construction_error(0), "Chorus memory allocation error");  // an empty line is checked first
}

TEST(PitchMod, SettersAndUnityMappings) {
  pitch_mod p(44100);
  p.set_delay_ms(0.0f, 0);
  EXPECT_EQ(p.delay_ms[0], 0.01f);
  p.set_delay_ms(0.5f, 1);
  EXPECT_EQ(p.delay_ms[1], 0.5f);
  p.set_delay_mod_ms_unity(0.5f, 0);
  EXPECT_EQ(p.get_delay_mod_ms(0), 1.5f);
  char text[halvane_dsp::value_text_size];
  halvane_dsp::pitch_mod_delay_mod_ms_str(0.5f, text);
  EXPECT_STREQ(text, "1.500ms");
  halvane_dsp::pitch_mod_delay_mod_ms_str(1e30f, text);  // clipped to the stated size, not overrun
  EXPECT_EQ(std::strlen(text), std::size_t(halvane_dsp::value_text_size - 1));
}

TEST(PitchMod, BothChannelsOffLeavesBuffersUntouched) {
  pitch_mod p(44100);
  p.set_toggle(false, 0);
  p.set_toggle_unity(0.0f, 1);
  auto l = testing_support::noise(300, 1), r = testing_support::noise(300, 2);
  auto l0 = l, r0 = r;
  run(p, l, r, 300);
  EXPECT_EQ(l, l0);
  EXPECT_EQ(r, r0);
}

TEST(PitchMod, DryOnlyAddsTheOffsetToEachBlockStart) {
  pitch_mod p(44100);
  for (int c = 0; c < 2; ++c) p.set_wet(0.0f, c);
  auto l = testing_support::noise(256, 3), r = testing_support::noise(256, 4);
  auto l0 = l, r0 = r;
  run(p, l, r, 128);
  for (int i = 0; i < 256; ++i) {
    float off = float(double(l0[i]) + 1.2128485e-10);
    ASSERT_EQ(l[i], i % 128 == 0 ? off : l0[i]) << i;
    ASSERT_EQ(r[i], i % 128 == 0 ? float(double(r0[i]) + 1.2128485e-10) : r0[i]) << i;
  }
}

// The worked example: 1 ms at 44100 Hz is d = 44.1, so taps 42 and 43 frames back joined by an
// all-pass of coefficient (1 - 0.1) / (1 + 0.1).
TEST(PitchMod, FractionalDelayIsAnAllPassBetweenTheTwoTaps) {
  pitch_mod p(44100);
  fixed_delay(p, 1.0f);
  auto x = testing_support::noise(3000, 5);
  auto l = x, r = x;
  run(p, l, r, 512);
  double const f = double(44.1f) - 44.0;  // the delay in samples is formed in single precision
  double const eta = (1.0 - f) / (1.0 + f);
  double prev = 0, worst = 0;
  for (int n = 0; n < 3000; ++n) {
    auto in = [&](int k) { return k < 0 ? 0.0 : double(x[k]) + (k % 512 == 0 ? 1.2128485e-10 : 0.0); };
    double y = eta * in(n - 42) + in(n - 43) - eta * prev;
    prev = y;
    worst = std::max(worst, std::fabs(y - l[n]));
    ASSERT_EQ(l[n], r[n]);
  }
  EXPECT_LT(worst, 1e-5);
}

// The LFO against a double-precision model: each channel's delay swings from D up to D + M along a sine of
// its own rate, counted from the first frame, and the all-pass joins the taps di - 2 and di - 1 back.
// A slow tone keeps the model's and the filter's rounding of d apart by far less than a wrong swing,
// centre, period or tap would.
TEST(PitchMod, ModulatedDelaySwingsAboveTheBaseDelay) {
  int const fs = 44100, frames = 12000, block = 512;
  double const base_ms = 1.0, depth_ms = 2.0, rate_hz[2] = {5.0, 3.0};
  pitch_mod p(fs);
  fixed_delay(p, float(base_ms));
  for (int c = 0; c < 2; ++c) {
    p.set_delay_mod_ms(float(depth_ms), c);
    p.set_delay_mod_rate_hz(float(rate_hz[c]), c);
  }
  std::vector<float> x(frames);
  for (int n = 0; n < frames; ++n) x[n] = float(0.5 * std::sin(2.0 * std::numbers::pi * 200.0 * n / fs));
  auto l = x, r = x;
  run(p, l, r, block);

  for (int c = 0; c < 2; ++c) {
    double const D = base_ms / 1000.0 * fs, M = depth_ms / 1000.0 * fs, period = fs / rate_hz[c];
    auto in = [&](int k) { return k < 0 ? 0.0 : double(x[k]) + (k % block == 0 ? 1.2128485e-10 : 0.0); };
    double prev = 0, worst = 0;
    for (int n = 0; n < frames; ++n) {
      double s = std::sin(2.0 * std::numbers::pi * double((n + 1) % int(period)) / period);
      double d = std::max(5.0, D + M * (0.5 * s + 0.5));
      int di = int(d);
      double eta = (1.0 - (d - di)) / (1.0 + (d - di));
      double y = eta * in(n - (di - 2)) + in(n - (di - 1)) - eta * prev;
      prev = y;
      worst = std::max(worst, std::fabs(y - double(c ? r[n] : l[n])));
    }
    EXPECT_LT(worst, 1e-4) << "channel " << c;
  }
}

TEST(PitchMod, DelayIsHeldAtFiveSamples) {
  pitch_mod p(44100);
  fixed_delay(p, 0.0f);  // stored as 0.01 ms, about 0.4 samples
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  l[10] = 1.0f;
  run(p, l, r, 64);
  for (int n = 0; n < 64; ++n) EXPECT_NEAR(l[n], n == 13 ? 1.0 : 0.0, 1e-6) << n;  // d = 5 reads 3 back
}

// Switching one channel clears both lines; setting a channel to the state it has (as every update of the
// settings does) keeps them.
TEST(PitchMod, SwitchingOneChannelClearsBothLines) {
  pitch_mod p(44100);
  auto l = testing_support::noise(200, 6), r = testing_support::noise(200, 7);
  run(p, l, r, 200);
  auto line_energy = [&](int c) {
    double e = 0;
    for (int k = 0; k < p.lines.line_length; ++k) e += p.lines.delay_line[c][k] * p.lines.delay_line[c][k];
    return e;
  };
  ASSERT_GT(line_energy(0), 0.0);
  p.set_toggle(true, 1);
  p.set_toggle_unity(1.0f, 0);
  EXPECT_GT(line_energy(0), 0.0);
  EXPECT_GT(line_energy(1), 0.0);
  p.set_toggle(false, 1);
  EXPECT_EQ(line_energy(0), 0.0);
  EXPECT_EQ(line_energy(1), 0.0);
}

// Whatever the settings, every read stays inside the line (AddressSanitizer watches the accesses) and the
// LFO keeps a period of at least one sample.
TEST(PitchMod, NanAndOutOfRangeSettingsStayInsideTheLine) {
  float const inf = INFINITY;
  struct {
    float delay, depth, rate;
  } const rows[] = {
      {NAN, 1, 1},   {1e9f, 1, 1},  {-5, 1, 1},   {inf, inf, 1}, {1, NAN, 1},   {1, 1e9f, 1}, {1, -7, 1},
      {20, 20, 1},   {1, 1, 0},     {1, 1, NAN},  {1, 1, 1e9f},  {1, 1, -3},    {1, 1, inf},  {1, 1, 1e-30f},
      {22.9f, 0, 44100},
  };
  for (auto s : rows) {
    pitch_mod p(44100);
    for (int c = 0; c < 2; ++c) {
      p.delay_ms[c] = s.delay;
      p.set_delay_mod_ms(s.depth, c);
      p.set_delay_mod_rate_hz(s.rate, c);
      p.set_feedback(0.5f, c);
      p.set_feedback_opposite(0.3f, c);
    }
    auto l = testing_support::noise(4000, 8), r = testing_support::noise(4000, 9);
    run(p, l, r, 333);
    for (int n = 0; n < 4000; ++n) {
      ASSERT_TRUE(std::isfinite(l[n]) && std::isfinite(r[n])) << s.delay << " " << s.depth << " " << s.rate;
    }
    EXPECT_GE(p.lfo_counter[0], 0);
  }
}

}  // namespace
