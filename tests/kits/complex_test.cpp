/*
 * Checks the two complex multiply-accumulate routines against each other and against a slower sum
 * in double precision. Values are interleaved real and imaginary floats, so n values take 2 * n
 * floats. Each shape gets its own seeded noise, runs through the single and the pair routine from
 * equal starting outputs, and is then compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "kits/dsp/complex.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::noise;

// Sums of spectral products as the convolvers form them, for lengths on and off the vector tiles.
TEST(ComplexProducts, PairedSumsEqualTwoSingleSumsAndTheDoublePrecisionSum) {
  struct shape {
    int terms, n;
  };
  for (shape const sh : {shape{1, 1}, shape{2, 15}, shape{3, 16}, shape{2, 33}, shape{34, 257}, shape{5, 4097}}) {
    SCOPED_TRACE(testing::Message() << sh.terms << " terms of " << sh.n << " values");
    std::vector<std::vector<float>> x, h0, h1;
    std::vector<float const*> xp, h0p, h1p;
    for (int t = 0; t < sh.terms; ++t) {
      x.push_back(noise(2 * sh.n, 10 + t));
      h0.push_back(noise(2 * sh.n, 100 + t));
      h1.push_back(noise(2 * sh.n, 200 + t));
    }
    for (int t = 0; t < sh.terms; ++t) xp.push_back(x[t].data()), h0p.push_back(h0[t].data()), h1p.push_back(h1[t].data());
    // The outputs start as noise, not zeros, so a routine that overwrote its output instead of
    // adding to it would fail.
    std::vector<float> const start0 = noise(2 * sh.n, 7), start1 = noise(2 * sh.n, 8);
    std::vector<float> single0 = start0, single1 = start1, pair0 = start0, pair1 = start1;
    dspkit::complex_mul_accumulate(xp.data(), h0p.data(), sh.terms, single0.data(), sh.n);
    dspkit::complex_mul_accumulate(xp.data(), h1p.data(), sh.terms, single1.data(), sh.n);
    dspkit::complex_mul_accumulate_pair(xp.data(), h0p.data(), h1p.data(), sh.terms, pair0.data(), pair1.data(), sh.n);
    // Exact equality, without a tolerance: splitting a pair into two single calls must not change
    // a result.
    EXPECT_EQ(pair0, single0);
    EXPECT_EQ(pair1, single1);
    for (int k = 0; k < sh.n; ++k) {
      std::complex<double> sum(start1[2 * k], start1[2 * k + 1]);
      for (int t = 0; t < sh.terms; ++t)
        sum += std::complex<double>(x[t][2 * k], x[t][2 * k + 1]) * std::complex<double>(h1[t][2 * k], h1[t][2 * k + 1]);
      // The allowance grows with the rounding of the sum: 2e-5 for one term, 3.5e-4 for 34.
      ASSERT_NEAR(pair1[2 * k], sum.real(), 1e-5 * (1 + sh.terms)) << "value " << k;
      ASSERT_NEAR(pair1[2 * k + 1], sum.imag(), 1e-5 * (1 + sh.terms)) << "value " << k;
    }
  }
}

}  // namespace
