#include "dsp/reflection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int rate = 48000;

struct controls {
  float size = 1.0f, diffusion = 0.0f, distance = 0.5f, position = 0.5f, separation = 0.2f;
  int room = 3;
  float depth = 0.0f;
};

// The engine's order of calls, twice over (the first scale calls still see the previous design).
void apply(reflection& r, controls const& c) {
  for (int pass = 0; pass < 2; ++pass) {
    r.set_scale_x(c.size);
    r.set_scale_y(c.size);
    r.set_diffusion(c.diffusion);
    r.set_distance_unity(c.distance);
    r.set_position_unity(c.position);
    r.set_separation_unity(c.separation);
    r.set_room_number(c.room);
    r.set_recusion_depth_unity(c.depth);
  }
}

std::vector<std::vector<float>> render(reflection& r, bool four_channel, int channels = 4) {
  std::vector<std::vector<float>> out(channels, std::vector<float>(5 * rate, 0.0f));
  std::vector<float*> ptrs;
  for (auto& o : out) ptrs.push_back(o.data());
  r.compute_reflections(four_channel);
  r.overlay_computed_reflections(ptrs.data(), 5 * rate, channels);
  return out;
}

// First coefficient of the cookbook low-pass the deltas are shaped with: the height of a kernel's first sample.
double lowpass_b0(double f0, double q, double fs) {
  double const w0 = 2 * std::numbers::pi * f0 / fs, alpha = std::sin(w0) / (2 * q);
  return (1 - std::cos(w0)) / 2 / (1 + alpha);
}

struct path {
  double metres;
  int delay;
};
// Clear Room (100 x 100 design, scale controls 1: 99 m by 102 m), placement computed from the design's numbers.
path clear_room_path(controls const& c, int source_side, int listener_side) {
  double const scale_x = 99.0, scale_y = 102.0;
  double const w = (c.separation + 1.0) * 5.0 / scale_x;
  double const sx = source_side == 0 ? 0.5 - w : source_side == 1 ? 0.5 + w : 0.5, sy = 0.1;
  double const centre = 0.1 + 0.8 * c.position, s = c.separation * 5.0 / scale_x;
  double const lx = listener_side == 0 ? centre - s : centre + s, ly = 0.1 + c.distance * 0.8;
  double const m = std::hypot((lx - sx) * scale_x, (ly - sy) * scale_y);
  return {m, static_cast<int>(rate * (m / 340.0))};
}

TEST(Reflection, FourChannelDirectPathsHaveTheirDelayLevelAndPan) {
  double const b0 = lowpass_b0(12000, 0.7, rate);
  for (float position : {0.5f, 1.0f}) {
    SCOPED_TRACE(position);
    controls c;
    c.position = position;
    reflection r(4, rate);
    apply(r, c);
    EXPECT_EQ(r.get_recusion_depth(), 1);
    auto const out = render(r, true);
    path const paths[4] = {clear_room_path(c, 0, 0), clear_room_path(c, 0, 1), clear_room_path(c, 1, 0),
                           clear_room_path(c, 1, 1)};
    int latest = 0;
    for (auto const& p : paths) latest = std::max(latest, p.delay);
    EXPECT_EQ(r.max_impulse_delay, latest);
    double const gl = 1 - 0.8 * position, gr = 1 - 0.8 * (1 - position);
    for (int ch = 0; ch < 4; ++ch) {
      // Panning covers the frames before the latest impulse only.
      double const pan = paths[ch].delay < latest ? (ch % 2 == 0 ? gl : gr) : 1.0;
      for (int i = 0; i < paths[ch].delay; ++i) ASSERT_EQ(out[ch][i], 0.0f) << ch << " " << i;
      EXPECT_NEAR(out[ch][paths[ch].delay], b0 * 0.37 / paths[ch].metres * pan, 1e-6) << ch;
    }
  }
}

