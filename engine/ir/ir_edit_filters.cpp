// The editing operations that run the IR through biquad filters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "dsp/biquad_filter.h"
#include "engine/ir/ir_edit.h"
#include "kits/dsp/gaussian.h"
#include "kits/dsp/memory.h"
#include "kits/dsp/parallel.h"
#include "kits/dsp/vector.h"
#include "platform/win_threads.h"

namespace {

using aligned_buffer = dspkit::aligned_float_buffer;

// The coefficients are computed last, once all the settings they depend on are in place.
void set_up(halvane_dsp::biquad_filter& f, int mode, float f0, float q, float rate, float max_f0) {
  f.set_toggle(1.0f);
  f.set_freq_fs(rate);
  f.set_freq_max_f0(max_f0);
  f.set_mode(mode);
  f.set_freq_f0(f0);
  f.set_q(q);
  f.compute_coeffs();
}

}  // namespace

void multichannel_width(float** set, int channels, int length, float width, float rate) {
  if (channels != 2 && channels != 4) return;
  // Maps width from 0..1 to -1..1: 0.25 gives -0.5, narrower, and 0.75 gives 0.5, wider. Within
  // 0.01 of the centre neither branch runs and the IR stays bit for bit the same.
  float const x = static_cast<float>(2.0 * (static_cast<double>(width) - 0.5));
  if (x < -0.01f) {
    float const k = -x;
    for (int p = 0; p < channels; p += 2) {
      float* l = set[p];
      float* r = set[p + 1];
      for (int i = 0; i < length; ++i) {
        // The middle is taken before either side is overwritten, so both blend towards the same
        // value. With l = 1, r = 0 and k = 0.5 they become 0.75 and 0.25; at k = 1 both equal the
        // middle.
        float const mid = (l[i] + r[i]) / 2.0f;
        l[i] = (1.0f - k) * l[i] + k * mid;
        r[i] = (1.0f - k) * r[i] + k * mid;
      }
    }
    return;
  }
  if (!(x > 0.01f)) return;

  set_denormals_flush(true);
  // 8 ms in samples, 384 at 48000 Hz. It is both the delay and the block size, and an IR of D + 1
  // samples or fewer is not widened.
  int const D = static_cast<int>(rate * 0.008f);
  if (D < 1 || D + 1 >= length) return;
  halvane_dsp::biquad_filter filters[4];
  aligned_buffer previous[4], work[4];
  // All filters and buffers are ready before the first sample changes, so a failed allocation
  // leaves the IR as it was.
  for (int c = 0; c < channels; ++c) {
    set_up(filters[c], halvane_dsp::biquad_filter::mode_high_pass, 3000.0f, 1.0f, rate, rate / 2.0f);
    previous[c].reset(dspkit::aligned_zeroed_floats(static_cast<std::size_t>(D)));
    if (!previous[c]) throw std::runtime_error("malloc error in widener #1");
    work[c].reset(dspkit::aligned_zeroed_floats(static_cast<std::size_t>(D)));
    if (!work[c]) throw std::runtime_error("malloc error in widener #2");
  }
  // Each block gets the other channel's previous block, so the cross-feed arrives D samples late. The pairs
  // are independent and run side by side.
  int const span = length - D;
  // Cross-feed is added to the first length - D samples: with length 1000 and D = 384 that is one
  // whole block and a last one of 232.
  int const whole = span / D;
  dspkit::for_each_index(channels / 2, [&](int pair) {
    // Set again here because flushing denormals is a mode of the CPU thread, and this body may run
    // on another one.
    set_denormals_flush(true);
    int const L = 2 * pair, R = L + 1;
    for (int b = 0; b <= whole; ++b) {
      int const offset = b * D;
      int const size = b < whole ? D : span % D;
      if (size == 0) continue;
      float* l = set[L] + offset;
      float* r = set[R] + offset;
      // The inverted copies are taken before the next line adds the cross-feed, so only the dry
      // signal is passed on and the feed does not echo back and forth.
      for (int i = 0; i < size; ++i) work[L][i] = -l[i], work[R][i] = -r[i];
      for (int i = 0; i < size; ++i) l[i] += x * previous[R][i], r[i] += x * previous[L][i];
      filters[L].compute_filter_inplace(work[L].get(), size);
      filters[R].compute_filter_inplace(work[R].get(), size);
      dspkit::vec_copy(work[L].get(), previous[L].get(), size);
      dspkit::vec_copy(work[R].get(), previous[R].get(), size);
    }
  });
}

