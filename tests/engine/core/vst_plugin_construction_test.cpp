// Engine construction from the machine-wide settings, failures that disable it, and teardown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings_store.h"
#include "platform/thread_stop.h"
#include "tests/engine/engine_test_support.h"

namespace {

using engine_test::settings;
using testing_support::scripted_message_boxes;
using testing_support::temp_preferences;

// Values beyond what the settings reader takes (16384) read as -1, so the text names the allowed values only.
std::string const disabled_latency_text =
    "Preferences file error: Latency is not one of the allowed latencies (0, 128, 256, 512, 1024, 2048, 4096, "
    "8192).\nProcessing will be disabled and plugin locked.\nPlease contact technical support: Seen during "
    "constructor";

class EngineConstruction : public ::testing::Test {
 protected:
  temp_preferences preferences;
  scripted_message_boxes boxes;
};

TEST_F(EngineConstruction, ShippedSettingsGiveAnEnabledEngineWithItsMemoryAndConvolvers) {
  VST_Plugin engine(44100);
  EXPECT_EQ(engine.enabled.load(), 1);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(engine.partition_size, 512);  // shipped Latency 1024
  EXPECT_EQ(engine.zero_latency, 0);
  EXPECT_EQ(engine.dry_delay_length, 2 * 512 + 16384);
  EXPECT_EQ(engine.dry_delay_write, 1024);
  EXPECT_EQ(engine.dry_delay_read, 0);
  EXPECT_EQ(engine.sample_rate, 44100);
  EXPECT_FLOAT_EQ(engine.sample_rate_level_factor, 1.0f);
  EXPECT_EQ(engine.silent_sample_count, 882000);
  EXPECT_LT(std::abs(engine.mixer_lfo_phase), 44100);
  EXPECT_EQ(engine.reload_ir1_from_disk.load(), 1);
  EXPECT_EQ(engine.reload_ir2_from_disk.load(), 1);
  EXPECT_EQ(engine.current_program, &engine.bank[0]);
  ASSERT_NE(engine.ir_thread, nullptr);
  EXPECT_EQ(engine.ir_thread->name, "IR Thread 1");
  static constexpr int bases[4] = {10912, 21824, 32736, 43648};
  for (int p = 0; p < VST_Plugin::convolver_positions; ++p) {
    ASSERT_NE(engine.fft[p], nullptr);
    EXPECT_EQ(engine.fft[p]->stagger_samples, engine.stagger_draw + bases[p % 4]);
    EXPECT_EQ(engine.head[p], nullptr);
  }
  EXPECT_GE(engine.stagger_draw, 0);
  EXPECT_LE(engine.stagger_draw, 8191);
  for (float** set : {engine.conv_scratch, engine.dry_buffer, engine.staging_in, engine.staging_out,
                      engine.ir2_conv_out2, engine.dry_delay_line})
    ASSERT_TRUE(set && set[0] && set[1]);
  EXPECT_NE(engine.ir1_tail, nullptr);
  EXPECT_EQ(engine.ir1_reflection->reflection_budget, 100000);
  EXPECT_EQ(engine.aa_filter_down, nullptr);
}

// Without a fixed seed every engine draws its own: engines made together, in one process and one second, start
// their mixer LFOs at different phases and blend their stacked sets in different orders.
TEST_F(EngineConstruction, EnginesMadeTogetherDrawApart) {
  std::set<int> phases;
  std::set<uint32_t> group_generators;
  for (int e = 0; e < 3; ++e) {
    VST_Plugin engine(44100);
    ASSERT_EQ(engine.enabled.load(), 1);
    phases.insert(engine.mixer_lfo_phase);
    for (auto* blended : {engine.ir1_blended.get(), engine.ir2_blended.get()}) {
      ASSERT_NE(blended, nullptr);
      group_generators.insert(blended->draw_state);
    }
  }
  EXPECT_GT(phases.size(), 1u);
  EXPECT_EQ(group_generators.size(), 6u);
}

TEST_F(EngineConstruction, LatencySettingsSizeTheConvolversAndTheDryDelay) {
  struct row {
    int latency, partition;
    bool zero;
  };
  for (row const r : {row{0, 128, true}, row{128, 64, false}, row{4096, 2048, false}, row{8192, 4096, false}}) {
    SCOPED_TRACE(r.latency);
    engine_test::write_settings(settings{r.latency});
    VST_Plugin engine(48000);
    ASSERT_EQ(engine.enabled.load(), 1);
    EXPECT_EQ(engine.partition_size, r.partition);
    EXPECT_EQ(engine.zero_latency, r.zero ? 1 : 0);
    EXPECT_EQ(engine.dry_delay_line != nullptr, !r.zero);
    if (!r.zero) {
      EXPECT_EQ(engine.dry_delay_length, 2 * r.partition + 16384);
    }
    for (auto const& h : engine.head) {
      EXPECT_EQ(h != nullptr, r.zero);
      if (h) {
        EXPECT_EQ(h->get_length(), 256);
      }
    }
    EXPECT_EQ(engine.aa_filter_down != nullptr, r.zero);
    EXPECT_EQ(engine.aa_filter_up != nullptr, r.zero);
  }
}

// A latency the settings page never offers would give the convolvers a block size of 0 or an odd one.
TEST_F(EngineConstruction, UnsupportedLatencyDisablesTheEngineWhichLeavesAudioAlone) {
  for (int latency : {1, 100, 129, 1000, 12288, -128, 16384}) {
    SCOPED_TRACE(latency);
    scripted_message_boxes local;
    engine_test::write_settings(settings{latency});
    std::vector<float> out(64, 7.0f);
    {
      VST_Plugin engine(44100);
      EXPECT_EQ(engine.enabled.load(), 0);
      std::vector<float> in(64, 0.25f);
      float* ins[2] = {in.data(), in.data()};
      float* outs[2] = {out.data(), out.data()};
      engine.processReplacing(ins, outs, 64);
      EXPECT_EQ(engine.getParameter(11), 0.0f);
    }
    EXPECT_EQ(out, std::vector<float>(64, 7.0f));
    auto const shown = local.boxes();
    ASSERT_EQ(shown.size(), 1u);  // removing the disabled engine, which made no working memory, says nothing
    EXPECT_EQ(shown[0].text, disabled_latency_text);
    EXPECT_EQ(shown[0].caption, "Quellwave: Halvane");
  }
}

TEST_F(EngineConstruction, MissingSettingsFallBackOrDisableAsEachSettingRequires) {
  // A settings file with nothing but the two values construction cannot do without.
  std::string const folder = preferences.folder() + "/Quellwave/Halvane/";
  CreateDirectory(folder);
  {
    std::ofstream file(folder + "Halvane.xml");
    file << "<?xml version=\"1.0\" ?>\n<Registry>\n"
            "<HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency>256</HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency>\n"
            "<HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:WetLock>1</HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:WetLock>\n"
            "</Registry>\n";
  }
  {
    VST_Plugin engine(96000);
    EXPECT_EQ(engine.enabled.load(), 1);
    EXPECT_EQ(engine.program_change_blocks_audio, 0);
    EXPECT_EQ(engine.ir_gain_min_db, -50.0f);
    EXPECT_EQ(engine.master_gain_max_db, 30.0f);
    EXPECT_EQ(engine.wet_lock_setting, 1);
    EXPECT_EQ(engine.half_rate, 0);
    EXPECT_FLOAT_EQ(engine.sample_rate_level_factor, 0.459375f);
  }
  EXPECT_EQ(extract_data_from_registry_sr_gain(), 0);  // written back
  EXPECT_EQ(extract_data_from_registry_int("IRGainMin"), -50);
  EXPECT_EQ(extract_data_from_registry_int("MasterGainMax"), 30);
  EXPECT_TRUE(boxes.boxes().empty());

  // Without "WetLock" the engine cannot start.
  {
    std::ofstream file(folder + "Halvane.xml");
    file << "<?xml version=\"1.0\" ?>\n<Registry>\n"
            "<HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency>256</HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency>\n"
            "</Registry>\n";
  }
  { VST_Plugin engine(44100); EXPECT_EQ(engine.enabled.load(), 0); }
  auto const shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);  // the memory was made, so teardown has nothing to report
  EXPECT_EQ(shown[0].text,
            "Preferences file error: Could not query key for size (WetLock).\nProcessing will be disabled and plugin "
            "locked.\nPlease contact technical support: Seen during constructor");
}

