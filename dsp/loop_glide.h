// The gains a feedback loop plays and how much of its bound is in, both following the settings without a step.
// A gain that jumped from one block to the next, or a bound that took hold in one pass, left a step in the line
// that every repeat reads out again. A changed setting is reached in a straight line over a few milliseconds,
// exactly at its end; the bound fades in over as long once a glide sets out where either end needs it, and out
// again once the gains stand where the loop is left linear. Gains that stand still are played exactly as set, so
// a steady render does not change.
#pragma once

#include <cstring>
#include <type_traits>

#include "dsp/delay_line_set.h"

namespace halvane_dsp {

constexpr float loop_glide_ms = 5.0f;  // a gain's glide, and the bound's fade

// Samples of a glide at this rate, at least 1.
int loop_glide_samples(int sample_rate);

// Whether a loop at these gains needs the bound: a chorus's one feedback, or a delay's own[0], own[1], across[0],
// across[1] (loop_may_grow).
inline bool loop_needs_bound(float const (&gains)[1]) { return loop_may_grow(gains[0]); }
inline bool loop_needs_bound(float const (&gains)[4]) { return loop_may_grow(gains, gains + 2); }

// The write while the bound is partly in: the plain and the bounded write mixed, `share` of the bounded one.
float faded_loop_write(float plain, float input, float fed, float share);

// How a block's writes run: gains and bound standing still, plain or bounded (most blocks), or on the move.
enum class loop_motion { plain, bounded, moving };

// One loop's gains as played and the share of its bound. A small value type: the audio road copies it into a local
// for a block and back, so that the line writes cannot make the compiler read it again at every sample.
template <int count>
class loop_glide {
 public:
  // Glides and fades last `samples` from now on; the next block starts at the settings.
  void set_span(int samples) {
    span_ = samples > 0 ? samples : 1;
    jump_ = true;
  }
  // The next block starts at the settings without a glide: for emptied lines, where the old gains play nothing.
  void jump() { jump_ = true; }

  // At a block's start: settings that changed since the last block set out a glide from where the gains stand.
  // They are compared bit for bit, so that a NaN setting does not set out again at every block.
  void follow(float const (&settings)[count]) {
    if (!jump_ && std::memcmp(settings, target_, sizeof target_) == 0) return;
    std::memcpy(target_, settings, sizeof target_);
    if (jump_) {
      jump_ = false;
      left_ = 0;
      std::memcpy(gain_, target_, sizeof gain_);
      bound_ = bound_to_ = loop_needs_bound(gain_) ? span_ : 0;
      return;
    }
    for (int k = 0; k < count; ++k) step_[k] = (target_[k] - gain_[k]) / static_cast<float>(span_);
    left_ = span_;
    // The gains move in a straight line, and the rule's sums of magnitudes are largest at one of its ends.
    bound_to_ = loop_needs_bound(gain_) || loop_needs_bound(target_) ? span_ : 0;
  }

  // At a block's start, after follow(): how its frames run (a block that sets out moving runs to its end so).
  loop_motion motion() const {
    if (left_ > 0 || bound_ != bound_to_) return loop_motion::moving;
    return bound_ == 0 ? loop_motion::plain : loop_motion::bounded;
  }

  float operator[](int k) const { return gain_[k]; }

  // What to write into a line in a block of this motion, as loop_write, with as much of the bound as is in.
  template <loop_motion motion>
  float write(float plain, float input, float fed) const {
    if constexpr (motion != loop_motion::moving) {
      return loop_write(plain, input, fed, motion == loop_motion::bounded);
    } else {
      if (bound_ == 0) return loop_write(plain, input, fed, false);
      if (bound_ == span_) return loop_write(plain, input, fed, true);
      return faded_loop_write(plain, input, fed, static_cast<float>(bound_) / static_cast<float>(span_));
    }
  }

  // One sample on; nothing moves in a block that stands still.
  template <loop_motion motion>
  void advance() {
    if constexpr (motion == loop_motion::moving) {
      if (left_ > 0) glide();
      if (bound_ != bound_to_) bound_ += bound_ < bound_to_ ? 1 : -1;
    }
  }

 private:
  void glide() {
    if (--left_ > 0) {
      for (int k = 0; k < count; ++k) gain_[k] += step_[k];
      return;
    }
    std::memcpy(gain_, target_, sizeof gain_);  // exactly, not an endless approach
    bound_to_ = loop_needs_bound(gain_) ? span_ : 0;
  }

  float gain_[count] = {};    // as played this sample
  float target_[count] = {};  // the settings the gains glide to
  float step_[count] = {};    // per sample, while gliding
  int left_ = 0;              // samples of the glide to go
  int span_ = 1;              // samples of a glide or fade
  int bound_ = 0;             // 0 plain .. span_ bounded
  int bound_to_ = 0;          // where the fade goes
  bool jump_ = true;          // the next block takes the settings as they are
};

// Calls run(motion) with the block's motion as a constant (std::integral_constant), so that the frames of a block
// whose gains stand still run with nothing of the glide in them.
template <int count, class Run>
void run_in_motion(loop_glide<count> const& glide, Run&& run) {
  switch (glide.motion()) {
    case loop_motion::plain: run(std::integral_constant<loop_motion, loop_motion::plain>{}); break;
    case loop_motion::bounded: run(std::integral_constant<loop_motion, loop_motion::bounded>{}); break;
    case loop_motion::moving: run(std::integral_constant<loop_motion, loop_motion::moving>{}); break;
  }
}

}  // namespace halvane_dsp
