/*
 * Tests the FIR filter as a stream processor: the output must not depend on how the input is cut
 * into blocks or on whether it is filtered in place. Long noise runs are compared with a direct
 * convolution, while a short hand-computed case pins down the order of the delay line and what
 * survives a change of taps. Creation with unusable lengths must fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kits/dsp/fir.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::direct_convolution;
using testing_support::noise;

// Filters x in blocks whose sizes cycle through the given list.
std::vector<float> filter_in_blocks(dspkit::fir_filter& f, std::vector<float> const& x, std::vector<int> const& sizes,
                                    bool in_place) {
  // When filtering in place, buf is both input and output. Each call touches its own n samples, so
  // later blocks still hold unfiltered input.
  std::vector<float> y(x.size());
  std::vector<float> buf = x;
  std::size_t pos = 0;
  for (std::size_t i = 0; pos < x.size(); ++i) {
    // The last block is cut to what is left: sizes 1000, 1, 96 over 3000 samples end with a block
    // of 806. The list must not be empty and needs a positive size, or pos would never reach the
    // end.
    int n = std::min<int>(sizes[i % sizes.size()], static_cast<int>(x.size() - pos));
    if (in_place) {
      f.process(buf.data() + pos, buf.data() + pos, n);
    } else {
      f.process(x.data() + pos, y.data() + pos, n);
    }
    pos += n;
  }
  return in_place ? buf : y;
}

// A failed ASSERT leaves this helper but not the calling test, which goes on to its next case. ref
// must be at least as long as y.
void expect_matches_reference(std::vector<float> const& y, std::vector<double> const& ref) {
  for (std::size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], ref[i], 2e-5) << "sample " << i;
}

TEST(FirFilter, MatchesDirectConvolutionForManyLengthsAndBlockSizes) {
  struct shape {
    int taps;
    std::vector<int> blocks;
    bool in_place;
  };
  // Lengths around the 32-output groups and the 256-frame working block; block sizes that cross both.
  shape const cases[] = {
      {1, {64}, false},       {3, {1, 7, 300}, true},        {31, {32, 33, 31}, false},
      {32, {256, 1}, true},   {33, {257, 255, 5}, false},    {128, {64}, false},
      {256, {17, 512, 3}, true}, {300, {1000, 1, 96}, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << "taps " << c.taps);
    auto h = noise(c.taps, 1 + c.taps);
    // Scaling by 1/sqrt(taps) keeps the output level similar for noise of 1 to 300 taps, so one
    // absolute tolerance suits all lengths.
    for (auto& v : h) v *= 1.0f / std::sqrt(static_cast<float>(c.taps));
    auto x = noise(3000, 7);
    dspkit::fir_filter f;
    ASSERT_TRUE(f.create(c.taps));
    EXPECT_EQ(f.length(), c.taps);
    f.set_taps(h.data(), c.taps);
    expect_matches_reference(filter_in_blocks(f, x, c.blocks, c.in_place), direct_convolution(x, h));
  }
}

TEST(FirFilter, DelayLineIsSetOldestFirstAndKeptAcrossTapChanges) {
  int const t = 5;
  dspkit::fir_filter f;
  ASSERT_TRUE(f.create(t));
  float const past[t] = {9.0f, 1.0f, 2.0f, 3.0f, 4.0f};  // the first is beyond the reach of the taps
  f.set_delay_line(past);
  float const h[t] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
  f.set_taps(h, 3);  // taps 3 and 4 stay zero
  float in[2] = {5.0f, 6.0f}, out[2];
  // The newest past sample is 4, so the first output is 5 * 1 + 4 * 10 + 3 * 100 = 345. Stale taps
  // 3 and 4 would add thousands.
  f.process(in, out, 2);
  EXPECT_FLOAT_EQ(out[0], 5.0f + 40.0f + 300.0f);
  EXPECT_FLOAT_EQ(out[1], 6.0f + 50.0f + 400.0f);
  // Clearing drops the past samples but keeps the taps: the second output still takes 5 * 10 from
  // this block, and the tap of 100 now meets a zero.
  f.clear_delay_line();
  f.process(in, out, 2);
  EXPECT_FLOAT_EQ(out[0], 5.0f);
  EXPECT_FLOAT_EQ(out[1], 6.0f + 50.0f);
}

TEST(FirFilter, RefusesLengthsBelowOne) {
  dspkit::fir_filter f;
  EXPECT_FALSE(f.create(0));
  EXPECT_FALSE(f.create(-3));
  EXPECT_FALSE(f.valid());
}

}  // namespace
