// An offline render whose waits for a change's work run out at once (a budget of nothing, so that no machine is
// fast enough to finish in it): the render goes on, the plug-in says once for each change that the render did not
// get it in time, never again for the same change in the blocks that follow, and plays the change once it is
// ready. The plug-in runs in this process under the bundle's description, as the session tests run it.
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/vst_plugin.h"
#include "engine/program/plugin_programs.h"
#include "host/lv2/front_config.h"
#include "host/lv2/plugin_settled.h"
#include "host/parameter_table.h"
#include "host/rodazavo_parameters.h"
#include "kits/aax/lv2/lv2_plugin.h"
#include "tests/host/lv2/file_choices.h"
#include "tests/host/lv2/lilv_plugin.h"
#include "tests/host/lv2/urid_map.h"
#include "tests/support/test_support.h"

namespace {

constexpr char const* plugin_uri = "urn:com.quellwave.halvane:stereo";
constexpr char const* base_uri = "urn:com.quellwave.halvane:";
constexpr char const* late_message = "An offline render did not get a change in time";

// A running instance of the stereo plug-in with its control and audio ports connected (blocks of 256 frames); the
// host's control values are in `port`.
class offline_host {
 public:
  static constexpr uint32_t block = 256;

  offline_host(LilvPlugin const* plugin, urid_map& map) : plugin_(plugin), map_(map) {
    static aax_lv2::front_config const config = [] {
      aax_lv2::front_config c = halvane_front_config();
      c.settle_timeout_ms = 0;
      return c;
    }();
    for (uint32_t i = 0; LV2_Descriptor const* d = aax_lv2::descriptor(config, i); ++i)
      if (std::string(d->URI) == plugin_uri) instance_.lv2_descriptor = d;
    if (!instance_.lv2_descriptor) return;
    LV2_Feature const* features[] = {&map.feature, nullptr};
    instance_.lv2_handle = instance_.lv2_descriptor->instantiate(instance_.lv2_descriptor, 48000.0, "", features);
    if (!instance_.lv2_handle || !aax_lv2::view_instance(instance_.lv2_handle, view_)) return;
    uint32_t const ports = lilv_plugin_get_num_ports(plugin);
    values_.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), values_.data());
    for (uint32_t i = 0; i < ports; ++i) {
      if (std::isnan(values_[i])) values_[i] = 0.0f;
      connect(i, &values_[i]);
    }
    for (uint32_t c = 0; c < 4; ++c) connect(view_.layout.first_audio_in() + c, &audio_[c * block]);
    no_files();
    connect(view_.layout.control(), control_.data());
    connect(view_.layout.notify(), nullptr);
  }
  ~offline_host() {
    if (instance_.lv2_handle) instance_.lv2_descriptor->cleanup(instance_.lv2_handle);
  }
  offline_host(offline_host const&) = delete;
  offline_host& operator=(offline_host const&) = delete;

  bool ready() const { return view_.instance != nullptr; }
  float& port(char const* symbol) { return values_[index_of(symbol)]; }
  // A file chosen for a file property ("ir2_file_a"), sent in the next block.
  void choose_file(char const* key, std::string const& path) {
    forge_file_choices(control_.data(), control_.size() * 8, map_, {{std::string(base_uri) + key, path}});
  }
  void activate() { instance_.lv2_descriptor->activate(instance_.lv2_handle); }
  void reactivate() {
    instance_.lv2_descriptor->deactivate(instance_.lv2_handle);
    activate();
  }
  // Waits, between two blocks, until the plug-in has taken in and finished everything.
  void settle() { ASSERT_TRUE(view_.instance->wait_until(&halvane_plugin_settled, 60000)); }
  // One block of `x` from frame `at` into both inputs; both outputs are appended to `y`.
  void play(std::vector<float> const& x, std::size_t at, std::vector<float> (&y)[2]) {
    for (uint32_t i = 0; i < block; ++i) audio_[i] = audio_[block + i] = x[at + i];
    instance_.lv2_descriptor->run(instance_.lv2_handle, block);
    no_files();
    for (int c = 0; c < 2; ++c) y[c].insert(y[c].end(), &audio_[(2 + c) * block], &audio_[(3 + c) * block]);
  }
  std::string save(LilvWorld* world) {
    LV2_Feature const* features[] = {&map_.feature, nullptr};
    LilvState* state = lilv_state_new_from_instance(plugin_, &instance_, &map_.map, nullptr, nullptr, nullptr,
                                                    nullptr, &get_port, this, LV2_STATE_IS_POD, features);
    if (!state) return {};
    char* text = lilv_state_to_string(world, &map_.map, &map_.unmap, state, "urn:halvane-test:session", nullptr);
    std::string const out = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return out;
  }
  // The plug-in's state saved through its state interface alone, as a host's autosave beside run() saves it (the
  // ports, which the audio thread writes, are not read); false when the save fails.
  bool save_state() {
    auto const* state =
        static_cast<LV2_State_Interface const*>(lilv_instance_get_extension_data(&instance_, LV2_STATE__interface));
    auto store = [](LV2_State_Handle, uint32_t, void const*, std::size_t, uint32_t, uint32_t) {
      return LV2_STATE_SUCCESS;
    };
    LV2_Feature const* features[] = {&map_.feature, nullptr};
    return state->save(instance_.lv2_handle, store, nullptr, LV2_STATE_IS_POD, features) == LV2_STATE_SUCCESS;
  }
  // The program playing, and its IR1 file A, as the editor reads them (data blocks).
  int32_t current_program() {
    int32_t index = -1;
    uint32_t got = 0;
    view_.instance->with_parameters(
        [&](AAX_IEffectParameters& p) { return p.GetCustomData(block_program_index, 4, &index, &got); });
    return index;
  }
  std::string ir1_file_a() {
    char path[program_path_bytes] = {};
    uint32_t got = 0;
    view_.instance->with_parameters(
        [&](AAX_IEffectParameters& p) { return p.GetCustomData(block_ir1a_path, sizeof path, path, &got); });
    return std::string(path, strnlen(path, sizeof path));
  }
  void restore(LilvWorld* world, std::string const& text) {
    LilvState* state = lilv_state_new_from_string(world, &map_.map, text.c_str());
    ASSERT_NE(state, nullptr);
    LV2_Feature const* features[] = {&map_.feature, nullptr};
    lilv_state_restore(state, &instance_, nullptr, nullptr, 0, features);
    lilv_state_emit_port_values(state, &set_port, this);
    lilv_state_free(state);
  }

 private:
  void connect(uint32_t port, void* data) { instance_.lv2_descriptor->connect_port(instance_.lv2_handle, port, data); }
  void no_files() { forge_file_choices(control_.data(), control_.size() * 8, map_, {}); }
  uint32_t index_of(char const* symbol) const {
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin_); ++i) {
      LilvNode const* s = lilv_port_get_symbol(plugin_, lilv_plugin_get_port_by_index(plugin_, i));
      if (std::strcmp(lilv_node_as_string(s), symbol) == 0) return i;
    }
    ADD_FAILURE() << "no port " << symbol;
    return 0;
  }
  static void const* get_port(char const* symbol, void* self, uint32_t* size, uint32_t* type) {
    auto* h = static_cast<offline_host*>(self);
    *size = sizeof(float);
    *type = h->map_(LV2_ATOM__Float);
    return &h->values_[h->index_of(symbol)];
  }
  static void set_port(char const* symbol, void* self, void const* value, uint32_t size, uint32_t type) {
    auto* h = static_cast<offline_host*>(self);
    if (size == sizeof(float) && type == h->map_(LV2_ATOM__Float))
      std::memcpy(&h->values_[h->index_of(symbol)], value, sizeof(float));
  }

  LilvPlugin const* plugin_;
  urid_map& map_;
  LilvInstance instance_{nullptr, nullptr, nullptr};
  aax_lv2::instance_view view_;
  std::vector<float> values_;
  std::vector<float> audio_ = std::vector<float>(4 * block, 0.0f);
  std::vector<uint64_t> control_ = std::vector<uint64_t>(1024, 0);
};

