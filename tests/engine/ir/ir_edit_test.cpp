#include "engine/ir/ir_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kits/dsp/gaussian.h"
#include "tests/support/test_support.h"

namespace {

constexpr double pi = std::numbers::pi;

IrBufferSet make_set(int buffer_frames) {
  IrBufferSet set;
  EXPECT_EQ(set.allocate(buffer_frames), IrBufferSet::allocation::done);
  return set;
}

std::vector<float> channel(IrBufferSet const& set, int c, int from, int to) {
  return std::vector<float>(set[c] + from, set[c] + to);
}

TEST(CreateSilenceIr, AllocatesTwiceTheFramesOnlyForAnEmptySet) {
  IrBufferSet set;
  int buffer = 0, length = 0, bits = 0, rate = 1234;
  create_silence_ir(1000, set, 48000, buffer, length, bits, rate);
  ASSERT_FALSE(set.empty());
  EXPECT_EQ(set.buffer_frames(), 2000);
  EXPECT_EQ(buffer, 2000);
  EXPECT_EQ(length, 1000);
  EXPECT_EQ(bits, 24);
  EXPECT_EQ(rate, 1234);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(channel(set, c, 0, 2000), std::vector<float>(2000, 0.0f));
  set[0][5] = 1.0f;
  create_silence_ir(10, set, 48000, buffer, length, bits, rate);
  EXPECT_EQ(buffer, 20);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(set.buffer_frames(), 2000);  // the set itself is left alone
  EXPECT_EQ(set[0][5], 1.0f);
}

TEST(Crop, KeepsTheSpanAtTheFrontAndReportsAtLeastHalfASecond) {
  IrBufferSet set = make_set(30000);
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 10000; ++i) set[c][i] = static_cast<float>(i + 1 + c);
  int length = 10000;
  crop_audio_file_into_preallocated_memory(set.channels(), length, 0.0f, 0.1f, 4, 48000);
  EXPECT_EQ(length, 24000);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(set[c][0], 1.0f + c);
    EXPECT_EQ(set[c][999], 1000.0f + c);
    EXPECT_EQ(set[c][1000], 0.0f);
    EXPECT_EQ(set[c][9999], 0.0f);
  }
  // A middle span moves to the front; a long one keeps its own length.
  for (int i = 0; i < 10000; ++i) set[0][i] = static_cast<float>(i);
  length = 10000;
  crop_audio_file_into_preallocated_memory(set.channels(), length, 0.25f, 1.0f, 1, 8000);
  EXPECT_EQ(length, 7500);
  EXPECT_EQ(set[0][0], 2500.0f);
  EXPECT_EQ(set[0][7499], 9999.0f);
  EXPECT_EQ(set[0][7500], 0.0f);
  // An empty span silences everything over the length and keeps it.
  length = 10000;
  crop_audio_file_into_preallocated_memory(set.channels(), length, 0.5f, 0.25f, 4, 48000);
  EXPECT_EQ(length, 10000);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(channel(set, c, 0, 10000), std::vector<float>(10000, 0.0f));
}

