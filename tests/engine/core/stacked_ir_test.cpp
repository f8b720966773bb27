// Stacked ".tir" files through the engine: a valid file feeds the slot's blended convolver, and a file refused for
// what it is leaves the slot silent, says so once and gives way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"
#include "tests/engine/tir_test_support.h"
#include "tests/support/special_files.h"

namespace {

using testing_support::scripted_message_boxes;
using testing_support::temp_folder;
using testing_support::temp_preferences;
using namespace tir_testing;

constexpr int rate = 44100;
constexpr int latency = 512;

// Every group is the same true-stereo IR, so whatever groups the blend is crossfading the sum is that IR:
// heads (group 0) put 0.5 of left into left and 0.25 into right at frame 10; tails 0.3 and 0.2 at frame 100.
tir_layout delta_set() {
  tir_layout s;
  s.rate = rate;
  s.head_count = 4, s.tail_count = 32, s.head_length = 256, s.tail_length = 256;
  s.head_sample = [](int k, int i) { return i == 10 ? (k == 0 ? 0.5f : k == 1 ? 0.25f : 0.0f) : 0.0f; };
  s.tail_sample = [](int k, int i) { return i == 100 ? (k % 4 == 0 ? 0.3f : k % 4 == 1 ? 0.2f : 0.0f) : 0.0f; };
  return s;
}

class StackedIr : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_test::write_settings({latency});
    engine = std::make_unique<VST_Plugin>(rate);
    ASSERT_TRUE(engine->enabled.load());
    ASSERT_NE(engine->ir1_blended, nullptr);
  }

  // Points IR1 at the file in the Tressel topology and runs a full recompute.
  void load(std::string const& path, float permit_mod, float pre_delay = 0.0f, float toggle = 1.0f) {
    engine_test::edit_program(*engine, [&](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.ir1_toggle = toggle;
      p.master_ir1_ir2_mix = 0.0f;
      p.ir1_topology = 1.0f;
      p.ir1_normalise = 0.0f;
      p.ir1_stacked_head_permit_mod = permit_mod;
      p.ir1_pre_delay = pre_delay;
      set_program_path(p.ir1a_path, path);
    });
    engine->smoothed_ir1_ir2_mix = 0.0f;
    engine->engine_updated.store(0);
    engine->signal_recompute_ir1_full();
    ASSERT_TRUE(testing_support::wait_until([&] {
      return !engine->recompute_ir1.load() && !engine->ir_busy.load() && engine->engine_updated.load();
    }));
  }

  // Left-input impulse response of the engine: (left, right) output.
  std::pair<std::vector<float>, std::vector<float>> impulse_response() {
    engine->silence_buffers();
    std::vector<float> left(latency + 4000, 0.0f), right(left.size(), 0.0f);
    left[0] = 1.0f;
    return engine_test::run(*engine, left, right, 256);
  }

  temp_preferences preferences;
  scripted_message_boxes boxes;
  temp_folder dir;
  std::unique_ptr<VST_Plugin> engine;
};