void add_shaped_noise(float** set, int length, int channels, float amount, float dry_gain, int seed,
                      float decay_control, int rate) {
  if (length < 1 || channels < 1) return;
  // Each channel's shaped noise is made on its own (its own seed, its own buffers), side by side; only the
  // filters run channel after channel, since their memory runs on from one channel to the next.
  std::vector<aligned_buffer> noise(static_cast<std::size_t>(channels)), shaped(noise.size());
  // Everything is allocated before a channel is touched, so running out of memory leaves the IR
  // unchanged.
  for (int c = 0; c < channels; ++c) {
    noise[c].reset(dspkit::aligned_floats(static_cast<std::size_t>(length)));
    if (!noise[c]) throw std::runtime_error("Low system memory: \nmalloc error on noise_data_src in add_shaped_noise");
    shaped[c].reset(dspkit::aligned_floats(static_cast<std::size_t>(length)));
    if (!shaped[c]) throw std::runtime_error("Low system memory: \nmalloc error on noise_data_dst in add_shaped_noise");
  }
  halvane_dsp::biquad_filter high_pass, low_pass;
  float const max_f0 = static_cast<float>(rate / 2);
  set_up(high_pass, halvane_dsp::biquad_filter::mode_high_pass, 200.0f, 0.5f, static_cast<float>(rate), max_f0);
  set_up(low_pass, halvane_dsp::biquad_filter::mode_low_pass, 18000.0f, 0.5f, static_cast<float>(rate), max_f0);
  // The follower's factor per sample: a control of 0.5 gives about 0.933. The cap at 0.999 makes
  // the envelope fall even for a control of 1 or more.
  float const decay = std::min(std::pow(decay_control, 0.1f), 0.999f);

  dspkit::for_each_index(channels, [&](int c) {
    float const* ir = set[c];
    float* n = noise[c].get();
    float* out = shaped[c].get();
    // These buffers arrive uncleared and both passes below add to them.
    dspkit::vec_zero(out, length);
    dspkit::gaussian_noise(static_cast<uint32_t>(seed + c)).fill(n, length, 0.0f, 0.1f);
    // Brings the largest noise sample to magnitude 1, so that amount and the envelope alone set
    // the level.
    float const peak = std::max(dspkit::vec_max(n, length), -dspkit::vec_min(n, length));
    if (peak > 0.0f) dspkit::vec_scale(1.0f / peak, n, length);
    // An envelope follower run backwards and then forwards, so the noise rises with the IR as well as falls.
    float env = 0.0f;
    for (int i = length - 1; i >= 0; --i) {
      env = std::max(std::fabs(ir[i]), env * decay);
      out[i] += n[i] * env * amount;
    }
    // env is not reset: the forward pass starts from the level the backward pass reached at sample
    // 0. The passes add up, so with a steady IR level of 0.5 and amount 0.1 the noise gets a
    // factor of about 0.1 in all.
    for (int i = 0; i < length; ++i) {
      env = std::max(std::fabs(ir[i]), env * decay);
      out[i] += n[i] * env * amount;
    }
  });
  for (int c = 0; c < channels; ++c) {
    // The dry gain is applied only now, after the followers have read the IR, so it does not
    // change the noise level.
    dspkit::vec_scale(dry_gain, set[c], length);
    high_pass.compute_filter_inplace(shaped[c].get(), length);
    low_pass.compute_filter_inplace(shaped[c].get(), length);
    dspkit::vec_add(shaped[c].get(), set[c], length);
  }
}
