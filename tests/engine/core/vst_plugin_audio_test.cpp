// The engine's audio road: block chunking, silence bypass, dry delay, wet signal against direct convolution,
// program changes, and clean output under arbitrary parameter words.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "engine/program/display_levels.h"
#include "engine/program/program_words.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/thread_holding.h"

namespace {

using engine_test::settings;
using testing_support::scripted_message_boxes;
using testing_support::temp_preferences;

class EngineAudio : public ::testing::Test {
 protected:
  temp_preferences preferences;
  scripted_message_boxes boxes;
};

// Runs a task over and over on its own thread until it goes out of scope.
class repeating_thread {
 public:
  template <typename Task>
  explicit repeating_thread(Task task) : thread_([this, task]() mutable {
      while (!stop_.load()) task();
    }) {}
  ~repeating_thread() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<float> impulse(std::size_t n, std::size_t at = 0) {
  std::vector<float> v(n, 0.0f);
  v[at] = 1.0f;
  return v;
}

// Chunks show in the silence count: a chunk that starts with a non-zero frame restarts it.
TEST_F(EngineAudio, HostBlocksAreCutIntoChunks) {
  VST_Plugin engine(44100);
  std::vector<float> stereo(40000, 0.0f);
  stereo[16384] = 1.0f;  // first frame of the second 16384-frame chunk
  engine_test::run(engine, stereo, stereo, 40000);
  EXPECT_EQ(engine.silent_sample_count, 7232);

  engine.channel_layout.store(1);  // mono in, stereo out: 512-frame chunks
  std::vector<float> mono(1000, 0.0f), out_l(1000), out_r(1000);
  mono[0] = 1.0f;  // restarts the count in the first chunk; only a second chunk can add to it
  float* in[2] = {mono.data(), nullptr};
  float* out[2] = {out_l.data(), out_r.data()};
  engine.processReplacing(in, out, 1000);
  EXPECT_EQ(engine.silent_sample_count, 488);
}

TEST_F(EngineAudio, SilenceBypassesOnlyAfterTheLongestIrAndNeverWithADelayOn) {
  VST_Plugin engine(44100);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
    engine_test::plain_program(p);
    p.master_mix = 0.0f;  // dry only, so processing shows as the dry delay
  });
  engine.ir1_length_ms.store(100);  // 4410 frames
  std::vector<float> const silence(1000, 0.0f);
  // A processed chunk moves the mixer's LFO on; a bypassed one passes its input and moves nothing.
  auto processed = [&engine](std::vector<float> const& left, std::vector<float> const& right) {
    int const phase = engine.mixer_lfo_phase;
    engine_test::run(engine, left, right, 1000);
    return engine.mixer_lfo_phase != phase;
  };
  // 4410 frames of IR plus 1024 of latency: the delayed dry signal and the reverb still sound for 5434 frames
  // after the last sounding frame, which came before the silence: a chunk is bypassed only once the silence
  // ahead of it is that long.
  engine.silent_sample_count = 0;
  for (int i = 0; i < 5; ++i) engine_test::run(engine, silence, silence, 1000);
  EXPECT_EQ(engine.silent_sample_count, 5000);
  EXPECT_TRUE(processed(silence, silence)) << "5000 frames of silence ahead of it: still ringing";
  EXPECT_FALSE(processed(silence, silence)) << "6000 frames of silence ahead of it: bypassed";

  // Channels that cancel, one the other's inverse, are sound: they wake the engine and restart the count.
  std::vector<float> left = silence, right = silence;
  left[500] = 0.5f;
  right[500] = -0.5f;
  EXPECT_TRUE(processed(left, right));
  EXPECT_EQ(engine.silent_sample_count, 0);
  for (int i = 0; i < 6; ++i) engine_test::run(engine, silence, silence, 1000);
  ASSERT_FALSE(processed(silence, silence));

  engine_test::edit_program(engine, [](VST_Plugin_Program& p) { p.ir1_delay_r_toggle = 1.0f; });
  EXPECT_TRUE(processed(silence, silence)) << "a delay that is on keeps the engine working";

  // The count saturates instead of wrapping into a negative number that would wake the engine.
  engine.silent_sample_count = 2147483000;
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) { p.ir1_delay_r_toggle = 0.0f; });
  engine_test::run(engine, silence, silence, 1000);
  EXPECT_EQ(engine.silent_sample_count, 2147483647);
}

