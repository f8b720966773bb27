#include "engine/ir/tail.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "engine/ir/tail_tints.h"
#include "tests/support/test_support.h"

namespace {

double response_db(float const* taps, double f, double fs = 44100) {
  double re = 0, im = 0;
  for (int n = 0; n < tail_tint_taps; ++n) {
    re += taps[n] * std::cos(2 * std::numbers::pi * f * n / fs);
    im -= taps[n] * std::sin(2 * std::numbers::pi * f * n / fs);
  }
  return 20 * std::log10(std::hypot(re, im));
}

TEST(TailTints, TablesHaveTheStatedProperties) {
  struct character {
    float largest;
    double db[4];
  };
  character const tints[12] = {
      {0.2369f, {-0.7, -7.7, -20.5, -49.1}},  {0.2301f, {1.5, -8.5, -25.6, -52.2}},
      {0.6793f, {2.3, -1.1, -2.4, -8.9}},     {0.3437f, {0.7, -3.6, -13.0, -31.2}},
      {0.4857f, {0.6, -4.9, -7.3, -12.6}},    {0.8212f, {0.7, -1.1, -0.9, -3.5}},
      {0.3073f, {0.0, -5.5, -14.3, -22.8}},   {0.3551f, {-0.5, -7.8, -11.0, -16.3}},
      {0.1512f, {-1.3, -15.8, -33.3, -53.4}}, {0.2491f, {-2.8, -8.7, -14.2, -27.9}},
      {0.3213f, {-2.4, -7.8, -5.4, -27.3}},   {0.2085f, {-4.7, -10.7, -13.7, -26.7}},
  };
  double const freqs[4] = {1000, 5000, 10000, 20000};
  for (int t = 0; t < 12; ++t) {
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "tint " << t + 1 << " sub-tint " << k);
      float const* h = tail_tint_tables[4 * t + k];
      double sum = 0;
      int largest = 0;
      bool symmetric = true, symmetric_about_peak = true;
      for (int i = 0; i < tail_tint_taps; ++i) {
        sum += h[i];
        if (h[i] > h[largest]) largest = i;
        symmetric &= h[i] == h[tail_tint_taps - 1 - i];
      }
      for (int j = 1; j <= 30; ++j) symmetric_about_peak &= std::fabs(h[33 + j] - h[33 - j]) < 1e-6f;
      EXPECT_NEAR(sum, 1.0, 1e-5);
      EXPECT_EQ(largest, tail_tint_peak_tap);
      EXPECT_FALSE(symmetric);
      EXPECT_FALSE(symmetric_about_peak);
      for (int p = 0; p < 4; ++p) {
        double const got = response_db(h, freqs[p]);
        // Sub-tint 0 has the stated character; the other channels lean a few decibels away from it.
        double const want = k == 0 ? tints[t].db[p] : response_db(tail_tint_tables[4 * t], freqs[p]);
        EXPECT_NEAR(got, want, k == 0 ? 0.2 : 3.0) << freqs[p];
      }
      if (k == 0) {
        EXPECT_NEAR(h[largest], tints[t].largest, 0.01 * tints[t].largest);
      }
    }
  }
}

struct tail_controls {
  float length = 0.0f, diffusion = 0.0f, variant = 0.0f, diffuse_length = 1.0f;
  int density = 0, tint = 0;
};

struct generated {
  IrBufferSet set;
  int allocated = 0, frames = 0, bits = 0, rate = 0;
};

generated generate(tail& t, tail_controls const& c, int rate, int count, bool noise = false) {
  t.set_length_unity(c.length);
  t.set_diffusion_unity(c.diffusion);
  t.density = c.density;
  t.set_tint(c.tint);
  t.set_variant_unity(c.variant);
  t.set_diffuse_length_unity(c.diffuse_length);
  generated g;
  t.create_multichannel_tails(g.set, rate, g.allocated, g.frames, g.bits, g.rate, count, noise, 0.5f, 1.0f, 0, 0.5f);
  return g;
}

std::vector<float> channel(generated const& g, int c, int n) { return std::vector<float>(g.set[c], g.set[c] + n); }