TEST(Reflection, DiffusionJittersEachPathFromTheGeneratorRestartedAtOne) {
  // Depth 1 in the four-channel mode: the four direct paths only, channel c taking draws 2c + 1 and 2c + 2 of
  // x * 1103515245 + 12345 from 1, each moving the listener's end by up to the diffusion in x and y.
  controls c;
  c.diffusion = 0.5f;
  reflection r(4, rate);
  apply(r, c);
  auto const out = render(r, true);
  auto const again = render(r, true);
  EXPECT_EQ(out, again);
  uint32_t seed = 1;
  auto jitter = [&] {
    seed = seed * 1103515245u + 12345u;
    return ((seed & 0x7FFFFFFFu) % 0x7FFFFFFFu) * std::ldexp(1.0, -30) - 1.0;
  };
  double const w = (c.separation + 1.0) * 5.0 / 99.0, s = c.separation * 5.0 / 99.0;
  double const sources[4] = {0.5 - w, 0.5 - w, 0.5 + w, 0.5 + w}, listeners[4] = {0.5 - s, 0.5 + s, 0.5 - s, 0.5 + s};
  double const b0 = lowpass_b0(12000, 0.7, rate);
  for (int ch = 0; ch < 4; ++ch) {
    double const jx = jitter() * c.diffusion, jy = jitter() * c.diffusion;
    double const metres = std::hypot((listeners[ch] - sources[ch] + jx) * 99.0, (0.8 * c.distance + jy) * 102.0);
    int const delay = static_cast<int>(rate * metres / 340.0);
    int first = 0;
    while (first < 5 * rate && out[ch][first] == 0.0f) ++first;
    EXPECT_EQ(first, delay) << ch;
    double const pan = delay < r.max_impulse_delay ? 0.6 : 1.0;
    EXPECT_NEAR(out[ch][first], b0 * 0.37 / metres * pan, 1e-5 * b0 * 0.37 / metres) << ch;
  }
}

TEST(Reflection, TwoChannelDepthOneRepeatsTheDirectPathOncePerReflectingWall) {
  controls c;
  reflection r(4, rate);
  apply(r, c);
  auto const out = render(r, false);
  // The mid source lies on the centre line, so both listeners are equally far; all four walls of the square
  // give a valid first reflection, each adding the direct path at level 0 (gain 0.8).
  double const b0 = lowpass_b0(12000, 0.7, rate);
  for (int ch = 0; ch < 2; ++ch) {
    path const p = clear_room_path(c, 2, ch);
    EXPECT_EQ(r.max_impulse_delay, p.delay);
    EXPECT_NEAR(out[ch][p.delay], 4 * b0 * 0.37 / p.metres * 0.8, 1e-6) << ch;
  }
  EXPECT_EQ(out[2], std::vector<float>(5 * rate, 0.0f));
}

TEST(Reflection, SameSettingsGiveTheSameIrAndDeepSearchesStayInside) {
  controls c;
  c.room = 1;  // Roman Dome
  c.diffusion = 0.3f;
  c.depth = 0.6f;
  c.size = 0.4f;
  reflection a(4, rate), b(4, rate);
  a.reflection_budget = b.reflection_budget = 100000;
  apply(a, c);
  apply(b, c);
  auto const first = render(a, true);
  auto const again = render(a, true);  // the delay lines are rebuilt, not added to
  auto const other = render(b, true);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, other);
  EXPECT_LT(a.max_impulse_delay + 256, 5 * rate);
  for (auto const& ch : first)
    for (float v : ch) ASSERT_TRUE(std::isfinite(v));
  // Other settings, other IR; an invalid room number changes nothing.
  a.set_room_number(10);
  a.set_room_number(-1);
  EXPECT_EQ(render(a, true), first);
  c.room = 7;
  apply(a, c);
  EXPECT_NE(render(a, true), first);
}

TEST(Reflection, SilentWithoutARoomOrAfterAFailedRateChange) {
  reflection r(4, rate);
  auto const fresh = render(r, true);
  EXPECT_EQ(r.max_impulse_delay, 0);
  for (auto const& ch : fresh) EXPECT_EQ(ch, std::vector<float>(5 * rate, 0.0f));
  apply(r, controls{});
  r.set_sample_rate(0.0f);  // no delay line can be made: silent, not broken
  auto const after_failure = render(r, true);
  for (auto const& ch : after_failure) EXPECT_EQ(ch, std::vector<float>(5 * rate, 0.0f));
  r.set_sample_rate(static_cast<float>(rate));  // a good rate brings it back
  render(r, true);
  EXPECT_GT(r.max_impulse_delay, 0);
}