// In half-rate mode the count is in host frames, so the threshold must be too: 9600 host frames of IR and
// 2048 of latency, where the processing rate would give only 4800 + 2048.
TEST_F(EngineAudio, HalfRateSilenceThresholdCountsHostFrames) {
  engine_test::write_settings(settings{1024, 2});
  VST_Plugin engine(96000);
  ASSERT_EQ(engine.half_rate, 1);
  engine.ir1_length_ms.store(100);
  engine.silent_sample_count = 0;
  std::vector<float> silence(7000, 0.0f), out_l(7000), out_r(7000);
  float* in[2] = {silence.data(), silence.data()};
  float* out[2] = {out_l.data(), out_r.data()};
  int const phase = engine.mixer_lfo_phase;
  engine.processReplacing(in, out, 7000);
  EXPECT_EQ(engine.silent_sample_count, 7000);
  EXPECT_NE(engine.mixer_lfo_phase, phase);  // the mixer ran: the chunk was processed
}

TEST_F(EngineAudio, DryDelayEqualsTheConvolutionLatencyAtEveryLatency) {
  for (int latency : {0, 128, 256, 512, 1024, 2048, 4096, 8192}) {
    SCOPED_TRACE(latency);
    engine_test::write_settings(settings{latency});
    VST_Plugin engine(44100);
    engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.ir1_toggle = 0.0f;
      p.master_mix = 0.0f;
    });
    engine.ir1_length_ms.store(1000);
    std::size_t const n = static_cast<std::size_t>(latency) + 3000;
    auto const left = impulse(n, 0), right = impulse(n, 7);
    auto const out = engine_test::run(engine, left, right, 1000);
    EXPECT_EQ(out.first, impulse(n, static_cast<std::size_t>(latency)));
    EXPECT_EQ(out.second, impulse(n, static_cast<std::size_t>(latency) + 7));
  }
}

double max_error(std::vector<float> const& got, std::vector<double> const& reference, std::size_t delay,
                 double gain) {
  double worst = 0.0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    double const expected = i >= delay && i - delay < reference.size() ? gain * reference[i - delay] : 0.0;
    worst = std::max(worst, std::abs(got[i] - expected));
  }
  return worst;
}

// The wet signal is the input convolved with the IR, times the mix and slot gains, late by the latency.
TEST_F(EngineAudio, WetSignalIsTheConvolutionTimesTheGainsDelayedByTheLatency) {
  auto const ir_l = testing_support::noise(3000, 11), ir_r = testing_support::noise(3000, 12);
  auto const in_l = testing_support::noise(2500, 13), in_r = testing_support::noise(2500, 14);
  auto const ref_l = testing_support::direct_convolution(in_l, ir_l);
  auto const ref_r = testing_support::direct_convolution(in_r, ir_r);
  double const centre = std::cos(3.141592653589793 / 4.0);  // IR1's share at the centre of the mix
  struct row {
    int latency;
    float ir1_gain;
    double gain;
    float modulation_order;
  };
  for (row const r : {row{0, 0.5f, centre, 1.0f}, row{256, 0.5f, centre, 0.0f}, row{2048, 1.0f, centre * 316.22776601683796, 1.0f},
                      row{8192, 0.0f, centre * 0.0031622776601683794, 0.0f}}) {
    SCOPED_TRACE(r.latency);
    engine_test::write_settings(settings{r.latency});
    VST_Plugin engine(44100);
    engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.ir1_gain = r.ir1_gain;
      p.master_mixer_modulation_order = r.modulation_order;
    });
    engine_test::install_ir1(engine, ir_l, ir_r);
    engine.ir1_length_ms.store(100);
    std::size_t const n = static_cast<std::size_t>(r.latency) + 6000;
    std::vector<float> left(n, 0.0f), right(n, 0.0f);
    std::copy(in_l.begin(), in_l.end(), left.begin());
    std::copy(in_r.begin(), in_r.end(), right.begin());
    auto const out = engine_test::run(engine, left, right, 700);
    double const tolerance = 2e-5 * r.gain * 60.0;  // noise sums of ~2500 products
    EXPECT_LT(max_error(out.first, ref_l, static_cast<std::size_t>(r.latency), r.gain), tolerance);
    EXPECT_LT(max_error(out.second, ref_r, static_cast<std::size_t>(r.latency), r.gain), tolerance);
  }
}

