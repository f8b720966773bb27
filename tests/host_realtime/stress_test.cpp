// A stress run of the whole plug-in through the host core, in the manner of a plug-in validator: random
// parameter changes, program selections and bypass toggles from a second thread while the audio thread runs
// blocks of 0 to 4096 frames, at rates from 44.1 to 192 kHz in all three configurations, with both host timers
// on their own thread. The output stays finite and free of subnormals and the audio thread never allocates.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/parameter_table.h"
#include "host/rodazavo_describe.h"
#include "host/rodazavo_parameters.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "platform/settings_store.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/test_support.h"

namespace {

struct stress_case {
  float rate;
  AAX_CPropertyValue in, out;
  int seconds_of_audio;
};

class PluginStress : public ::testing::TestWithParam<stress_case> {};

TEST_P(PluginStress, RandomAutomationBesideAudio) {
  stress_case const c = GetParam();
  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  CheckPrefs();
  auto const description = aax_host::describe(&GetEffectDescriptions);
  aax_host::instance_options options;
  options.input_stem = c.in;
  options.output_stem = c.out;
  options.sample_rate = c.rate;
  options.timer_period_ms = 5;
  aax_host::plugin_instance instance(description.collection->effects()[0], options);
  // Early reflections in IR1, so that a generated IR is rebuilt while the audio runs.
  float const reflections = 1.0f;
  instance.with_parameters([&](AAX_IEffectParameters& p) { return p.SetCustomData(18, 4, &reflections); });

  std::atomic<bool> audio_done{false};
  std::atomic<long> changes{0};
  std::thread automation([&] {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> position(0, host_parameter_count - 1);
    while (!audio_done.load()) {
      int const kind = static_cast<int>(random() % 20);
      if (kind == 0) {
        instance.set_parameter(instance.bypass_id(), random() % 2 == 0 ? 1.0 : 0.0);
      } else {
        parameter_row const& row = *parameter_at_position(position(random));
        double const u = unit(random);
        instance.set_parameter(row.id, kind == 1 ? (u < 0.5 ? 0.0 : 1.0) : u);
      }
      changes.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });

  int const channels_in = AAX_StemChannelCount(c.in), channels_out = AAX_StemChannelCount(c.out);
  constexpr int max_block = 4096;
  std::vector<float> in[2] = {std::vector<float>(max_block), std::vector<float>(max_block)};
  std::vector<float> out[2] = {std::vector<float>(max_block), std::vector<float>(max_block)};
  std::mt19937 random(11);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  long const total = static_cast<long>(c.rate) * c.seconds_of_audio;
  long done = 0, allocations = 0, bad_samples = 0, zero_calls = 0;
  // At least the given audio, and on until the automation has made a good number of changes beside it.
  while (done < total || changes.load() < 300) {
    int const kind = static_cast<int>(random() % 16);
    int const frames = kind == 0 ? 0 : kind == 1 ? 1 : static_cast<int>(random() % (max_block + 1));
    for (int ch = 0; ch < channels_in; ++ch)
      for (int i = 0; i < frames; ++i) in[ch][i] = 0.5f * sample(random);
    float const* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    allocation_counting::begin();
    instance.process(ins, outs, frames);
    allocations += allocation_counting::end();
    for (int ch = 0; ch < channels_out; ++ch)
      for (int i = 0; i < frames; ++i)
        if (!std::isfinite(out[ch][i]) || std::fpclassify(out[ch][i]) == FP_SUBNORMAL) ++bad_samples;
    zero_calls += frames == 0;
    done += frames;
  }
  audio_done.store(true);
  automation.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(bad_samples, 0);
  EXPECT_GT(zero_calls, 0);
  EXPECT_GE(changes.load(), 300);
}

INSTANTIATE_TEST_SUITE_P(RatesAndConfigurations, PluginStress,
                         ::testing::Values(stress_case{44100.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 3},
                                           stress_case{48000.0f, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, 2},
                                           stress_case{96000.0f, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, 2},
                                           stress_case{192000.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 1}),
                         [](auto const& info) {
                           return "at_" + std::to_string(static_cast<int>(info.param.rate)) + "_" +
                                  std::to_string(AAX_StemChannelCount(info.param.in)) + "_to_" +
                                  std::to_string(AAX_StemChannelCount(info.param.out));
                         });

}  // namespace