TEST(Clip, OnlyIntegerScaledStraysBecomeFullScale) {
  IrBufferSet set = make_set(8);
  float const in[] = {40000.0f, -32768.0f, 1.5f, -32767.9f, 32768.0f, -1e9f};
  float const out[] = {1.0f, -1.0f, 1.5f, -32767.9f, 1.0f, -1.0f};
  for (int i = 0; i < 6; ++i) set[1][i] = in[i];
  int length = 6;
  clip_audio_file_into_preallocated_memory(set.channels(), length, 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(set[1][i], out[i]) << i;
  EXPECT_EQ(length, 6);
}

TEST(Normalise, GainFromThePeakOfAllChannels) {
  struct row {
    float peak_sample;
    float maximum_gain, gain;
  };
  for (row r : {row{-0.5f, 1000.0f, 2.0f}, row{0.0f, 1000.0f, 1000.0f}, row{0.0001f, 1000.0f, 1000.0f},
                row{4.0f, 1000.0f, 0.25f}}) {
    IrBufferSet set = make_set(16);
    set[0][0] = 0.00001f;
    set[2][0] = r.peak_sample;
    set[3][3] = -0.00001f;
    set[3][10] = 100.0f;  // beyond the length: ignored and left alone
    float const g = multichannel_normalise(set.channels(), 8, 4, r.maximum_gain);
    EXPECT_FLOAT_EQ(g, r.gain);
    EXPECT_FLOAT_EQ(set[2][0], r.peak_sample * r.gain);
    EXPECT_FLOAT_EQ(set[3][3], -0.00001f * r.gain);
    EXPECT_EQ(set[3][10], 100.0f);
  }
  // An infinite peak silences the IR instead of filling it with NaN.
  IrBufferSet set = make_set(4);
  set[0][0] = INFINITY;
  set[1][1] = 0.5f;
  EXPECT_EQ(multichannel_normalise(set.channels(), 4, 2, 1000.0f), 1.0f);
  EXPECT_EQ(set[0][0], 0.0f);
  EXPECT_EQ(set[1][1], 0.0f);
}

std::vector<float> envelope_of(int length, std::vector<float> levels, std::vector<float> shapes = {0, 0, 0},
                               std::vector<float> inverses = {0, 0, 0}) {
  std::vector<float> x(length, 1.0f);
  compute_adshr_envelope(x.data(), length, levels.data(), shapes.data(), inverses.data());
  return x;
}

TEST(AdshrEnvelope, StraightSegmentsByHand) {
  // A = D = H = R = 2 samples over 10, sustain 0.5; each segment ends one sample past its nominal length.
  std::vector<float> const expected = {0.5f, 1.0f, 1.5f, 0.75f, 0.5f, 0.5f, 0.5f, 0.25f, 0.0f, 0.0f};
  auto const got = envelope_of(10, {0.2f, 0.2f, 0.5f, 0.2f, 0.2f});
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
  // Defaults leave the buffer alone; a half-length hold keeps samples 0..H and silences the rest.
  EXPECT_EQ(envelope_of(100, {0, 0, 1, 1, 0}), std::vector<float>(100, 1.0f));
  auto const held = envelope_of(100, {0, 0, 1, 0.5f, 0});
  for (int i = 0; i < 100; ++i) EXPECT_EQ(held[i], i <= 50 ? 1.0f : 0.0f) << i;
  // A straight attack over A samples: (i + 1) / A, and (A + 1) / A at index A.
  auto const attack = envelope_of(64, {0.25f, 0, 1, 1, 0});
  for (int i = 0; i <= 16; ++i) EXPECT_FLOAT_EQ(attack[i], (i + 1) / 16.0f) << i;
  EXPECT_EQ(attack[17], 1.0f);
}

TEST(AdshrEnvelope, CurvedReleaseFollowsTheExponential) {
  // Release over the whole length with the steepest curve, as the tail generator uses it.
  int const n = 1000;
  auto const got = envelope_of(n, {0, 0, 1, 0, 1}, {0, 0, 1});
  double const c = 0.00001;
  // Samples 0 and 1 pass through the empty attack and decay; the hold ends at once; the release runs from i = 3.
  EXPECT_EQ(got[0], 1.0f);
  EXPECT_EQ(got[1], 1.0f);
  EXPECT_EQ(got[2], 1.0f);
  for (int i : {3, 10, 100, 500, 998}) {
    double const t = (i - 0.0) / n;
    EXPECT_NEAR(got[i], 1.0 - (std::pow(c, t) - 1.0) / (c - 1.0), 1e-6) << i;
  }
  // An inverted curve bends the other way: above the straight line where the plain one is below.
  auto const inverted = envelope_of(n, {0, 0, 1, 0, 1}, {0, 0, 0.5f}, {0, 0, 1});
  auto const plain = envelope_of(n, {0, 0, 1, 0, 1}, {0, 0, 0.5f});
  EXPECT_LT(plain[500], 0.5f);
  EXPECT_GT(inverted[500], 0.5f);
}

TEST(PreDelay, ShiftsWithinTheLength) {
  std::vector<float> x = {1, 2, 3, 4, 5};
  add_pre_delay(x.data(), 5, 3);
  EXPECT_EQ(x, (std::vector<float>{0, 0, 0, 1, 2}));
  add_pre_delay(x.data(), 5, 0);
  EXPECT_EQ(x, (std::vector<float>{0, 0, 0, 1, 2}));
  x = {1, 2, 3};
  add_pre_delay(x.data(), 3, 7);  // more than the length: silence, nothing written beyond it
  EXPECT_EQ(x, (std::vector<float>{0, 0, 0}));
}

TEST(StereoChannelSwap, OnlyForTwoChannels) {
  IrBufferSet set = make_set(4);
  set[0][0] = 1.0f;
  set[1][0] = 2.0f;
  stereo_channel_swap(set.channels(), 4, 4);
  stereo_channel_swap(set.channels(), 1, 4);
  EXPECT_EQ(set[0][0], 1.0f);
  stereo_channel_swap(set.channels(), 2, 4);
  EXPECT_EQ(set[0][0], 2.0f);
  EXPECT_EQ(set[1][0], 1.0f);
}

TEST(PolyphaseResample, LengthsAndASineAtTheNewRate) {
  testing_support::scripted_message_boxes boxes;
  IrBufferSet set = make_set(4000);
  int buffer = 4000, length = 1000;
  EXPECT_TRUE(resample_audio_file_into_preallocated_memory(set.channels(), 48000, 48000, buffer, length, 4));
  EXPECT_EQ(length, 1000);
  EXPECT_TRUE(resample_audio_file_into_preallocated_memory(set.channels(), 48000, 24000, buffer, length, 4));
  EXPECT_EQ(length, 564);
  EXPECT_EQ(buffer, 4000);

  // 44.1 kHz -> 48 kHz: the sine keeps its frequency, its phase at sample 0 and 0.98 of its level.
  int const n = 44100;
  IrBufferSet tone = make_set(n + n / 2 + 65536);
  for (int i = 0; i < n; ++i) tone[1][i] = static_cast<float>(0.5 * std::sin(2 * pi * 1000.0 * i / 44100));
  buffer = tone.buffer_frames();
  length = n;
  EXPECT_TRUE(resample_audio_file_into_preallocated_memory(tone.channels(), 44100, 48000, buffer, length, 2));
  EXPECT_EQ(length, static_cast<int>(48000.0f / 44100.0f * static_cast<float>(n + 128)));
  for (int i : {1000, 20000, 40000})
    EXPECT_NEAR(tone[1][i], 0.98 * 0.5 * std::sin(2 * pi * 1000.0 * i / 48000), 2e-4) << i;
  for (int i = length; i < buffer; i += 997) ASSERT_EQ(tone[1][i], 0.0f) << i;
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(PolyphaseResample, FailureIsShownAndChangesNothing) {
  testing_support::scripted_message_boxes boxes;
  IrBufferSet set = make_set(100);
  set[0][0] = 1.0f;
  int buffer = 100, length = 50;
  EXPECT_FALSE(resample_audio_file_into_preallocated_memory(set.channels(), 0, 48000, buffer, length, 2));
  EXPECT_EQ(length, 50);
  EXPECT_EQ(set[0][0], 1.0f);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Resample init error (failed to do FixedInit)");
  EXPECT_EQ(boxes.boxes()[0].caption, "Quellwave: Halvane");
}

TEST(HighQualityResample, KeepsTheFirstSampleAndRefusesWhatDoesNotFit) {
  int const n = 4410;
  IrBufferSet set = make_set(3 * n);
  set[0][0] = 1.0f;  // an impulse at the very start must survive the conversion
  for (int i = 0; i < n; ++i) set[1][i] = static_cast<float>(0.5 * std::sin(2 * pi * 500.0 * i / 44100));
  int buffer = set.buffer_frames(), length = n;
  EXPECT_TRUE(resample_audio_file_into_preallocated_memory_r8b(set.channels(), 44100.0f, 48000.0f, buffer, length, 2));
  EXPECT_EQ(length, static_cast<int>(48000.0f / 44100.0f * n));
  int peak = 0;
  for (int i = 1; i < 200; ++i)
    if (std::fabs(set[0][i]) > std::fabs(set[0][peak])) peak = i;
  EXPECT_EQ(peak, 0);
  EXPECT_GT(set[0][0], 0.9f);
  for (int i : {500, 2500}) EXPECT_NEAR(set[1][i], 0.5 * std::sin(2 * pi * 500.0 * i / 48000), 1e-5) << i;
  // Upsampling past the buffer is refused without touching anything.
  length = n;
  float const before = set[1][100];
  EXPECT_FALSE(resample_audio_file_into_preallocated_memory_r8b(set.channels(), 8000.0f, 48000.0f, buffer, length, 2));
  EXPECT_EQ(length, n);
  EXPECT_EQ(set[1][100], before);
  // A length beyond the buffer whose result still fits: only the buffer is read (checked by ASan).
  IrBufferSet small = make_set(1000);
  for (int i = 0; i < 1000; ++i) small[0][i] = 0.25f;
  buffer = 1000, length = 1500;
  EXPECT_TRUE(
      resample_audio_file_into_preallocated_memory_r8b(small.channels(), 48000.0f, 24000.0f, buffer, length, 1));
  EXPECT_EQ(length, 750);
  EXPECT_NEAR(small[0][250], 0.25f, 1e-4f);
}

// The bursts as the operation describes them, rebuilt here from the same generator.
std::vector<std::vector<float>> noise_bursts(float m, int seed) {
  std::vector<std::vector<float>> b(2, std::vector<float>(16384, 0.0f));
  dspkit::gaussian_noise g(static_cast<uint32_t>(seed));
  int const count = static_cast<int>(m + 1.0f);
  for (auto& x : b) g.fill(x.data(), count, 0.0f, 0.1f);
  float p = 0;
  for (auto& x : b)
    for (float v : x) p = std::max(p, std::fabs(v));
  int const k0 = static_cast<int>(m * 0.25f), ke = static_cast<int>(m);
  for (auto& x : b)
    for (int i = 0; i < 16384; ++i) {
      x[i] /= p;
      if (i < k0)
        x[i] = 0.0f;
      else if (i < ke)
        x[i] *= 1.0f - static_cast<float>(i - k0) / static_cast<float>(ke - k0);
    }
  return b;
}

TEST(NoiseTrueStereo, ChannelsTwoAndThreeAreTheFrontPairConvolvedWithTheBursts) {
  int const rate = 48000, n = 40000, buffer = n + n / 2 + 65536;
  float const seconds = 0.01f, level = 0.7f;
  IrBufferSet set = make_set(buffer);
  auto const l = testing_support::noise(n, 3), r = testing_support::noise(n, 4);
  std::copy(l.begin(), l.end(), set[0]);
  std::copy(r.begin(), r.end(), set[1]);
  set[2][5] = 9.0f;  // stale content of pair B is replaced
  int length = n;
  convolve_ir_ch01_with_noise_to_ch23(set.channels(), buffer, length, seconds, rate, 0, level);
  EXPECT_EQ(length, n + rate * 80 / 1000);
  auto const bursts = noise_bursts(static_cast<float>(rate) * seconds, 0);
  for (int pair = 0; pair < 2; ++pair) {
    auto const& x = pair == 0 ? l : r;
    auto wet = testing_support::direct_convolution(x, bursts[pair]);
    wet.resize(length);
    double dry_sum = 0, wet_sum = 0;
    for (int i = 0; i < length; ++i) dry_sum += std::fabs(set[pair][i]), wet_sum += std::fabs(wet[i]);
    double const f = dry_sum / wet_sum * level * 3.0;
    double err = 0, ref = 0;
    for (int i = 0; i < length; ++i) {
      err = std::max(err, std::fabs(set[pair + 2][i] - wet[i] * f * f));
      ref = std::max(ref, std::fabs(wet[i] * f * f));
    }
    EXPECT_LT(err / ref, 1e-4) << pair;
  }
}

TEST(NoiseTrueStereo, ZeroSecondsGivesScaledCopiesAndShortBuffersStayInside) {
  IrBufferSet set = make_set(20000);
  for (int i = 0; i < 1000; ++i) set[0][i] = std::sin(i * 0.1f), set[1][i] = std::cos(i * 0.07f);
  int length = 1000;
  convolve_ir_ch01_with_noise_to_ch23(set.channels(), 20000, length, 0.0f, 44100, 0, 1.0f);
  EXPECT_EQ(length, 1000 + 3528);
  for (int pair = 0; pair < 2; ++pair) {
    float const ratio = set[pair + 2][10] / set[pair][10];
    for (int i = 0; i < 1000; i += 37) EXPECT_NEAR(set[pair + 2][i], ratio * set[pair][i], 1e-4f * std::fabs(ratio));
  }
  // A buffer barely longer than one block: the last block's tail is cut at the buffer's end (checked by ASan).
  IrBufferSet small = make_set(16390);
  for (int i = 0; i < 16385; ++i) small[0][i] = 1.0f;
  length = 16385;
  convolve_ir_ch01_with_noise_to_ch23(small.channels(), 16390, length, 0.08f, 48000, 1, 1.0f);
  EXPECT_EQ(length, 16385);
}

}  // namespace

namespace {

// Textbook high-pass biquad (cookbook), in double precision, run over a whole signal.
std::vector<double> high_pass(std::vector<double> const& x, double f0, double q, double fs) {
  double const w0 = 2 * pi * f0 / fs, alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
  double const b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
  std::vector<double> y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    y[i] = (b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1, x1 = x[i], y2 = y1, y1 = y[i];
  }
  return y;
}

TEST(Width, NarrowingMixesTowardsTheMid) {
  IrBufferSet set = make_set(8);
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 8; ++i) set[c][i] = static_cast<float>((c + 1) * (i + 1));
  auto const before = channel(set, 0, 0, 8);
  for (float w : {0.5f, 0.504f, 0.496f}) multichannel_width(set.channels(), 4, 8, w, 48000);
  for (float w : {0.0f, 1.0f}) {
    multichannel_width(set.channels(), 1, 8, w, 48000);
    multichannel_width(set.channels(), 3, 8, w, 48000);
  }
  EXPECT_EQ(channel(set, 0, 0, 8), before);
  multichannel_width(set.channels(), 4, 6, 0.0f, 48000);
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(set[0][i], 1.5f * (i + 1));
    EXPECT_FLOAT_EQ(set[1][i], 1.5f * (i + 1));
    EXPECT_FLOAT_EQ(set[2][i], 3.5f * (i + 1));
    EXPECT_FLOAT_EQ(set[3][i], 3.5f * (i + 1));
  }
  EXPECT_EQ(set[0][6], 7.0f);  // beyond the length
  // Width 0.25 moves each channel half way to the mid.
  set[0][0] = 1.0f, set[1][0] = 0.0f;
  multichannel_width(set.channels(), 2, 1, 0.25f, 48000);
  EXPECT_FLOAT_EQ(set[0][0], 0.75f);
  EXPECT_FLOAT_EQ(set[1][0], 0.25f);
}