// Times the plug-in said it did not get a change in time.
int times_late(std::string const& said) {
  int times = 0;
  for (std::size_t at = said.find(late_message); at != std::string::npos; at = said.find(late_message, at + 1)) ++times;
  return times;
}

class Lv2OfflineBudget : public ::testing::Test {
 protected:
  Lv2OfflineBudget() {
    plugin = load_installed_lv2_plugin(world, plugin_uri, env, dir.path());
    // Every instance makes the same random choices, so that renders differ only by what the host did.
    VST_Plugin::fixed_random_seed.store(1);
  }
  ~Lv2OfflineBudget() override {
    VST_Plugin::fixed_random_seed.store(-1);
    lilv_world_free(world);
  }
  // A file of random bytes, which the plug-in reads and refuses: its IR thread shows a box naming it.
  std::string refused_file() {
    std::string const path = dir.path() + "/refused.wav";
    std::vector<float> const v = testing_support::noise(4096, 3);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(v.data()), std::streamsize(4 * v.size()));
    return path;
  }

  testing_support::temp_folder dir;
  testing_support::scoped_environment env;
  testing_support::scripted_message_boxes boxes;
  LilvWorld* world = nullptr;
  LilvPlugin const* plugin = nullptr;
  urid_map map;
};

TEST_F(Lv2OfflineBudget, EachChangeIsSaidOnceAndPlaysOnceReady) {
  ASSERT_NE(plugin, nullptr);
  constexpr int blocks = 40, after = 60;
  std::vector<float> const x = testing_support::noise(std::size_t(blocks + after) * offline_host::block, 41);
  using change = std::function<void(offline_host&)>;
  // Rendered offline by a new instance: `setup` before it starts, each change before its block; then, once the
  // plug-in has finished what they started, `after` blocks more, which are returned. What the plug-in said on
  // standard error while the changes' blocks ran goes to `said`.
  auto render = [&](change const& setup, std::vector<std::pair<int, change>> const& changes, std::string& said) {
    offline_host h(plugin, map);
    std::vector<float> y[2];
    EXPECT_TRUE(h.ready());
    if (!h.ready()) return y[0];
    h.port("master_mix") = 1.0f;
    h.port("freewheel") = 1.0f;
    if (setup) setup(h);
    h.activate();
    h.settle();
    testing::internal::CaptureStderr();
    for (int b = 0; b < blocks; ++b) {
      for (auto const& [at, make] : changes)
        if (at == b) make(h);
      h.play(x, std::size_t(b) * offline_host::block, y);
    }
    said = testing::internal::GetCapturedStderr();
    h.settle();
    y[0].clear();
    y[1].clear();
    for (int b = blocks; b < blocks + after; ++b) h.play(x, std::size_t(b) * offline_host::block, y);
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  change const pre_delay = [](offline_host& h) { h.port("ir1_pre_delay") = 0.3f; };
  change const crop = [](offline_host& h) { h.port("ir1_crop_from_start") = 0.05f; };
  std::string saved;
  {
    offline_host h(plugin, map);
    ASSERT_TRUE(h.ready());
    h.port("ir1_crop_from_start") = 0.1f;
    h.activate();
    h.settle();
    saved = h.save(world);
  }
  change const restore_and_pre_delay = [&](offline_host& h) {
    h.restore(world, saved);
    h.port("freewheel") = 1.0f;
    pre_delay(h);
  };

  struct row {
    char const* name;
    std::vector<std::pair<int, change>> changes;
    int said;        // times the render said it did not get a change in time
    change as_if;    // the settings the output plays once the changes are ready, set from the start; or none
  } const rows[] = {
      {"pre-delay moved", {{10, pre_delay}}, 1, pre_delay},
      {"pre-delay moved, then the crop once that is done",
       {{10, pre_delay}, {20, [&](offline_host& h) { h.settle(), crop(h); }}}, 2,
       [&](offline_host& h) { pre_delay(h), crop(h); }},
      {"a state restored and pre-delay moved for one block", {{10, restore_and_pre_delay}}, 1, nullptr},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string said;
    std::vector<float> const y = render(nullptr, r.changes, said);
    EXPECT_EQ(times_late(said), r.said) << said;
    EXPECT_NE(said.find(std::string("Quellwave: Halvane: ") + late_message + ": it waited 0 s"), std::string::npos)
        << said;
    if (!r.as_if) continue;
    std::string unused;
    std::vector<float> const settled = render(r.as_if, {}, unused);
    ASSERT_EQ(y.size(), settled.size());
    float peak = 0.0f, most = 0.0f;
    for (std::size_t n = 0; n < y.size(); ++n) {
      peak = std::max(peak, std::fabs(settled[n]));
      most = std::max(most, std::fabs(y[n] - settled[n]));
    }
    ASSERT_GT(peak, 0.05f);
    EXPECT_LE(most, peak * 1e-5f) << "plays the changes once ready, as if they had always been so";
  }
}

// The IR thread held up (a file from a share that stops answering; here the box that names a refused file, left
// open) while an IR lane (an EQ band's gain) moves in every block of an export: the render goes on, and says once
// that it did not get a change in time, not once for every move made while that work is owed; so does an export
// whose activation did not get the file in time (chosen while the host played in real time, then reinitialised).
// Once the plug-in has finished what it owed, the next change has a wait of its own again.
TEST_F(Lv2OfflineBudget, StuckIrThreadIsSaidOnceWhateverMovesMeanwhile) {
  ASSERT_NE(plugin, nullptr);
  std::string const refused = refused_file();
  std::vector<float> const x = testing_support::noise(std::size_t(100) * offline_host::block, 41);
  struct row {
    char const* name;
    bool reactivated;  // the file is chosen in real time, and the host reinitialises the plug-in to export
  } const rows[] = {{"a file chosen in the export, then an IR lane moving in every block", false},
                    {"a file chosen in real time, reinitialised, then an IR lane moving in every block", true}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    offline_host h(plugin, map);
    ASSERT_TRUE(h.ready());
    h.port("master_mix") = 1.0f;
    h.port("ir2_toggle") = 1.0f;
    h.port("freewheel") = r.reactivated ? 0.0f : 1.0f;
    h.activate();
    h.settle();
    std::vector<float> y[2];
    int b = 0;
    testing::internal::CaptureStderr();
    boxes.hold();
    h.choose_file("ir2_file_a", refused);
    h.play(x, std::size_t(b++) * offline_host::block, y);
    ASSERT_TRUE(testing_support::wait_until([&] { return boxes.held() > 0; })) << "the IR thread was held";
    if (r.reactivated) {
      h.reactivate();
      h.port("freewheel") = 1.0f;
    }
    for (int lane = 0; lane < 40; ++lane, ++b) {
      h.port("ir1_flt3_gain") = 0.5f + 0.01f * float(lane + 1);
      h.play(x, std::size_t(b) * offline_host::block, y);
    }
    std::string const held = testing::internal::GetCapturedStderr();
    EXPECT_EQ(times_late(held), 1) << held;
    std::string const waited_for = r.reactivated ? "the settings started when the audio began" : "the change started";
    EXPECT_NE(held.find("it waited 0 s for what " + waited_for), std::string::npos) << held;
    boxes.release();
    h.settle();
    testing::internal::CaptureStderr();
    h.port("ir1_flt3_gain") = 0.25f;
    h.play(x, std::size_t(b++) * offline_host::block, y);
    std::string const after = testing::internal::GetCapturedStderr();
    EXPECT_EQ(times_late(after), 1) << "a change after the work owed was finished has its own wait: " << after;
  }
}

// The IR thread held up past the wait of an export (a file from a share that stops answering; here the box that names
// a refused file, left open) while the host changes the program and chooses a file in every block, more than the
// host core takes between two rounds, and another thread saves the state every 50 ms (a host's autosave): no block,
// save or timer round waits for another that waits for it. The blocks keep returning and every save ends; once the
// IR thread goes on, the last program plays with the last file chosen. A block or a save that stops returning fails
// the test, which then ends the process: the threads cannot be let go.
TEST_F(Lv2OfflineBudget, ProgramAndFileInEveryBlockBesideSavesNeverStopTheExport) {
  ASSERT_NE(plugin, nullptr);
  constexpr int programs = 15, saves_wanted = 20;
  std::string const refused = refused_file();
  std::filesystem::create_directories(dir.path() + "/irs");
  std::vector<std::string> files;
  for (int p = 1; p <= programs; ++p) {
    files.push_back(dir.path() + "/irs/program-" + std::to_string(p) + ".wav");
    if (p == 1)
      std::filesystem::copy_file(HALVANE_BUILD_DIR "/Library/Audio/Impulse Responses/Quellwave/Halvane/Factory 2/"
                                 "LongPlate-01-44100Hz.wav",
                                 files.back());
    else
      std::filesystem::create_hard_link(files.front(), files.back());
  }
  std::vector<float> const x(offline_host::block, 0.0f);
  offline_host h(plugin, map);
  ASSERT_TRUE(h.ready());
  h.port("master_mix") = 1.0f;
  h.port("ir2_toggle") = 1.0f;
  h.port("freewheel") = 1.0f;
  h.activate();
  h.settle();
  std::vector<float> y[2];
  testing::internal::CaptureStderr();
  boxes.hold();
  h.choose_file("ir2_file_a", refused);
  h.play(x, 0, y);
  ASSERT_TRUE(testing_support::wait_until([&] { return boxes.held() > 0; })) << "the IR thread was held";

  std::atomic<bool> stop{false}, audio_ended{false}, saver_ended{false};
  std::atomic<int64_t> blocks{0};
  std::atomic<int> saves{0}, failed_saves{0};
  std::atomic<int> last{0};  // the program of the last block
  std::thread audio([&] {
    for (int b = 0; !stop.load(); ++b) {
      int const p = 1 + b % programs;
      h.port(program_selector_id) = (float(p) + 0.5f) / programs_per_bank;
      h.choose_file("ir1_file_a", files[std::size_t(p - 1)]);
      std::vector<float> out[2];
      h.play(x, 0, out);
      last = p;
      blocks.fetch_add(1);
    }
    audio_ended = true;
  });
  std::thread saver([&] {
    while (!stop.load()) {
      if (!h.save_state()) failed_saves.fetch_add(1);
      saves.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    saver_ended = true;
  });
  // A block and a save end within a minute of the last ones, however loaded the machine; otherwise they never will.
  bool going = true;
  while (going && saves.load() < saves_wanted) {
    int64_t const blocks_before = blocks.load();
    int const saves_before = saves.load();
    going = testing_support::wait_until([&] { return blocks.load() > blocks_before && saves.load() > saves_before; },
                                        std::chrono::seconds(60));
  }
  stop = true;
  if (!going || !testing_support::wait_until([&] { return audio_ended && saver_ended; }, std::chrono::seconds(60))) {
    testing::internal::GetCapturedStderr();
    ADD_FAILURE() << "the export stopped: after " << blocks.load() << " blocks and " << saves.load()
                  << " saves, a block or a save has not returned for a minute";
    std::fflush(stdout);
    std::_Exit(1);
  }
  audio.join();
  saver.join();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed_saves.load(), 0);
  boxes.release();
  EXPECT_TRUE(h.save_state());  // queues what still waits, as a save does
  h.settle();
  EXPECT_EQ(h.current_program(), last.load());
  EXPECT_EQ(h.ir1_file_a(), files[std::size_t(last.load() - 1)]) << "the last file chosen, in the last program";
}

}  // namespace
