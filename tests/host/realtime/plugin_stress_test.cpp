// A stress run of the whole plug-in through the host core, as a plug-in validator drives it: random host
// parameter changes and bypass toggling from a second thread while the audio thread runs blocks of 0 to 4096
// frames at 44.1 to 192 kHz and the host timers run on their own thread. The output stays finite and free of
// subnormals, and the audio thread never allocates.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/lv2/plugin_settled.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/aax/host_core/recorded_description.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/test_support.h"

namespace {

struct stress_case {
  AAX_EStemFormat in, out;
  float rate;
};

class PluginStress : public ::testing::TestWithParam<stress_case> {};

TEST_P(PluginStress, AutomationBesideAudioKeepsTheOutputCleanAndTheAudioThreadFree) {
  // The counter counts in this binary.
  testing_support::reset_counted_allocations();
  testing_support::count_allocations_on_this_thread(true);
  auto probe = std::make_unique<int>(1);
  testing_support::count_allocations_on_this_thread(false);
  ASSERT_GT(testing_support::counted_allocations(), 0);
  probe.reset();

  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;  // missing IR files are reported, not waited on
  static auto const described = aax_host::describe(&GetEffectDescriptions);
  ASSERT_TRUE(described.collection->check().empty());
  stress_case const c = GetParam();
  aax_host::instance_options o;
  o.input_stem = c.in;
  o.output_stem = c.out;
  o.sample_rate = c.rate;
  o.timer_period_ms = 5;
  auto plugin = std::make_unique<aax_host::plugin_instance>(described.collection->effects().front(), o);
  ASSERT_TRUE(plugin->wait_until(&halvane_plugin_settled, 60000));

  // The editor-only and lost-file roads are not exercised: only registered host parameters, kept in range,
  // the program selector among them.
  std::atomic<bool> stop{false};
  std::thread automation([&] {
    std::mt19937 rng(7);
    auto const& params = plugin->parameters();
    std::uniform_int_distribution<int> pick(0, int(params.size()) - 1);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    for (int i = 0; !stop.load(); ++i) {
      plugin->set_parameter(params[std::size_t(pick(rng))].id, value(rng));
      if (i % 50 == 0) plugin->set_bypass(i % 100 == 0);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  constexpr int max_block = 4096;
  std::vector<float> in(2 * max_block), out(2 * max_block);
  auto const noise = testing_support::noise(2 * max_block, 3);
  float const* ins[2] = {in.data(), in.data() + max_block};
  float* outs[2] = {out.data(), out.data() + max_block};
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> block(0, max_block);
  long processed = 0, allocations = 0;
  bool finite = true, subnormal = false;
  while (processed < long(c.rate) * 2) {
    int const n = processed % 7 == 0 ? 0 : block(rng);
    std::copy(noise.begin(), noise.end(), in.begin());
    testing_support::reset_counted_allocations();
    testing_support::count_allocations_on_this_thread(true);
    plugin->process(ins, outs, n);
    testing_support::count_allocations_on_this_thread(false);
    allocations += testing_support::counted_allocations();
    for (int ch = 0; ch < plugin->output_channels(); ++ch)
      for (int i = 0; i < n; ++i) {
        float const v = outs[ch][i];
        finite &= std::isfinite(v);
        subnormal |= std::fpclassify(v) == FP_SUBNORMAL;
      }
    processed += n == 0 ? 1 : n;
  }
  stop = true;
  automation.join();
  plugin.reset();
  EXPECT_TRUE(finite);
  EXPECT_FALSE(subnormal);
  EXPECT_EQ(allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(Configurations, PluginStress,
                         ::testing::Values(stress_case{AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, 44100.0f},
                                           stress_case{AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, 96000.0f},
                                           stress_case{AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 192000.0f}),
                         [](auto const& info) {
                           return std::to_string(AAX_StemChannelCount(info.param.in)) + "_to_" +
                                  std::to_string(AAX_StemChannelCount(info.param.out)) + "_at_" +
                                  std::to_string(int(info.param.rate));
                         });

}  // namespace