// True Stereo: left feeds pair A, right pair B, both add channel-wise; Parallel with simulated true stereo adds
// pair B crossed.
TEST_F(EngineAudio, PairBRoutingByTopology) {
  std::vector<float> a_l(64, 0.0f), a_r(64, 0.0f), b_l(64, 0.0f), b_r(64, 0.0f);
  a_l[0] = 1.0f;   // A: left -> left
  a_r[3] = 1.0f;   // A: -> right at 3
  b_l[10] = 1.0f;  // B: -> left at 10
  b_r[20] = 1.0f;  // B: -> right at 20
  struct row {
    float topology, sts;
    std::vector<std::pair<int, int>> left_taps, right_taps;  // (input channel, delay)
  };
  std::vector<row> const rows = {
      {1.0f / 3.0f, 0.0f, {{0, 0}, {1, 10}}, {{0, 3}, {1, 20}}},  // True Stereo
      {0.0f, 0.5f, {{0, 0}, {1, 20}}, {{1, 3}, {0, 10}}},          // Parallel, Sim-TS Clear: pair B crossed
  };
  for (row const& r : rows) {
    engine_test::write_settings(settings{0});
    VST_Plugin engine(44100);
    engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.ir1_topology = r.topology;
      p.ir1_sts_toggle = r.sts;
      p.master_ir1_ir2_mix = 0.0f;
    });
    engine.smoothed_ir1_ir2_mix = 0.0f;
    std::vector<float> ch[4] = {a_l, a_r, b_l, b_r};
    float* channels[4] = {ch[0].data(), ch[1].data(), ch[2].data(), ch[3].data()};
    engine.set_ir_1_sample_frames_section1(channels, 64);
    engine.ir1_length_ms.store(100);
    std::vector<float> left = impulse(200, 0), right = impulse(200, 100);
    auto const out = engine_test::run(engine, left, right, 200);
    auto expect = [&](std::vector<std::pair<int, int>> const& taps) {
      std::vector<float> e(200, 0.0f);
      for (auto [input, delay] : taps) e[static_cast<std::size_t>(delay + (input == 1 ? 100 : 0))] += 1.0f;
      return e;
    };
    auto const el = expect(r.left_taps), er = expect(r.right_taps);
    for (std::size_t i = 0; i < 200; ++i) {
      EXPECT_NEAR(out.first[i], el[i], 1e-5) << i;
      EXPECT_NEAR(out.second[i], er[i], 1e-5) << i;
    }
  }
}

TEST_F(EngineAudio, MixLockAndPendingProgramChangeLeaveOnlyTheDrySignal) {
  engine_test::write_settings(settings{256});
  VST_Plugin engine(44100);
  auto const ir = testing_support::noise(500, 3);
  engine_test::edit_program(
      engine, [](VST_Plugin_Program& p) { engine_test::plain_program(p); },
      [](VST_Plugin_Program& first) {
        first.master_mix_lock_status = 1.0f;
        first.master_mix_locked_value = 0.25f;  // dry 1, wet 0.5
      });
  engine_test::install_ir1(engine, ir, ir);
  engine.ir1_length_ms.store(100);
  EXPECT_FLOAT_EQ(engine.getParameter(1), 0.25f);
  auto const x = impulse(1500, 0);
  auto const locked = engine_test::run(engine, x, x, 512);
  EXPECT_NEAR(locked.first[256], 1.0 + 0.5 * std::cos(3.141592653589793 / 4.0) * ir[0], 1e-5);

  engine.signal_set_program_disable_audio();
  auto const muted = engine_test::run(engine, x, x, 512);
  EXPECT_EQ(engine.program_change_waited_ms(), 0);  // never waited for
  EXPECT_EQ(muted.first, impulse(1500, 256));
}

TEST_F(EngineAudio, ProgramChangeWaitIsBounded) {
  engine_test::write_settings(settings{1024, 0, 1});
  VST_Plugin engine(44100);
  ASSERT_EQ(engine.program_change_blocks_audio, 1);
  engine.signal_set_program_disable_audio();
  auto x = impulse(64);
  // The change never comes: the first call waits out the limit (a sleep is never shorter than asked), the
  // next call of the same episode waits no more.
  auto const start = std::chrono::steady_clock::now();
  engine_test::run(engine, x, x, 64);
  auto const limit = std::chrono::milliseconds(VST_Plugin::program_change_wait_limit_ms);
  EXPECT_GE(std::chrono::steady_clock::now() - start, limit);
  EXPECT_EQ(engine.program_change_waited_ms(), VST_Plugin::program_change_wait_limit_ms);
  engine_test::run(engine, x, x, 64);
  EXPECT_EQ(engine.program_change_waited_ms(), VST_Plugin::program_change_wait_limit_ms);
}