TEST(Tail, LengthsAtTheGenerationRateAndAfterResampling) {
  tail t(4, 44100);
  t.set_length_unity(1.0f);
  EXPECT_FLOAT_EQ(t.get_length_ms(), 30000.0f);
  EXPECT_EQ(t.get_length_samples_44k(), 30 * 44100);
  t.set_length_unity(0.0f);
  EXPECT_FLOAT_EQ(t.get_length_ms(), 50.0f);
  EXPECT_EQ(t.get_length_samples_44k(), 2205);

  generated const g = generate(t, {}, 44100, 2);
  EXPECT_EQ(g.allocated, 35280);
  EXPECT_EQ(g.set.buffer_frames(), 35280);
  EXPECT_EQ(g.frames, 2205);
  EXPECT_EQ(g.bits, 24);
  EXPECT_EQ(g.rate, 44100);
  for (int c = 0; c < 2; ++c) {
    EXPECT_NE(g.set[c][0], 0.0f);
    for (int i = 2205 - 256; i < 35280; ++i) ASSERT_EQ(g.set[c][i], 0.0f) << c << " " << i;
  }
  for (int c = 2; c < 4; ++c) EXPECT_EQ(channel(g, c, 35280), std::vector<float>(35280, 0.0f));

  generated const r = generate(t, {}, 48000, 2);
  EXPECT_EQ(r.allocated, 38400);  // b = 24000 frames wins, times 1.6
  EXPECT_EQ(r.frames, static_cast<int>(48000.0f / 44100.0f * static_cast<float>(2205 + 128)));
  EXPECT_EQ(r.rate, 48000);
  for (int i = r.frames - 256; i < r.frames; ++i) ASSERT_EQ(r.set[0][i], 0.0f);
  EXPECT_NE(r.set[0][100], 0.0f);
}

TEST(Tail, SameControlsSameTailAndTheFirstGapByHand) {
  tail a(4, 44100), b(4, 44100);
  tail_controls c;
  c.length = 0.3f;
  generated const one = generate(a, c, 44100, 2), two = generate(b, c, 44100, 2), again = generate(a, c, 44100, 2);
  EXPECT_EQ(channel(one, 0, one.allocated), channel(two, 0, two.allocated));
  EXPECT_EQ(channel(one, 1, one.allocated), channel(again, 1, again.allocated));
  EXPECT_NE(channel(one, 0, one.frames), channel(one, 1, one.frames));
  c.variant = 0.5f;
  EXPECT_NE(channel(generate(a, c, 44100, 2), 0, one.frames), channel(one, 0, one.frames));

  // Density 0, diffusion control 0: G = 1000, S = 9. Channel 0 starts its generator at 1: one noise frame,
  // then a gap of (draw & 0x7FFFFFFF) mod cap frames.
  int const L = one.frames;
  uint32_t s = 1;
  s = s * 1103515245u + 12345u;                          // the burst draw: one frame at the start
  float const f2 = 1.0f * 9.0f / static_cast<float>(L);  // a = 1
  auto const cap = static_cast<uint32_t>((1.0 - f2) * 1000.0);
  s = s * 1103515245u + 12345u;
  int const gap = static_cast<int>((s & 0x7FFFFFFFu) % cap);
  ASSERT_GT(gap, 0);
  EXPECT_NE(one.set[0][0], 0.0f);
  for (int i = 1; i <= gap; ++i) ASSERT_EQ(one.set[0][i], 0.0f) << i;
  EXPECT_NE(one.set[0][gap + 1], 0.0f);
}

