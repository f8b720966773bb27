#include "dsp/stereo_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/chorus.h"
#include "dsp/pitch_mod.h"
#include "tests/dsp/delay_test_support.h"
#include "tests/support/test_support.h"

namespace {

using delay_testing::run;
using halvane_dsp::stereo_delay;

std::string rate_change_error(stereo_delay& d, float rate) {
  return delay_testing::error_text([&] { d.set_sample_rate(rate); });
}

// One shared stereo delay for the slow tests: building 5 s lines costs more than the tests themselves.
stereo_delay& shared_delay() {
  static stereo_delay d(44100);
  return d;
}

TEST(ModulationRate, UnityMappingIsTheSameForEveryModulatedDelay) {
  struct {
    float x, hz;
  } const rows[] = {{0.0f, 0.02f}, {0.5f, 0.632456f}, {1.0f, 20.0f}, {0.25f, 0.1124683f}};
  halvane_dsp::pitch_mod p(44100);
  halvane_dsp::chorus c(2, 44100);
  stereo_delay& d = shared_delay();
  for (auto r : rows) {
    p.set_delay_mod_rate_hz_unity(r.x, 1);
    d.set_delay_mod_rate_hz_unity(r.x, 0);
    c.set_delay_mod_rate_hz_unity(r.x);
    EXPECT_NEAR(p.get_delay_mod_rate_hz(1), r.hz, 1e-6 * r.hz + 1e-7) << r.x;
    EXPECT_EQ(d.get_delay_mod_rate_hz(0), p.get_delay_mod_rate_hz(1));
    EXPECT_EQ(c.delay_mod_rate_hz, p.get_delay_mod_rate_hz(1));
  }
}

TEST(StereoDelay, LineLengthAndRateChecks) {
  stereo_delay& d = shared_delay();
  EXPECT_EQ(d.lines.line_length, 220941);  // ceil(44100 x 5.01)
  EXPECT_EQ(delay_testing::error_text([] { stereo_delay bad(192001); }), "Invalid stereo_delay sample rate");
  d.set_delay_mod_ms_unity(1.0f, 1);
  EXPECT_EQ(d.get_delay_mod_ms(1), 10.0f);
  d.set_delay_mod_ms_unity(0.0f, 1);
}

TEST(StereoDelay, TempoToMillisecondsTable) {
  struct {
    float bpm;
    int num, den;
    float ms;
  } const rows[] = {
      {120, 1, 4, 500},  {120, 3, 16, 375}, {120, 1, 32, 62},   {30, 63, 1, 5000}, {200, 1, 64, 18},
      {60, 4, 16, 1000}, {90, 1, 8, 333},   {200, 63, 64, 1181}, {30, 1, 64, 125},
  };
  stereo_delay& d = shared_delay();
  for (auto r : rows) {
    d.set_tempo(r.bpm, 1);
    d.set_num_den(r.num, r.den, 1);
    EXPECT_EQ(d.delay_ms[1], r.ms) << r.bpm << " " << r.num << "/" << r.den;
    d.set_delay_ms(700.0f, 1);
    d.set_tempo(r.bpm, 1);  // the stored note length applies again
    EXPECT_EQ(d.delay_ms[1], r.ms) << r.bpm << " " << r.num << "/" << r.den;
  }
}

TEST(StereoDelay, OutOfRangeNoteLengthsAndTemposKeepWhatIsStored) {
  stereo_delay& d = shared_delay();
  d.set_tempo(120.0f, 0);
  d.set_num_den(1, 4, 0);
  ASSERT_EQ(d.delay_ms[0], 500.0f);
  d.set_num_den(0, 8, 0);  // denominator taken, numerator and delay not
  EXPECT_EQ(d.note_den[0], 8);
  EXPECT_EQ(d.note_num[0], 1);
  EXPECT_EQ(d.delay_ms[0], 500.0f);
  d.set_num_den(3, 65, 0);  // numerator taken over the old denominator
  EXPECT_EQ(d.note_den[0], 8);
  EXPECT_EQ(d.note_num[0], 3);
  EXPECT_EQ(d.delay_ms[0], 750.0f);
  for (float bpm : {20.0f, 250.0f, NAN}) {
    d.set_tempo(bpm, 0);
    EXPECT_EQ(d.tempo_bpm[0], 120.0f);
    EXPECT_EQ(d.delay_ms[0], 750.0f);
  }
  d.set_num_den(4, 16, 0);
  EXPECT_EQ(d.delay_ms[0], 500.0f);
}

// An echo of 100 ms: d = 4410 samples, the all-pass at f = 0 reads 4408 frames back.
TEST(StereoDelay, LongDelayEchoesAtTheStatedPosition) {
  stereo_delay d(10000);
  for (int c = 0; c < 2; ++c) {
    d.set_delay_ms(100.0f, c);
    d.set_delay_mod_rate_hz(0.5f, c);
    d.set_dry(0.0f, c);
  }
  std::vector<float> l(2000, 0.0f), r(2000, 0.0f);
  l[7] = 1.0f;
  run(d, l, r, 512);
  for (int n = 0; n < 2000; ++n) {
    ASSERT_NEAR(l[n], n == 7 + 998 ? 1.0 : 0.0, 1e-6) << n;
    ASSERT_NEAR(r[n], 0.0, 1e-6) << n;
  }
}

// Feedback and cross feedback against an independent model with the modulation off (both feedback taps lie
// Dint - 1 frames back in the line they read; the opposite share is the sending channel's). The lines take back
// 0.9 and 0.55 in all at these gains, so the loop is plain at any level.
TEST(StereoDelay, FeedbackAndCrossFeedbackMatchAnIndependentModel) {
  int const fs = 10000, frames = 3000;
  stereo_delay d(fs);
  float const delay_ms[2] = {10.0f, 7.35f}, fb[2] = {0.4f, 0.25f}, fo[2] = {0.3f, 0.5f}, dry[2] = {0.7f, 1.0f},
              wet[2] = {0.9f, 0.6f};
  for (int c = 0; c < 2; ++c) {
    d.set_delay_ms(delay_ms[c], c);
    d.set_delay_mod_rate_hz(1.0f, c);
    d.set_feedback(fb[c], c);
    d.set_feedback_opposite(fo[c], c);
    d.set_dry(dry[c], c);
    d.set_wet(wet[c], c);
  }
  std::vector<float> x[2] = {testing_support::noise(frames, 20), testing_support::noise(frames, 21)};
  for (auto& ch : x)
    for (float& s : ch) s *= 0.5f;
  auto l = x[0], r = x[1];
  run(d, l, r, 400);

  std::vector<double> v[2], y[2];
  double eta[2];
  int di[2], dint[2];
  for (int c = 0; c < 2; ++c) {
    double D = double(float(delay_ms[c] / 1000.0 * fs));
    di[c] = dint[c] = int(D);
    eta[c] = (1 - (D - di[c])) / (1 + (D - di[c]));
  }
  double worst = 0;
  for (int n = 0; n < frames; ++n) {
    auto at = [&](std::vector<double> const& s, int k) { return n - k >= 0 ? s[n - k] : 0.0; };
    double in[2], tap[2];
    for (int c = 0; c < 2; ++c) {
      in[c] = double(x[c][n]) + (n % 400 == 0 ? 1.2128485e-10 : 0.0);
      tap[c] = at(v[c], dint[c] - 1);
    }
    for (int c = 0; c < 2; ++c) v[c].push_back(in[c] + fb[c] * tap[c] + fo[1 - c] * tap[1 - c]);
    for (int c = 0; c < 2; ++c) {
      y[c].push_back(eta[c] * at(v[c], di[c] - 2) + at(v[c], di[c] - 1) - eta[c] * (n ? y[c][n - 1] : 0.0));
      worst = std::max(worst, std::fabs(dry[c] * in[c] + wet[c] * y[c][n] - (c ? r[n] : l[n])));
    }
  }
  EXPECT_LT(worst, 1e-4);
}

// Switching channel 0 off clears both lines and their all-pass memories (with a whole-sample delay the all-pass
// coefficient is 1 and a kept memory would ring at half the sample rate for ever); channel 0 then carries
// only what channel 1 feeds across.
TEST(StereoDelay, ChannelSwitchedOffStillReceivesCrossFeedback) {
  stereo_delay d(10000);
  for (int c = 0; c < 2; ++c) {
    d.set_delay_ms(20.0f, c);
    d.set_delay_mod_rate_hz(1.0f, c);
    d.set_feedback_opposite(0.5f, c);
  }
  auto l = testing_support::noise(500, 22), r = testing_support::noise(500, 23);
  run(d, l, r, 500);
  d.set_toggle_unity(0.0f, 0);
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < d.lines.line_length; ++k) ASSERT_EQ(d.lines.delay_line[c][k], 0.0f);
    EXPECT_EQ(d.lines.feedback_frame[c], 0.0f);
  }
  std::vector<float> quiet(600, 0.0f), impulse(600, 0.0f);
  impulse[0] = 1.0f;
  run(d, quiet, impulse, 600);
  int first = -1;
  for (int n = 0; n < 600 && first < 0; ++n) {
    if (std::fabs(quiet[n]) > 1e-6f) first = n;
  }
  EXPECT_EQ(first, (200 - 1) + (200 - 2));  // fed across 199 frames back, read out 198 frames later
  EXPECT_NEAR(quiet[first], 0.5, 1e-6);
}