TEST_F(EngineAudio, HalfRateStepsKeepEveryFrameDefined) {
  engine_test::write_settings(settings{0, 2});
  VST_Plugin engine(96000);
  ASSERT_EQ(engine.half_rate, 1);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
    engine_test::plain_program(p);
    p.ir1_toggle = 0.0f;
    p.master_mix = 0.0f;
  });
  engine.ir1_length_ms.store(1000);
  // Stale values in the up-sampler's scratch must not reach an odd step's last frame.
  for (int c = 0; c < 2; ++c) std::fill(engine.ir1_wet_buffer[c], engine.ir1_wet_buffer[c] + 16384, 1e30f);
  std::vector<float> dc(513, 0.5f), out_l(513, 9.0f), out_r(513, 9.0f);
  float* in[2] = {dc.data(), dc.data()};
  float* out[2] = {out_l.data(), out_r.data()};
  engine.processReplacing(in, out, 513);
  for (float v : out_l) {
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_LT(std::abs(v), 1.0f);
  }
  EXPECT_NEAR(out_l[512], 0.5f, 0.05f);  // the held DC level, not the scratch
}

// Random words at every host rate and block sizes up to 16384: finite, normal output. A third of the words are
// random bits over the whole float range (huge, tiny, negative, NaN and infinity among them), as a damaged bank
// or a careless host may hold them.
TEST_F(EngineAudio, ArbitraryParameterWordsGiveCleanOutput) {
  std::mt19937 random(20261214);
  int const rates[4] = {44100, 48000, 96000, 192000};
  for (int run = 0; run < 8; ++run) {
    int const rate = rates[run % 4];
    int const latency = run % 3 == 0 ? 0 : 128 << (random() % 7);
    engine_test::write_settings(settings{latency, static_cast<int>(random() % 3)});
    VST_Plugin engine(rate);
    ASSERT_EQ(engine.enabled.load(), 1);
    engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
      std::uniform_real_distribution<float> unit(0.0f, 1.0f);
      for (program_word_info const& w : program_words) {
        if (w.is_int) continue;
        uint32_t const bits = random() % 3 == 0 ? static_cast<uint32_t>(random()) : std::bit_cast<uint32_t>(unit(random));
        set_word_bits(p, w.word, bits);
      }
      p.ir1_toggle = 1.0f;
    });
    engine_test::install_ir1(engine, testing_support::noise(4000, 5), testing_support::noise(4000, 6));
    engine.ir1_length_ms.store(500);
    engine.ir2_length_ms.store(500);
    engine.channel_layout.store(static_cast<int>(random() % 3));
    int const block = run == 0 ? 16384 : 1 + static_cast<int>(random() % (run % 2 ? 700 : 16384));
    auto const x = testing_support::noise(static_cast<std::size_t>(std::min(3 * block, 20000)), 7);
    auto const out = engine_test::run(engine, x, x, block);
    for (auto const* channel : {&out.first, &out.second})
      for (float v : *channel) {
        ASSERT_TRUE(std::isfinite(v)) << "rate " << rate << " block " << block;
        ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
      }
  }
}

// The bridge replaces the bank while the audio thread plays it: the audio road plays one bank or the other,
// never a mixture (and ThreadSanitizer sees no race).
TEST_F(EngineAudio, BankReplacementWhilePlaying) {
  VST_Plugin engine(44100);
  program_bank quiet, loud;
  for (auto* bank : {&quiet, &loud})
    for (auto& p : *bank) {
      engine_test::plain_program(p);
      p.ir1_toggle = 0.0f;
      p.master_mix = 0.0f;
    }
  for (auto& p : loud) p.master_gain = 1.0f;  // +30 dB
  engine.replace_bank(quiet, 0);
  engine_test::push_effect_settings(engine);
  engine.ir1_length_ms.store(1000);
  int i = 0;
  repeating_thread bridge([&] {
    engine.replace_bank(i % 2 ? loud : quiet, i % programs_per_bank);
    ++i;
    engine_published_state state;
    engine.copy_engine_state(state);
  });
  std::vector<float> x(4096, 0.001f);
  float const loud_gain = static_cast<float>(std::pow(10.0, 30.0 / 20.0));
  for (int i = 0; i < 40; ++i) {
    auto const out = engine_test::run(engine, x, x, 256);
    for (std::size_t k = 1100; k < out.first.size(); ++k) {
      float const v = out.first[k];
      ASSERT_TRUE(v == 0.001f || std::abs(v - 0.001f * loud_gain) < 1e-6f) << v;
    }
  }
}