TEST_F(EngineConstruction, RateNormalisationAndHalfRate) {
  struct row {
    int srnorm, host;
    int rate;
    uint8_t half;
    float factor;
  };
  for (row const r : {row{2, 96000, 48000, 1, 0.91875f}, row{2, 48000, 48000, 0, 0.91875f},
                      row{2, 88200, 44100, 1, 1.0f}, row{2, 192000, 96000, 1, 0.459375f},
                      row{0, 96000, 96000, 0, 0.459375f}, row{1, 96000, 96000, 0, 1.0f}, row{7, 96000, 96000, 0, 0.459375f}}) {
    SCOPED_TRACE(testing::Message() << r.srnorm << " at " << r.host);
    engine_test::write_settings(settings{1024, r.srnorm});
    VST_Plugin engine(r.host);
    ASSERT_EQ(engine.enabled.load(), 1);
    EXPECT_EQ(engine.sample_rate, r.rate);
    EXPECT_EQ(engine.half_rate, r.half);
    EXPECT_EQ(engine.rate_divider, r.half ? 2 : 1);
    EXPECT_FLOAT_EQ(engine.sample_rate_level_factor, r.factor);
    EXPECT_EQ(engine.amplitude_only_normalisation, r.srnorm == 1 ? 1 : 0);
    EXPECT_EQ(engine.master_chorus->sample_rate, r.rate);
    EXPECT_EQ(engine.ir2_delay->sample_rate, r.rate);
    EXPECT_EQ(engine.ir1_pitch_mod_s1->sample_rate, r.host);  // the modulators keep the host rate
    EXPECT_EQ(extract_data_from_registry_sr_gain(), r.srnorm);  // an unknown mode is not rewritten
  }
}

