/*
 * Checks the biquad that runs at twice the host rate, alone and as a cascade of five bands
 * followed by one shared anti-imaging filter. The signal tests compare it with a double-precision
 * model that stuffs zeros, filters and keeps one internal sample of two. The modulation tests run
 * silence through the cascade and look only at counters, settings and the coefficients left
 * behind, which they compare with those of a second filter set to the modulated values. Lengths
 * are given in host frames but LFO counters count internal samples, so 1000 frames are 2000
 * counts.
 */
#include "dsp/biquad_filter_upsampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

#include "tests/dsp/biquad_test_support.h"
#include "tests/support/test_support.h"

namespace {

using halvane_dsp::biquad_filter_upsampling;
using cd = std::complex<double>;
constexpr double pi = std::numbers::pi;

// |H| in dB of the anti-imaging filter at a fraction of the internal rate.
double anti_imaging_db(double fraction) {
  // zk runs through the powers of z1, so one loop evaluates both fifth-order polynomials.
  cd z1 = std::polar(1.0, -2.0 * pi * fraction), zk = 1.0, num = 0.0, den = 0.0;
  for (int j = 0; j <= 5; ++j, zk *= z1) {
    num += double(halvane_dsp::anti_imaging_b[j]) * zk;
    den += double(halvane_dsp::anti_imaging_a[j]) * zk;
  }
  return 20.0 * std::log10(std::abs(num / den));
}

using biquad_testing::configure;

// Zero stuffing, the given biquads in series and the anti-imaging filter at the doubled rate, in double.
struct doubled_rate_reference {
  std::vector<std::vector<double>> biquads;  // b0 b1 b2 a1 a2 each
  std::vector<std::vector<double>> biquad_memory;
  double ax[6] = {}, ay[6] = {};