// The blended topology's wet signal lines up with the dry delay like the other topologies: with the same IR in
// every group and the pitch units off, the fixed group and the blend each give the IR once.
TEST_F(EngineAudio, TresselWetIsLateByTheLatencyLikeTheOtherTopologies) {
  for (int latency : {0, 1024, 4096}) {
    SCOPED_TRACE(latency);
    engine_test::write_settings(settings{latency});
    VST_Plugin engine(44100);
    ASSERT_NE(engine.ir1_blended, nullptr);
    engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.ir1_topology = 1.0f;  // Tressel IR
    });
    int const length = 64;
    std::vector<std::vector<float>> set(36, std::vector<float>(length, 0.0f));
    std::vector<float*> channels;
    for (int c = 0; c < 36; ++c) {
      if (c % 4 == 0) set[static_cast<std::size_t>(c)][5] = 1.0f;  // left to left, five frames late
      channels.push_back(set[static_cast<std::size_t>(c)].data());
    }
    engine.ir1_blended->set_sample_frames(channels.data(), length);
    engine.ir1_blended->fixed_group_enabled.store(1);
    engine.ir1_length_ms.store(100);
    std::size_t const n = static_cast<std::size_t>(latency) + 600;
    auto const out = engine_test::run(engine, impulse(n), std::vector<float>(n, 0.0f), 256);
    auto const peak = std::max_element(out.first.begin(), out.first.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_EQ(peak - out.first.begin(), latency + 5);
    // In zero-latency mode only the fixed group's head reaches the output over the first 128 IR frames.
    double const groups = latency == 0 ? 1.0 : 2.0;
    EXPECT_NEAR(*peak, groups * std::cos(3.141592653589793 / 4.0), 1e-4);
  }
}

// A failing step ends its chunk; the audio thread only notes the text and the IR thread shows it.
TEST_F(EngineAudio, StepFailuresAreShownOffTheAudioThread) {
  VST_Plugin engine(44100);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) { engine_test::plain_program(p); });
  engine.ir1_length_ms.store(100);
  float** const line = engine.dry_delay_line;
  engine.dry_delay_line = nullptr;
  auto const x = impulse(2000);
  engine_test::run(engine, x, x, 2000);
  engine.dry_delay_line = line;
  ASSERT_TRUE(testing_support::wait_until([&] { return !boxes.boxes().empty(); }));
  auto const shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Dry delay line null pointer error.: \nSeen during process_replacing");
  // The note is held until the box has been shown, then cleared for the next failure.
  EXPECT_TRUE(testing_support::wait_until([&] { return engine.audio_error_pending.load() == 0; }));
}

// On a desktop the same failure is shown with the dialog tool; while the user has it open the audio goes on.
TEST(EngineAudioDesktop, FailureShownWhileTheAudioRunsOn) {
  temp_preferences preferences;
  VST_Plugin engine(44100);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) { engine_test::plain_program(p); });
  engine.ir1_length_ms.store(100);
  testing_support::fake_dialog_tool tool;
  tool.hold();  // the box stays open until released
  float** const line = engine.dry_delay_line;
  engine.dry_delay_line = nullptr;
  auto const x = impulse(2000);
  engine_test::run(engine, x, x, 2000);
  engine.dry_delay_line = line;
  ASSERT_TRUE(tool.wait_for_runs(1));
  EXPECT_EQ(tool.runs()[0].at(2), "--text=Dry delay line null pointer error.: \nSeen during process_replacing");
  for (int block = 0; block < 20; ++block) engine_test::run(engine, x, x, 256);  // every call returns
  EXPECT_EQ(tool.runs().size(), 1u);
  tool.release();
}

}  // namespace

