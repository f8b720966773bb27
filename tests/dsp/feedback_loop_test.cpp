// The feedback loops of the modulated delays (stereo delay, pitch modulation, chorus): exact at any level where the
// settings bound the loop's level (every line takes back less than 1 in all), bounded elsewhere, and rid of a value
// that is not finite once it has passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "dsp/chorus.h"
#include "dsp/pitch_mod.h"
#include "dsp/stereo_delay.h"
#include "tests/dsp/delay_test_support.h"
#include "tests/support/test_support.h"

namespace {

using delay_testing::run;
using halvane_dsp::chorus;
using halvane_dsp::loop_ceiling;
using halvane_dsp::pitch_mod;
using halvane_dsp::stereo_delay;

constexpr int fs = 10000;
constexpr int block = 400;
constexpr float plus_12_dbfs = 3.98107f;

// The input as the effect sees it: the anti-denormal offset on the first sample of every block.
float offset_input(std::vector<float> const& x, int n) {
  return n % block == 0 ? float(double(x[n]) + 1.2128485e-10) : x[n];
}

// The loop in single precision, term by term in the order the modulated delay sums it, over plain histories
// instead of rings: with the modulation off the delay is D samples, the all-pass joins the samples di - 2 and
// di - 1 back, and both feedback taps lie Dint - 1 back in the line they read.
struct plain_loop {
  std::vector<float> v[2], y[2];
  float max_fed = 0.0f;
  float at(int c, int n, int k) const { return n - k >= 0 ? v[c][n - k] : 0.0f; }
};

// Loops whose lines take back 0.5 and 0.4 in all sum exactly as the plain loop at any level: near full scale, and far
// above it, where the fed-back signal passes the knee that bounds the other loops.
struct level_row {
  float scale;     // of noise in [-1, 1)
  float fed_from;  // the loudest fed-back value reaches at least this
};
constexpr level_row levels[] = {{1.4f, 0.8f}, {64.0f, 30.0f}};

TEST(FeedbackLoop, StereoDelayWhoseEchoDiesAwayIsThePlainLoop) {
  int const frames = 6000;
  float const delay_ms[2] = {10.0f, 7.35f}, fb[2] = {0.25f, 0.2f}, fo[2] = {0.2f, 0.25f}, dry[2] = {0.7f, 1.0f},
              wet[2] = {0.9f, 0.6f};
  for (level_row const& level : levels) {
    SCOPED_TRACE(level.scale);
    stereo_delay d(fs);
    for (int c = 0; c < 2; ++c) {
      d.set_delay_ms(delay_ms[c], c);
      d.set_delay_mod_rate_hz(1.0f, c);
      d.set_feedback(fb[c], c);
      d.set_feedback_opposite(fo[c], c);
      d.set_dry(dry[c], c);
      d.set_wet(wet[c], c);
    }
    std::vector<float> x[2] = {testing_support::noise(frames, 40), testing_support::noise(frames, 41)};
    for (auto& ch : x)
      for (float& s : ch) s *= level.scale;
    auto l = x[0], r = x[1];
    run(d, l, r, block);

    plain_loop p;
    float eta[2];
    int di[2];
    for (int c = 0; c < 2; ++c) {
      float const D = float(double(delay_ms[c]) / 1000.0 * fs);
      di[c] = int(D);
      float const f = D - float(di[c]);
      eta[c] = float((1.0 - f) / (1.0 + f));
    }
    for (int n = 0; n < frames; ++n) {
      float tap[2];
      for (int c = 0; c < 2; ++c) tap[c] = p.at(c, n, di[c] - 1);
      for (int c = 0; c < 2; ++c) {
        float const own = fb[c] * tap[c], across = fo[1 - c] * tap[1 - c];
        p.max_fed = std::max(p.max_fed, std::fabs(own + across));
        p.v[c].push_back(offset_input(x[c], n) + own + across);
      }
      for (int c = 0; c < 2; ++c) {
        float const prev = n ? p.y[c][n - 1] : 0.0f;
        p.y[c].push_back(eta[c] * p.at(c, n, di[c] - 2) + p.at(c, n, di[c] - 1) - eta[c] * prev);
        float const want = dry[c] * offset_input(x[c], n) + wet[c] * p.y[c][n];
        ASSERT_EQ(c ? r[n] : l[n], want) << "channel " << c << ", frame " << n;
      }
    }
    EXPECT_GT(p.max_fed, level.fed_from);
  }
}

// The chorus likewise, with its subtracted feedback; at width 0 its cross-channel signal adds nothing.
TEST(FeedbackLoop, ChorusWhoseEchoDiesAwayIsThePlainLoop) {
  int const frames = 6000;
  float const delay_ms = 9.0f, feedback = 0.4f, wet = 0.8f, dry = 0.9f;
  for (level_row const& level : levels) {
    SCOPED_TRACE(level.scale);
    chorus ch(2, fs);
    ch.set_delay_ms(delay_ms);
    ch.set_delay_mod_ms(0.0f);
    ch.set_delay_mod_rate_hz(0.1f);
    ch.set_feedback(feedback);
    ch.set_width(0.0f);
    ch.set_wet(wet);
    ch.set_dry(dry);
    std::vector<float> x[2] = {testing_support::noise(frames, 42), testing_support::noise(frames, 43)};
    for (auto& c : x)
      for (float& s : c) s *= level.scale;
    auto l = x[0], r = x[1];
    run(ch, l, r, block);

    plain_loop p;
    float const D = float(double(delay_ms) / 1000.0 * fs);
    int const di = int(D);
    float const f = D - float(di), eta = float((1.0 - f) / (1.0 + f));
    for (int n = 0; n < frames; ++n) {
      for (int c = 0; c < 2; ++c) {
        float const fed = feedback * p.at(c, n, di - 1);
        p.max_fed = std::max(p.max_fed, std::fabs(fed));
        float v = offset_input(x[c], n) - fed;
        p.v[c].push_back((v + 1e-18f) + -1e-18f);
        float const prev = n ? p.y[c][n - 1] : 0.0f;
        p.y[c].push_back(eta * p.at(c, n, di - 2) + p.at(c, n, di - 1) - eta * prev);
        ASSERT_EQ(c ? r[n] : l[n], dry * offset_input(x[c], n) + wet * p.y[c][n])
            << "channel " << c << ", frame " << n;
      }
    }
    EXPECT_GT(p.max_fed, level.fed_from);
  }
}

// One modulated delay under test: what it is, and how it processes a stereo pair in blocks.
struct loop_case {
  std::string name;
  std::function<void(std::vector<float>&, std::vector<float>&)> process;
  std::function<std::vector<float const*>()> memories;  // every line and all-pass memory, for a look afterwards
  std::function<int()> memory_length;                   // samples in each line
  std::function<std::vector<float const*>()> filters;   // the memories of its filters (6 values each)
};

template <class Effect>
loop_case case_of(std::string name, std::shared_ptr<Effect> e) {
  return {std::move(name), [e](std::vector<float>& l, std::vector<float>& r) { run(*e, l, r, block); },
          [e] {
            return std::vector<float const*>{e->lines.delay_line[0], e->lines.delay_line[1], e->lines.feedback_frame};
          },
          [e] { return e->lines.line_length; },
          [e] {
            std::vector<float const*> filters;
            if constexpr (std::is_same_v<Effect, chorus>)
              for (auto const& f : e->cross_highpass) filters.push_back(f->state);
            return filters;
          }};
}

// The stereo delay as the engine sets its master delay: 500 ms, slow modulation, cross feedback 0.40 and 0.45.
std::shared_ptr<stereo_delay> engine_delay(float feedback) {
  auto d = std::make_shared<stereo_delay>(fs);
  float const depth[2] = {0.05f, 0.1f}, rate[2] = {0.4f, 0.3f}, across[2] = {0.40f, 0.45f};
  for (int c = 0; c < 2; ++c) {
    d->set_delay_ms(500.0f, c);
    d->set_delay_mod_ms_unity(depth[c], c);
    d->set_delay_mod_rate_hz_unity(rate[c], c);
    d->set_feedback(feedback, c);
    d->set_feedback_opposite(across[c], c);
    d->set_wet(1.0f, c);
  }
  return d;
}

// A stereo delay at every knob's top: feedback, cross feedback and wet 1, the deepest and fastest modulation.
std::shared_ptr<stereo_delay> delay_at_the_top() {
  auto d = engine_delay(1.0f);
  for (int c = 0; c < 2; ++c) {
    d->set_delay_ms(50.0f, c);
    d->set_feedback_opposite(1.0f, c);
    d->set_delay_mod_ms_unity(1.0f, c);
    d->set_delay_mod_rate_hz_unity(1.0f, c);
  }
  return d;
}

// The left line fed fully into the right one and nothing back, 18 ms each, with the same feedback on both sides: both
// eigenvalues of the loop are that feedback, so the echo dies away, but the right line's first rises tens of dB.
std::shared_ptr<stereo_delay> fed_across(float feedback) {
  auto d = engine_delay(feedback);
  for (int c = 0; c < 2; ++c) {
    d->set_delay_ms(18.0f, c);
    d->set_feedback_opposite(c == 0 ? 1.0f : 0.0f, c);
  }
  return d;
}

// The engine's pitch unit (wet only, 1 ms swung by 1 ms at 0.7 Hz), here with feedback as well.
std::shared_ptr<pitch_mod> pitch_unit(float feedback) {
  auto p = std::make_shared<pitch_mod>(fs);
  for (int c = 0; c < 2; ++c) {
    p->set_width(0.0f, c);
    p->set_feedback(feedback, c);
    p->set_feedback_opposite(feedback, c);
    p->set_wet(1.0f, c);
    p->set_dry(0.0f, c);
    p->set_delay_ms(1.0f, c);
    p->set_delay_mod_ms(1.0f, c);
    p->set_delay_mod_rate_hz(0.7f, c);
  }
  return p;
}

// A chorus at 10 ms without modulation and the given feedback (the engine's width, wet and dry otherwise).
std::shared_ptr<chorus> steady_chorus(float feedback) {
  auto c = std::make_shared<chorus>(2, fs);
  c->set_delay_ms(10.0f);
  c->set_delay_mod_ms(0.0f);
  c->set_delay_mod_rate_hz(0.1f);
  c->set_feedback(feedback);
  c->set_wet(0.8f);
  return c;
}

float peak_of(std::vector<float> const& v, std::size_t from = 0) {
  float peak = 0.0f;
  for (std::size_t n = from; n < v.size(); ++n) peak = std::max(peak, std::isfinite(v[n]) ? std::fabs(v[n]) : INFINITY);
  return peak;
}

// Loops whose gain passes 1 settle as a tape delay does when it self-oscillates: what they write back stays
// within the ceiling above their input, and the echo stays below +12 dBFS however long it rings. A chorus at
// feedback 1 fed a tone on its resonance (half the rate: the tap 99 frames back is in antiphase) grows too. A loop
// whose echo dies away after rising far is bounded alike (left linear, it rose far above +12 dBFS).
TEST(FeedbackLoop, LoopsThatWouldGrowSettle) {
  constexpr int seconds = 20, frames = seconds * fs;
  auto burst = testing_support::noise(fs / 5, 44);
  std::vector<float> struck(frames, 0.0f), resonant(frames);
  for (std::size_t n = 0; n < burst.size(); ++n) struck[n] = 0.5f * burst[n];
  for (int n = 0; n < frames; ++n) resonant[n] = n % 2 ? -0.5f : 0.5f;
  // Read at the fastest modulation, the all-pass interpolation alone peaks at about three times the level of
  // its line (as it did before any bound): there only the line's bound is promised.
  struct row {
    loop_case effect;
    std::vector<float> const& input;
    float output_limit;
    bool rings_on = true;  // false: the echo dies away within the render
  } const rows[] = {
      {case_of("stereo delay at feedback 1", engine_delay(1.0f)), struck, plus_12_dbfs},
      {case_of("stereo delay at feedback 0.75", engine_delay(0.75f)), struck, plus_12_dbfs},
      {case_of("stereo delay at every knob's top", delay_at_the_top()), struck, INFINITY},
      {case_of("pitch unit feeding back", pitch_unit(0.9f)), struck, plus_12_dbfs},
      {case_of("chorus at feedback 1 on its resonance", steady_chorus(1.0f)), resonant, plus_12_dbfs},
      {case_of("stereo delay fed fully across at feedback 0.99", fed_across(0.99f)), struck, plus_12_dbfs, false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.effect.name);
    auto l = r.input, right = r.input;
    r.effect.process(l, right);
    EXPECT_LT(std::max(peak_of(l), peak_of(right)), r.output_limit);
    if (r.rings_on) {
      EXPECT_GT(peak_of(l, frames - fs), 0.3f) << "still sounding at the end";
    }
    float line_peak = 0.0f;
    std::vector<float const*> const memories = r.effect.memories();
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < r.effect.memory_length(); ++k) line_peak = std::max(line_peak, std::fabs(memories[c][k]));
    EXPECT_LE(line_peak, peak_of(r.input) + loop_ceiling);
  }
}

