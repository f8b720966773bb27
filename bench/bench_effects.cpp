// Cost of the modulated effects and the five-band equaliser on the audio road: ns per stereo frame and share
// of one core at 48 kHz, for the engine's block sizes (512-frame steps, the post EQ in 32-frame steps).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "dsp/biquad_filter_upsampling.h"
#include "dsp/chorus.h"
#include "dsp/pitch_mod.h"
#include "dsp/stereo_delay.h"
#include "bench/bench_signals.h"

namespace {

using namespace halvane_dsp;

constexpr int rate = 48000;
constexpr int frames = rate;  // one second of audio per run

std::vector<float> noise(unsigned seed) { return bench_signals::noise(frames, seed); }

// Best of five runs of process(left, right, n) over one second in blocks, in ns per stereo frame.
template <class Process>
double ns_per_frame(int block, Process process) {
  auto left = noise(1), right = noise(2);
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (int pos = 0; pos + block <= frames; pos += block) process(left.data() + pos, right.data() + pos, block);
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / frames);
  }
  return best;
}

template <class Delay>
double delay_cost(Delay& d) {
  return ns_per_frame(512, [&](float* l, float* r, int n) {
    float* buffers[2] = {l, r};
    d.process_replacing(buffers, n);
  });
}

void row(char const* name, double ns) { std::printf("%-34s %14.1f %16.2f\n", name, ns, ns * rate * 1e-7); }

}  // namespace

int main() {
  std::printf("modulated effects and equaliser at %d Hz (best of 5 runs over 1 s of audio)\n\n", rate);
  std::printf("%-34s %14s %16s\n", "block", "ns per frame", "core % at 48k");

  pitch_mod pitch(rate);
  for (int c = 0; c < 2; ++c) {
    pitch.set_delay_ms(1.0f, c);
    pitch.set_delay_mod_ms(1.0f, c);
    pitch.set_delay_mod_rate_hz(0.7f, c);
  }
  row("pitch_mod", delay_cost(pitch));

  chorus ch(2, rate);
  ch.set_delay_ms(9.0f);
  ch.set_delay_mod_ms(5.0f);
  ch.set_delay_mod_rate_hz(0.1f);
  ch.set_feedback(0.2f);
  row("chorus", delay_cost(ch));

  stereo_delay delay(rate);
  for (int c = 0; c < 2; ++c) {
    delay.set_delay_ms(375.0f, c);
    delay.set_delay_mod_ms(2.0f, c);
    delay.set_delay_mod_rate_hz(0.3f, c);
    delay.set_feedback(0.4f, c);
    delay.set_feedback_opposite(0.2f, c);
  }
  row("stereo_delay", delay_cost(delay));
  // Feedback whose loop gain passes 1: every write back is saturated.
  for (int c = 0; c < 2; ++c) {
    delay.set_feedback(1.0f, c);
    delay.set_feedback_opposite(0.45f, c);
  }
  row("stereo_delay, self-oscillating", delay_cost(delay));
  // Feedback moved at every block, as an automation ramp moves it: the gains glide for part of each block.
  float moved = 0.3f;
  row("stereo_delay, feedback moving", ns_per_frame(512, [&](float* l, float* r, int n) {
        moved = moved < 0.5f ? moved + 0.01f : 0.3f;
        for (int c = 0; c < 2; ++c) delay.set_feedback(moved, c);
        float* buffers[2] = {l, r};
        delay.process_replacing(buffers, n);
      }));

  for (bool modulated : {false, true}) {
    biquad_filter_upsampling bands[2][5];
    for (auto& channel : bands) {
      for (int b = 0; b < 5; ++b) {
        channel[b].set_freq_fs(float(rate));
        channel[b].set_freq_max_f0(rate / 2.0f);
        channel[b].set_freq_f0(100.0f * float(1 << (2 * b)));
        channel[b].set_gain_db(3.0f);
        channel[b].set_toggle(1.0f);
        if (modulated) channel[b].set_gain_db_mod(2.0f);
        channel[b].compute_coeffs();
      }
    }
    double ns = ns_per_frame(32, [&](float* l, float* r, int n) {
      float* buffers[2] = {l, r};
      for (int c = 0; c < 2; ++c) {
        auto* b = bands[c];
        compute_5x_cascade(buffers[c], n, c, nullptr, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], rate);
      }
    });
    row(modulated ? "5-band EQ, modulated (32 frames)" : "5-band EQ (32 frames)", ns);
  }
  return 0;
}
