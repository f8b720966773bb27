/*
 * Checks two multichannel FIR filters by pushing noise through them and comparing the output with
 * a direct convolution computed in double precision. A test fills a channel_set with taps, loads
 * them, then sends input through run in slices, and expect_near compares a range of the result
 * with the reference. The filters carry past input from one call to the next, so slices have to be
 * processed in order and a change of taps or bypass takes effect at a slice boundary. Where the
 * taps are a single 1 or 2, the output is compared exactly, because such a gain adds no rounding.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/direct_fir.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::direct_convolution;
using testing_support::noise;

constexpr int frames = 2000;

// Channel buffers and the pointer arrays the filters take.
struct channel_set {
  std::vector<std::vector<float>> data;
  channel_set(int channels, int n) : data(channels, std::vector<float>(n)) {}
  // The pointer array is rebuilt on each call, so a copied channel_set points at its own buffers.
  // The returned pointer holds until the next at or all on the same object; input and output
  // therefore need separate sets.
  float* const* at(int offset) {
    ptrs.clear();
    for (auto& d : data) ptrs.push_back(d.data() + offset);
    return ptrs.data();
  }
  float* const* all() { return at(0); }

 private:
  std::vector<float*> ptrs;
};

// Random taps per channel, scaled so outputs stay near unit size.
channel_set random_taps(int channels, int n, uint32_t seed) {
  channel_set taps(channels, n);
  for (int c = 0; c < channels; ++c) {
    taps.data[c] = noise(n, seed + c);
    for (auto& v : taps.data[c]) v *= 0.1f;
  }
  return taps;
}

channel_set random_input(int channels, uint32_t seed) {
  channel_set in(channels, frames);
  // The extra 100 keeps the input seeds apart from the tap seeds used here, for example 102 to 104
  // against 11 to 13, so signal and taps are different noise.
  for (int c = 0; c < channels; ++c) in.data[c] = noise(frames, seed + 100 + c);
  return in;
}

template <typename Fir>
void run(Fir& fir, channel_set& in, channel_set& out, int from, int to) {
  fir.process_not_replacing(in.at(from), out.at(from), to - from);
}

void expect_near(std::vector<float> const& y, std::vector<double> const& ref, int from, int to) {
  // A failed ASSERT leaves this helper but not the calling test, which goes on to its next check.
  for (int i = from; i < to; ++i) ASSERT_NEAR(y[i], ref[i], 2e-5) << "sample " << i;
}

TEST(DirectFir, UnitImpulsePassesInputThroughWithoutDelay) {
  direct_fir fir(2, 128);
  channel_set taps(2, 1);
  taps.data[0][0] = taps.data[1][0] = 1.0f;
  fir.load_ir_data(taps.all(), 1);
  auto in = random_input(2, 1);
  channel_set out(2, frames);
  run(fir, in, out, 0, frames);
  for (int c = 0; c < 2; ++c) EXPECT_EQ(out.data[c], in.data[c]);

  // The in-place form gives the same.
  direct_fir again(2, 128);
  again.load_ir_data(taps.all(), 1);
  auto buffers = in;
  again.process_replacing(buffers.all(), frames);
  for (int c = 0; c < 2; ++c) EXPECT_EQ(buffers.data[c], in.data[c]);
}

TEST(DirectFir, MatchesDirectConvolutionPerChannelInRandomBlockSizes) {
  int const channels = 3, t = 256;
  direct_fir fir(channels, t);
  EXPECT_EQ(fir.get_length(), t);
  auto taps = random_taps(channels, t, 11);
  fir.load_ir_data(taps.all(), t);
  auto in = random_input(channels, 2);
  channel_set out(channels, frames);
  std::mt19937 rng(5);
  for (int pos = 0; pos < frames;) {
    // Blocks of 1 to 700 frames fall on both sides of the 256-tap length, and the minimum trims
    // the last one to end at frame 2000.
    int n = std::min<int>(frames - pos, std::uniform_int_distribution<int>(1, 700)(rng));
    run(fir, in, out, pos, pos + n);
    pos += n;
  }
  for (int c = 0; c < channels; ++c) expect_near(out.data[c], direct_convolution(in.data[c], taps.data[c]), 0, frames);
}

TEST(DirectFir, NewTapsContinueFromTheOldInputs) {
  int const t = 64, cut = 777;
  direct_fir fir(1, t);
  // With 40 taps replacing 64, any of the old taps 40 to 63 still in use would show up as an error
  // against the second reference.
  auto a = random_taps(1, t, 21), b = random_taps(1, 40, 31);  // fewer taps than T the second time
  auto in = random_input(1, 3);
  channel_set out(1, frames);
  fir.load_ir_data(a.all(), t);
  run(fir, in, out, 0, cut);
  fir.load_ir_data(b.all(), 40);
  run(fir, in, out, cut, frames);
  expect_near(out.data[0], direct_convolution(in.data[0], a.data[0]), 0, cut);
  // After the change every output uses the new taps over the full past, including inputs before the cut.
  expect_near(out.data[0], direct_convolution(in.data[0], b.data[0]), cut, frames);
}

TEST(DirectFir, ClearDelayLineForgetsThePast) {
  int const t = 100, cut = 500;
  direct_fir fir(2, t);
  auto taps = random_taps(2, t, 41);
  fir.load_ir_data(taps.all(), t);
  auto in = random_input(2, 4);
  channel_set out(2, frames);
  run(fir, in, out, 0, cut);
  fir.clear_delay_line();
  run(fir, in, out, cut, frames);
  for (int c = 0; c < 2; ++c) {
    // The reference starts at the cut as if nothing came before. With 100 taps, outputs 500 to 598
    // would still contain earlier inputs if the delay line kept them.
    std::vector<float> fresh(in.data[c].begin() + cut, in.data[c].end());
    std::vector<float> tail(out.data[c].begin() + cut, out.data[c].end());
    expect_near(tail, direct_convolution(fresh, taps.data[c]), 0, frames - cut);
  }
}

TEST(DirectFir, LoadingMoreTapsThanTheLengthThrowsAndKeepsTheOldTaps) {
  direct_fir fir(1, 16);
  channel_set one(1, 17);
  one.data[0][0] = 1.0f;
  fir.load_ir_data(one.all(), 1);
  try {
    fir.load_ir_data(one.all(), 17);
    FAIL() << "no exception";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Incorrect number of sample frames attempted to be loaded by initial FIR block");
  }
  auto in = random_input(1, 5);
  channel_set out(1, frames);
  run(fir, in, out, 0, frames);
  EXPECT_EQ(out.data[0], in.data[0]);
}

TEST(DirectFir, FailedConstructionAndDestroyedMemoryAreReportedNotCrashed) {
  try {
    direct_fir fir(2, 0);
    FAIL() << "no exception";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "FIR memory allocation error (taps)");
  }
  direct_fir fir(2, 8);
  fir.destroy_fir_memory();
  EXPECT_THROW(fir.destroy_fir_memory(), std::runtime_error);
  fir.initialise_fir_memory();  // usable again; the destructor then releases it
}

TEST(DirectFir, TapChangesFromAnotherThreadLandBetweenBlocks) {
  // Gain-only taps: each block must come out wholly at one gain, never mixed within the block.
  direct_fir fir(2, 32);
  channel_set one(2, 32), two(2, 32);
  for (int c = 0; c < 2; ++c) {
    // With just the first tap set, an output depends on the current input sample alone, so the
    // loader's calls to clear_delay_line cannot alter the expected values.
    one.data[c][0] = 1.0f;
    two.data[c][0] = 2.0f;
  }
  fir.load_ir_data(one.all(), 32);
  std::atomic<bool> stop{false};
  std::thread loader([&] {
    for (int i = 0; !stop.load(); ++i) {
      fir.load_ir_data(i % 2 ? one.all() : two.all(), 32);
      if (i % 8 == 0) fir.clear_delay_line();
    }
  });
  auto in = random_input(2, 8);
  channel_set out(2, frames);
  int const block = 40;
  for (int round = 0; round < 200; ++round) {
    for (int pos = 0; pos + block <= frames; pos += block) {
      run(fir, in, out, pos, pos + block);
      // The gain is taken from channel 0 and then required of both channels, so a load that had
      // reached one channel but not the other would fail too.
      float const gain = out.data[0][pos] / in.data[0][pos];
      ASSERT_TRUE(gain == 1.0f || gain == 2.0f) << gain;
      for (int c = 0; c < 2; ++c)
        for (int i = pos; i < pos + block; ++i) ASSERT_EQ(out.data[c][i], gain * in.data[c][i]);
    }
  }
  stop = true;
  loader.join();
}

TEST(DirectFirBypassable, BypassedChannelOutputsZerosAndResumesFromItsDelayLine) {
  int const channels = 2, t = 128, off = 600, on = 1100;
  direct_fir_bypassable fir(channels, t);
  EXPECT_EQ(fir.bypass_bits.size(), channels);
  auto taps = random_taps(channels, t, 51);
  fir.load_ir_data(taps.all(), t);
  auto in = random_input(channels, 6);
  channel_set out(channels, frames);
  run(fir, in, out, 0, off);
  fir.bypass_bits.set(1, true);
  run(fir, in, out, off, on);
  fir.bypass_bits.set(1, false);
  run(fir, in, out, on, frames);

  expect_near(out.data[0], direct_convolution(in.data[0], taps.data[0]), 0, frames);
  expect_near(out.data[1], direct_convolution(in.data[1], taps.data[1]), 0, off);
  for (int i = off; i < on; ++i) ASSERT_EQ(out.data[1][i], 0.0f);
  // On resumption the filter sees the inputs before the bypass as if they came just before now.
  std::vector<float> seen(in.data[1].begin(), in.data[1].begin() + off);
  // The 500 bypassed frames are cut out, so output 1100 is compared with ref[600]. With 128 taps,
  // outputs 1100 to 1226 still draw on inputs from before frame 600, which shows whether the
  // bypass left the delay line as it was.
  seen.insert(seen.end(), in.data[1].begin() + on, in.data[1].end());
  auto ref = direct_convolution(seen, taps.data[1]);
  for (int i = on; i < frames; ++i) ASSERT_NEAR(out.data[1][i], ref[i - (on - off)], 2e-5) << "sample " << i;
}

}  // namespace
