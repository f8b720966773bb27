#include "kits/dsp/gaussian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(GaussianNoise, SameSeedSameSequenceOtherSeedOtherSequence) {
  std::vector<float> a(1000), b(1000), c(1000);
  dspkit::gaussian_noise(7).fill(a.data(), 1000, 0.0f, 0.1f);
  dspkit::gaussian_noise(7).fill(b.data(), 1000, 0.0f, 0.1f);
  dspkit::gaussian_noise(8).fill(c.data(), 1000, 0.0f, 0.1f);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // A continued generator differs from a restarted one: the second buffer carries on the sequence.
  dspkit::gaussian_noise g(7);
  g.fill(b.data(), 1000, 0.0f, 0.1f);
  g.fill(b.data(), 1000, 0.0f, 0.1f);
  EXPECT_NE(a, b);
}

TEST(GaussianNoise, SequenceIsFixedByTheAlgorithmAlone) {
  // Seed 0 through a splitmix64 counter and the polar method, worked out apart from this code: generated IRs
  // depend on this sequence, so a library, compiler or flag that changed it would change them.
  float const want[6] = {-0x1.894f14p-8f, -0x1.540688p-5f, -0x1.a68594p-5f,
                         -0x1.8f02e2p-4f, 0x1.451866p-4f,  -0x1.307604p-4f};
  float got[6];
  dspkit::gaussian_noise(0).fill(got, 6, 0.0f, 0.1f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST(GaussianNoise, MomentsAndTailsMatchANormalDistribution) {
  int const n = 400000;
  std::vector<float> x(n);
  dspkit::gaussian_noise(1).fill(x.data(), n, 0.5f, 0.1f);
  double sum = 0, sum2 = 0, sum4 = 0;
  int beyond2 = 0;
  for (float v : x) sum += v;
  double const mean = sum / n;
  for (float v : x) {
    double const d = v - mean;
    sum2 += d * d;
    sum4 += d * d * d * d;
    if (std::fabs(d) > 0.2) ++beyond2;
  }
  double const var = sum2 / n;
  EXPECT_NEAR(mean, 0.5, 0.001);
  EXPECT_NEAR(std::sqrt(var), 0.1, 0.001);
  EXPECT_NEAR(sum4 / n / (var * var), 3.0, 0.05);                // kurtosis of a normal distribution
  EXPECT_NEAR(static_cast<double>(beyond2) / n, 0.0455, 0.002);  // P(|z| > 2)
}

}  // namespace
