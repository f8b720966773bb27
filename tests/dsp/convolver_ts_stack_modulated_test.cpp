#include "dsp/convolver_ts_stack_modulated.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>
#include <vector>

#include "tests/dsp/delay_test_support.h"
#include "tests/support/test_support.h"

namespace {

using halvane_dsp::convolver_ts_stack_modulated;

constexpr int channels = 36;  // nine groups, as the engine uses
constexpr int latency = 64;   // everything through the FFT part, 64 samples late
constexpr int ir_frames = 256;

// A blended convolver whose group g passes left to left and right to right with gain gain(g), and whose pitch
// modulators are off, so every output sample is a weighted sum of input samples.
struct blend : ::testing::Test {
  convolver_ts_stack_modulated conv{channels, latency, 1};
  std::vector<std::vector<float>> ir = std::vector<std::vector<float>>(channels, std::vector<float>(ir_frames, 0.0f));

  void load(float (*gain)(int group)) {
    std::vector<float*> pointers;
    for (int c = 0; c < channels; ++c) {
      int group = c / 4, path = c % 4;
      ir[c][0] = (path == 0 || path == 3) ? gain(group) : 0.0f;
      pointers.push_back(ir[c].data());
    }
    conv.set_sample_frames(pointers.data(), ir_frames);
    conv.set_pitch_modulation_parameter(4, 0.0f);
    conv.set_pitch_modulation_parameter(5, 0.0f);
  }
  // Runs in blocks; returns the left output.
  std::vector<float> run(std::vector<float> const& left, std::vector<float> const& right, int block) {
    std::vector<float> out_l(left.size()), out_r(left.size());
    for (std::size_t at = 0; at < left.size(); at += block) {
      int n = int(std::min<std::size_t>(block, left.size() - at));
      float* in[2] = {const_cast<float*>(left.data()) + at, const_cast<float*>(right.data()) + at};
      float* out[2] = {out_l.data() + at, out_r.data() + at};
      conv.process_frames(in, out, n);
    }
    last_right = out_r;
    return out_l;
  }
  std::vector<float> last_right;
};

float unity(int) { return 1.0f; }
float group_number(int group) { return float(group); }

TEST_F(blend, CrossfadeWeightsSumToOne) {
  load(unity);
  conv.fixed_group_enabled = 1;
  conv.set_mod_rate(25.0f);  // 1764-sample crossfades: groups idle for long are drawn in mid-block
  auto l = testing_support::noise(8000, 1), r = testing_support::noise(8000, 2);
  auto out = run(l, r, 500);
  double worst = 0;
  for (std::size_t n = latency; n < out.size(); ++n) {
    worst = std::max(worst, std::fabs(out[n] - 2.0 * l[n - latency]));
    worst = std::max(worst, std::fabs(last_right[n] - 2.0 * r[n - latency]));
  }
  EXPECT_LT(worst, 1e-4);  // single-precision FFT convolution

  conv.fixed_group_enabled = 0;  // group 0 silent at once: only the blend is left
  auto out2 = run(l, r, 500);
  for (std::size_t n = 2 * latency; n < out2.size(); ++n) ASSERT_NEAR(out2[n], l[n - latency], 1e-4) << n;
}

// With DC in, the left output shows the blend: group 1 fading out, group 2 fading in over 44100 samples at the
// constructed rate of 1 Hz, then group 2 fading out against the next draw.
TEST_F(blend, FirstCrossfadeRunsFromGroupOneToGroupTwoOverOneSecond) {
  load(group_number);
  std::vector<float> dc(44100 + 22050 + latency, 1.0f);
  auto out = run(dc, dc, 441);
  for (int m = 0; m < 44100; m += 7) {
    double c = std::cos(double(m + 1) / 44100.0 * std::numbers::pi / 2.0);
    ASSERT_NEAR(out[m + latency], c * c * 1.0 + (1.0 - c * c) * 2.0, 3e-4) << m;
  }
  EXPECT_NEAR(out[44099 + latency], 2.0, 1e-5);
  EXPECT_NEAR(out[44100 + 22049 + latency], 2.0 * 0.5 + conv.incoming_group * 0.5, 1e-4);
  EXPECT_EQ(conv.outgoing_group, 2);
}

TEST_F(blend, RateChangeKeepsThePositionWithinTheCrossfade) {
  load(unity);
  std::vector<float> quiet(22050, 0.0f);
  run(quiet, quiet, 1050);
  ASSERT_EQ(conv.lfo_phase, 22050);
  conv.set_mod_rate(2.0f);
  EXPECT_EQ(conv.lfo_period, 22050);
  EXPECT_EQ(conv.lfo_phase, 11025);
  conv.set_mod_rate(2.0f);  // the same rate changes nothing
  EXPECT_EQ(conv.lfo_phase, 11025);
}

TEST_F(blend, EveryGroupButTheFixedOneIsEventuallyDrawn) {
  load(unity);
  conv.set_mod_rate(700.0f);  // 63-sample crossfades
  ASSERT_EQ(conv.lfo_period, 63);
  std::vector<float> quiet(63, 0.0f);
  std::set<int> drawn;
  for (int period = 0; period < 300; ++period) {
    run(quiet, quiet, 63);
    drawn.insert(conv.incoming_group);
  }
  EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The groups drawn follow from the seed alone: convolvers made one after another with one seed draw alike,
// whatever else draws random numbers meanwhile; another seed draws otherwise.
TEST(BlendedConvolver, TheSeedAloneDecidesTheGroupsDrawn) {
  auto draws = [](uint32_t seed) {
    convolver_ts_stack_modulated conv(channels, latency, seed);
    conv.set_mod_rate(700.0f);  // 63-sample crossfades
    std::vector<float> quiet(63, 0.0f), out_l(63), out_r(63);
    float* in[2] = {quiet.data(), quiet.data()};
    float* out[2] = {out_l.data(), out_r.data()};
    std::vector<int> groups;
    for (int period = 0; period < 40; ++period) {
      conv.process_frames(in, out, 63);
      groups.push_back(conv.incoming_group);
    }
    return groups;
  };
  std::vector<int> const first = draws(5);
  std::rand();
  EXPECT_EQ(draws(5), first);
  EXPECT_NE(draws(6), first);
}

TEST_F(blend, RateZeroHoldsTheIncomingGroupAndResumesWithAFreshCrossfade) {
  load(group_number);
  std::vector<float> dc(10000, 1.0f);
  run(dc, dc, 500);
  int held = conv.incoming_group, phase = conv.lfo_phase;
  ASSERT_EQ(held, 2);
  conv.set_mod_rate(0.0f);
  auto out = run(dc, dc, 500);
  for (std::size_t n = latency; n < out.size(); ++n) ASSERT_NEAR(out[n], 2.0, 1e-5) << n;
  EXPECT_EQ(conv.lfo_phase, phase);

  conv.set_mod_rate(1.0f);
  EXPECT_EQ(conv.outgoing_group, held);
  EXPECT_EQ(conv.lfo_phase, 0);
  int next = conv.incoming_group;
  auto resumed = run(dc, dc, 500);
  for (int m = 0; m < 10000 - latency; m += 5) {
    double c = std::cos(double(m + 1) / 44100.0 * std::numbers::pi / 2.0);
    ASSERT_NEAR(resumed[m + latency], c * c * held + (1.0 - c * c) * next, 3e-4) << m;
  }
}

TEST_F(blend, ExtremeRatesKeepAUsablePeriod) {
  load(unity);
  auto l = testing_support::noise(300, 3), r = testing_support::noise(300, 4);
  float const rates[] = {1e-30f, 1e30f, NAN, -1.0f, INFINITY, 44100.0f, 1e-3f};
  for (float rate : rates) {
    conv.set_mod_rate(rate);
    EXPECT_GE(conv.lfo_period, 1) << rate;
    run(l, r, 100);
    EXPECT_GE(conv.lfo_phase, 0);
    EXPECT_LT(conv.lfo_phase, conv.lfo_period);
    EXPECT_NE(conv.incoming_group, 0);
  }
  EXPECT_EQ(conv.mod_rate_hz, 1e-3f);
  EXPECT_NEAR(conv.lfo_period, 44100000, 10);  // the period is formed in single precision
}

TEST_F(blend, PitchParametersReachTheRightUnitsScaledForTheRightChannel) {
  struct {
    int id;
    float x;
    int unit;
    bool rate;  // else depth
    float expected;
  } const rows[] = {
      {0, 0.5f, 0, true, 0.632456f},  {0, 0.5f, 1, true, 0.5321450f}, {2, 1.0f, 2, true, 20.0f},
      {2, 1.0f, 3, true, 14.158915f},   {1, 0.4f, 0, false, 1.2f},      {1, 0.4f, 1, false, 1.14f},
      {3, 1.0f, 3, false, 2.85f},
  };
  for (auto r : rows) {
    conv.set_pitch_modulation_parameter(r.id, r.x);
    for (int c = 0; c < 2; ++c) {
      auto& unit = *conv.pitch_units[r.unit];
      EXPECT_NEAR(r.rate ? unit.get_delay_mod_rate_hz(c) : unit.get_delay_mod_ms(c), r.expected, 2e-6 * r.expected)
          << r.id << " unit " << r.unit;
    }
  }
  conv.set_pitch_modulation_parameter(4, 0.0f);
  EXPECT_FALSE(conv.pitch_units[0]->on[0] || conv.pitch_units[1]->on[1]);
  EXPECT_TRUE(conv.pitch_units[2]->on[0]);
  float before = conv.pitch_units[0]->get_delay_mod_ms(0);
  conv.set_pitch_modulation_parameter(6, 0.9f);
  conv.set_pitch_modulation_parameter(-1, 0.9f);
  EXPECT_EQ(conv.pitch_units[0]->get_delay_mod_ms(0), before);
}

TEST(BlendedConvolver, ChannelCountsOutsideTheStackAreRefused) {
  for (int count : {0, 4, 7, 72}) {
    EXPECT_NE(delay_testing::error_text([&] { convolver_ts_stack_modulated c(count, 64, 1); }), "") << count;
  }
  convolver_ts_stack_modulated two_groups(8, 64, 1);  // only group 1 can be drawn
  two_groups.set_mod_rate(44100.0f);
  std::vector<float> l(64, 0.5f), r(64, 0.5f), out_l(64), out_r(64);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {out_l.data(), out_r.data()};
  two_groups.process_frames(in, out, 64);
  EXPECT_EQ(two_groups.incoming_group, 1);
  EXPECT_EQ(delay_testing::error_text([] { convolver_ts_stack_modulated c(36, 100, 1); }),
            "Convolver must be initialised with a buffer length as a power of two or zero");
}

// In zero-latency mode group 0 sounds through its head filter, which clearing the fixed-group flag silences at
// once, mid-stream, without waiting for the head to flush.
TEST(BlendedConvolver, MutingTheFixedGroupSilencesItsHeadAtOnce) {
  convolver_ts_stack_modulated conv(channels, 0, 1);
  std::vector<std::vector<float>> ir(channels, std::vector<float>(ir_frames, 0.0f));
  ir[0][0] = 1.0f;  // left to left, no delay: all in the head
  std::vector<float*> pointers;
  for (auto& h : ir) pointers.push_back(h.data());
  conv.set_sample_frames(pointers.data(), ir_frames);
  conv.set_pitch_modulation_parameter(4, 0.0f);
  conv.fixed_group_enabled = 1;
  auto l = testing_support::noise(1024, 5), r = testing_support::noise(1024, 6);
  std::vector<float> out_l(1024), out_r(1024);
  auto block = [&](int at, int n) {
    float* in[2] = {l.data() + at, r.data() + at};
    float* out[2] = {out_l.data() + at, out_r.data() + at};
    conv.process_frames(in, out, n);
  };
  block(0, 512);
  for (int n = 0; n < 512; ++n) ASSERT_NEAR(out_l[n], l[n], 1e-5) << n;
  conv.fixed_group_enabled = 0;
  block(512, 512);
  for (int n = 512; n < 1024; ++n) ASSERT_NEAR(out_l[n], 0.0f, 1e-5) << n;
}

TEST(BlendedConvolver, MinimisingWithoutAnIrSetOnlyClearsTheFlag) {
  convolver_ts_stack_modulated conv(36, 64, 1);
  conv.minimise_ir_data_memory();
  EXPECT_EQ(conv.ir_loaded.load(), 0);
}

}  // namespace
