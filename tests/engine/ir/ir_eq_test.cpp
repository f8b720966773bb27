#include "engine/ir/ir_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using halvane_dsp::biquad_filter_upsampling;

constexpr int rate = 48000;
constexpr ir_filter_rates rates{rate, static_cast<float>(rate), false};

// Gain control value for a dB value of the equaliser's gain mapping (0.5 is 0 dB, 1 is +20 dB).
float gain_control(float db) {
  double const y = db / 20.0;
  return static_cast<float>(y >= 0 ? (std::log10(9.0 * y + 1.0) + 1.0) / 2.0 : (1.0 - std::log10(-9.0 * y + 1.0)) / 2.0);
}

struct equaliser {
  ir_eq_filters eq;
  ir_eq_words words = read_ir_eq_words(VST_Plugin_Program{}, 1);
  equaliser() {
    for (auto& band : eq)
      for (auto& f : band) f = std::make_unique<biquad_filter_upsampling>();
    words.master_toggle = 1.0f;
  }
  // Band 1 as a peak of `db` at `hz`, Q 1, no sweep.
  ir_eq_band_words& peak(float hz, float db) {
    ir_eq_band_words& b = words.band[0];
    b.toggle = 1.0f;
    b.mode = 1.0f;  // the last of the five modes: peak
    biquad_filter_upsampling probe;
    probe.set_freq_fs(static_cast<float>(rate));
    probe.set_freq_max_f0(22050.0f);
    b.freq = probe.query_unity_range_freq_f0(hz);
    b.gain = gain_control(db);
    b.q = 0.5f;
    return b;
  }
  void run(std::vector<float>& ir) {
    float* channels[4] = {ir.data(), ir.data(), ir.data(), ir.data()};
    for (int b = 0; b < 5; ++b) update_ir_filter_coeffs(eq, b, words, rates);
    int const n = static_cast<int>(ir.size());
    process_ir_biquad_filters_inplace(eq, words, channels, n, 1, n, rates);
  }
};

// |H(f)| of the textbook peaking biquad at the filter's internal (doubled) rate.
double cookbook_peak(double f, double f0, double db, double q) {
  double const fs = 2.0 * rate, A = std::pow(10.0, db / 40.0), w0 = 2 * std::numbers::pi * f0 / fs;
  double const alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
  std::complex<double> const z1 = std::polar(1.0, -2 * std::numbers::pi * f / fs), z2 = z1 * z1;
  return std::abs((1 + alpha * A - 2 * c * z1 + (1 - alpha * A) * z2) / (1 + alpha / A - 2 * c * z1 + (1 - alpha / A) * z2));
}

double magnitude_at(std::vector<float> const& h, double f) {
  std::complex<double> s = 0;
  for (std::size_t n = 0; n < h.size(); ++n) s += static_cast<double>(h[n]) * std::polar(1.0, -2 * std::numbers::pi * f * n / rate);
  return std::abs(s);
}

TEST(IrEqualiser, StaticBandMatchesTheTextbookPeak) {
  equaliser flat, shaped;
  flat.peak(1000.0f, 0.0f);
  flat.words.band[0].toggle = 0.0f;
  shaped.peak(1000.0f, 12.0f);
  std::vector<float> a(8192, 0.0f), b(8192, 0.0f);
  a[0] = b[0] = 1.0f;
  flat.run(a);
  shaped.run(b);
  float const f0 = shaped.eq[0][0]->get_freq_f0(), g = shaped.eq[0][0]->get_gain_db();
  EXPECT_NEAR(f0, 1000.0f, 1.0f);
  EXPECT_NEAR(g, 12.0f, 0.01f);
  // The anti-imaging stage is common to both runs and cancels out of the ratio.
  for (double f : {200.0, 1000.0, 3000.0, 12000.0})
    EXPECT_NEAR(20 * std::log10(magnitude_at(b, f) / magnitude_at(a, f)), 20 * std::log10(cookbook_peak(f, f0, g, 1.0)),
                0.05)
        << f << " Hz";
}

