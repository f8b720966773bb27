// The algorithm procedures called directly with hand-laid contexts: a batch of instances is processed whole,
// bypass is a value above zero, and init makes and removes the engine.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "host/rodazavo_algorithm.h"
#include "platform/settings_store.h"
#include "platform/thread_stop.h"
#include "tests/support/test_support.h"

namespace {

// Calls the algorithm's init and process functions on contexts whose pointers lead into the owning
// laid_out_instance. The tests cover a batch without engines, one instance taken through adding,
// reset, processing and removal, and a removal while the IR thread is held in a pass. Since each
// context points at members of its own object, an instance has to stay where it was built; a
// copy's context would still point into the original.
struct laid_out_instance {
  std::vector<float> left, right, out_left, out_right;
  float* ins[2];
  float* outs[2];
  int32_t frames;
  int32_t bypass;
  float taps[2] = {0.0f, 0.0f};
  float rate = 48000.0f;
  SRodaZavo_Private private_data{nullptr};
  SRodaZavo_Alg_Context context{};

  // The right channel is the left negated, so swapped channels show, and the outputs start at 5.0,
  // so an instance that was skipped fails the comparison.
  laid_out_instance(int n, float level, int32_t bypass_value)
      : left(n, level), right(n, -level), out_left(n, 5.0f), out_right(n, 5.0f), frames(n), bypass(bypass_value) {
    ins[0] = left.data(), ins[1] = right.data();
    outs[0] = out_left.data(), outs[1] = out_right.data();
    context.bypass = &bypass;
    context.inputs = ins;
    context.outputs = outs;
    context.frames = &frames;
    context.meter_taps = taps;
    context.sample_rate = &rate;
    context.private_data = &private_data;
  }
};

TEST(Algorithm, EveryInstanceOfABatchIsProcessed) {
  // The elements are built in place, which keeps their internal pointers valid. Bypass values 0, 1
  // and -3 all have to pass the input through, as no init has given these instances an engine.
  std::array<laid_out_instance, 3> batch = {laid_out_instance(16, 0.25f, 0), laid_out_instance(8, 0.5f, 1),
                                            laid_out_instance(4, 0.75f, -3)};
  SRodaZavo_Alg_Context* const contexts[3] = {&batch[0].context, &batch[1].context, &batch[2].context};
  // The second argument is one past the last context, so the batch is a half-open range.
  RodaZavo_AlgorithmProcessFunction<2, 2>(contexts, contexts + 3);
  for (laid_out_instance const& i : batch) {
    EXPECT_EQ(i.out_left, i.left);
    EXPECT_EQ(i.out_right, i.right);
    EXPECT_EQ(i.taps[0], i.left[0]);
    EXPECT_EQ(i.taps[1], i.left[0]);
  }
}

TEST(Algorithm, InitMakesTheEngineAndRemovalDeletesIt) {
  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  // Runs after the temporary preferences are set up and before any engine is made.
  CheckPrefs();
  laid_out_instance i(64, 0.5f, 0);
  EXPECT_EQ((RodaZavo_AlgorithmInitFunction<1, 2>(&i.context, AAX_eComponentInstanceInitAction_AddingNewInstance)), 0);
  ASSERT_NE(i.private_data.engine, nullptr);
  EXPECT_EQ(i.private_data.engine->sample_rate, 48000);
  // A reset has to leave the instance with an engine; only removal is expected to null the
  // pointer.
  EXPECT_EQ((RodaZavo_AlgorithmInitFunction<1, 2>(&i.context, AAX_eComponentInstanceInitAction_ResetInstance)), 0);
  EXPECT_NE(i.private_data.engine, nullptr);
  SRodaZavo_Alg_Context* const contexts[1] = {&i.context};
  RodaZavo_AlgorithmProcessFunction<1, 2>(contexts, contexts + 1);
  EXPECT_EQ(i.private_data.engine->channel_layout.load(), 1);
  EXPECT_EQ(i.taps[0], 0.5f);
  EXPECT_EQ((RodaZavo_AlgorithmInitFunction<1, 2>(&i.context, AAX_eComponentInstanceInitAction_RemovingInstance)), 0);
  EXPECT_EQ(i.private_data.engine, nullptr);
  // Removal has to accept a null context and still return 0.
  EXPECT_EQ((RodaZavo_AlgorithmInitFunction<1, 2>(nullptr, AAX_eComponentInstanceInitAction_RemovingInstance)), 0);
  // A rate that is no number makes no conversion fault; the engine refuses it and stays disabled or absent.
  i.rate = std::numeric_limits<float>::quiet_NaN();
  RodaZavo_AlgorithmInitFunction<1, 2>(&i.context, AAX_eComponentInstanceInitAction_AddingNewInstance);
  if (i.private_data.engine) {
    EXPECT_EQ(i.private_data.engine->enabled.load(), 0);
  }
  // Runs whether or not the refused rate left an engine behind, so one that exists is not left
  // over.
  RodaZavo_AlgorithmInitFunction<1, 2>(&i.context, AAX_eComponentInstanceInitAction_RemovingInstance);
}

// Removing an instance whose IR thread does not stop (stuck, say, in a file or a box) comes back within the stop
// limit and says so, instead of holding the host for good; the engine stays for the thread to finish on.
std::atomic<bool> pass_entered{false}, pass_released{false};

// Takes the place of the IR thread's pass. It reports its entry first, so the test can hold back
// the removal until the thread is really stuck, then sleeps in 1 ms steps until released.
void stuck_pass(VST_Plugin*) {
  pass_entered.store(true);
  while (!pass_released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Algorithm, RemovalComesBackWhenTheIrThreadDoesNotStop) {
  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  CheckPrefs();
  // Shortens the wait for the stuck thread, which would otherwise set the length of this test.
  set_thread_stop_limit(std::chrono::milliseconds(100));
  laid_out_instance i(64, 0.5f, 0);
  RodaZavo_AlgorithmInitFunction<2, 2>(&i.context, AAX_eComponentInstanceInitAction_AddingNewInstance);
  // Kept separately because removal nulls the instance's pointer, while the checks at the end
  // still read the thread's state through the engine.
  VST_Plugin* engine = i.private_data.engine;
  ASSERT_NE(engine, nullptr);
  engine->ir_thread->pass.store(&stuck_pass);
  while (!pass_entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  RodaZavo_AlgorithmInitFunction<2, 2>(&i.context, AAX_eComponentInstanceInitAction_RemovingInstance);
  set_thread_stop_limit(std::chrono::milliseconds(0));
  EXPECT_EQ(i.private_data.engine, nullptr);
  auto const shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("IR computation thread (IR Thread 1) did not stop"), std::string::npos);
  pass_released.store(true);
  // Bounds the wait, so a thread that never exits fails the test after ten seconds instead of
  // hanging it. Waiting also lets the thread finish before the temporary preferences and message
  // boxes go out of scope.
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!engine->ir_thread->exited.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(engine->ir_thread->exited.load());
}

}  // namespace