TEST(Width, WideningAddsTheOtherChannelHighPassedInvertedAndDelayed) {
  int const rate = 48000, D = 384, length = 5000;
  float const width = 0.9f;
  double const x = static_cast<float>(2.0 * (width - 0.5));
  IrBufferSet set = make_set(length + 100);
  auto const l = testing_support::noise(length, 11), r = testing_support::noise(length, 12);
  std::copy(l.begin(), l.end(), set[0]);
  std::copy(r.begin(), r.end(), set[1]);
  multichannel_width(set.channels(), 2, length, width, rate);
  std::vector<double> neg_l(length - D), neg_r(length - D);
  for (int i = 0; i < length - D; ++i) neg_l[i] = -l[i], neg_r[i] = -r[i];
  auto const hl = high_pass(neg_l, 3000, 1.0, rate), hr = high_pass(neg_r, 3000, 1.0, rate);
  for (int i = 0; i < length; ++i) {
    bool const fed = i >= D && i < length - D;
    double const want_l = l[i] + (fed ? x * hr[i - D] : 0.0), want_r = r[i] + (fed ? x * hl[i - D] : 0.0);
    ASSERT_NEAR(set[0][i], want_l, 1e-5) << i;
    ASSERT_NEAR(set[1][i], want_r, 1e-5) << i;
  }
  // An IR no longer than the delay plus one is left alone.
  IrBufferSet tiny = make_set(D + 1);
  tiny[0][0] = 1.0f;
  multichannel_width(tiny.channels(), 2, D + 1, 1.0f, rate);
  EXPECT_EQ(tiny[1][D], 0.0f);
  EXPECT_EQ(tiny[0][0], 1.0f);
}

