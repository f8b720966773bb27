// Cost of the zero-latency FIR heads: ns per frame (all channels) and share of one core at 48 kHz,
// for host blocks of 64 frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "dsp/direct_fir.h"
#include "bench/bench_signals.h"

namespace {

std::vector<float> noise(int n, unsigned seed) { return bench_signals::noise(static_cast<std::size_t>(n), seed); }

// Streams the same second of noise through one filter five times and keeps the fastest round,
// since interruptions only add time. The filter is built once, so its history carries over from
// round to round. Dividing by all 48000 frames is exact only when block divides them, as 64 does
// with 750 calls.
double ns_per_frame(int channels, int taps, int block) {
  direct_fir fir(channels, taps);
  std::vector<std::vector<float>> ir(channels), in(channels), out(channels);
  std::vector<float*> ir_ptrs, in_ptrs, out_ptrs;
  int const frames = 48000;
  // IR seeds start at 1 and input seeds at 100, so with up to 8 channels no two signals share a
  // seed.
  for (int c = 0; c < channels; ++c) {
    ir[c] = noise(taps, 1 + c);
    in[c] = noise(frames, 100 + c);
    out[c].resize(frames);
    ir_ptrs.push_back(ir[c].data());
  }
  fir.load_ir_data(ir_ptrs.data(), taps);
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (int pos = 0; pos + block <= frames; pos += block) {
      // clear keeps the capacity, so these lists, rebuilt inside the timed loop, stop allocating
      // after the first block.
      in_ptrs.clear();
      out_ptrs.clear();
      for (int c = 0; c < channels; ++c) {
        in_ptrs.push_back(in[c].data() + pos);
        out_ptrs.push_back(out[c].data() + pos);
      }
      fir.process_not_replacing(in_ptrs.data(), out_ptrs.data(), block);
    }
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / frames);
  }
  return best;
}

}  // namespace

int main() {
  int const block = 64;
  std::printf("direct_fir, blocks of %d frames (best of 5 runs over 1 s of audio)\n\n", block);
  std::printf("%6s %9s %14s %18s %16s\n", "taps", "channels", "ns per frame", "ns per tap*chan", "core % at 48k");
  for (int taps : {128, 256}) {
    for (int channels : {2, 8}) {
      double ns = ns_per_frame(channels, taps, block);
      // Nanoseconds per frame times 48000, over 1e9 and times 100, is the percentage: 1000 ns
      // gives 4.8.
      std::printf("%6d %9d %14.1f %18.3f %16.2f\n", taps, channels, ns, ns / (taps * channels), ns * 48000 * 1e-7);
    }
  }
  return 0;
}