TEST_F(EngineConstruction, GainRangesAndProgramChangeSetting) {
  struct row {
    int ir_min, ir_max, master_min, master_max;
    bool accepted;
  };
  for (row const r : {row{10, 50, -30, 30, false}, row{-100, 100, -100, 100, true}, row{-20, 20, -10, 5, true},
                      row{-50, -60, -30, 30, false}, row{-50, 50, -30, 101, false}, row{0, 0, -30, 30, false}}) {
    CheckPrefs();
    set_data_in_registry_int("IRGainMin", r.ir_min);
    set_data_in_registry_int("IRGainMax", r.ir_max);
    set_data_in_registry_int("MasterGainMin", r.master_min);
    set_data_in_registry_int("MasterGainMax", r.master_max);
    VST_Plugin engine(44100);
    float const expected[4] = {r.accepted ? float(r.ir_min) : -50.0f, r.accepted ? float(r.ir_max) : 50.0f,
                               r.accepted ? float(r.master_min) : -30.0f, r.accepted ? float(r.master_max) : 30.0f};
    EXPECT_EQ(engine.ir_gain_min_db, expected[0]);
    EXPECT_EQ(engine.ir_gain_max_db, expected[1]);
    EXPECT_EQ(engine.master_gain_min_db, expected[2]);
    EXPECT_EQ(engine.master_gain_max_db, expected[3]);
    EXPECT_EQ(extract_data_from_registry_int("IRGainMin"), int(expected[0]));
    EXPECT_EQ(extract_data_from_registry_int("MasterGainMax"), int(expected[3]));
  }
  for (int value : {0, 1, 2}) {
    set_data_in_registry_int("ProgramChangeBlocksAudio", value);
    VST_Plugin engine(44100);
    EXPECT_EQ(engine.program_change_blocks_audio, value == 1 ? 1 : 0);
  }
}

TEST_F(EngineConstruction, MissingPreferencesFolderDisablesTheEngine) {
  testing_support::scoped_environment environment;
  environment.set("HALVANE_PREFERENCES_DIR", "/proc/self/no-such-folder/");  // cannot be created
  { VST_Plugin engine(44100); EXPECT_EQ(engine.enabled.load(), 0); }
  auto const shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);  // and nothing when it is removed
  EXPECT_EQ(shown[0].text,
            "/proc/self/no-such-folder/Quellwave/Halvane/\n\nPreferences path not found, plug-in cannot load. Please "
            "contact support and report this error: Seen during constructor");
}

// The IR thread is stopped before any convolver goes, and teardown waits for a running hand-over to finish.
std::atomic<int> load_state{0};  // 1 loading, 2 done

