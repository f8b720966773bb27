// The feedback loops' gains follow a move without a step: they glide to the new settings in a straight line over
// loop_glide_ms and arrive exactly, the bound fades in and out where a move crosses the loop rule's line, and lines
// that were emptied start at the settings.
#include "dsp/loop_glide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/chorus.h"
#include "dsp/stereo_delay.h"
#include "tests/dsp/delay_test_support.h"
#include "tests/support/test_support.h"

namespace {

using halvane_dsp::chorus;
using halvane_dsp::loop_glide_ms;
using halvane_dsp::stereo_delay;

constexpr float plus_12_dbfs = 3.98107f;

// A loop's gains: each line's own feedback, and the cross feedback it sends. A chorus takes own[0] alone.
struct gains {
  float own[2];
  float across[2];
};

// One effect with a feedback loop: how it processes a stereo pair in blocks, and how its gains are set.
struct loop_effect {
  std::function<void(std::vector<float>&, std::vector<float>&, int)> process;
  std::function<void(gains const&)> set;
};

// A stereo delay without modulation, dry 0.
loop_effect stereo_delay_at(int fs, float delay_ms_l, float delay_ms_r) {
  auto d = std::make_shared<stereo_delay>(fs);
  float const delay_ms[2] = {delay_ms_l, delay_ms_r};
  for (int c = 0; c < 2; ++c) {
    d->set_delay_ms(delay_ms[c], c);
    d->set_delay_mod_rate_hz(1.0f, c);
    d->set_dry(0.0f, c);
  }
  return {[d](std::vector<float>& l, std::vector<float>& r, int block) { delay_testing::run(*d, l, r, block); },
          [d](gains const& g) {
            for (int c = 0; c < 2; ++c) {
              d->set_feedback(g.own[c], c);
              d->set_feedback_opposite(g.across[c], c);
            }
          }};
}

// A chorus at 9.01 ms (not a whole number of samples, where the all-pass would never forget) without modulation or
// cross-channel signal (width 0), wet only.
loop_effect chorus_at(int fs) {
  auto ch = std::make_shared<chorus>(2, fs);
  ch->set_delay_ms(9.01f);
  ch->set_delay_mod_ms(0.0f);
  ch->set_delay_mod_rate_hz(0.1f);
  ch->set_width(0.0f);
  ch->set_wet(0.8f);
  ch->set_dry(0.0f);
  return {[ch](std::vector<float>& l, std::vector<float>& r, int block) { delay_testing::run(*ch, l, r, block); },
          [ch](gains const& g) { ch->set_feedback(g.own[0]); }};
}

// `left` and `right` through `effect`, its gains set to each of `moves` in turn, each taking hold at its frame (the
// first at frame 0), in blocks of `block` that end where a move lands, as a host's blocks end where it changes a
// control. The output interleaved.
struct move {
  int frame;
  gains to;
};
std::vector<float> played(loop_effect const& effect, std::vector<float> const& left, std::vector<float> const& right,
                          std::vector<move> const& moves, int block) {
  std::vector<float> out;
  for (std::size_t m = 0; m < moves.size(); ++m) {
    effect.set(moves[m].to);
    auto const from = std::ptrdiff_t(moves[m].frame);
    auto const end = std::ptrdiff_t(m + 1 < moves.size() ? std::size_t(moves[m + 1].frame) : left.size());
    std::vector<float> l(left.begin() + from, left.begin() + end), r(right.begin() + from, right.begin() + end);
    effect.process(l, r, block);
    for (std::size_t n = 0; n < l.size(); ++n) out.insert(out.end(), {l[n], r[n]});
  }
  return out;
}

float largest_step(std::vector<float> const& v, std::size_t from, std::size_t to) {
  float step = 0.0f;
  for (std::size_t n = from; n < to; ++n) step = std::max(step, std::fabs(v[n] - v[n - 1]));
  return step;
}

// Moved gains glide alike in blocks of any size, and, the glide over, play exactly as gains that never moved: after
// a move within the linear side, and after a move across the loop rule's line and back, at +6 dBFS so that the bound
// acts while it is in. The loops' histories differ, but their sums of 0.8 forget them, until a moved loop and an
// unmoved one hold the same bits, as they do only if the gains arrived exactly and the bound has faded out.
TEST(LoopGlide, MovedGainsGlideAlikeInAnyBlocksAndArriveExactly) {
  constexpr int fs = 48000, frames = 2 * fs, first = fs / 5, second = fs * 3 / 10;
  auto input = testing_support::noise(frames, 51);
  for (float& s : input) s *= 2.0f;
  gains const settled = {{0.4f, 0.35f}, {0.45f, 0.4f}};
  struct row {
    char const* name;
    std::function<loop_effect()> make;
    std::vector<move> moves;  // the gains from frame 0, then the moves
  } const rows[] = {
      {"stereo delay, feedback", [] { return stereo_delay_at(fs, 2.01f, 1.51f); },
       {{0, {{0.1f, 0.05f}, {0.45f, 0.4f}}}, {first, settled}}},
      {"stereo delay, cross feedback", [] { return stereo_delay_at(fs, 2.01f, 1.51f); },
       {{0, {{0.4f, 0.35f}, {0.0f, 0.1f}}}, {first, settled}}},
      {"stereo delay, across the line and back", [] { return stereo_delay_at(fs, 2.01f, 1.51f); },
       {{0, settled}, {first, {{0.7f, 0.35f}, {0.45f, 0.7f}}}, {second, settled}}},
      {"chorus", [] { return chorus_at(fs); }, {{0, {{0.1f}, {}}}, {first, {{0.8f}, {}}}}},
      {"chorus, across the line and back", [] { return chorus_at(fs); },
       {{0, {{0.8f}, {}}}, {first, {{1.0f}, {}}}, {second, {{0.8f}, {}}}}},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<float> first_split;
    for (int block : {512, 511, 3, 1}) {
      SCOPED_TRACE("blocks of " + std::to_string(block));
      std::vector<float> const moved = played(r.make(), input, input, r.moves, block);
      std::vector<float> const unmoved = played(r.make(), input, input, {{0, r.moves.back().to}}, block);
      ASSERT_EQ(moved.size(), unmoved.size());
      std::size_t const tail = moved.size() - 2 * fs / 5;  // the last 0.2 s, stereo
      EXPECT_NE(std::memcmp(&moved[2 * first], &unmoved[2 * first], sizeof(float) * fs / 10), 0) << "the move plays";
      EXPECT_EQ(std::memcmp(&moved[tail], &unmoved[tail], sizeof(float) * (moved.size() - tail)), 0)
          << "settled exactly";
      // Blocks start with the anti-denormal offset, so splits differ in the rounding alone.
      if (first_split.empty()) first_split = moved;
      float worst = 0.0f, peak = 0.0f;
      for (std::size_t n = 0; n < moved.size(); ++n) {
        worst = std::max(worst, std::fabs(moved[n] - first_split[n]));
        peak = std::max(peak, std::fabs(first_split[n]));
      }
      EXPECT_LT(worst, 1e-5f * peak) << "as in blocks of 512";
    }
  }
}

// A cross gain's glide, heard alone: line 0 holds a steady 1 and feeds only line 1, which holds nothing but what it
// is sent, so channel 1 plays the cross gain itself, a delay time late. A move from 0.2 to 0.6 passes in a straight
// line over loop_glide_ms, give or take the few samples the all-pass (coefficient about 1/3) lags and settles.
TEST(LoopGlide, ACrossGainGlidesInAStraightLineOverAFewMilliseconds) {
  constexpr int fs = 48000, frames = fs / 10, at = fs / 20;
  loop_effect const d = stereo_delay_at(fs, 1.0104167f, 1.0104167f);  // 48.5 samples
  std::vector<float> const ones(frames, 1.0f), silence(frames, 0.0f);
  std::vector<float> const out = played(d, ones, silence, {{0, {{0, 0}, {0.2f, 0}}}, {at, {{0, 0}, {0.6f, 0}}}}, 256);
  auto right = [&](int n) { return out[2 * std::size_t(n) + 1]; };
  ASSERT_NEAR(right(at - 1), 0.2f, 1e-4f);
  int start = -1, end = -1;
  for (int n = at; n < frames; ++n) {
    if (start < 0 && std::fabs(right(n) - 0.2f) > 1e-4f) start = n;
    if (std::fabs(right(n) - 0.6f) > 1e-4f) end = n;
  }
  float const span = loop_glide_ms * fs / 1000.0f;
  ASSERT_GT(start, at);
  EXPECT_NEAR(float(end - start), span, 8.0f) << "from frame " << start;
  for (int n = start + 8; n < start + int(span) - 8; ++n)
    ASSERT_NEAR(right(n), 0.2f + 0.4f * float(n - start) / span, 0.005f) << "frame " << n;
}

// A steady full-scale input (a DC level faded in over 10 ms) held in a loop at its steady level, so that whatever
// moves in the output is the loop's doing: a large move of the gains, and a move across the loop rule's line (each
// line's sum 0.95 to 1.05 at the engine's cross feedback, where the line holds +26 dBFS and the bound brings it
// down to a tenth). The output passes from one level to the other with no step larger than the whole change over
// half of loop_glide_ms (gains that jumped, or a bound that took hold in one pass, made the whole change in one
// step); the loop that now grows settles below +12 dBFS.
TEST(LoopGlide, MovesMakeNoStep) {
  constexpr int fs = 48000, at = 3 * fs, frames = 4 * fs, onset = fs / 100;
  std::vector<float> level(frames, 1.0f);
  for (int n = 0; n < onset; ++n) level[n] = float(0.5 - 0.5 * std::cos(M_PI * n / onset));
  float const span = loop_glide_ms * fs / 1000.0f;
  auto delay = [] { return stereo_delay_at(fs, 10.01f, 7.51f); };
  struct row {
    char const* name;
    std::function<loop_effect()> make;
    gains from, to;
    bool grows;
  } const rows[] = {
      {"stereo delay, feedback 0.4 to 0", delay, {{0.4f, 0.4f}, {0.4f, 0.45f}}, {{0, 0}, {0.4f, 0.45f}}, false},
      {"stereo delay, cross feedback to 0", delay, {{0.4f, 0.4f}, {0.4f, 0.45f}}, {{0.4f, 0.4f}, {0, 0}}, false},
      {"stereo delay, feedback 0.5 to 0.6", delay, {{0.5f, 0.5f}, {0.4f, 0.45f}}, {{0.6f, 0.6f}, {0.4f, 0.45f}},
       true},
      {"chorus, feedback 0.9 to 0", [] { return chorus_at(fs); }, {{0.9f}, {}}, {{0}, {}}, false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<float> const out = played(r.make(), level, level, {{0, r.from}, {at, r.to}}, 256);
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(c ? "right" : "left");
      std::vector<float> y(frames);
      for (int n = 0; n < frames; ++n) y[n] = out[2 * std::size_t(n) + std::size_t(c)];
      auto const [low, high] = std::minmax_element(y.begin() + at - 1, y.end());
      float const change = *high - *low;
      ASSERT_GT(change, 0.1f) << "the move plays";
      ASSERT_LT(largest_step(y, at - fs, at), 1e-4f * change) << "steady before the move";
      EXPECT_LE(largest_step(y, at, frames), change / (span / 2)) << "of a change of " << change;
      if (r.grows) {
        float loudest = 0.0f;
        for (int n = frames - fs / 2; n < frames; ++n) loudest = std::max(loudest, std::fabs(y[n]));
        EXPECT_LT(loudest, plus_12_dbfs);
      }
    }
  }
}

// Lines that were emptied (a channel switched, or the engine's silencing) start at the settings, not gliding from the
// gains before: the next block plays exactly as a new delay with those settings, whether they were set before
// the lines were emptied or after. The modulation is off, so the LFOs the delay kept do not count.
TEST(LoopGlide, EmptiedLinesStartAtTheSettings) {
  constexpr int fs = 48000, frames = fs / 10;
  gains const old_gains = {{0.1f, 0.1f}, {0.0f, 0.0f}}, new_gains = {{0.6f, 0.3f}, {0.3f, 0.45f}};
  auto delay = [](stereo_delay& d, gains const& g) {
    for (int c = 0; c < 2; ++c) {
      d.set_delay_ms(2.01f, c);
      d.set_delay_mod_rate_hz(1.0f, c);
      d.set_feedback(g.own[c], c);
      d.set_feedback_opposite(g.across[c], c);
    }
  };
  struct row {
    char const* name;
    std::function<void(stereo_delay&)> empty;
    bool settings_first;
  } const rows[] = {
      {"channel 0 switched off, settings before", [](stereo_delay& d) { d.set_toggle_unity(0.0f, 0); }, true},
      {"channel 0 switched off, settings after", [](stereo_delay& d) { d.set_toggle_unity(0.0f, 0); }, false},
      {"lines silenced, settings before", [](stereo_delay& d) { d.silence_delay_lines(); }, true},
      {"lines silenced, settings after", [](stereo_delay& d) { d.silence_delay_lines(); }, false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    stereo_delay used(fs), fresh(fs);
    delay(used, old_gains);
    auto l = testing_support::noise(frames, 52), r0 = testing_support::noise(frames, 53);
    delay_testing::run(used, l, r0, 256);
    if (r.settings_first) delay(used, new_gains);
    r.empty(used);
    if (!r.settings_first) delay(used, new_gains);
    delay(fresh, new_gains);
    r.empty(fresh);
    std::vector<float> got[2] = {testing_support::noise(frames, 54), testing_support::noise(frames, 55)};
    std::vector<float> want[2] = {got[0], got[1]};
    delay_testing::run(used, got[0], got[1], 256);
    delay_testing::run(fresh, want[0], want[1], 256);
    EXPECT_EQ(got[0], want[0]);
    EXPECT_EQ(got[1], want[1]);
  }
}

}  // namespace