namespace {

// The mixer's gains as the road applies them: unit-impulse IRs in both slots, so each output channel is the input
// times the gain the mixer gave that path, late by the latency (twice over when IR2 convolves IR1's output).
TEST_F(EngineAudio, MixerGainsThroughTheRoad) {
  double const c = std::cos(3.141592653589793 / 4.0);
  struct row {
    char const* name;
    float mix, law, order, balance1, chain, ir2_on, master_gain, master_mix;
    double left, right;  // gain of input left on output left, input right on output right
    int delay;           // in multiples of the latency
  };
  double const plus15 = std::pow(10.0, 15.0 / 20.0);
  row const rows[] = {
      {"centre, constant power", 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 1.0f, c, c, 1},
      {"centre, both slots", 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.5f, 1.0f, 2 * c, 2 * c, 1},
      {"centre, constant sum, both slots", 0.5f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0, 1.0, 1},
      {"IR1 balanced left, after convolution", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, std::sqrt(2.0), 0.0, 1},
      {"IR1 balanced left, before convolution", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, std::sqrt(2.0), 0.0, 1},
      {"master gain +15 dB", 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.75f, 1.0f, plus15, plus15, 1},
      {"dry/wet 0.25: wet at half", 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.25f, 0.5, 0.5, 1},
      {"chained, centre, constant sum", 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.5f, 1.0f, 1.0, 1.0, 2},
      // The chain scaling makes up for the mix gains only: the master gain and the wet level count once.
      {"chained, master gain +15 dB", 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.75f, 1.0f, plus15, plus15, 2},
      {"chained, dry/wet 0.25", 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.5f, 0.25f, 0.5, 0.5, 2},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    engine_test::write_settings(settings{256});
    VST_Plugin engine(44100);
    engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.master_ir1_ir2_mix = r.mix;
      p.master_ir1_ir2_mix_law = r.law;
      p.master_mixer_modulation_order = r.order;
      p.ir1_balance = r.balance1;
      p.ir2_balance = 0.5f;
      p.ir1_ir2_chain = r.chain;
      p.ir2_toggle = r.ir2_on;
      p.master_gain = r.master_gain;
      p.master_mix = r.master_mix;
      p.master_ir1_ir2_mix_mod = p.ir1_balance_mod = p.ir2_balance_mod = 0.0f;
    });
    engine.smoothed_ir1_ir2_mix = r.mix;
    auto const unit = impulse(16);
    engine_test::install_ir1(engine, unit, unit);
    std::vector<float> u0 = unit, u1 = unit, u2 = unit, u3 = unit;
    float* channels[4] = {u0.data(), u1.data(), u2.data(), u3.data()};
    engine.set_ir_2_sample_frames_section1(channels, 16);
    engine.ir1_length_ms.store(100);
    engine.ir2_length_ms.store(100);
    std::size_t const n = 2000;
    auto const out = engine_test::run(engine, impulse(n, 0), impulse(n, 100), 512);
    std::size_t const at = static_cast<std::size_t>(256 * r.delay);
    double const dry = std::min(1.0, 2.0 * (1.0 - r.master_mix)) * (r.master_gain == 0.75f ? plus15 : 1.0);
    double const dry_at = r.delay == 1 ? dry : 0.0;  // the dry path is late by one latency
    EXPECT_NEAR(out.first[at], r.left + dry_at, 1e-4);
    EXPECT_NEAR(out.second[at + 100], r.right + dry_at, 1e-4);
    if (r.delay != 1) {
      EXPECT_NEAR(out.first[256], dry, 1e-4);  // IR1's own wet signal left the sum
    }
  }
}

// The wet meters read the start of the step's wet buffers over min(L, 32) frames, L the last sub-block's length:
// a step of 70 frames (sub-blocks of 64 and 6) is read over its first 6 frames, a step of 100 over 32.
TEST_F(EngineAudio, WetMetersReadAsManyFramesAsTheLastSubBlock) {
  for (int step : {70, 100}) {
    SCOPED_TRACE(step);
    engine_test::write_settings(settings{256});
    VST_Plugin engine(44100);
    engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.master_ir1_ir2_mix_mod = p.ir1_balance_mod = p.ir2_balance_mod = 0.0f;
    });
    engine.smoothed_ir1_ir2_mix = 0.5f;
    auto const unit = impulse(16);
    engine_test::install_ir1(engine, unit, unit);
    engine.ir1_length_ms.store(100);
    // Quiet noise, loud over the 6 input frames that reach the start of the last step (one latency later).
    std::size_t const start = 2048;
    std::vector<float> x = testing_support::noise(start + static_cast<std::size_t>(step), 3);
    for (float& v : x) v *= 0.001f;
    for (std::size_t i = start - 256; i < start - 250; ++i) x[i] = 0.5f;
    std::vector<float> in_l = x, in_r = x, out_l(x.size()), out_r(x.size());
    for (std::size_t pos = 0; pos < x.size();) {
      int const n = pos < start ? 512 : step;
      float* in[2] = {in_l.data() + pos, in_r.data() + pos};
      float* out[2] = {out_l.data() + pos, out_r.data() + pos};
      engine.processReplacing(in, out, n);
      pos += static_cast<std::size_t>(n);
    }
    // Full wet, no dry: the output is IR1's wet signal.
    int const k = std::min(step - 64, 32);
    float const want = 0.9f * calculate_signal_level_db_unity(out_l.data() + start, k, 0, -96.0f);
    EXPECT_FLOAT_EQ(engine.meter_ir1_l.load(), want);
    EXPECT_FLOAT_EQ(engine.meter_ir1_r.load(), want);
    EXPECT_GT(out_l[start], 0.3f);
  }
}