// Longest run of exact zeros within [from, to).
int longest_silence(generated const& g, int c, int from, int to) {
  int best = 0, run = 0;
  for (int i = from; i < to; ++i) {
    run = g.set[c][i] == 0.0f ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

TEST(Tail, DiffusionAndBuildUpShapeTheGaps) {
  tail t(4, 44100);
  tail_controls c;
  c.length = 0.5f;  // about 3.8 s
  c.diffusion = 1.0f;
  generated g = generate(t, c, 44100, 2);
  EXPECT_LE(longest_silence(g, 0, 0, g.frames - 256), 1);
  c.diffusion = 0.0f;
  c.density = 6;
  g = generate(t, c, 44100, 2);
  EXPECT_GT(longest_silence(g, 0, 0, 40000), 5000);  // gaps of up to 20000 frames at the start
  // Density 0 at full diffuse length builds up over the first ninth only; at 0 over the whole tail.
  c.density = 0;
  g = generate(t, c, 44100, 2);
  int const ninth = g.frames / 9;
  EXPECT_GT(longest_silence(g, 0, 0, ninth / 2), 100);
  EXPECT_LE(longest_silence(g, 0, ninth + 1000, g.frames - 256), 1);
  c.diffuse_length = 0.0f;
  g = generate(t, c, 44100, 2);
  EXPECT_GT(longest_silence(g, 0, g.frames / 3, g.frames / 2), 100);
}

TEST(TailDeathTest, BuildUpRegionWithoutEndStopsAtTheTailsEnd) {
  // Diffuse length -1/8 with density 0 makes S = 0: the region R = L / S has no end, yet the gaps can only
  // fall inside the tail. The generation must finish (the alarm ends a hung child).
  EXPECT_EXIT(
      {
        alarm(20);
        tail t(4, 44100);
        tail_controls c;
        c.diffuse_length = -0.125f;
        generated const g = generate(t, c, 44100, 2);
        // f1 stays 0: single noise frames between gaps all the way through.
        std::exit(g.frames == 2205 && longest_silence(g, 0, 1500, 1900) > 10 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Tail, TintsFilterEachChannelWithItsSubTint) {
  tail t(4, 44100);
  tail_controls c;
  generated const plain = generate(t, c, 44100, 2);
  c.tint = 5;
  generated const tinted = generate(t, c, 44100, 2);
  int const L = plain.frames;
  // Two channels: left through sub-tint 0, right through sub-tint 3; 32 frames of the filter's delay removed.
  int const sub[2] = {0, 3};
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<float> const x(plain.set[ch], plain.set[ch] + L);
    std::vector<float> const h(tail_tint_tables[4 * 4 + sub[ch]], tail_tint_tables[4 * 4 + sub[ch]] + tail_tint_taps);
    auto const y = testing_support::direct_convolution(x, h);
    for (int i = 0; i < L - 256; ++i) ASSERT_NEAR(tinted.set[ch][i], y[i + 32], 1e-6) << ch << " " << i;
  }
  for (int ch = 2; ch < 4; ++ch)
    EXPECT_EQ(channel(tinted, ch, tinted.allocated), std::vector<float>(tinted.allocated, 0.0f));
  // A tint that does not exist leaves the tail uncoloured rather than silent.
  c.tint = 13;
  EXPECT_EQ(channel(generate(t, c, 44100, 2), 0, L), channel(plain, 0, L));
}

TEST(Tail, FourChannelsScaleTheCrossPathsAndCountsAreBounded) {
  tail t(4, 44100);
  tail_controls c;
  generated const three = generate(t, c, 44100, 3), four = generate(t, c, 44100, 4);
  for (int i = 0; i < four.frames; i += 7) {
    ASSERT_EQ(four.set[0][i], three.set[0][i]);
    ASSERT_FLOAT_EQ(four.set[1][i], three.set[1][i] * 0.47140452f);
    ASSERT_FLOAT_EQ(four.set[2][i], three.set[2][i] * 0.47140452f);
  }
  EXPECT_NE(four.set[3][0], 0.0f);
  generated const many = generate(t, c, 44100, 9);  // more channels than a set has: four are made
  EXPECT_EQ(channel(many, 3, many.frames), channel(four, 3, four.frames));
  generated const noisy = generate(t, c, 44100, 4, true);
  EXPECT_NE(channel(noisy, 0, noisy.frames), channel(four, 0, four.frames));
}

TEST(Tail, NonEmptySetIsLeftAsItIsAndDescribedTruly) {
  tail t(4, 44100);
  generated g;
  g.set.allocate(100);
  g.set[0][5] = 3.0f;
  t.set_length_unity(0.0f);
  t.create_multichannel_tails(g.set, 44100, g.allocated, g.frames, g.bits, g.rate, 2, false, 0, 1, 0, 0.5f);
  EXPECT_EQ(g.set[0][5], 3.0f);
  EXPECT_EQ(g.allocated, 100);
  EXPECT_EQ(g.frames, 100);
  EXPECT_EQ(g.bits, 24);
  try {
    tail bad(5, 44100);
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "tail too many channels requested");
  }
  tail fresh(4, 44100);  // a generator whose controls were never set still makes a defined, short tail
  generated const d = generate(fresh, {}, 44100, 2);
  EXPECT_EQ(d.frames, 2205);
}

TEST(Tail, ControlGetters) {
  tail t(4, 48000);
  t.set_diffusion_unity(0.25f);
  EXPECT_FLOAT_EQ(t.get_diffusion_unity(), 0.25f);
  t.set_variant_unity(1.0f);
  EXPECT_EQ(t.get_variant(), 34);
  t.set_variant_unity(0.5f);
  EXPECT_EQ(t.get_variant(), 17);
  t.set_diffuse_length_unity(0.3f);
  EXPECT_FLOAT_EQ(t.get_diffuse_length_unity(), 0.3f);
  t.set_length_unity(0.5f);
  t.set_sample_rate(96000.0f);  // the length at 44.1 kHz is derived again from the milliseconds
  EXPECT_EQ(t.get_length_samples_44k(), static_cast<int>(t.get_length_ms() / 1000.0 * 44100.0));
}

}  // namespace