// A failed rate change used to free the lines first, leaving processing on freed memory and a destructor
// that threw. Now the check comes first and the delay carries on as it was.
TEST(StereoDelay, FailedRateChangeLeavesAWorkingDelay) {
  stereo_delay d(10000);
  d.set_tempo(30.0f, 0);
  d.set_num_den(63, 1, 0);  // capped at 5000 ms, which the next check refuses
  ASSERT_EQ(d.delay_ms[0], 5000.0f);
  EXPECT_EQ(rate_change_error(d, 12000.0f), "Invalid stereo_delay delay");
  EXPECT_EQ(d.sample_rate, 10000);
  EXPECT_EQ(d.lines.line_length, 50100);
  auto l = testing_support::noise(1000, 24), r = testing_support::noise(1000, 25);
  run(d, l, r, 250);
  for (float v : l) ASSERT_TRUE(std::isfinite(v));

  d.set_delay_ms(100.0f, 0);
  EXPECT_EQ(rate_change_error(d, 12000.0f), "");
  EXPECT_EQ(d.lines.line_length, 60120);
  EXPECT_EQ(d.tempo_bpm[0], 30.0f);
  EXPECT_EQ(rate_change_error(d, 192001.0f), "Invalid stereo_delay sample rate");
  run(d, l, r, 250);
}

