#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kits/dsp/hq_resampler.h"
#include "kits/dsp/polyphase_resampler.h"

namespace {

constexpr double pi = std::numbers::pi;

std::vector<float> sine(int n, double freq, double rate, double amp = 0.5) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(amp * std::sin(2 * pi * freq * i / rate));
  return v;
}

// Level and phase of one frequency in x[from, to) by correlation, as amplitude and offset of a fitted sine.
struct fit {
  double amp, residual_rms;
};
fit fit_sine(std::vector<float> const& x, int from, int to, double freq, double rate) {
  double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
  for (int i = from; i < to; ++i) {
    double const s = std::sin(2 * pi * freq * i / rate), c = std::cos(2 * pi * freq * i / rate);
    ss += s * s, sc += s * c, cc += c * c, xs += x[i] * s, xc += x[i] * c;
  }
  double const det = ss * cc - sc * sc;
  double const a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double r2 = 0;
  for (int i = from; i < to; ++i) {
    double const e = x[i] - a * std::sin(2 * pi * freq * i / rate) - b * std::cos(2 * pi * freq * i / rate);
    r2 += e * e;
  }
  return {std::hypot(a, b), std::sqrt(r2 / (to - from))};
}

double rms(std::vector<float> const& x, int from, int to) {
  double s = 0;
  for (int i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
  return std::sqrt(s / (to - from));
}

// A chirp from f0 to f1 under a Hann envelope, so that it has no edges that would leak into other bands.
std::vector<float> windowed_sweep(int n, double f0, double f1, double rate) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) {
    double const t = static_cast<double>(i) / rate, T = static_cast<double>(n) / rate;
    double const phase = 2 * pi * (f0 * t + (f1 - f0) * t * t / (2 * T));
    v[i] = static_cast<float>(0.5 * (1 - std::cos(2 * pi * i / n)) * std::sin(phase));
  }
  return v;
}

TEST(PolyphaseResampler, KeepsASineInTheTimeOfTheInputAndScalesByTheNorm) {
  struct rates {
    int in, out;
  };
  for (rates r : {rates{44100, 48000}, rates{48000, 44100}, rates{48000, 24000}, rates{44101, 48000}}) {
    SCOPED_TRACE(testing::Message() << r.in << " -> " << r.out);
    dspkit::polyphase_resampler rs;
    ASSERT_TRUE(rs.init(r.in, r.out, 256, 0.95f, 9.0f));
    int const n = 20000;
    auto in = sine(n, 1000.0, r.in);
    std::vector<float> out(n * 2, 0.0f);
    long const written = rs.process(in.data(), n, out.data(), static_cast<long>(out.size()), 0, 0.98f);
    // Outputs are taken at input times j * in / out below n.
    EXPECT_EQ(written, static_cast<long>(std::ceil(static_cast<double>(n) * r.out / r.in)));
    int const from = 400, to = static_cast<int>(written) - 400;  // away from the zero-padded ends
    fit const f = fit_sine(out, from, to, 1000.0, r.out);
    EXPECT_NEAR(f.amp, 0.5 * 0.98, 1e-4);
    EXPECT_LT(f.residual_rms, 1e-4);
    // Same phase as the input: output j lies at input time j * in / out.
    EXPECT_NEAR(out[1000], 0.98 * 0.5 * std::sin(2 * pi * 1000.0 * 1000 / r.out), 2e-4);
  }
}

TEST(PolyphaseResampler, RejectsWhatLiesAboveTheNewNyquistWhenDownsampling) {
  dspkit::polyphase_resampler rs;
  ASSERT_TRUE(rs.init(48000, 24000, 256, 0.95f, 9.0f));
  auto in = windowed_sweep(48000, 12600.0, 23000.0, 48000);
  std::vector<float> out(24000);
  ASSERT_EQ(rs.process(in.data(), 48000, out.data(), 24000, 0, 1.0f), 24000);
  EXPECT_LT(rms(out, 0, 24000) / rms(in, 0, 48000), std::pow(10.0, -75 / 20.0));
}

TEST(PolyphaseResampler, StartTimeSkipsALeadInAndInvalidSetUpsAreRefused) {
  dspkit::polyphase_resampler rs;
  EXPECT_FALSE(rs.init(0, 48000, 256, 0.95f, 9.0f));
  EXPECT_FALSE(rs.init(44100, 48000, 255, 0.95f, 9.0f));
  EXPECT_FALSE(rs.init(44100, 48000, 256, 1.5f, 9.0f));
  // Equal rates with the cut-off at Nyquist: the kernel is a unit impulse, so the output is the input from the
  // start time on.
  ASSERT_TRUE(rs.init(48000, 48000, 256, 1.0f, 9.0f));
  std::vector<float> in(300, 0.0f);
  in[128] = 1.0f;
  in[140] = -0.5f;
  std::vector<float> out(300, 7.0f);
  EXPECT_EQ(rs.process(in.data(), 300, out.data(), 300, 128, 1.0f), 172);
  EXPECT_NEAR(out[0], 1.0f, 1e-6);
  EXPECT_NEAR(out[12], -0.5f, 1e-6);
  EXPECT_EQ(out[172], 7.0f);  // nothing past the count
}

TEST(HighQualityResampler, KeepsFrequencyAndLevelOfASine) {
  int const n = 44100;
  auto in = sine(n, 997.0, 44100);
  std::vector<float> out(48000);
  ASSERT_EQ(dspkit::resample_high_quality(in.data(), n, 44100, 48000, out.data(), 48000), 48000);
  fit const f = fit_sine(out, 2000, 46000, 997.0, 48000);
  EXPECT_NEAR(f.amp, 0.5, 1e-5);
  EXPECT_LT(f.residual_rms, 1e-6);
  // Aligned with the input: no delay.
  EXPECT_NEAR(out[24000], 0.5 * std::sin(2 * pi * 997.0 * 24000 / 48000), 1e-5);
}

TEST(HighQualityResampler, StopBandRejectionOnASweep) {
  // Everything from just above the new Nyquist frequency to the old one must vanish; float samples in and
  // out put the floor near -150 dB, far below any ordinary resampler.
  int const n = 96000;
  auto in = windowed_sweep(n, 24300.0, 46000.0, 96000);
  std::vector<float> out(48000);
  ASSERT_EQ(dspkit::resample_high_quality(in.data(), n, 96000, 48000, out.data(), 48000), 48000);
  EXPECT_LT(rms(out, 0, 48000) / rms(in, 0, n), std::pow(10.0, -130 / 20.0));
  // The top of the pass band (98 % of 24 kHz) still passes at full level.
  auto top = sine(n, 23400.0, 96000);
  ASSERT_EQ(dspkit::resample_high_quality(top.data(), n, 96000, 48000, out.data(), 48000), 48000);
  EXPECT_NEAR(fit_sine(out, 4000, 44000, 23400.0, 48000).amp, 0.5, 0.5 * 0.01);
}

TEST(HighQualityResampler, RefusesBadRates) {
  float x[4] = {1, 2, 3, 4}, y[4];
  EXPECT_EQ(dspkit::resample_high_quality(x, 4, 0, 48000, y, 4), -1);
  EXPECT_EQ(dspkit::resample_high_quality(x, 4, 48000, -1, y, 4), -1);
}

}  // namespace
