// The audio road never allocates: the counting allocator counts the calls made on a thread while it is inside
// processReplacing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"
#include "tests/support/counting_allocator.h"

namespace {

// Plays noise through a real engine and expects zero allocations over each counted run. A test
// case builds one engine, then for each of four topologies edits the program, installs impulse
// responses, refills the inputs and plays four block sizes, ending with a run under a pending
// program change. Set-up may allocate, because counting is open only around the processing loop in
// the helper. The same engine serves all four topologies, so its state carries over from one to
// the next.
constexpr std::size_t buffer_frames = 40000;

// Runs `frames` frames in host blocks of `block`; the buffer holds four channels of buffer_frames.
long count_audio_allocations(VST_Plugin& engine, int layout, int block, std::size_t frames, std::vector<float>& buffer) {
  // Stored before counting begins, so the first counted block already runs under the new layout.
  engine.channel_layout.store(layout);
  float* in[2] = {buffer.data(), buffer.data() + buffer_frames};
  float* out[2] = {buffer.data() + 2 * buffer_frames, buffer.data() + 3 * buffer_frames};
  allocation_counting::begin();
  for (std::size_t pos = 0; pos < frames; pos += static_cast<std::size_t>(block)) {
    // The last block takes what is left: 3000 frames in blocks of 513 give five full blocks (2565
    // frames) and one of 435.
    int const n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), frames - pos));
    float* i[2] = {in[0] + pos, in[1] + pos};
    float* o[2] = {out[0] + pos, out[1] + pos};
    engine.processReplacing(i, o, n);
  }
  return allocation_counting::end();
}

// The first two values reach the engine through the settings written before it is constructed; the
// rate is its constructor argument.
struct engine_case {
  int latency, srnorm, rate;
};

class AudioRoadAllocation : public ::testing::TestWithParam<engine_case> {};

// Every topology (with simulated true stereo, pitch sections, chaining, effects, post EQ and mixer modulation
// switched on), both mixer orders, every channel layout and host blocks from 1 to 40000 frames, and a pending
// program change.
TEST_P(AudioRoadAllocation, NoneOnTheAudioThread) {
  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  std::vector<float> buffer(4 * buffer_frames);
  auto const noise = testing_support::noise(buffer_frames, 9);
  engine_case const e = GetParam();
  {
    engine_test::write_settings(engine_test::settings{e.latency, e.srnorm});
    VST_Plugin engine(e.rate);
    // Stops the case here, since a zero count from a disabled engine would prove little.
    ASSERT_EQ(engine.enabled.load(), 1);
    engine.ir1_length_ms.store(200);
    engine.ir2_length_ms.store(200);
    for (int topology = 0; topology < 4; ++topology) {
      engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
        engine_test::plain_program(p);
        float const word = VST_Plugin_Program::get_topology_as_unity(topology, false);
        p.ir1_topology = p.ir2_topology = word;
        p.ir1_sts_toggle = 1.0f;
        p.ir2_toggle = 1.0f;
        // Chaining follows the topology's parity and the mixer order below its upper half, so
        // topologies 0 to 3 cover all four pairings of the two.
        p.ir1_ir2_chain = topology % 2 ? 1.0f : 0.0f;
        p.pitch_mod_ir1_section1_toggle = p.pitch_mod_ir2_section2_toggle = 1.0f;
        p.chorus_ir1_toggle = p.chorus_ir2_toggle = p.chorus_master_toggle = 1.0f;
        p.ir1_delay_l_toggle = p.master_delay_r_toggle = 1.0f;
        p.flt_master_toggle = p.flt1_toggle = 1.0f;
        p.ir1_cross_channel = p.ir2_stereo_mono = p.master_stereo_mono = 1.0f;
        p.master_ir1_ir2_mix_mod = 0.5f;
        p.master_mixer_modulation_order = topology < 2 ? 1.0f : 0.0f;
        p.master_ir1_ir2_mix = 0.3f;  // smoothing under way
      });
      std::vector<float> ir(5000);
      for (std::size_t i = 0; i < ir.size(); ++i) ir[i] = noise[i] * 0.01f;
      engine_test::install_ir1(engine, ir, ir);
      // One impulse response serves as all four channels; the test counts allocations and never
      // looks at the sound.
      float* channels[4] = {ir.data(), ir.data(), ir.data(), ir.data()};
      engine.set_ir_2_sample_frames_section1(channels, 5000);
      engine.set_ir_2_sample_frames_section2(channels, 5000);
      // The blended convolvers with a whole IR set, so that the Tressel topology really convolves and blends.
      if (topology == 3) {
        std::vector<float*> set(36, ir.data());
        for (auto* blended : {engine.ir1_blended.get(), engine.ir2_blended.get()}) {
          ASSERT_NE(blended, nullptr);
          blended->set_sample_frames(set.data(), 1000);
          blended->fixed_group_enabled.store(1);
        }
      }
      std::copy(noise.begin(), noise.end(), buffer.begin());
      std::copy(noise.begin(), noise.end(), buffer.begin() + buffer_frames);
      // Paired by index with the frame counts below: 600 calls of one frame, then 20000 frames as
      // 16384 and 3616, and finally the whole buffer in one call.
      int const blocks[4] = {1, 513, 16384, 40000};
      std::size_t const frames[4] = {600, 3000, 20000, 40000};
      for (int b = 0; b < 4; ++b) {
        // Shifts the layout with the topology, so each block size meets layouts 0, 1 and 2: single
        // frames get 0, 1, 2, 0.
        int const layout = (b + topology) % 3;
        SCOPED_TRACE(testing::Message() << "latency " << e.latency << " rate " << e.rate << " topology " << topology
                                        << " block " << blocks[b] << " layout " << layout);
        EXPECT_EQ(count_audio_allocations(engine, layout, blocks[b], frames[b], buffer), 0);
      }
      engine.signal_set_program_disable_audio();
      EXPECT_EQ(count_audio_allocations(engine, 2, 777, 2000, buffer), 0);
      // Reset by hand, or the next topology would start with the change still pending.
      engine.program_change_pending.store(0);
    }
  }
  // Checked after the inner scope has destroyed the engine, so a box shown during its destruction
  // counts too.
  EXPECT_TRUE(boxes.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryLatency, AudioRoadAllocation,
                         ::testing::Values(engine_case{0, 0, 44100}, engine_case{128, 0, 44100},
                                           engine_case{256, 0, 44100}, engine_case{512, 0, 44100},
                                           engine_case{1024, 0, 44100}, engine_case{2048, 0, 44100},
                                           engine_case{4096, 0, 44100}, engine_case{8192, 0, 44100},
                                           engine_case{0, 2, 96000}, engine_case{1024, 2, 96000}),
                         [](auto const& info) {
                           // The rate keeps the names unique, as latencies 0 and 1024 each occur
                           // at two rates.
                           return "latency_" + std::to_string(info.param.latency) + "_at_" +
                                  std::to_string(info.param.rate);
                         });

}  // namespace