  double biquad(std::size_t k, double x) {
    auto& c = biquads[k];
    auto& m = biquad_memory[k];  // x1 x2 y1 y2
    double y = c[0] * x + c[1] * m[0] + c[2] * m[1] - c[3] * m[2] - c[4] * m[3];
    // The list on the right is built completely before the assignment, so m[0] and m[2] are still
    // the previous input and output when they move to the older places.
    m = {x, m[0], y, m[2]};
    return y;
  }
  double anti_imaging(double v) {
    // The shift runs from the oldest entry down, otherwise one value would be copied through the
    // whole history.
    for (int j = 5; j > 0; --j) ax[j] = ax[j - 1], ay[j] = ay[j - 1];
    ax[0] = v;
    double y = 0;
    for (int j = 0; j <= 5; ++j) y += double(halvane_dsp::anti_imaging_b[j]) * ax[j];
    // The sum starts at 1 because index 0 is the output being computed, with a leading coefficient
    // taken as 1.
    for (int j = 1; j <= 5; ++j) y -= double(halvane_dsp::anti_imaging_a[j]) * ay[j];
    ay[0] = y;
    return y;
  }
  // The coefficients are copied at this moment, so a filter has to be configured before it is
  // added, and the order of adding is the order in series.
  void add(biquad_filter_upsampling const& f) {
    float const* c = f.coeffs;
    biquads.push_back({c[3], c[4], c[5], c[1], c[2]});
    biquad_memory.push_back({0, 0, 0, 0});
  }
  std::vector<double> run(std::vector<float> const& x) {
    std::vector<double> out;
    for (std::size_t k = 0; k < x.size(); ++k) {
      // The offset goes onto the first sample only, so one run models one call of the filter.
      double v = x[k] + (k == 0 ? 1.2128485e-10 : 0.0);
      for (std::size_t b = 0; b < biquads.size(); ++b) v = biquad(b, v);
      // Stuffing a zero after each sample halves the level of the wanted band, and the factor 2
      // restores it.
      out.push_back(2.0 * anti_imaging(v));
      double z = 0.0;
      for (std::size_t b = 0; b < biquads.size(); ++b) z = biquad(b, z);
      // The output for the stuffed zero is dropped, but it must still be computed: it moves the
      // memories of all the filters on by one internal sample.
      anti_imaging(z);
    }
    return out;
  }
};

double worst_difference(std::vector<double> const& a, std::vector<float> const& b) {
  double worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

// Fractions are of the internal rate, so at 88.2 kHz the pass band ends at 22050 Hz and the stop
// band starts at 26460 Hz. Zero stuffing mirrors a tone at f to 44100 - f, so content up to 17640
// Hz has its image in the stop band.
TEST(AntiImagingFilter, PassBandRippleAndStopBand) {
  for (double fraction = 0.0; fraction <= 0.25; fraction += 0.0025) {
    EXPECT_LE(std::fabs(anti_imaging_db(fraction)), 0.5 + 1e-3) << fraction;
  }
  EXPECT_LE(anti_imaging_db(0.3), -20.0);
  for (double fraction = 0.3; fraction <= 0.5; fraction += 0.01) EXPECT_LE(anti_imaging_db(fraction), -20.0);
}

TEST(BiquadFilterUpsampling, FiltersAtTheDoubledRateLikeADoublePrecisionReference) {
  biquad_filter_upsampling f;
  configure(f, 4, 6.0f, 3000.0f, 1.4f, 44100.0f);
  auto x = testing_support::noise(5000, 11);
  std::vector<float> y = x;
  f.compute_filter_inplace(y.data(), 1234, 44100);
  // Splitting the buffer at an odd place shows that the filter memory carries over between calls.
  f.compute_filter_inplace(y.data() + 1234, 5000 - 1234, 44100);
  x[1234] = float(double(x[1234]) + 1.2128485e-10);  // each call offsets its own first sample
  doubled_rate_reference ref;
  ref.add(f);
  auto expected = ref.run(x);
  EXPECT_LT(worst_difference(expected, y), 1e-5);
}

TEST(BiquadFilterUpsampling, BypassedBandsStillPassTheAntiImagingFilter) {
  biquad_filter_upsampling bands[5];
  for (auto& b : bands) {
    configure(b, 4, 0.0f, 1000.0f, 1.0f, 44100.0f);
    b.set_toggle(0.0f);
  }
  std::vector<float> s(44100);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = float(0.5 * std::sin(2 * pi * 1000 * double(i) / 44100));
  auto x = s;
  halvane_dsp::compute_5x_cascade(s.data(), int(s.size()), 0, nullptr, nullptr, &bands[0], &bands[1], &bands[2],
                                  &bands[3], &bands[4], 44100);
  double peak = 0;
  for (std::size_t i = 22050; i < s.size(); ++i) peak = std::max(peak, double(std::fabs(s[i])));
  // The tone may only change by the pass-band ripple of 0.5 dB, while the comparison below demands
  // that the samples did change: switching all bands off does not bypass the anti-imaging stage.
  EXPECT_NEAR(20 * std::log10(peak / 0.5), 0.0, 0.5);
  EXPECT_NE(std::memcmp(s.data(), x.data(), s.size() * sizeof(float)), 0);
}

TEST(BiquadFilterUpsampling, RatesAndUnityFrequencyMappings) {
  biquad_filter_upsampling f;
  f.set_freq_fs(48000.0f);
  EXPECT_EQ(f.get_freq_fs(), 96000.0f);
  EXPECT_EQ(f.freq_fs_host, 48000.0f);
  f.set_freq_max_f0(60000.0f);
  // The limit here is half the internal rate, 96000 / 2, not half the host rate.
  EXPECT_EQ(f.freq_max_f0, 48000.0f);

  struct {
    float host, x, f0;
  } const f0_rows[] = {{44100, 1.0f, 22050}, {32000, 1.0f, 16000}, {44100, 0.0f, 20},   {44100, 1.2f, 11025},
                       {16000, 1.2f, 8000},  {44100, 0.25f, 539.80f}, {44100, 0.5f, 1810.09f}, {44100, 0.75f, 5546.11f}};
  for (auto r : f0_rows) {
    f.set_freq_fs(r.host);
    // The field is written directly to keep one mapping for all hosts; the setter would lower the
    // limit for the 16 kHz one. The resulting f0 is still held at half the host rate, so 32000
    // with x = 1 gives 16000. An x above 1 falls back to a quarter of the host rate: 11025 or
    // 8000.
    f.freq_max_f0 = 22050.0f;
    f.set_unity_range_freq_f0(r.x);
    EXPECT_NEAR(f.get_freq_f0(), r.f0, 0.05) << r.host << " " << r.x;
  }
  f.set_freq_fs(44100.0f);
  f.set_freq_max_f0(22050.0f);
  struct {
    float x, end;
  } const end_rows[] = {{1.0f, 11025}, {0.999f, 21906.26f}, {0.0f, 0}, {-3.0f, 11025}};
  for (auto r : end_rows) {
    f.set_unity_range_freq_f0_end(r.x);
    EXPECT_NEAR(f.get_freq_f0_end(), r.end, 0.1) << r.x;
  }
  struct {
    float x, mod;
  } const mod_rows[] = {{0.3f, 355.23f}, {0.02f, 0}, {1.0f, 11025}, {2.0f, 5512.5f}};
  for (auto r : mod_rows) {
    f.set_unity_range_freq_mod(r.x);
    EXPECT_NEAR(f.get_freq_mod(), r.mod, 0.05) << r.x;
  }
  // A value unlike any result below, so a conversion that wrote to the stored f0 would be noticed.
  f.set_freq_f0(777.0f);
  EXPECT_EQ(f.passive_convert_unity_range_freq_f0(2.0f), 11025.0f);
  EXPECT_NEAR(f.passive_convert_unity_range_freq_f0(0.5f), 1810.09f, 0.05);
  EXPECT_EQ(f.get_freq_f0(), 777.0f);
  EXPECT_NEAR(f.query_unity_range_freq_f0(1810.09f), 0.5f, 1e-5);
}

TEST(BiquadFilterUpsampling, ClearedFilterBehavesLikeANewOne) {
  biquad_filter_upsampling used, fresh;
  configure(used, 2, 9.0f, 200.0f, 0.7f, 48000.0f);
  configure(fresh, 2, 9.0f, 200.0f, 0.7f, 48000.0f);
  auto x = testing_support::noise(777, 12);
  // This run leaves signal in the memories. After clearing, the output must equal that of an
  // unused filter exactly, so a remainder in any stage shows.
  used.compute_filter_inplace(x.data(), 777, 48000);
  used.clear_filter_buffers();
  auto a = testing_support::noise(500, 13), b = a;
  used.compute_filter_inplace(a.data(), 500, 48000);
  fresh.compute_filter_inplace(b.data(), 500, 48000);
  EXPECT_EQ(a, b);
}

struct cascade : ::testing::Test {
  biquad_filter_upsampling bands[5];
  void SetUp() override {
    float const f0[5] = {80, 400, 1500, 5000, 12000};
    int const modes[5] = {1, 2, 4, 3, 0};
    // The gains fall from 4 to -4 dB in steps of 2, which leaves band 2, the peak at 1500 Hz, at 0
    // dB. Several tests below build on that.
    for (int b = 0; b < 5; ++b) configure(bands[b], modes[b], 4.0f - 2.0f * b, f0[b], 0.9f, 44100.0f);
  }
  void run(float* buffer, int frames) {
    halvane_dsp::compute_5x_cascade(buffer, frames, 0, nullptr, nullptr, &bands[0], &bands[1], &bands[2], &bands[3],
                                    &bands[4], 44100);
  }
};

TEST_F(cascade, FiveBandsInSeriesMatchADoublePrecisionReference) {
  doubled_rate_reference ref;
  for (auto& b : bands) ref.add(b);
  auto x = testing_support::noise(4000, 14);
  auto expected = ref.run(x);
  run(x.data(), 4000);
  // The 80 Hz band at 88.2 kHz has poles close to z = 1, where single-precision recursion error grows
  // to a few parts in 10^4; a missing, misordered or mis-set band is off by orders of magnitude more.
  EXPECT_LT(worst_difference(expected, x), 1e-3);
}

TEST_F(cascade, CountersAdvanceOnlyWhenSomeBandIsModulated) {
  std::vector<float> x(32, 0.0f);
  run(x.data(), 32);
  for (auto& b : bands) EXPECT_EQ(b.lfo1_counter + b.lfo2_counter, 0);
  bands[3].set_unity_range_gain_db_mod(0.25f);
  run(x.data(), 32);
  run(x.data(), 32);
  for (auto& b : bands) {
    // Modulating band 3 alone moves the counters of all five. Two calls of 32 frames at two
    // internal samples each make 128; the first call, before the modulation was set, adds nothing.
    EXPECT_EQ(b.lfo1_counter, 128);
    EXPECT_EQ(b.lfo2_counter, 128);
  }
}

TEST_F(cascade, GainModulationMovesCoefficientsNotSettings) {
  auto& band = bands[2];
  band.set_gain_db(3.0f);
  band.set_gain_db_mod(4.0f);
  band.set_lfo1_rate_hz(2.0f);
  std::vector<float> x(1000, 0.0f);
  run(x.data(), 1000);
  EXPECT_EQ(band.get_gain_db(), 3.0f);
  EXPECT_EQ(band.get_freq_f0(), 1500.0f);
  // The sine is about 0.281 there, so the gain in effect at the end of the call is near 4.12 dB,
  // while the stored one stays 3.
  double dg = 4.0 * std::sin(2 * pi * 2000.0 / 44100.0);  // 2000 internal samples into a 44100-sample period
  biquad_filter_upsampling expected;
  configure(expected, 4, 0.0f, 1500.0f, 0.9f, 44100.0f);
  expected.compute_coeffs_specific(float(3.0 + dg), 1500.0f);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(band.coeffs[k], expected.coeffs[k], 1e-5) << k;
}

// LFO 2 moves the frequency and LFO 1 the gain, each from its own phase offset in cycles; the periods are
// counted in internal samples (twice the host rate).
TEST_F(cascade, FrequencyAndGainFollowTheirLfosFromTheirPhaseOffsets) {
  auto& band = bands[2];  // peak at 1500 Hz, 0 dB
  band.set_freq_mod(1000.0f);  // 500 Hz swing
  band.set_lfo2_rate_hz(3.0f);
  band.set_unity_range_freq_mod_phase(0.3f);
  band.set_gain_db_mod(6.0f);
  band.set_lfo1_rate_hz(2.0f);
  band.set_unity_range_gain_db_mod_phase(0.6f);
  std::vector<float> x(1000, 0.0f);
  run(x.data(), 1000);
  EXPECT_EQ(band.get_freq_f0(), 1500.0f);
  EXPECT_EQ(band.get_gain_db(), 0.0f);
  // The phase is 0.068 + 0.3 cycles, which puts the frequency near 1869 Hz. The gain's phase of
  // about 0.645 lies in the negative half, near -4.75 dB, so a lost offset or swapped LFOs would
  // show clearly.
  double const f = 1500.0 + 500.0 * std::sin(2 * pi * (2000.0 / 29400.0 + 0.3));  // 2 x 44100 / 3 Hz
  double const g = 6.0 * std::sin(2 * pi * (2000.0 / 44100.0 + 0.6));             // 2 x 44100 / 2 Hz
  biquad_filter_upsampling expected;
  configure(expected, 4, 0.0f, 1500.0f, 0.9f, 44100.0f);
  expected.compute_coeffs_specific(float(g), float(f));
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(band.coeffs[k], expected.coeffs[k], 1e-5) << k;
}

TEST_F(cascade, ModulatedGainIsHeldAtTwentyDecibels) {
  auto& band = bands[4];
  band.set_mode(4);
  band.set_gain_db(20.0f);
  band.set_gain_db_mod(5.0f);
  // The modulated gain would be 20 + 5 = 25 dB at this point of the sine, so it must be held at
  // 20. The coefficients can then be compared bit for bit.
  band.set_unity_range_gain_db_mod_phase(0.25f);  // the sine starts at its top
  std::vector<float> x(44100, 0.0f);              // one whole LFO period at 1 Hz: counter back at 0
  run(x.data(), 44100);
  ASSERT_EQ(band.lfo1_counter, 0);
  biquad_filter_upsampling expected;
  configure(expected, 4, 20.0f, band.get_freq_f0(), 0.9f, 44100.0f);
  EXPECT_EQ(std::memcmp(band.coeffs, expected.coeffs, sizeof band.coeffs), 0);
  EXPECT_EQ(band.get_gain_db(), 20.0f);
}

TEST_F(cascade, FrequencyModulationStaysInsideTheHostBand) {
  auto& band = bands[0];
  band.set_freq_mod(20000.0f);  // 10 kHz swing around 80 Hz
  band.set_lfo2_rate_hz(3.0f);
  // Short calls let the coefficients be checked along the sweep and not just at its end. The
  // stored f0 must stay at 80 throughout.
  for (int step = 0; step < 200; ++step) {
    std::vector<float> x(32, 0.0f);
    run(x.data(), 32);
    for (float c : band.coeffs) ASSERT_TRUE(std::isfinite(c));
    ASSERT_EQ(band.get_freq_f0(), 80.0f);
  }
}

TEST_F(cascade, ZeroNanAndTooHighLfoRatesKeepAUsablePeriod) {
  bands[1].set_gain_db_mod(3.0f);
  // Dividing 88200 by these gives an infinite, undefined, negative or less than one sample long
  // period. Band 1 is modulated so that the cascade advances its counters, and the display
  // function is run on the same rates.
  float const rates[] = {0.0f, NAN, 1e9f, -2.0f, INFINITY};
  for (float rate : rates) {
    for (auto& b : bands) {
      b.set_lfo1_rate_hz(rate);
      b.set_lfo2_rate_hz(rate);
    }
    auto x = testing_support::noise(64, 15);
    run(x.data(), 64);
    halvane_dsp::compute_coeffs_with_lfo_mod(&bands[0], &bands[1], &bands[2], &bands[3], &bands[4], 44100);
    for (auto& b : bands) EXPECT_GE(b.lfo1_counter, 0) << rate;
  }
}

TEST_F(cascade, DisplayModulationAdvancesByOneHostSampleAndRecomputesEveryBand) {
  // Zeroed coefficients reveal a band that was skipped, since a computed set has a0 = 1. No band
  // is modulated here, yet the counters move by 2, one host sample, unlike in the cascade.
  for (auto& b : bands) std::fill(std::begin(b.coeffs), std::end(b.coeffs), 0.0f);
  halvane_dsp::compute_coeffs_with_lfo_mod(&bands[0], &bands[1], &bands[2], &bands[3], &bands[4], 44100);
  for (auto& b : bands) {
    EXPECT_EQ(b.lfo1_counter, 2);
    EXPECT_EQ(b.lfo2_counter, 2);
    EXPECT_EQ(b.coeffs[0], 1.0f);
  }
}

}  // namespace