// The mixer's LFO advances by the frames processed whichever pass owns it, and its offsets follow the sine of
// the phase: at 1 Hz (lfo3_rate 0.5) 11025 frames are a quarter turn.
TEST_F(EngineAudio, MixerLfoAdvancesAlikeInBothOrders) {
  for (float order : {0.0f, 1.0f}) {
    SCOPED_TRACE(order);
    VST_Plugin engine(44100);
    engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.master_mixer_modulation_order = order;
      p.lfo3_rate = 0.5f;
      p.master_ir1_ir2_mix_mod = 0.8f;
      p.ir1_balance_mod = 0.6f;
      p.ir1_balance_mod_phase = 0.25f;  // a quarter turn ahead of the mix
    });
    engine.ir1_length_ms.store(1000);
    engine.mixer_lfo_phase = 0;
    auto const x = testing_support::noise(11025, 3);
    engine_test::run(engine, x, x, 441);
    EXPECT_EQ(engine.mixer_lfo_phase, 11025);
    EXPECT_NEAR(engine.mix_mod_value.load(), 0.5 * 0.8, 1e-5);  // sin(pi/2)
    EXPECT_NEAR(engine.ir1_balance_mod_value.load(), 0.5 * 0.6 * std::sin(3.141592653589793), 1e-5);
  }
}

// Buffer silencing after an IR rebuild runs under audio_lock; the host block's staging copies must be inside it
// too, or a chunk copied in just before the silencing plays as zeros.
TEST_F(EngineAudio, BufferSilencingNeverEmptiesAChunkInFlight) {
  engine_test::write_settings(settings{0});  // no dry delay line: each chunk's output is its own input
  VST_Plugin engine(44100);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
    engine_test::plain_program(p);
    p.ir1_toggle = 0.0f;
    p.master_mix = 0.0f;  // dry only: the output is the input
  });
  engine.ir1_length_ms.store(1000);
  repeating_thread ir_side([&] { engine.silence_buffers(); });
  std::vector<float> x(4096, 0.5f), out_l(4096), out_r(4096);
  float* in[2] = {x.data(), x.data()};
  float* out[2] = {out_l.data(), out_r.data()};
  int emptied = 0;
  for (int i = 0; i < 400; ++i) {
    engine.processReplacing(in, out, 4096);
    emptied += out_l[100] != 0.5f || out_r[4000] != 0.5f;
  }
  EXPECT_EQ(emptied, 0);
}

// The bridge comes to wait for audio_lock (to set the post EQ) while a chunk holds it, and then stops running
// before it gets in (preempted, or held up in the system). While the host renders offline, the next chunks let it in
// first and sleep for it, each up to the admission limit; in real time they enter at once, and no block sleeps for a
// thread the system does not run. Silent input: the road bypasses, so nothing else in a block can sleep.
TEST_F(EngineAudio, RealTimeBlocksNeverSleepForAThreadWaitingToGetIn) {
  if (!testing_support::threads_can_be_held_waiting) GTEST_SKIP() << "no thread can be held while it waits";
  using testing_support::this_thread_id;
  using testing_support::thread_asleep;
  using testing_support::wait_until;
  engine_test::write_settings(settings{1024});
  VST_Plugin engine(48000);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) { engine_test::plain_program(p); });
  ASSERT_TRUE(wait_until([&] { return engine.ir_work_idle() && !engine.ir_busy.load(); }));
  for (bool offline : {true, false}) {
    SCOPED_TRACE(offline ? "offline" : "real time");
    engine.play_ir_changes_exactly(offline);
    // The host's left output: a chunk writes it under audio_lock, so a thread held at that write holds the lock.
    testing_support::holding_buffer left(16384);
    ASSERT_NE(left.data(), nullptr);
    testing_support::thread_holder bridge_holder(SIGUSR2);
    std::atomic<pid_t> bridge_tid{0};
    std::atomic<bool> stop{false}, measuring{false}, bridge_done{false};
    std::atomic<int> measured{0};
    std::atomic<long> sleeps{0};
    std::thread audio, bridge;
    // Whatever the outcome, both threads are let go and joined.
    struct joined {
      std::function<void()> end;
      ~joined() { end(); }
    } const join_both{[&] {
      stop = true;
      left.let_go();
      bridge_holder.let_go();
      if (bridge.joinable()) bridge.join();
      if (audio.joinable()) audio.join();
    }};
    audio = std::thread([&] {
      std::vector<float> x(16384, 0.0f), r(16384);
      float* in[2] = {x.data(), x.data()};
      float* out[2] = {left.data(), r.data()};
      while (!stop.load()) {
        bool const measure = measuring.load();
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        engine.processReplacing(in, out, 16384);
        getrusage(RUSAGE_THREAD, &after);
        if (!measure) continue;
        sleeps += after.ru_nvcsw - before.ru_nvcsw;
        ++measured;
      }
    });
    left.set();
    ASSERT_TRUE(wait_until([&] { return left.holding(); }));
    bridge = std::thread([&] {
      bridge_tid = this_thread_id();
      engine.update_master_filter_coeffs_all();
      bridge_done = true;
    });
    // Asleep, the bridge waits for audio_lock; held then, it counts as waiting but is not in the lock.
    ASSERT_TRUE(wait_until([&] { return bridge_done || (bridge_tid != 0 && thread_asleep(bridge_tid)); }));
    ASSERT_FALSE(bridge_done) << "the bridge got in while the chunk was held writing its output";
    bridge_holder.hold(bridge_tid);
    ASSERT_TRUE(wait_until([&] { return bridge_holder.holding(); }));
    measuring = true;  // from the audio thread's next block on
    left.let_go();
    ASSERT_TRUE(wait_until([&] { return measured.load() >= 3; }));
    // Read before the bridge goes on: once it has, a block may wait for it inside the lock, as any entry may. The
    // blocks first: a block adds its sleeps before it counts itself.
    int const blocks = measured.load();
    long const slept = sleeps.load();
    bridge_holder.let_go();
    if (offline) {
      EXPECT_GE(slept, blocks) << "each block waits for the bridge to get in";
    } else {
      EXPECT_EQ(slept, 0) << "times the audio thread slept in " << blocks << " blocks";
    }
  }
}