TEST(Reflection, ZeroLengthPathStaysFiniteAndFewChannelsAreRespected) {
  reflection r(4, rate);
  apply(r, controls{});
  r.compute_reflections(true);
  std::vector<float> line(5 * rate, 0.0f);
  r.insert_impulse({0.5f, 0.5f}, {0.5f, 0.5f}, line.data(), 1.0f, 0);
  for (float v : line) ASSERT_TRUE(std::isfinite(v));
  EXPECT_NEAR(line[0], lowpass_b0(12000, 0.7, rate), 1e-6);  // heard as at the reference distance
  // A short path keeps the inverse law, louder than the reference distance: 0.1 m gives 3.7 times the kernel.
  std::fill(line.begin(), line.end(), 0.0f);
  float const dx = 0.1f / 99.0f;
  r.insert_impulse({0.5f, 0.5f}, {0.5f + dx, 0.5f}, line.data(), 1.0f, 0);
  double const metres = static_cast<double>((0.5f + dx - 0.5f) * 99.0f);
  int const delay = static_cast<int>(rate * metres / 340.0);  // 14 frames
  EXPECT_EQ(line[delay - 1], 0.0f);
  EXPECT_NEAR(line[delay], lowpass_b0(12000, 0.7, rate) * 0.37 / metres, 1e-5);
  // A two-channel generator asked for four-channel reflections fills only what it has.
  reflection two(2, rate);
  apply(two, controls{});
  auto const out = render(two, true, 4);
  EXPECT_NE(out[0], std::vector<float>(5 * rate, 0.0f));
  EXPECT_EQ(out[2], std::vector<float>(5 * rate, 0.0f));
  EXPECT_THROW(reflection(5, rate), std::runtime_error);
  try {
    reflection bad(5, rate);
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Reflection too many channels requested");
  }
}

TEST(Reflection, ControlsAndGetters) {
  reflection r(4, rate);
  controls c;
  apply(r, c);
  EXPECT_FLOAT_EQ(r.get_scale_x(), 99.0f);
  EXPECT_FLOAT_EQ(r.get_scale_y(), 102.0f);
  EXPECT_FLOAT_EQ(r.get_distance_m(), 0.8f * 0.5f * 102.0f);
  EXPECT_FLOAT_EQ(r.get_position_m(), 0.0f);
  EXPECT_FLOAT_EQ(r.get_separation_m(), 1.0f);
  r.set_position_unity(0.0f);
  EXPECT_FLOAT_EQ(r.get_position_m(), -99.0f * 0.8f * 0.5f);
  struct depth_row {
    float control;
    int depth;
  };
  for (depth_row d : {depth_row{0.0f, 1}, {0.2f, 2}, {0.5f, 3}, {0.8f, 5}, {1.0f, 5}, {-3.0f, 1}}) {
    r.set_recusion_depth_unity(d.control);
    EXPECT_EQ(r.get_recusion_depth(), d.depth) << d.control;
  }
  r.set_scale_x(0.0f);  // limited below by 0.05 of the design's width
  EXPECT_FLOAT_EQ(r.get_scale_x(), static_cast<float>(0.05f * 99.0));
}

TEST(ReflectionText, ValuesToText) {
  struct row {
    int (*format)(float, char*);
    float value;
    char const* text;
  };
  row const rows[] = {
      {reflection_square_dimensions, 99 + 10000.0f * 1200, "99x1200m"},
      {reflection_square_dimensions, 0.0f, "1x1m"},
      {reflection_diffusion, 0.456f, "45%"},
      {reflection_depth, 3.9f, "3"},
      {reflection_distance, 12.34f, "12.3m"},
      {reflection_separation, 0.0f, "None"},
      {reflection_separation, 1.5f, "1.50m"},
      {reflection_position, 0.0f, "Centre"},
      {reflection_position, 2.5f, "2.5m R"},
      {reflection_position, -2.5f, "2.5m L"},
  };
  for (row const& r : rows) {
    char text[64];
    int const n = r.format(r.value, text);
    EXPECT_STREQ(text, r.text);
    EXPECT_EQ(n, static_cast<int>(std::string(r.text).size()));
  }
}

}  // namespace