TEST(ShapedNoise, FollowsTheIrEnvelopeAndIsReproducible) {
  int const n = 6000;
  auto run = [&](float amount, float dry) {
    IrBufferSet set = make_set(n);
    for (int c = 0; c < 2; ++c) set[c][3000] = 1.0f, set[c][10] = 0.5f;
    add_shaped_noise(set.channels(), n, 2, amount, dry, 7, 0.5f, 48000);
    return std::vector<std::vector<float>>{channel(set, 0, 0, n), channel(set, 1, 0, n)};
  };
  // Amount 0: the dry gain and nothing else (bar the filters' anti-denormal offsets).
  auto const dry = run(0.0f, 0.5f);
  for (int i = 0; i < n; ++i) ASSERT_NEAR(dry[0][i], i == 3000 ? 0.5 : i == 10 ? 0.25 : 0.0, 1e-8) << i;
  auto const wet = run(1.0f, 1.0f);
  EXPECT_EQ(wet, run(1.0f, 1.0f));
  EXPECT_NE(wet[0], wet[1]);  // each channel has its own seed
  auto energy = [&](int from, int to) {
    double e = 0;
    for (int i = from; i < to; ++i) e += static_cast<double>(wet[0][i]) * wet[0][i];
    return e;
  };
  // Around the impulses (before and after, the follower runs both ways) there is noise; far from both, none.
  EXPECT_GT(energy(2950, 2999), 1e-3);
  EXPECT_GT(energy(3001, 3050), 1e-3);
  EXPECT_LT(energy(1200, 1800), 1e-12);
  EXPECT_LT(energy(4500, 6000), 1e-12);
}

}  // namespace
