// What plug-in validators check, through the host core as a host drives the plug-in: repeated instantiation
// and teardown, sample rates from 22.05 to 384 kHz, block sizes from 1 to 16384 changing within a run,
// zero-frame calls, bypass, silence after the tail, state saved and restored byte for byte and into a running
// instance, random state blobs, parameter changes while audio runs; the output always finite and free of
// subnormals, and no allocation by the audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "host/lv2/plugin_settled.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/test_support.h"

namespace {

using aax_host::plugin_instance;

std::atomic<long> audio_allocations{0};  // allocations made inside processing calls

// One processing call, its allocations counted.
void process_counted(plugin_instance& p, float const* const* in, float* const* out, int32_t frames) {
  allocation_counting::begin();
  p.process(in, out, frames);
  audio_allocations.fetch_add(allocation_counting::end(), std::memory_order_relaxed);
}

// Finite and either zero or normal: what a host may feed on without trouble.
bool clean(float x) { return std::isfinite(x) && (x == 0.0f || std::fabs(x) >= FLT_MIN); }

class Validator : public ::testing::Test {
 protected:
  Validator() {
    env.set("HALVANE_LIBRARY_DIR", HALVANE_TEST_FACTORY_LIBRARY_DIR);  // a new instance plays the default IR
    description = aax_host::describe(&GetEffectDescriptions);
  }

  std::unique_ptr<plugin_instance> make(float rate, bool timer = true) {
    aax_host::instance_options o;
    o.sample_rate = rate;
    o.start_timer = timer;
    auto p = std::make_unique<plugin_instance>(description.collection->effects()[0], o);
    return p;
  }
  static bool settle(plugin_instance& p) { return p.wait_until(&halvane_plugin_settled, 60000); }

  // Runs `frames` frames through in blocks of the given sizes (cycled), input from `source`; every output
  // sample must be clean. Returns the output of the left channel.
  std::vector<float> run(plugin_instance& p, std::vector<int> const& blocks, std::size_t frames,
                         float (*source)(std::size_t) = [](std::size_t) { return 0.0f; }) {
    int largest = 1;
    for (int b : blocks) largest = std::max(largest, b);
    std::vector<float> inl(largest), inr(largest), outl(largest), outr(largest), left;
    float const* in[2] = {inl.data(), inr.data()};
    float* out[2] = {outl.data(), outr.data()};
    std::size_t done = 0;
    for (std::size_t k = 0; done < frames; ++k) {
      int const n = static_cast<int>(std::min<std::size_t>(blocks[k % blocks.size()], frames - done));
      for (int i = 0; i < n; ++i) inl[i] = inr[i] = source(done + i);
      process_counted(p, in, out, n);
      for (int i = 0; i < n; ++i) {
        if (!clean(outl[i]) || !clean(outr[i])) {
          ADD_FAILURE() << "unclean output " << outl[i] << " / " << outr[i] << " at frame " << done + i;
          return left;
        }
      }
      left.insert(left.end(), outl.begin(), outl.begin() + n);
      done += static_cast<std::size_t>(n);
    }
    return left;
  }

