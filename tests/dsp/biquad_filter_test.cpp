/*
 * Checks the single-rate biquad in three ways: its coefficients and output against formulas and a
 * recursion computed in double, its setters against tables of accepted, clamped and rejected
 * values, and its side effects, such as what a copy or a view computation must leave alone. Most
 * signal tests set a filter up through configure, run noise or a sine through it in place and
 * inspect the result. Coefficients are laid out as a0, a1, a2, b0, b1, b2, while the reference
 * lists b0, b1, b2, a1, a2, so comparisons reorder them.
 */
#include "dsp/biquad_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

#include "tests/dsp/biquad_test_support.h"
#include "tests/support/test_support.h"

namespace {

using halvane_dsp::biquad_filter;
using cd = std::complex<double>;

constexpr double pi = std::numbers::pi;

// |H| in dB of normalised coefficients (a0, a1, a2, b0, b1, b2) at frequency f for rate fs.
double response_db(float const* c, double f, double fs) {
  // z1 is one sample of delay on the unit circle. At 0 Hz it is 1, which makes the response the
  // sum of the b's over 1 + a1 + a2. The denominator takes a0 as 1 and does not read c[0].
  cd z1 = std::polar(1.0, -2.0 * pi * f / fs);
  cd h = (double(c[3]) + double(c[4]) * z1 + double(c[5]) * z1 * z1) /
         (1.0 + double(c[1]) * z1 + double(c[2]) * z1 * z1);
  return 20.0 * std::log10(std::abs(h));
}

// The cookbook in double precision, written out independently: returns b0, b1, b2, a1, a2 over a0.
std::vector<double> cookbook_double(int mode, double g, double f0, double q, double fs) {
  // Dividing by 40 instead of 20 makes A the square root of the amplitude gain. For 12 dB, A is
  // about 1.995. The peak filter has A in its numerator and 1/A in its denominator, so its centre
  // reaches A squared, about 3.98, which is 12 dB again.
  double A = std::pow(10.0, g / 40.0), w0 = 2.0 * pi * f0 / fs, c = std::cos(w0), al = std::sin(w0) / (2.0 * q);
  double sa = 2.0 * std::sqrt(A) * al;
  double b0, b1, b2, a0, a1, a2;
  switch (mode) {
    case 0: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + al, a1 = -2 * c, a2 = 1 - al; break;
    case 1: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + al, a1 = -2 * c, a2 = 1 - al; break;
    case 2:
      b0 = A * ((A + 1) - (A - 1) * c + sa), b1 = 2 * A * ((A - 1) - (A + 1) * c), b2 = A * ((A + 1) - (A - 1) * c - sa);
      a0 = (A + 1) + (A - 1) * c + sa, a1 = -2 * ((A - 1) + (A + 1) * c), a2 = (A + 1) + (A - 1) * c - sa;
      break;
    case 3:
      b0 = A * ((A + 1) + (A - 1) * c + sa), b1 = -2 * A * ((A - 1) + (A + 1) * c), b2 = A * ((A + 1) + (A - 1) * c - sa);
      a0 = (A + 1) - (A - 1) * c + sa, a1 = 2 * ((A - 1) - (A + 1) * c), a2 = (A + 1) - (A - 1) * c - sa;
      break;
    default: b0 = 1 + al * A, b1 = -2 * c, b2 = 1 - al * A, a0 = 1 + al / A, a1 = -2 * c, a2 = 1 - al / A; break;
  }
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

using biquad_testing::configure;

// Each row uses a frequency where the gain is known without computing the filter. A peak has its
// full gain at f0, and a shelf has half its decibels there (12 gives 6) and all of them at its far
// end, 0 Hz or fs / 2. A cut has the gain Q at f0: 3.0 is about 9.54 dB and 0.5 about -6.02 dB.
TEST(BiquadFilter, MatchesTextbookGainsAtTheCharacteristicFrequencies) {
  struct row {
    int mode;
    float g, f0, q;
    double at;        // evaluation frequency; -1 stands for f0
    double expected;  // dB
  };
  double const fs = 48000;
  row const rows[] = {
      {4, 9.0f, 1000, 0.7f, -1, 9.0},           {4, -15.0f, 5000, 4.0f, -1, -15.0},
      {2, 12.0f, 300, 0.707f, -1, 6.0},         {2, 12.0f, 300, 0.707f, 0, 12.0},
      {3, -8.0f, 6000, 1.0f, -1, -4.0},         {3, -8.0f, 6000, 1.0f, fs / 2, -8.0},
      {0, 0.0f, 2000, 3.0f, -1, 20 * std::log10(3.0)}, {1, 0.0f, 150, 0.5f, -1, 20 * std::log10(0.5)},
  };
  for (auto const& r : rows) {
    biquad_filter f;
    configure(f, r.mode, r.g, r.f0, r.q, float(fs));
    // Only a negative entry selects f0, because 0 is a real evaluation frequency, used by the low
    // shelf row.
    double at = r.at < 0 ? r.f0 : r.at;
    EXPECT_NEAR(response_db(f.coeffs, at, fs), r.expected, 0.01) << "mode " << r.mode << " f0 " << r.f0;
  }
}

TEST(BiquadFilter, CoefficientsAndOutputFollowADoublePrecisionReference) {
  auto x = testing_support::noise(4000, 7);
  for (int mode = 0; mode <= 4; ++mode) {
    biquad_filter f;
    configure(f, mode, 7.5f, 3100.0f, 1.6f, 44100.0f);
    auto ref = cookbook_double(mode, 7.5, 3100.0, 1.6, 44100.0);
    float const* c = f.coeffs;
    double const got[5] = {c[3], c[4], c[5], c[1], c[2]};
    // The tolerance grows with the coefficient, since float error does: a value near -2 may be off
    // by 6e-6, one near 0 by 2e-6.
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(got[k], ref[k], 2e-6 * (1 + std::fabs(ref[k]))) << "mode " << mode;
    EXPECT_EQ(c[0], 1.0f);

    std::vector<float> y = x;
    f.compute_filter_inplace(y.data(), int(y.size()));
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      // The filter adds this tiny offset to samples 0, 256, 512 and so on of a call, so the
      // reference has to add it as well.
      double xi = x[i] + (i % 256 == 0 ? 1.2128485e-10 : 0.0);
      double yi = ref[0] * xi + ref[1] * x1 + ref[2] * x2 - ref[3] * y1 - ref[4] * y2;
      // The older values must move first: assigning x1 before x2 would put the new sample into
      // both places.
      x2 = x1, x1 = xi, y2 = y1, y1 = yi;
      worst = std::max(worst, std::fabs(yi - y[i]));
    }
    EXPECT_LT(worst, 2e-4) << "mode " << mode;
  }
}

TEST(BiquadFilter, SineAtCentreComesOutAtThePeakGain) {
  biquad_filter f;
  configure(f, 4, 6.0f, 1000.0f, 2.0f, 48000.0f);
  std::vector<float> s(48000);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = float(0.25 * std::sin(2 * pi * 1000 * double(i) / 48000));
  f.compute_filter_inplace(s.data(), int(s.size()));
  double peak = 0;
  // The first half second is skipped so that the filter's start-up transient does not count. With
  // 6 dB the amplitude of 0.25 should settle near 0.499.
  for (std::size_t i = 24000; i < s.size(); ++i) peak = std::max(peak, double(std::fabs(s[i])));
  EXPECT_NEAR(20 * std::log10(peak / 0.25), 6.0, 0.02);
}

// At f0 = fs / 2 the sine in the cookbook formulas reaches 0, so alpha vanishes and the poles move
// onto the unit circle at z = -1, where a recursion no longer decays by itself.
TEST(BiquadFilter, OutputStaysFiniteWithF0AtNyquist) {
  auto x = testing_support::noise(96000, 3);
  for (int mode = 0; mode <= 4; ++mode) {
    biquad_filter f;
    configure(f, mode, 12.0f, 24000.0f, 10.0f, 48000.0f);
    // If the setter lowered f0, the rest of the test would run on an easier case and prove little.
    ASSERT_EQ(f.get_freq_f0(), 24000.0f);
    std::vector<float> y = x;
    f.compute_filter_inplace(y.data(), int(y.size()));
    double peak = 0;
    for (float v : y) {
      ASSERT_TRUE(std::isfinite(v)) << "mode " << mode;
      peak = std::max(peak, double(std::fabs(v)));
    }
    EXPECT_LT(peak, 100.0) << "mode " << mode;  // bounded, not merely short of overflow
  }
}

// Q divides in alpha, so a zero would turn the coefficients into infinities or NaN. Both ways of
// setting it must fall back to 1, and the noise run then shows that usable coefficients come out
// of that.
TEST(BiquadFilter, QOfZeroIsRejectedInsteadOfPoisoningTheFilter) {
  biquad_filter f;
  configure(f, 4, 6.0f, 1000.0f, 2.0f, 48000.0f);
  f.set_q(0.0f);
  EXPECT_EQ(f.get_q(), 1.0f);
  f.set_unity_range_q(-1e30f);  // 10^(2x)/10 underflows to 0
  EXPECT_EQ(f.get_q(), 1.0f);
  f.compute_coeffs();
  std::vector<float> y = testing_support::noise(512, 1);
  f.compute_filter_inplace(y.data(), 512);
  for (float v : y) ASSERT_TRUE(std::isfinite(v));
}

TEST(BiquadFilter, PlainSettersClampAsDocumented) {
  biquad_filter f;
  f.set_freq_fs(0.0f);
  EXPECT_EQ(f.get_freq_fs(), 1000.0f);
  f.set_freq_fs(-5.0f);
  EXPECT_EQ(f.get_freq_fs(), 1000.0f);
  f.set_freq_fs(44100.0f);
  // The limit is held at half the sample rate, so the rate has to be set first: 30000 becomes
  // 22050 at 44.1 kHz, and later f0 values are held at that limit.
  f.set_freq_max_f0(30000.0f);
  EXPECT_EQ(f.freq_max_f0, 22050.0f);
  f.set_freq_f0(10.0f);
  EXPECT_EQ(f.get_freq_f0(), 20.0f);
  f.set_freq_f0(40000.0f);
  EXPECT_EQ(f.get_freq_f0(), 22050.0f);

  // A Q out of range becomes 1, not the nearest bound: 12 gives 1, while 10 is still accepted.
  struct {
    float in, out;
  } const q_cases[] = {{12, 1}, {-1, 1}, {0, 1}, {NAN, 1}, {10, 10}, {0.3f, 0.3f}};
  for (auto c : q_cases) {
    f.set_q(c.in);
    EXPECT_EQ(f.get_q(), c.out) << c.in;
  }
  f.set_freq_mod(30.0f);
  EXPECT_EQ(f.get_freq_mod(), 0.0f);
  f.set_freq_mod(100.0f);
  EXPECT_EQ(f.get_freq_mod(), 50.0f);
  f.set_gain_db(35.0f);
  EXPECT_EQ(f.get_gain_db(), 20.0f);
  f.set_gain_db_mod(25.0f);
  // Gain and gain modulation differ here: a gain of 35 is clamped to 20, but a modulation of 25 is
  // dropped to 0.
  EXPECT_EQ(f.get_gain_db_mod(), 0.0f);
  f.set_gain_db_mod(NAN);
  EXPECT_EQ(f.get_gain_db_mod(), 0.0f);
  f.set_unity_range_gain_db_mod(1.5f);
  EXPECT_EQ(f.get_gain_db_mod(), 0.0f);
  f.set_unity_range_gain_db_mod(-1.0f);
  EXPECT_EQ(f.get_gain_db_mod(), -20.0f);
  EXPECT_EQ(f.get_unity_range_gain_db_mod(), -1.0f);
  for (int bad : {7, -1}) {
    // Mode 3 is set first so that the 0 read afterwards must come from the rejected value.
    f.set_mode(3);
    f.set_mode(bad);
    EXPECT_EQ(f.get_mode(), 0);
  }
  char const* labels[] = {"H. Cut", "L. Cut", "L. Shelf", "H. Shelf", "Peak"};
  for (int m = 0; m <= 4; ++m) {
    f.set_mode(m);
    EXPECT_STREQ(f.get_mode_text_ret(), labels[m]);
  }
  // The field is written directly because set_mode would turn 9 into 0.
  f.mode = 9;
  EXPECT_STREQ(f.get_mode_text_ret(), "Error");
}

TEST(BiquadFilter, GainMappingTable) {
  struct {
    float x, db;
  } const rows[] = {{0, -20}, {0.25f, -4.805f}, {0.5f, 0}, {0.75f, 4.805f}, {1, 20}, {1.4f, 20}, {-0.3f, -20}};
  biquad_filter f;
  for (auto r : rows) {
    f.set_unity_range_gain_db(r.x);
    EXPECT_NEAR(f.get_gain_db(), r.db, 0.001) << r.x;
    f.set_unity_range_gain_db_end(r.x);
    EXPECT_NEAR(f.get_gain_db_end(), r.db, 0.001) << r.x;
    // Values outside 0 to 1 are clamped on the way in, so they cannot be read back: 1.4 is stored
    // as 20 dB, which reads as 1.
    if (r.x >= 0 && r.x <= 1) {
      EXPECT_NEAR(f.get_unity_range_gain_db(), r.x, 1e-5) << r.x;
      EXPECT_NEAR(halvane_dsp::log_extend_low_unity_range_mid_pointed(r.x), (r.db / 20 + 1) / 2, 1e-5);
    }
  }
}

TEST(BiquadFilter, QMappingTable) {
  struct {
    // The mapping is 10^(2x) / 10, so 0.25 gives 0.316 and 0.5 gives 1. For 1.2 it gives about 25,
    // which is out of range and falls back to 1.
    float x, q;
  } const rows[] = {{0, 0.1f}, {0.25f, 0.316228f}, {0.5f, 1}, {0.75f, 3.16228f}, {1, 10}, {1.2f, 1}};
  biquad_filter f;
  for (auto r : rows) {
    f.set_unity_range_q(r.x);
    EXPECT_NEAR(f.get_q(), r.q, 1e-5) << r.x;
    if (r.x <= 1) {
      EXPECT_NEAR(f.get_unity_range_q(), r.x, 1e-6) << r.x;
    }
  }
}

TEST(BiquadFilter, ModeMappingTable) {
  struct {
    int restrict_to;
    float x;
    int before, after;
  } const rows[] = {
      {0, 0.0f, 4, 0},  {0, 0.25f, 4, 1}, {0, 0.5f, 4, 2},  {0, 0.75f, 4, 3}, {0, 0.999f, 4, 3},
      {0, 1.0f, 0, 4},  {0, 1.3f, 4, 0},  {0, NAN, 4, 0},   {1, 0.4f, 0, 4},  {1, 0.7f, 0, 1},
      {1, 1.0f, 0, 2},  {1, 1.6f, 3, 3},  {1, NAN, 3, 3},   {2, 0.9f, 0, 4},  {3, 0.2f, 0, 4},
      {3, 0.6f, 4, 0},  {3, 1.0f, 0, 3},  {3, -0.6f, 2, 2}, {4, 0.5f, 2, 2},  {0, 1e30f, 4, 0},
  };
  biquad_filter f;
  for (auto r : rows) {
    f.set_mode_restrict(r.restrict_to);
    f.set_mode(r.before);
    f.set_unity_range_mode(r.x);
    EXPECT_EQ(f.get_mode(), r.after) << "restriction " << r.restrict_to << " x " << r.x;
  }
}

TEST(BiquadFilter, FrequencyControlValueOfTheStoredF0) {
  biquad_filter f;
  f.set_freq_fs(44100.0f);
  f.set_freq_max_f0(22050.0f);
  struct {
    float hz, x;
  } const rows[] = {{22050, 1}, {1810.09f, 0.5f}, {539.80f, 0.25f}, {5546.11f, 0.75f}};
  for (auto r : rows) {
    f.set_freq_f0(r.hz);
    EXPECT_NEAR(f.get_unity_range_freq_f0(), r.x, 1e-5) << r.hz;
  }
}

TEST(BiquadFilter, ToggleBelowHalfPassesThroughWithOffsetsAndZeroSkips) {
  auto x = testing_support::noise(600, 9);
  biquad_filter f;
  configure(f, 4, 10.0f, 1000.0f, 1.0f, 48000.0f);
  f.set_toggle(0.3f);
  f.compute_coeffs();
  std::vector<float> y = x;
  f.compute_filter_inplace(y.data(), 600);
  for (int i = 0; i < 600; ++i) {
    // The sum is formed in double and then rounded to float, which allows an exact comparison.
    float expected = (i % 256 == 0) ? float(double(x[i]) + 1.2128485e-10) : x[i];
    ASSERT_EQ(y[i], expected) << i;
  }
  f.set_toggle(0.0f);
  y = x;
  f.compute_filter_inplace(y.data(), 600);
  EXPECT_EQ(std::memcmp(y.data(), x.data(), 600 * sizeof(float)), 0);
  f.set_toggle(1.0f);
  // Zero frames must not touch the buffer, even with the filter switched on.
  f.compute_filter_inplace(nullptr, 0);
}

TEST(BiquadFilter, CutFiltersIgnoreGainAndViewSetLeavesProcessingAlone) {
  biquad_filter a, b;
  configure(a, 0, -12.0f, 800.0f, 0.7f, 48000.0f);
  configure(b, 0, 18.0f, 800.0f, 0.7f, 48000.0f);
  EXPECT_EQ(std::memcmp(a.coeffs, b.coeffs, sizeof a.coeffs), 0);

  float before[6];
  std::memcpy(before, a.coeffs, sizeof before);
  // The view set takes mode and Q from the filter but gain and frequency from its arguments. Mode
  // 4 is needed for the last check, as a cut would ignore the 6 dB. Since compute_coeffs is not
  // called, the processing set must still hold the old cut.
  a.set_mode(4);
  a.compute_coeffs_view(6.0f, 2000.0f);
  EXPECT_EQ(std::memcmp(before, a.coeffs, sizeof before), 0);
  EXPECT_NEAR(response_db(a.view_coeffs, 2000.0, 48000.0), 6.0, 0.01);
}

TEST(BiquadFilter, CopySettingsTakesSettingsAndCoefficientsButNotMemory) {
  biquad_filter src, dst;
  configure(src, 2, 5.0f, 400.0f, 2.0f, 44100.0f);
  src.set_mode_restrict(3);
  src.compute_coeffs_view(1.0f, 900.0f);
  float buffer[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  // An impulse fills the source's memory, otherwise the zeros expected in dst.state would prove
  // nothing.
  src.compute_filter_inplace(buffer, 8);
  dst.copy_settings(&src);
  EXPECT_EQ(dst.get_mode(), 2);
  EXPECT_EQ(dst.get_q(), 2.0f);
  EXPECT_EQ(dst.get_freq_fs(), 44100.0f);
  EXPECT_EQ(dst.mode_restrict, 0);
  EXPECT_EQ(std::memcmp(dst.coeffs, src.coeffs, sizeof dst.coeffs), 0);
  EXPECT_EQ(std::memcmp(dst.view_coeffs, src.view_coeffs, sizeof dst.view_coeffs), 0);
  for (float s : dst.state) EXPECT_EQ(s, 0.0f);
}

}  // namespace