// Where the settings bound the loop's level, it is linear at any level, as a full-scale tone shows: the same
// tone at 1/128 (a power of two, so every product scales exactly) gives 1/128 of the output, up to the rounding
// that the anti-denormal offsets change (below -100 dB; a bound on the loop was off by -30 dB or more). The delays
// at the engine's cross feedback build a steady tone up well above full scale.
TEST(FeedbackLoop, EchoesThatDieAwayAreLinearAtAnyLevel) {
  constexpr int frames = 4 * fs;
  struct row {
    char const* name;
    std::function<loop_case()> make;
  } const rows[] = {
      {"stereo delay at feedback 0.3", [] { return case_of("", engine_delay(0.3f)); }},
      {"stereo delay at feedback 0.5", [] { return case_of("", engine_delay(0.5f)); }},
      {"chorus at feedback 0.5", [] { return case_of("", steady_chorus(0.5f)); }},
      {"chorus at feedback 0.8", [] { return case_of("", steady_chorus(0.8f)); }},
      {"pitch unit feeding back at 0.45", [] { return case_of("", pitch_unit(0.45f)); }},
  };
  for (double hz : {1000.0, 100.0}) {
    std::vector<float> loud(frames), quiet(frames);
    for (int n = 0; n < frames; ++n) {
      loud[n] = float(std::sin(2.0 * M_PI * hz * n / fs));
      quiet[n] = loud[n] / 128.0f;
    }
    for (row const& r : rows) {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(int(hz)) + " Hz");
      auto loud_l = loud, loud_r = loud, quiet_l = quiet, quiet_r = quiet;
      r.make().process(loud_l, loud_r);
      r.make().process(quiet_l, quiet_r);
      float const peak = std::max(peak_of(loud_l), peak_of(loud_r));
      float worst = 0.0f;
      for (int n = 0; n < frames; ++n)
        worst = std::max({worst, std::fabs(loud_l[n] - 128.0f * quiet_l[n]), std::fabs(loud_r[n] - 128.0f * quiet_r[n])});
      EXPECT_LT(worst, 1e-4f * peak) << "peak " << peak;
    }
  }
}

