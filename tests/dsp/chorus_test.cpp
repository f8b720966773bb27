#include "dsp/chorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/dsp/delay_test_support.h"
#include "tests/support/test_support.h"

namespace {

using delay_testing::run;
using halvane_dsp::chorus;

std::string construction_error(int channels, int rate) {
  return delay_testing::error_text([&] { chorus c(channels, rate); });
}

std::string rate_change_error(chorus& c, float rate) {
  return delay_testing::error_text([&] { c.set_sample_rate(rate); });
}

// The engine's chorus setting with the modulation off, so every quantity is fixed.
void steady(chorus& c, float delay_ms, float feedback, float width, float wet) {
  c.set_delay_ms(delay_ms);
  c.set_delay_mod_ms(0.0f);
  c.set_delay_mod_rate_hz(0.1f);
  c.set_feedback(feedback);
  c.set_width(width);
  c.set_wet(wet);
  c.set_dry(1.0f);
}

TEST(Chorus, LineLengthAndConstructionFailures) {
  struct {
    int rate, length;
  } const rows[] = {{44100, 1323}, {192000, 5760}, {10000, 300}};
  for (auto r : rows) EXPECT_EQ(chorus(2, r.rate).line_length, r.length) << r.rate;
  EXPECT_EQ(construction_error(3, 44100), "Invalid number of chorus channels");
  EXPECT_EQ(construction_error(-1, 44100), "Invalid number of chorus channels");
  EXPECT_EQ(construction_error(0, 44100), "Chorus error, too few channels defined");
  EXPECT_EQ(construction_error(2, 9999), "Invalid chorus sample rate");
  EXPECT_EQ(construction_error(2, 192001), "Invalid chorus sample rate");
}

TEST(Chorus, OneChannelGivesSilenceAndOffLeavesBuffersAlone) {
  chorus mono(1, 44100);
  auto x = testing_support::noise(100, 1);
  float* one[1] = {x.data()};
  mono.process_replacing(one, 100);
  for (float v : x) ASSERT_EQ(v, 0.0f);

  chorus c(2, 44100);
  steady(c, 5.0f, 0.0f, 0.5f, 1.0f);
  auto l = testing_support::noise(500, 2), r = testing_support::noise(500, 3);
  run(c, l, r, 500);
  c.set_toggle_unity(0.0f);
  auto l0 = l, r0 = r;
  run(c, l, r, 500);
  EXPECT_EQ(l, l0);
  EXPECT_EQ(r, r0);
  // Switching on again continues from the old line contents: silence in, echoes of the first block out.
  c.set_toggle_unity(1.0f);
  std::vector<float> zl(300, 0.0f), zr(300, 0.0f);
  run(c, zl, zr, 300);
  double energy = 0;
  for (float v : zl) energy += v * v;
  EXPECT_GT(energy, 1.0);
}

TEST(Chorus, WetZeroIsDryPlusTheOffset) {
  chorus c(2, 48000);
  steady(c, 9.0f, 0.2f, 0.75f, 0.0f);
  c.set_dry(0.5f);
  auto l = testing_support::noise(400, 4), r = testing_support::noise(400, 5);
  auto l0 = l, r0 = r;
  run(c, l, r, 200);
  for (int i = 0; i < 400; ++i) {
    auto in = [&](std::vector<float> const& v) { return i % 200 == 0 ? float(double(v[i]) + 1.2128485e-10) : v[i]; };
    ASSERT_EQ(l[i], 0.5f * in(l0)) << i;
    ASSERT_EQ(r[i], 0.5f * in(r0)) << i;
  }
}

// The cross-channel filter in double precision: the cookbook high-pass at 100 Hz with Q 1.
struct cross_highpass_model {
  double b[3], a[2], x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  explicit cross_highpass_model(double fs) {
    double const w0 = 2 * std::numbers::pi * 100.0 / fs, cw = std::cos(w0), al = std::sin(w0) / 2.0;
    b[0] = b[2] = (1 + cw) / 2 / (1 + al);
    b[1] = -(1 + cw) / (1 + al);
    a[0] = -2 * cw / (1 + al);
    a[1] = (1 - al) / (1 + al);
  }
  double operator()(double u) {
    double h = b[0] * u + b[1] * x1 + b[2] * x2 - a[0] * y1 - a[1] * y2;
    x2 = x1, x1 = u, y2 = y1, y1 = h;
    return h;
  }
};

// Independent model with the modulation off: the line takes the input minus the feedback tap (Dint - 1 frames
// back), the all-pass joins taps di - 2 and di - 1 back, and each output gets the other channel's delayed signal,
// inverted and high-passed at 100 Hz (cookbook, Q 1), times wet x width.
TEST(Chorus, SteadyChorusMatchesAnIndependentModel) {
  int const fs = 44100, frames = 6000;
  float const delay_ms = 9.0f, feedback = 0.3f, width = 0.75f, wet = 0.5f;
  chorus c(2, fs);
  steady(c, delay_ms, feedback, width, wet);
  std::vector<float> x[2] = {testing_support::noise(frames, 6), testing_support::noise(frames, 7)};
  auto l = x[0], r = x[1];
  run(c, l, r, 256);

  double const D = double(float(delay_ms / 1000.0 * fs));
  int const di = int(D), dint = int(D);
  double const f = D - di, eta = (1 - f) / (1 + f);
  cross_highpass_model highpass[2] = {cross_highpass_model(fs), cross_highpass_model(fs)};
  std::vector<double> v[2], y[2], hp[2];
  double worst = 0;
  for (int n = 0; n < frames; ++n) {
    for (int ch = 0; ch < 2; ++ch) {
      auto at = [&](std::vector<double> const& s, int k) { return n - k >= 0 ? s[n - k] : 0.0; };
      double in = double(x[ch][n]) + (n % 256 == 0 ? 1.2128485e-10 : 0.0);
      v[ch].push_back(in - feedback * at(v[ch], dint - 1));
      y[ch].push_back(eta * at(v[ch], di - 2) + at(v[ch], di - 1) - eta * (n ? y[ch][n - 1] : 0.0));
      hp[ch].push_back(highpass[ch](-y[ch][n]));
    }
    for (int ch = 0; ch < 2; ++ch) {
      double in = double(x[ch][n]) + (n % 256 == 0 ? 1.2128485e-10 : 0.0);
      double expected = in + wet * y[ch][n] + wet * width * hp[1 - ch][n];
      worst = std::max(worst, std::fabs(expected - (ch ? r[n] : l[n])));
    }
  }
  EXPECT_LT(worst, 1e-4);
}

// The shared LFO against a double-precision model: the delay swings from D up to D + M, the second channel's
// sine leading the first by pi x width; a slow tone keeps the rounding of d far below a wrong swing or lead.
TEST(Chorus, SecondChannelsModulationLeadsByPiTimesWidth) {
  int const fs = 44100, frames = 12000, block = 300;
  double const delay_ms = 5.0, depth_ms = 4.0, rate_hz = 2.0, width = 0.5, dry = 0.3, wet = 0.8;
  chorus c(2, fs);
  steady(c, float(delay_ms), 0.0f, float(width), float(wet));
  c.set_dry(float(dry));
  c.set_delay_mod_ms(float(depth_ms));
  c.set_delay_mod_rate_hz(float(rate_hz));
  std::vector<float> x[2] = {std::vector<float>(frames), std::vector<float>(frames)};
  for (int n = 0; n < frames; ++n) {
    x[0][n] = float(0.5 * std::sin(2 * std::numbers::pi * 150.0 * n / fs));
    x[1][n] = float(0.4 * std::sin(2 * std::numbers::pi * 230.0 * n / fs));
  }
  auto l = x[0], r = x[1];
  run(c, l, r, block);

  double const D = delay_ms / 1000.0 * fs, M = depth_ms / 1000.0 * fs, period = fs / rate_hz;
  cross_highpass_model highpass[2] = {cross_highpass_model(fs), cross_highpass_model(fs)};
  double prev[2] = {}, worst = 0;
  for (int n = 0; n < frames; ++n) {
    double y[2], cross[2];
    for (int ch = 0; ch < 2; ++ch) {
      auto in = [&](int k) { return k < 0 ? 0.0 : double(x[ch][k]) + (k % block == 0 ? 1.2128485e-10 : 0.0); };
      double phase = 2 * std::numbers::pi * double((n + 1) % int(period)) / period + ch * std::numbers::pi * width;
      double d = std::max(5.0, D + M * (0.5 * std::sin(phase) + 0.5));
      int di = int(d);
      double eta = (1.0 - (d - di)) / (1.0 + (d - di));
      y[ch] = prev[ch] = eta * in(n - (di - 2)) + in(n - (di - 1)) - eta * prev[ch];
      cross[ch] = highpass[ch](-y[ch]);
    }
    for (int ch = 0; ch < 2; ++ch) {
      double in = double(x[ch][n]) + (n % block == 0 ? 1.2128485e-10 : 0.0);
      double expected = dry * in + wet * y[ch] + wet * width * cross[1 - ch];
      worst = std::max(worst, std::fabs(expected - double(ch ? r[n] : l[n])));
    }
  }
  EXPECT_LT(worst, 1e-3);
}

TEST(Chorus, WidthZeroKeepsIdenticalChannelsIdentical) {
  chorus c(2, 44100);
  steady(c, 7.0f, 0.1f, 0.0f, 0.8f);
  c.set_delay_mod_ms(4.0f);
  c.set_delay_mod_rate_hz(3.0f);
  auto l = testing_support::noise(3000, 8), r = l;
  run(c, l, r, 128);
  EXPECT_EQ(l, r);
  // With width 1 the second LFO runs half a period ahead, so the same input comes out differently.
  c.set_width(1.0f);
  auto l2 = testing_support::noise(3000, 9), r2 = l2;
  run(c, l2, r2, 128);
  EXPECT_NE(l2, r2);
}

TEST(Chorus, UnityMappingsAndValueTexts) {
  chorus c(2, 44100);
  c.set_delay_ms_unity(0.0f);
  EXPECT_EQ(c.delay_ms, 0.01f);
  c.set_delay_ms_unity(0.45f);
  EXPECT_FLOAT_EQ(c.delay_ms, 9.0f);
  c.set_delay_mod_ms_unity(0.5f);
  EXPECT_EQ(c.delay_mod_ms, 5.0f);
  struct {
    void (*text)(float, char*);
    float x;
    char const* expected;
  } const rows[] = {
      {halvane_dsp::chorus_width_str, 0.0f, "Original"},      {halvane_dsp::chorus_width_str, 0.005f, "Original"},
      {halvane_dsp::chorus_width_str, 0.75f, "75"},           {halvane_dsp::chorus_width_str, 1.0f, "100"},
      {halvane_dsp::chorus_width_str, NAN, "Original"},       {halvane_dsp::chorus_delay_ms_str, 0.45f, "9.0ms"},
      {halvane_dsp::chorus_delay_mod_rate_hz_str, 0.0f, "0.02Hz"}, {halvane_dsp::chorus_delay_mod_rate_hz_str, 1.0f, "20.00Hz"},
      {halvane_dsp::chorus_delay_mod_ms_str, 0.5f, "5.0ms"},
  };
  for (auto const& r : rows) {
    char text[halvane_dsp::value_text_size];
    r.text(r.x, text);
    EXPECT_STREQ(text, r.expected) << r.x;
  }
}

// A failed rate change used to free the lines first, leaving processing on freed memory and a destructor
// that threw. Now the check comes first and the chorus carries on as it was.
TEST(Chorus, FailedRateChangeLeavesAWorkingChorus) {
  chorus c(2, 44100);
  steady(c, 9.0f, 0.2f, 0.75f, 0.5f);
  c.set_delay_ms_unity(1.0f);  // 20 ms: accepted here, refused by the next check
  EXPECT_EQ(rate_change_error(c, 48000.0f), "Invalid chorus delay");
  EXPECT_EQ(c.sample_rate, 44100);
  EXPECT_EQ(c.line_length, 1323);
  auto l = testing_support::noise(2000, 10), r = testing_support::noise(2000, 11);
  run(c, l, r, 500);
  for (float v : l) ASSERT_TRUE(std::isfinite(v));

  c.set_delay_ms(9.0f);
  EXPECT_EQ(rate_change_error(c, 96000.0f), "");
  EXPECT_EQ(c.line_length, 2880);
  EXPECT_EQ(c.cross_highpass[0]->get_freq_fs(), 96000.0f);
  EXPECT_EQ(rate_change_error(c, NAN), "Chorus memory allocation error");  // no line at all: checked first
  EXPECT_EQ(rate_change_error(c, 200000.0f), "Invalid chorus sample rate");
  run(c, l, r, 500);
}

// Without its memory (released, or a rate change whose allocation failed) the chorus passes its buffers through
// untouched; the next successful rate change brings it back with fresh filters.
TEST(Chorus, WithoutMemoryProcessingIsSkippedUntilARateChangeRebuildsIt) {
  chorus c(2, 44100);
  steady(c, 9.0f, 0.2f, 0.75f, 0.5f);
  c.chorus_destroy();
  auto l = testing_support::noise(2000, 14), r = testing_support::noise(2000, 15);
  auto l0 = l, r0 = r;
  run(c, l, r, 500);
  EXPECT_EQ(l, l0);
  EXPECT_EQ(r, r0);
  EXPECT_EQ(rate_change_error(c, 48000.0f), "");
  ASSERT_TRUE(c.cross_highpass[0] && c.cross_highpass[1]);
  EXPECT_EQ(c.cross_highpass[1]->get_freq_fs(), 48000.0f);
  run(c, l, r, 500);
  EXPECT_NE(l, l0);
}

TEST(Chorus, NanAndOutOfRangeSettingsStayInsideTheLine) {
  float const inf = INFINITY;
  struct {
    float delay, depth, rate, width;
  } const rows[] = {
      {NAN, 5, 1, 0.5f}, {1e9f, 5, 1, 0.5f}, {9, NAN, 1, 0.5f}, {9, 1e9f, 1, 0.5f}, {9, -3, 1, 0.5f},
      {9, 5, 0, 0.5f},   {9, 5, NAN, 0.5f},  {9, 5, 1e9f, 0.5f}, {9, 5, inf, 0.5f}, {9, 5, 1, NAN},
      {9, 5, 1, inf},    {9, 5, 1, 1e30f},   {-9, -9, -9, -9},
  };
  for (auto s : rows) {
    chorus c(2, 44100);
    c.delay_ms = s.delay;
    c.set_delay_mod_ms(s.depth);
    c.set_delay_mod_rate_hz(s.rate);
    c.set_width(s.width);
    c.set_feedback(0.5f);
    auto l = testing_support::noise(3000, 12), r = testing_support::noise(3000, 13);
    run(c, l, r, 300);
    if (std::isfinite(s.width)) {
      for (int n = 0; n < 3000; ++n) ASSERT_TRUE(std::isfinite(l[n]) && std::isfinite(r[n])) << s.delay;
    }
  }
}

}  // namespace