// The buffer silencing after an IR rebuild leaves nothing of the reverb before it, in the convolvers, the master
// delay and the slot's pitch units alike (an update of their settings keeps what their lines hold), while the dry
// line plays on: what follows in silence is the dry signal's last latency of input, then silence, up to the
// anti-denormal offsets.
TEST_F(EngineAudio, SilencedBuffersHoldNothingOfTheReverbBefore) {
  engine_test::write_settings(settings{1024});
  VST_Plugin engine(44100);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
    engine_test::plain_program(p);
    p.master_mix = 0.5f;
    p.pitch_mod_ir1_section1_toggle = 1.0f;
    p.pitch_mod_ir1_section2_toggle = 1.0f;
    p.master_delay_l_toggle = p.master_delay_r_toggle = 1.0f;
    p.master_delay_l_feedback = p.master_delay_r_feedback = 0.4f;
  });
  auto ir = testing_support::noise(2000, 15);
  for (std::size_t n = 0; n < ir.size(); ++n) ir[n] *= 0.2f * std::exp(-float(n) / 400.0f);
  engine_test::install_ir1(engine, ir, ir);
  std::vector<float> c2 = ir, c3 = ir, c4 = ir, c5 = ir;
  float* section2[4] = {c2.data(), c3.data(), c4.data(), c5.data()};
  engine.set_ir_1_sample_frames_section2(section2, static_cast<int>(ir.size()));
  engine.ir1_length_ms.store(100);
  auto const x = testing_support::noise(20000, 16);
  auto const sounding = engine_test::run(engine, x, x, 512);
  ASSERT_GT(*std::max_element(sounding.first.begin(), sounding.first.end()), 0.1f);
  engine.silence_buffers();
  std::vector<float> const quiet(8000, 0.0f);
  auto const after = engine_test::run(engine, quiet, quiet, 512);
  std::size_t const latency = static_cast<std::size_t>(engine.latency_frames());
  float dry_tail = 0.0f, left_over = 0.0f;
  for (std::size_t n = 0; n < quiet.size(); ++n) {
    float& most = n < latency ? dry_tail : left_over;
    most = std::max({most, std::fabs(after.first[n]), std::fabs(after.second[n])});
  }
  EXPECT_GT(dry_tail, 0.1f) << "the dry line plays on";
  EXPECT_LT(left_over, 1e-6f);
}

// Chained, IR2 convolves IR1's output, so the reverb arrives two latencies late: the silence bypass must wait
// for both before it cuts the road.
TEST_F(EngineAudio, ChainedReverbIsNotCutByTheSilenceBypass) {
  engine_test::write_settings(settings{1024});
  VST_Plugin engine(44100);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
    engine_test::plain_program(p);
    p.ir2_toggle = 1.0f;
    p.ir1_ir2_chain = 1.0f;
    p.master_ir1_ir2_mix_law = 1.0f;  // centre of the squared law: the chained path has unity gain
    p.master_mixer_modulation_order = 0.0f;
  });
  auto const unit = impulse(16);
  engine_test::install_ir1(engine, unit, unit);
  std::vector<float> u0 = unit, u1 = unit, u2 = unit, u3 = unit;
  float* channels[4] = {u0.data(), u1.data(), u2.data(), u3.data()};
  engine.set_ir_2_sample_frames_section1(channels, 16);
  engine.ir1_length_ms.store(1);
  engine.ir2_length_ms.store(1);
  auto const out = engine_test::run(engine, impulse(3000), impulse(3000), 256);
  EXPECT_NEAR(out.first[2048], 1.0f, 1e-4);
  EXPECT_NEAR(out.second[2048], 1.0f, 1e-4);
}

}  // namespace
