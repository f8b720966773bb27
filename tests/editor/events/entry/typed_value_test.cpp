// Typed text into parameter values, kind by kind: a value inside the range, each edge, beyond each edge and
// junk, with the expected values worked out from the conversion formulas here rather than taken from the code.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "editor/events/entry/typed_value.h"

namespace halvane_events {
namespace {

constexpr std::optional<float> ignored = std::nullopt;

double db(double t) { return std::pow(10.0, t / 20.0); }
// The band filter's control curves, as textbook formulas.
double unity_of_frequency(double f, double top) { return std::log10(9.0 * std::log10(9.0 * f / top + 1.0) + 1.0); }
double unity_of_gain(double g) {
  double const t = 2.0 * (g + 20.0) / 40.0 - 1.0;
  double const w = t > 0.0 ? std::log10(9.0 * t + 1.0) : -std::log10(-9.0 * t + 1.0);
  return (w + 1.0) / 2.0;
}
double unity_of_q(double q) { return std::log10(10.0 * q) / 2.0; }

entry_context context() {
  entry_context c;
  c.full_length_ms = {2000, 3000};
  c.edited_length_ms = {1000, 1500};
  c.ir_gain = {-50.0f, 50.0f};
  c.master_gain = {-30.0f, 30.0f};
  c.engine.internal_rate = 44100;
  c.engine.host_rate_dependent = false;
  return c;
}

struct value_case {
  int tag;
  char const* text;
  std::optional<double> expected;
};

void check(value_case const& c, entry_context const& ctx) {
  typed_box const* box = find_typed_box(c.tag);
  ASSERT_NE(box, nullptr) << c.tag;
  std::optional<float> const v = typed_value(*box, c.text, ctx);
  if (!c.expected) {
    EXPECT_FALSE(v.has_value()) << c.tag << " \"" << c.text << "\" gave " << v.value_or(-1.0f);
    return;
  }
  ASSERT_TRUE(v.has_value()) << c.tag << " \"" << c.text << "\" was ignored";
  EXPECT_NEAR(*v, *c.expected, 2e-6) << c.tag << " \"" << c.text << "\"";
}

TEST(typed_value, each_kind_inside_at_and_beyond_its_edges) {
  double const top = 22050.0;
  value_case const cases[] = {
      // A, linear within a range: IR1 balance modulation phase (M 360), chorus width (M 100).
      {597, "90", 0.25}, {597, "0", 0.0}, {597, "360", 1.0}, {597, "-1", ignored}, {597, "361", ignored},
      {597, "deg", ignored}, {814, "50", 0.5}, {814, "120", ignored}, {814, "-1", ignored},
      // B, linear with clamping: IR1 delay left modulation depth (M 10), split section depth (M 3).
      {785, "2.5", 0.25}, {785, "0", 0.0}, {785, "10", 1.0}, {785, "-3", 0.0}, {785, "12", 1.0}, {785, "ms", ignored},
      {834, "1.5", 0.5}, {834, "4", 1.0},
      // C, level in dB: delay wet level.
      {779, "-6.02", db(-6.02)}, {779, "0", 1.0}, {779, "3", 1.0}, {779, "-79.9", db(-79.9)}, {779, "-80", 0.0},
      {779, "-100", 0.0}, {779, "loud", ignored},
      // D, modulation rate: 0.2 to 20 Hz.
      {786, "2", 2.0 / 3.0}, {786, "0.2", 1.0 / 3.0}, {786, "20", 1.0}, {786, "0.1", ignored}, {786, "25", ignored},
      {786, "Hz", ignored},
      // E, LFO 3 rate: 0.1 to 10 Hz.
      {601, "1", 0.5}, {601, "0.1", 0.0}, {601, "10", 1.0}, {601, "0.05", ignored}, {601, "11", ignored},
      {601, "slow", ignored},
      // F, time inside the IR: crop from start over IR1's full 2000 ms, attack over its edited 1000 ms, IR2
      // split point over IR2's edited 1500 ms.
      {573, "0.5", 0.5}, {573, "0", 0.0}, {573, "2", 1.0}, {573, "3", 1.0}, {573, "-0.1", ignored},
      {573, "end", ignored},
      {576, "0.25", 0.5}, {837, "0.375", 0.5},
      // G, pre-delay.
      {572, "0.25", 0.5}, {572, "0", 0.0}, {572, "0.5", 1.0}, {572, "0.8", 1.0}, {572, "-0.1", ignored},
      {572, "soon", ignored},
      // H, resampling factor.
      {575, "100", 0.5}, {575, "50", 0.0}, {575, "150", 1.0}, {575, "30", 0.0}, {575, "200", 1.0}, {575, "%", ignored},
      // J, stereo width (IR2's box).
      {592, "0", 0.5}, {592, "-100", 0.0}, {592, "100", 1.0}, {592, "-150", 0.0}, {592, "150", 1.0},
      {592, "wide", ignored},
      // K, envelope sustain.
      {578, "-6", db(-6.0)}, {578, "0", 1.0}, {578, "1", 1.0}, {578, "-200", db(-200.0)}, {578, "dB", ignored},
      // L, IR gain over -50..50 dB, on the IR Edit page and the mixer.
      {582, "0", 0.5}, {582, "25", 0.75}, {582, "0.5", 0.505}, {582, "-25", 0.25}, {582, "50", 1.0},
      {582, "60", 1.0}, {582, "-50", 0.0}, {582, "-60", 0.0}, {595, "-10", 0.4}, {594, "gain", ignored},
      // N, master gain over -30..30 dB.
      {596, "10", 0.5 + 10.0 / 60.0}, {596, "0", 0.5}, {596, "30", 1.0}, {596, "40", 1.0}, {596, "-30", 0.0},
      {596, "-40", 0.0}, {596, "max", ignored},
      // P, additive noise: u = 0.5 * 10^(t/20), 0 below 0.01, ignored above 1.
      {636, "0", 0.5}, {636, "6", 0.5 * db(6.0)}, {636, "-30", 0.5 * db(-30.0)}, {636, "-40", 0.0},
      {652, "6.02", 0.5 * db(6.02)}, {652, "7", ignored}, {652, "hiss", ignored},
      // Q, EQ frequency: below 20 the number is kHz; the filter keeps 20 Hz .. 22050 Hz.
      {627, "250", unity_of_frequency(250.0, top)}, {627, "2.5", unity_of_frequency(2500.0, top)},
      {627, "20", unity_of_frequency(20.0, top)}, {627, "22050", 1.0}, {627, "30000", 1.0},
      {627, "-5", unity_of_frequency(20.0, top)}, {627, "kHz", ignored},
      // R, EQ gain: the filter keeps -20..20 dB.
      {606, "6", unity_of_gain(6.0)}, {606, "0", 0.5}, {606, "20", 1.0}, {606, "-20", 0.0}, {606, "25", 1.0},
      {606, "-30", 0.0}, {606, "up", ignored},
      // S, EQ Q: 0.1 .. 10 on the control; outside 0..10 the filter takes Q 1; below 0.1 the lowest Q.
      {616, "1", 0.5}, {616, "2", unity_of_q(2.0)}, {616, "10", 1.0}, {616, "0.1", 0.0}, {616, "0.05", 0.0},
      {616, "20", 0.5}, {616, "0", 0.5}, {616, "Q = 2", ignored},
      // T, frequency-modulation depth of post band 1: four times the typed depth halved twice.
      {747, "200", unity_of_frequency(400.0, top)}, {747, "0", 0.0}, {747, "0.005", 0.0},
      {747, "10", unity_of_frequency(top / 2.0, top)}, {747, "15", unity_of_frequency(top / 2.0, top)},
      {747, "-1", 0.0}, {747, "wobble", ignored},
      // U, gain-modulation depth: 0..20 dB; beyond 20 the filter turns it off; a negative depth is none.
      {744, "6", 0.3}, {744, "0", 0.0}, {744, "20", 1.0}, {744, "25", 0.0}, {744, "-6", 0.0}, {744, "deep", ignored},
      // V, balance: the side letter second or third, 0..50; anything else centres.
      {602, "20L", 0.3}, {604, "5r", 0.55}, {602, "50L", 0.0}, {602, "50R", 1.0}, {602, "0L", 0.5},
      {602, "12.5L", 0.5}, {602, "C", 0.5}, {602, "60R", 0.5}, {602, "-5L", 0.5}, {602, "", 0.5},
  };
  entry_context const ctx = context();
  for (value_case const& c : cases) check(c, ctx);
}

TEST(typed_value, a_time_needs_an_ir_to_be_relative_to) {
  entry_context ctx = context();
  ctx.full_length_ms = {0, 0};
  check({573, "0.5", ignored}, ctx);  // nothing loaded: nothing to crop
  check({576, "0.25", 0.5}, ctx);     // the edited length still stands
  ctx.edited_length_ms[1] = 1;
  check({837, "0.001", 1.0}, ctx);
  check({837, "0.0005", std::sqrt(0.5)}, ctx);
}

TEST(typed_value, gain_boxes_read_back_over_the_ranges_the_settings_give) {
  entry_context ctx = context();
  ctx.ir_gain = {-20.0f, 10.0f};
  ctx.master_gain = {-60.0f, 12.0f};
  check({582, "5", 0.75}, ctx);
  check({582, "-10", 0.25}, ctx);
  check({582, "12", 1.0}, ctx);
  check({596, "6", 0.75}, ctx);  // the engine applies the master gain over the same range the box shows
  check({596, "-30", 0.25}, ctx);
}

TEST(typed_value, filter_limit_lets_frequencies_reach_half_the_rate) {
  entry_context ctx = context();
  ctx.engine.internal_rate = 96000;
  check({627, "30000", 1.0}, ctx);  // capped at 22050 Hz
  ctx.engine.host_rate_dependent = true;
  check({627, "30000", unity_of_frequency(30000.0, 48000.0)}, ctx);
  check({627, "60000", 1.0}, ctx);
  ctx.engine.internal_rate = 32000;
  ctx.engine.host_rate_dependent = false;
  check({627, "20000", 1.0}, ctx);  // never above half the rate
}

TEST(typed_value, text_that_is_no_finite_number_never_sets_a_value) {
  entry_context const ctx = context();
  // A clamping kind of each family: none of these may clamp to an end.
  for (int tag : {785, 779, 575, 592, 582, 596, 627, 606, 616, 747, 744, 636, 573, 572, 597, 786, 601, 578})
    for (char const* text : {"nan", "NaN", "-nan", "inf", "-inf", "infinity", "-INF", "1e39", "-1e39", "1e400", "",
                             "   ", "-", "+", ".", "e5", "+-1", "--1", "x1"})
      check({tag, text, ignored}, ctx);
  // The balance centres on them.
  for (char const* text : {"nanL", "infR", "1e39L"}) check({602, text, 0.5}, ctx);
}

TEST(typed_value, reads_the_number_a_text_starts_with) {
  struct row {
    char const* text;
    std::optional<float> number;
  };
  row const rows[] = {
      {"0.25", 0.25f}, {" \t0.25", 0.25f}, {"+0.25", 0.25f}, {"-6.0 dB", -6.0f}, {"1.0 kHz", 1.0f},
      {"0.250s", 0.25f}, {"80%", 80.0f}, {"+40%", 40.0f}, {".5", 0.5f}, {"5.", 5.0f}, {"1e-1", 0.1f},
      {"2E2x", 200.0f}, {"1e", 1.0f}, {"0x10", 0.0f}, {"3,5", 3.0f}, {"3.4e38", 3.4e38f}, {"-0", -0.0f},
      {"Q = 2", std::nullopt}, {"±3.5 dB", std::nullopt}, {"dB 3", std::nullopt},
  };
  for (row const& r : rows) {
    std::optional<float> const n = read_typed_number(r.text);
    ASSERT_EQ(n.has_value(), r.number.has_value()) << r.text;
    if (n) {
      EXPECT_FLOAT_EQ(*n, *r.number) << r.text;
    }
  }
  // A text that is not NUL-terminated is read only as far as it goes.
  char const digits[] = {'1', '2', '3'};
  EXPECT_EQ(read_typed_number(std::string_view(digits, 2)), 12.0f);
}

}  // namespace
}  // namespace halvane_events