TEST_F(StackedIr, ValidFileFeedsTheBlendedConvolver) {
  std::string const path = dir.path() + "/set.tir";
  write_file(path, tir_image(delta_set()));
  struct row {
    float permit_mod;
    float head_l, head_r;  // group 0 is heard only when permit-mod is not 1
  } const rows[] = {{0.0f, 0.5f, 0.25f}, {1.0f, 0.0f, 0.0f}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.permit_mod);
    load(path, r.permit_mod);
    EXPECT_EQ(engine->ir1_blended->ir_loaded.load(), 1);
    EXPECT_EQ(engine->ir1_frames, rate / 2);  // a cropped IR is reported at least half a second long
    auto const [l, rr] = impulse_response();
    for (int i = 0; i < 4000; ++i) {
      float const want_l = i == 10 ? r.head_l : i == 100 ? 0.3f : 0.0f;
      float const want_r = i == 10 ? r.head_r : i == 100 ? 0.2f : 0.0f;
      ASSERT_NEAR(l[latency + i], want_l, 1e-5f) << i;
      ASSERT_NEAR(rr[latency + i], want_r, 1e-5f) << i;
    }
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// A file read and found to be no set is refused for what it is: the slot plays no set (never the one before
// under the new name), the engine's program stops naming the file, and the one message says why and names it.
TEST_F(StackedIr, RefusedFilesSilenceTheSlotAndGiveWay) {
  std::string const good = dir.path() + "/good.tir";
  write_file(good, tir_image(delta_set()));

  using bytes = std::vector<unsigned char>;
  struct row {
    char const* what;
    std::function<void(tir_layout&)> header;
    std::function<void(bytes&)> image;
    std::string said;
  };
  auto same = [](tir_layout&) {};
  auto as_is = [](bytes&) {};
  row const rows[] = {
      {"too small, and no set's start", same, [](bytes& b) { b.resize(100), b[0] = 'T'; }, "not a stacked IR file"},
      {"wrong magic", same, [](bytes& b) { b[0] = 'T'; }, "not a stacked IR file"},
      {"version 1", [](tir_layout& s) { s.version = 1; }, as_is, "unsupported stacked IR version"},
      {"longer than its header says", same, [](bytes& b) { b.resize(b.size() + 4); },
       "block counts, lengths, levels or size do not fit together"},
      {"heads longer than tails", [](tir_layout& s) { s.head_length = 512; }, as_is,
       "block counts, lengths, levels or size do not fit together"},
      {"rate outside the loader's range", [](tir_layout& s) { s.rate = 1000; }, as_is,
       "sample rate outside 8000 .. 200000 Hz"},
      {"its header alone", [](tir_layout& s) { s.head_count = s.tail_count = 0, s.tail_length = 1 << 20; }, as_is,
       "holds no audio (no head or tail block of samples)"},
      {"blocks of no samples", [](tir_layout& s) { s.head_length = s.tail_length = 0; }, as_is,
       "holds no audio (no head or tail block of samples)"},
      {"NaN sample", same,
       [](bytes& b) {
         float const nan = std::numeric_limits<float>::quiet_NaN();
         std::memcpy(&b[tir_header_bytes + 40], &nan, 4);
       },
       "holds samples that are not finite numbers"},
  };
  std::string const bad = dir.path() + "/bad.tir";
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    load(good, 0.0f);
    ASSERT_EQ(engine->ir1_blended->ir_loaded.load(), 1);
    tir_layout s = delta_set();
    s.tail_count = 8;  // a different set, were it taken
    r.header(s);
    bytes b = tir_image(s);
    r.image(b);
    write_file(bad, b);
    scripted_message_boxes local;
    load(bad, 1.0f);
    auto const shown = local.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File loading error (IRx-A), " + r.said + ". Silence plays in its place.\n\n" + bad);
    EXPECT_EQ(program_path_text(engine->current_program_copy().ir1a_path), "");
    EXPECT_EQ(engine->ir1_blended->ir_loaded.load(), 0);
    auto const [left, right] = impulse_response();
    for (std::size_t i = 0; i < left.size(); ++i) {
      ASSERT_EQ(left[i], 0.0f) << i;
      ASSERT_EQ(right[i], 0.0f) << i;
    }
  }
}

// A pipe, a device or a link to a pipe in place of the file is refused as well, and named, only while the slot is
// on: a slot that is off says so when it is switched on. A folder so named is a set that is not there: lost, not
// refused.
TEST_F(StackedIr, SpecialFilesAreRefusedOnlyWhileTheSlotIsOn) {
  std::string const good = dir.path() + "/good.tir";
  write_file(good, tir_image(delta_set()));
  testing_support::special_files special(dir.path(), ".tir");
  ASSERT_TRUE(special.made());
  for (auto const& e : special.entries()) {
    for (bool on : {true, false}) {
      SCOPED_TRACE(e.kind + (on ? ", slot on" : ", slot off"));
      load(good, 0.0f);
      scripted_message_boxes local;
      load(e.path, 0.0f, 0.0f, on ? 1.0f : 0.0f);
      auto const shown = local.boxes();
      bool const folder = e.kind == "folder";
      EXPECT_EQ(engine->ir1_blended->ir_loaded.load(), 0) << "no set plays";
      if (!on) {
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(program_path_text(engine->current_program_copy().ir1a_path), e.path);
        continue;
      }
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, folder ? "File " + e.path +
                                            " could not be loaded. A folder is in its place: the slot plays silence "
                                            "until it is found, and the preset keeps the file."
                                      : "File loading error (IRx-A), " + e.path +
                                            " is not a regular file. Silence plays in its place.\n\n" + e.path);
      EXPECT_EQ(program_path_text(engine->current_program_copy().ir1a_path), folder ? e.path : "");
    }
  }
  EXPECT_FALSE(special.blocked());
}

}  // namespace