// Level in dB of a long sine through a sweeping band, relative to the same sine through the flat equaliser,
// measured over 256 frames from `at`.
TEST(IrEqualiser, SweepsFollowTheirShapeAndSquaredPositions) {
  constexpr int frames = 40000;
  struct row {
    char const* what;
    bool gain_sweep;      // else a frequency sweep from 500 Hz to 4 kHz at +12 dB
    float shape;          // 0 linear, 1 curved
    double probe_hz;
    int at;
    double expected_db;
    double tolerance_db;
  } const rows[] = {
      // Gain 0 -> +12 dB at 1 kHz from frame 0.5^2 x 40000 = 10000 to 40000.
      {"before the squared start", true, 0.0f, 1000, 9000, 0.0, 0.1},
      {"past the squared start", true, 0.0f, 1000, 15000, 12.0 * 5128 / 30000, 0.3},
      {"linear, halfway", true, 0.0f, 1000, 25000, 6.0, 0.3},
      {"linear, near the end", true, 0.0f, 1000, 39500, 11.8, 0.3},
      {"S curve, a quarter in", true, 1.0f, 1000, 17500, 12.0 * (0.5 - 0.5 * std::cos(std::numbers::pi / 4)), 0.3},
      {"S curve, three quarters in", true, 1.0f, 1000, 32500, 12.0 * (0.5 + 0.5 * std::cos(std::numbers::pi / 4)), 0.3},
      // Frequency 500 Hz -> 4 kHz: linear passes 2250 Hz halfway, the rising curve is still near 818 Hz there.
      {"linear frequency, halfway", false, 0.0f, 2250, 25000, 12.0, 0.5},
      {"curved frequency, halfway", false, 1.0f, 818, 25000, 12.0, 0.5},
      {"frequency at the end", false, 1.0f, 4000, 39800, 12.0, 0.5},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<float> sine(frames);
    for (int n = 0; n < frames; ++n) sine[n] = 0.1f * static_cast<float>(std::sin(2 * std::numbers::pi * r.probe_hz * n / rate));
    equaliser flat, swept;
    flat.peak(1000.0f, 0.0f);
    ir_eq_band_words& b = swept.peak(r.gain_sweep ? 1000.0f : 500.0f, r.gain_sweep ? 0.0f : 12.0f);
    biquad_filter_upsampling probe;
    probe.set_freq_fs(static_cast<float>(rate));
    probe.set_freq_max_f0(22050.0f);
    if (r.gain_sweep) {
      b.gain_to = gain_control(12.0f);
      b.gain_to_start = 0.5f;
      b.gain_to_end = 1.0f;
      b.gain_mod_shape = r.shape;
    } else {
      b.freq_to = probe.query_unity_range_freq_f0(4000.0f);
      b.freq_to_start = 0.5f;
      b.freq_to_end = 1.0f;
      b.freq_mod_shape = r.shape;
    }
    std::vector<float> reference = sine, out = sine;
    flat.run(reference);
    swept.run(out);
    double e_ref = 0, e_out = 0;
    for (int n = r.at; n < r.at + 256 && n < frames; ++n) {
      e_ref += double(reference[n]) * reference[n];
      e_out += double(out[n]) * out[n];
    }
    EXPECT_NEAR(10 * std::log10(e_out / e_ref), r.expected_db, r.tolerance_db);
  }
}

TEST(IrEqualiser, RunsTwiceToTheSameResultAndNothingOnZeroFramesOrWhenOff) {
  equaliser e;
  e.peak(3000.0f, -9.0f);
  std::vector<float> a(3000, 0.0f);
  a[0] = 1.0f;
  std::vector<float> b = a, untouched = a;
  e.run(a);
  e.run(b);
  EXPECT_EQ(a, b);  // memories cleared at the start of every pass
  float* channels[4] = {untouched.data(), untouched.data(), untouched.data(), untouched.data()};
  process_ir_biquad_filters_inplace(e.eq, e.words, channels, 0, 1, 3000, rates);
  EXPECT_EQ(untouched[0], 1.0f);
  // The master switch off: not even the anti-imaging stage touches the IR.
  std::vector<float> off = untouched;
  e.words.master_toggle = 0.0f;
  e.run(off);
  EXPECT_EQ(off, untouched);
}

TEST(SimulatedTrueStereo, HighPassesOnlyThePairBChannelsEachFromRest) {
  ir_eq_words words = read_ir_eq_words(VST_Plugin_Program{}, 1);
  words.sts_toggle = 0.5f;  // Clear
  biquad_filter_upsampling filter;
  constexpr int n = 9600;
  auto make = [&] {
    std::vector<std::vector<float>> ch(4, std::vector<float>(n));
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < n; ++i)
        ch[c][i] = 0.5f + 0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 8000.0 * i / rate));
    return ch;
  };
  for (float toggle : {0.0f, 1.0f}) {
    SCOPED_TRACE(toggle);
    words.sts_high_pass_toggle = toggle;
    auto ch = make();
    auto const before = ch;
    float* set[4] = {ch[0].data(), ch[1].data(), ch[2].data(), ch[3].data()};
    process_sts_filters_inplace(filter, words, set, n, rates);
    EXPECT_EQ(ch[0], before[0]);
    EXPECT_EQ(ch[1], before[1]);
    if (toggle == 0.0f) {
      EXPECT_EQ(ch[2], before[2]);
      EXPECT_EQ(ch[3], before[3]);
      continue;
    }
    EXPECT_EQ(ch[2], ch[3]);  // the memory is cleared between the channels
    double mean = 0, energy = 0;
    for (int i = n / 2; i < n; ++i) mean += ch[2][i] / (n / 2);
    for (int i = n / 2; i < n; ++i) energy += (ch[2][i] - mean) * (ch[2][i] - mean) / (n / 2);
    EXPECT_NEAR(mean, 0.0, 1e-3);                         // the offset is gone
    EXPECT_NEAR(std::sqrt(2 * energy), 0.2, 0.2 * 0.07);  // 8 kHz passes (within the anti-imaging ripple)
  }
}

}  // namespace