void long_load(VST_Plugin* engine) {
  int expected = 0;
  if (!load_state.compare_exchange_strong(expected, 1)) return;
  std::vector<float> ir(20 * 44100, 0.0f);
  ir[0] = 1.0f;
  float* channels[4] = {ir.data(), ir.data(), ir.data(), ir.data()};
  for (int i = 0; i < 3; ++i) engine->set_ir_1_sample_frames_section1(channels, static_cast<int>(ir.size()));
  load_state.store(2);
}

TEST_F(EngineConstruction, TeardownWaitsForTheIrThreadsRunningLoad) {
  load_state.store(0);
  auto engine = std::make_unique<VST_Plugin>(44100);
  ASSERT_EQ(engine->enabled.load(), 1);
  engine->ir_thread->pass.store(&long_load);
  while (load_state.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine.reset();
  EXPECT_EQ(load_state.load(), 2);
  EXPECT_TRUE(boxes.boxes().empty());
}

// Teardown waits for each thread at most the stop limit. An IR thread that will not leave (here a pass that
// does not return, as one stuck in a file or a box would) keeps the whole engine, which it works on; a worker
// that will not leave keeps its own convolver. Each is named, and nothing is freed under a running thread.
std::atomic<bool> pass_entered{false}, pass_released{false};

void stuck_pass(VST_Plugin*) {
  pass_entered.store(true);
  while (!pass_released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A short stop limit while it lives, so that a stuck thread is given up on soon; the default comes back however
// the test ends.
struct short_stop_limit {
  short_stop_limit() { set_thread_stop_limit(std::chrono::milliseconds(200)); }
  ~short_stop_limit() { set_thread_stop_limit(std::chrono::milliseconds(0)); }
};

TEST_F(EngineConstruction, TeardownGivesUpOnThreadsThatDoNotLeaveAndKeepsWhatTheyUse) {
  std::string const kept = " did not stop within 200 ms. Its memory stays allocated until the host quits";
  std::string const seen = ": \nSeen during destructor";
  {
    scripted_message_boxes local;
    pass_entered.store(false), pass_released.store(false);
    auto* engine = new VST_Plugin(44100);
    ASSERT_EQ(engine->enabled.load(), 1);
    engine->ir_thread->pass.store(&stuck_pass);
    while (!pass_entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WorkerThread_01 const* thread = engine->ir_thread.get();
    {
      short_stop_limit limit;
      VST_Plugin::retire(engine);  // returns, and leaves the engine to the thread
    }
    auto const shown = local.boxes();
    ASSERT_EQ(shown.size(), 1u);  // the workers are told to end, not waited for
    EXPECT_EQ(shown[0].text, "IR computation thread (IR Thread 1)" + kept + seen);
    pass_released.store(true);
    EXPECT_TRUE(testing_support::wait_until([&] { return thread->exited.load(); }));  // on memory still there
  }
  {
    scripted_message_boxes local;
    auto engine = std::make_unique<VST_Plugin>(44100);
    ASSERT_EQ(engine->enabled.load(), 1);
    // Position 5 (IR2-A, section 2) given a convolver whose worker never ran, so never leaves.
    VST_Plugin::fft_convolver*& position = engine->fft[VST_Plugin::position_of(2, 0, 2)];
    position->trigger_kill();
    ASSERT_TRUE(wait_for_thread_exit(position->thread_exited));
    delete position;
    position = new VST_Plugin::fft_convolver(2, 512);
    // The IR thread leaves first, however slowly: one that missed the limit would keep the whole engine, and
    // teardown would never reach the workers.
    engine->ir_thread->trigger_kill();
    ASSERT_TRUE(testing_support::wait_until([&] { return engine->ir_thread->exited.load(); }));
    {
      short_stop_limit limit;
      VST_Plugin::retire(engine.release());
    }
    // Only the stuck worker is sure to miss the short limit: on a loaded machine another thread that does leave
    // may miss it too, and is then named and kept the same way.
    std::string const stuck = "FFT convolution thread worker 2a (section 2)" + kept + seen;
    std::size_t said_of_stuck = 0;
    for (auto const& box : local.boxes()) {
      said_of_stuck += box.text == stuck;
      EXPECT_NE(box.text.find(kept), std::string::npos) << box.text;
    }
    EXPECT_EQ(said_of_stuck, 1u);
  }
}

}  // namespace