  testing_support::temp_preferences preferences;
  testing_support::scoped_environment env;
  testing_support::scripted_message_boxes boxes;
  aax_host::description_result description;
};

float noise_at(std::size_t i) {
  uint32_t x = static_cast<uint32_t>(i) * 2654435761u;
  x ^= x >> 15;
  return static_cast<float>(x % 2001) / 1000.0f - 1.0f;
}

TEST_F(Validator, InstantiateAndTearDownManyTimes) {
  for (int round = 0; round < 12; ++round) {
    auto p = make(round % 2 ? 44100.0f : 48000.0f, round % 3 != 0);
    run(*p, {round + 1, 256}, 1024, &noise_at);
  }
}

TEST_F(Validator, SampleRatesAndBlockSizesWithZeroFrameCalls) {
  audio_allocations = 0;
  for (float rate : {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f}) {
    SCOPED_TRACE(rate);
    auto p = make(rate);
    ASSERT_TRUE(settle(*p));
    run(*p, {1, 0, 7, 64, 0, 513, 16384, 3, 4096, 128}, static_cast<std::size_t>(rate / 2), &noise_at);
  }
  EXPECT_EQ(audio_allocations.load(), 0) << "the audio thread allocated";
}

TEST_F(Validator, SilenceAfterTheTailAndBypass) {
  auto p = make(48000.0f);
  ASSERT_TRUE(settle(*p));
  std::vector<float> const heard = run(*p, {512}, 4800, &noise_at);
  double energy = 0;
  for (float x : heard) energy += double(x) * x;
  EXPECT_GT(energy, 0.0) << "the default impulse response is heard";
  // The default IR is 2.4 s; after 4 s of silence in, nothing comes out.
  std::vector<float> const after = run(*p, {480}, 48000 * 4);
  for (std::size_t i = after.size() - 48000; i < after.size(); ++i) ASSERT_EQ(after[i], 0.0f) << i;

  ASSERT_TRUE(p->has_bypass());
  ASSERT_EQ(p->set_parameter(p->bypass_id(), 1.0), AAX_SUCCESS);
  ASSERT_TRUE(settle(*p));
  std::vector<float> const bypassed = run(*p, {333}, 4000, &noise_at);
  for (std::size_t i = 0; i < bypassed.size(); ++i) ASSERT_EQ(bypassed[i], noise_at(i)) << i;
}

// The state saved, restored into a new and into a running instance, and random blobs offered while audio runs.
TEST_F(Validator, StateRoundTripsAndSurvivesJunkWhileAudioRuns) {
  auto first = make(48000.0f);
  first->set_parameter("ir1_pre_delay", 0.2);
  first->set_parameter("master_delay_l_toggle", 1.0);
  ASSERT_TRUE(settle(*first));
  std::vector<unsigned char> const saved = first->save_chunk();
  ASSERT_FALSE(saved.empty());

  auto second = make(48000.0f);
  ASSERT_TRUE(settle(*second));
  std::atomic<bool> stop{false};
  std::atomic<int> unclean{0};
  audio_allocations = 0;
  std::thread audio([&] {
    std::vector<float> l(256), r(256);
    float const* in[2] = {l.data(), r.data()};
    float* out[2] = {l.data(), r.data()};
    for (std::size_t k = 0; !stop.load(); ++k) {
      for (std::size_t i = 0; i < 256; ++i) l[i] = r[i] = 0.1f * noise_at(256 * k + i);
      process_counted(*second, in, out, 256);
      for (float x : l)
        if (!clean(x)) unclean.fetch_add(1);
    }
  });
  EXPECT_EQ(second->restore_chunk(saved), AAX_SUCCESS);
  EXPECT_EQ(second->save_chunk(), saved) << "byte for byte";
  EXPECT_TRUE(second->chunk_matches(saved));
  std::mt19937 random(9);
  for (int k = 0; k < 40; ++k) {
    std::vector<unsigned char> blob(k % 4 == 0 ? saved.size() : random() % 200000);
    for (auto& b : blob) b = static_cast<unsigned char>(random());
    if (k % 4 == 0) std::copy(saved.begin(), saved.begin() + 4, blob.begin());  // a size field that claims a bank
    second->restore_chunk(blob);
    EXPECT_EQ(second->save_chunk().size(), saved.size());
  }
  EXPECT_EQ(second->restore_chunk(saved), AAX_SUCCESS);
  EXPECT_EQ(second->save_chunk(), saved);
  stop = true;
  audio.join();
  EXPECT_EQ(unclean.load(), 0);
  EXPECT_EQ(audio_allocations.load(), 0) << "the audio thread allocated";
}

TEST_F(Validator, ParameterFuzzWhileAudioRuns) {
  auto p = make(44100.0f);
  ASSERT_TRUE(settle(*p));
  std::atomic<bool> stop{false};
  std::atomic<int> unclean{0};
  audio_allocations = 0;
  std::thread audio([&] {
    std::vector<float> l(64), r(64);
    float const* in[2] = {l.data(), r.data()};
    float* out[2] = {l.data(), r.data()};
    for (std::size_t k = 0; !stop.load(); ++k) {
      int const n = 1 + static_cast<int>(k * 37 % 64);
      for (int i = 0; i < n; ++i) l[i] = r[i] = 0.2f * noise_at(64 * k + i);
      process_counted(*p, in, out, n);
      for (int i = 0; i < n; ++i)
        if (!clean(l[i]) || !clean(r[i])) unclean.fetch_add(1);
    }
  });
  std::mt19937 random(3);
  auto const& parameters = p->parameters();
  for (int k = 0; k < 600; ++k) {
    auto const& parameter = parameters[random() % parameters.size()];
    p->set_parameter(parameter.id, std::uniform_real_distribution<double>(0.0, 1.0)(random));
    if (k % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(150));  // let the engine follow
  }
  settle(*p);
  stop = true;
  audio.join();
  EXPECT_EQ(unclean.load(), 0);
  EXPECT_EQ(audio_allocations.load(), 0) << "the audio thread allocated";
}

}  // namespace