// One sample that is not a finite number (or at the top of the float range) passes through a loop and leaves it
// again: the output is finite once a line's length has gone by, and no line, all-pass memory or filter memory (the
// chorus's cross-channel high-passes) keeps anything that is not finite. Loops with and without feedback.
TEST(FeedbackLoop, ANonFiniteSampleLeavesNoTraceInTheLoop) {
  float const bad_values[] = {NAN, INFINITY, -INFINITY, FLT_MAX, -FLT_MAX};
  for (float bad : bad_values) {
    loop_case const effects[] = {
        case_of("stereo delay at the engine's settings", engine_delay(0.0f)),
        case_of("stereo delay at feedback 0.5", engine_delay(0.5f)),
        case_of("pitch unit", pitch_unit(0.0f)),
        case_of("chorus", steady_chorus(0.7f)),
    };
    for (loop_case const& e : effects) {
      SCOPED_TRACE(e.name + " given " + std::to_string(bad));
      int const hit = 1234, frames = hit + e.memory_length() + 3 * fs;
      auto l = testing_support::noise(frames, 45), r = testing_support::noise(frames, 46);
      for (float& s : l) s *= 0.25f;
      for (float& s : r) s *= 0.25f;
      l[hit] = bad;
      e.process(l, r);
      std::size_t const clear = hit + e.memory_length() + 10;
      EXPECT_TRUE(std::isfinite(peak_of(l, clear)) && std::isfinite(peak_of(r, clear)));
      EXPECT_GT(peak_of(l, clear), 0.01f) << "sounding again";
      std::vector<float const*> const memories = e.memories();
      int kept = 0;
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < e.memory_length(); ++k) kept += !std::isfinite(memories[c][k]);
      EXPECT_EQ(kept, 0) << "samples in the lines";
      EXPECT_TRUE(std::isfinite(memories[2][0]) && std::isfinite(memories[2][1])) << "all-pass memories";
      for (float const* filter : e.filters())
        EXPECT_TRUE(std::all_of(filter, filter + 6, [](float m) { return std::isfinite(m); })) << "filter memory";
    }
  }
}

}  // namespace