// Without its lines (a rate change whose allocation failed) the delay passes its buffers through untouched and
// its destructor reports nothing; the next successful rate change brings it back.
TEST(StereoDelay, WithoutMemoryProcessingIsSkippedUntilARateChangeRebuildsIt) {
  stereo_delay d(10000);
  d.lines.release();
  auto l = testing_support::noise(400, 28), r = testing_support::noise(400, 29);
  auto l0 = l, r0 = r;
  run(d, l, r, 200);
  d.silence_delay_lines();
  EXPECT_EQ(l, l0);
  EXPECT_EQ(r, r0);
  EXPECT_EQ(rate_change_error(d, 11000.0f), "");
  EXPECT_EQ(d.lines.line_length, 55110);
  run(d, l, r, 200);
  EXPECT_NE(l, l0);
}

TEST(StereoDelay, NanAndOutOfRangeSettingsStayInsideTheLine) {
  stereo_delay d(10000);
  struct {
    float delay, depth, rate;
  } const rows[] = {{NAN, 5, 1}, {1e12f, 5, 1}, {5000, 10, 1}, {5000, 1e9f, 1}, {100, NAN, 1},
                    {-100, -5, 1}, {100, 5, 0}, {100, 5, NAN}, {100, 5, 1e9f}, {100, 5, -1}};
  for (auto s : rows) {
    for (int c = 0; c < 2; ++c) {
      d.delay_ms[c] = s.delay;
      d.set_delay_mod_ms(s.depth, c);
      d.set_delay_mod_rate_hz(s.rate, c);
      d.set_feedback(0.5f, c);
      d.set_feedback_opposite(0.4f, c);
    }
    auto l = testing_support::noise(2000, 26), r = testing_support::noise(2000, 27);
    run(d, l, r, 500);
    for (int n = 0; n < 2000; ++n) ASSERT_TRUE(std::isfinite(l[n]) && std::isfinite(r[n])) << s.delay;
  }
}

}  // namespace
