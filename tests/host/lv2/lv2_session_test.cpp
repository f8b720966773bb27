// Sessions as hosts keep them, through liblilv: the plug-in's state and its control ports saved together,
// reopened in a new instance with the state restored before or after the ports are set, and saved again. The
// host's ports keep the values it last set while the plug-in changes its current program's values behind
// them (another program, a page menu): reopened, the session must play what was saved, not the stale ports.
// A change the host made in the block before the save is saved, however fast the host runs its blocks and
// whether or not its audio thread runs on beside the save; the host's order holds however far the plug-in's
// timer rounds fall behind, and across a pause of the audio; the controls a host moves while it plays keep the
// sound whole; a reinitialised instance plays as a new one; a host rendering offline hears the IR work its changes
// start, and its tempo, from their block, and a restored state plays from its own. The plug-in runs in this process,
// so that the tests take the editor's roads (data blocks) beside the host's and hear its messages; the bundle's .ttl
// describes it to liblilv as to any host.
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/vst_plugin.h"
#include "engine/program/plugin_programs.h"
#include "host/lv2/front_config.h"
#include "host/lv2/plugin_settled.h"
#include "host/menus/page_menus.h"
#include "host/parameter_table.h"
#include "host/rodazavo_algorithm.h"
#include "host/rodazavo_parameters.h"
#include "kits/aax/lv2/lv2_plugin.h"
#include "platform/message_title.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/host/lv2/file_choices.h"
#include "tests/host/lv2/file_reports.h"
#include "tests/host/lv2/lilv_plugin.h"
#include "tests/host/lv2/urid_map.h"
#include "tests/engine/tir_test_support.h"
#include "tests/support/failing_reads/failing_reads.h"
#include "tests/support/test_support.h"
#include "tests/support/wav_files.h"

namespace {

constexpr char const* plugin_uri = "urn:com.quellwave.halvane:stereo";
constexpr char const* base_uri = "urn:com.quellwave.halvane:";

// How a host runs its blocks: one after another as fast as it can (an export, a freewheeling or scripted
// session), at the pace of real time, or on an audio thread of its own that runs on while the session is saved,
// at the pace of real time or back to back.
enum class host_pace { unpaced, paced, audio_thread, audio_thread_back_to_back };

// For its life, every new instance makes the same random choices (as a render fixes them), so that two runs of one
// session differ only where the host's timing makes them.
struct fixed_draws {
  fixed_draws() { VST_Plugin::fixed_random_seed.store(1); }
  ~fixed_draws() { VST_Plugin::fixed_random_seed.store(-1); }
};

// A running instance with every port connected, as a host keeps one: the control ports hold what the host
// last set. The host runs blocks of `block_frames`.
class session_instance {
 public:
  session_instance(LilvPlugin const* plugin, urid_map& map, uint32_t block_frames = 64)
      : plugin_(plugin), map_(map), block(block_frames) {
    static aax_lv2::front_config const config = [] {
      aax_lv2::front_config c = halvane_front_config();
      c.settle_timeout_ms = 60000;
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
      if (values_[i] != values_[i]) values_[i] = 0.0f;
      connect(i, &values_[i]);
    }
    for (uint32_t c = 0; c < 4; ++c) connect(view_.layout.first_audio_in() + c, &audio_[c * block]);
    for (std::vector<uint64_t>* atoms : {&control_, &notify_}) {
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms->data());
      seq->atom.type = map(LV2_ATOM__Sequence);
      seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    }
    connect(view_.layout.control(), control_.data());
    connect(view_.layout.notify(), notify_.data());
  }
  ~session_instance() {
    stop();
    if (instance_.lv2_handle) instance_.lv2_descriptor->cleanup(instance_.lv2_handle);
  }
  session_instance(session_instance const&) = delete;
  session_instance& operator=(session_instance const&) = delete;

  bool ready() const { return view_.instance != nullptr; }
  aax_host::plugin_instance& plugin() { return *view_.instance; }

  // The host side.
  float& port(char const* symbol) { return values_[index_of(symbol)]; }
  void activate() { instance_.lv2_descriptor->activate(instance_.lv2_handle); }
  void deactivate() { instance_.lv2_descriptor->deactivate(instance_.lv2_handle); }
  void run() {
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notify_.data());
    notify->atom.size = uint32_t(notify_.size() * 8 - sizeof(LV2_Atom));
    instance_.lv2_descriptor->run(instance_.lv2_handle, block);
    // The host's events were for this block alone; the plug-in's reports are read as it wrote them.
    reinterpret_cast<LV2_Atom_Sequence*>(control_.data())->atom.size = sizeof(LV2_Atom_Sequence_Body);
    read_reports();
  }
  // A file chosen for a file property, sent in the next block.
  void choose_file(char const* key, std::string const& path) { choose_files({{key, path}}); }
  void choose_files(std::vector<std::pair<char const*, std::string>> const& files) {
    std::vector<std::pair<std::string, std::string>> choices;
    for (auto const& [key, path] : files) choices.emplace_back(std::string(base_uri) + key, path);
    forge_file_choices(control_.data(), control_.size() * 8, map_, choices);
  }
  // The transport's tempo, sent in the next block as a host sends its time position.
  void send_tempo(float bpm) {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map_.map);
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(control_.data()), control_.size() * 8);
    LV2_Atom_Forge_Frame sequence, position;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &position, 0, map_(LV2_TIME__Position));
    lv2_atom_forge_key(&forge, map_(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&forge, bpm);
    lv2_atom_forge_pop(&forge, &position);
    lv2_atom_forge_pop(&forge, &sequence);
  }
  // The tempo the parameters object passes on to the engine (the pending-flag block's, peeked at as the bridge
  // takes it: handed over, then back).
  double tempo_passed_on() {
    pending_flag_block flags{};
    uint32_t got = 0;
    plugin().with_parameters([&](AAX_IEffectParameters& p) {
      p.GetCustomData(block_pending_flags, sizeof flags, &flags, &got);
      if (got == sizeof flags) p.SetCustomData(block_pending_flags, sizeof flags, &flags);
      return AAX_SUCCESS;
    });
    return flags.tempo_bpm;
  }
  // The files the plug-in reported on its notify port (property key -> path), the latest report of each.
  std::map<std::string, std::string> told;

  // The host's blocks from now on, run at `pace`.
  void start(host_pace pace) {
    pace_ = pace;
    if (pace != host_pace::audio_thread && pace != host_pace::audio_thread_back_to_back) return;
    audio_on_ = true;
    audio_thread_ = std::thread([this, pace] {
      while (audio_on_.load()) {
        {
          std::lock_guard<std::mutex> lock(changes_mutex_);
          if (!changes_.empty()) {
            changes_.front()();
            changes_.erase(changes_.begin());
          }
        }
        run();
        blocks_run_.fetch_add(1);
        if (pace == host_pace::audio_thread) std::this_thread::sleep_for(block_duration());
      }
    });
  }
  void stop() {
    audio_on_ = false;
    if (audio_thread_.joinable()) audio_thread_.join();
  }
  // `n` blocks go by.
  void blocks(int n) {
    if (audio_thread_.joinable()) {
      int64_t const until = blocks_run_.load() + n;
      ASSERT_TRUE(testing_support::wait_until([&] { return blocks_run_.load() >= until; }));
      return;
    }
    for (int k = 0; k < n; ++k) run_paced();
  }
  // The host changes something (a port, a file) for the next block, and returns once that block has run.
  void in_next_block(std::function<void()> const& change) { in_next_blocks({change}); }
  // The host makes each change for one of the next blocks, in turn, and returns once the last of them has run.
  void in_next_blocks(std::vector<std::function<void()>> const& changes) {
    if (!audio_thread_.joinable()) {
      for (auto const& change : changes) {
        change();
        run_paced();
      }
      return;
    }
    std::atomic<int64_t> ran_before{-1};
    {
      std::lock_guard<std::mutex> lock(changes_mutex_);
      for (std::size_t i = 0; i + 1 < changes.size(); ++i) changes_.push_back(changes[i]);
      changes_.push_back([&] {
        changes.back()();
        ran_before.store(blocks_run_.load());
      });
    }
    ASSERT_TRUE(testing_support::wait_until([&] {
      int64_t const before = ran_before.load();
      return before >= 0 && blocks_run_.load() > before;
    }));
  }
  // Runs a block, then waits until the plug-in has taken in everything.
  void settle() {
    run();
    take_in();
  }
  // Waits, between two blocks, until the plug-in has taken in everything: a timer round that falls there.
  void take_in() { ASSERT_TRUE(plugin().wait_until(&halvane_plugin_settled, 60000)); }
  // One block of `source` (the sample of each host frame, into both inputs) through the plug-in, at the host's
  // pace; its outputs are appended to `out`.
  void play(std::function<float(int64_t)> const& source, std::vector<float> (&out)[2]) { play(source, source, out); }
  // The same with a source of its own into each input.
  void play(std::function<float(int64_t)> const& left, std::function<float(int64_t)> const& right,
            std::vector<float> (&out)[2]) {
    for (uint32_t i = 0; i < block; ++i) {
      audio_[i] = left(frames_played_ + i);
      audio_[block + i] = right(frames_played_ + i);
    }
    run_paced();
    frames_played_ += block;
    for (int c = 0; c < 2; ++c) out[c].insert(out[c].end(), &audio_[(2 + c) * block], &audio_[(3 + c) * block]);
  }
  // The plug-in side: what the editor sends.
  void send_block(uint32_t block_id, int32_t word) {
    plugin().with_parameters([&](AAX_IEffectParameters& p) { return p.SetCustomData(block_id, 4, &word); });
  }
  int32_t current_program() {
    int32_t index = -1;
    uint32_t got = 0;
    plugin().with_parameters([&](AAX_IEffectParameters& p) { return p.GetCustomData(block_program_index, 4, &index, &got); });
    return index;
  }
  std::string ir1a_path() { return file_a_path(1); }
  // A slot's file A (B) as the editor's label reads it (data block 14 or 16, 15 or 17).
  std::string file_a_path(int slot) { return file_path(slot == 1 ? block_ir1a_path : block_ir2a_path); }
  std::string file_b_path(int slot) { return file_path(slot == 1 ? block_ir1b_path : block_ir2b_path); }
  std::string file_path(uint32_t block_id) {
    char path[program_path_bytes] = {};
    uint32_t got = 0;
    plugin().with_parameters(
        [&](AAX_IEffectParameters& p) { return p.GetCustomData(block_id, sizeof path, path, &got); });
    return std::string(path, strnlen(path, sizeof path));
  }
  // The largest output sample over `n` blocks, a click going into both inputs every half second.
  float output_peak(int n) {
    float peak = 0.0f;
    for (int k = 0; k < n; ++k) {
      for (uint32_t c = 0; c < view_.layout.audio_in; ++c) audio_[c * block] = k % 375 == 0 ? 1.0f : 0.0f;
      run();
      for (uint32_t c = view_.layout.audio_in; c < view_.layout.audio_in + view_.layout.audio_out; ++c)
        for (uint32_t i = 0; i < block; ++i) peak = std::max(peak, std::fabs(audio_[c * block + i]));
    }
    return peak;
  }
  // The largest output sample from half a second to a second after a click into both inputs: where an IR cut to
  // its head is silent.
  float late_peak() {
    int const half_second = int(24000 / block);
    float peak = 0.0f;
    for (int k = 0; k < 2 * half_second; ++k) {
      for (uint32_t c = 0; c < view_.layout.audio_in; ++c) audio_[c * block] = k == 0 ? 1.0f : 0.0f;
      run();
      if (k < half_second) continue;
      for (uint32_t c = view_.layout.audio_in; c < view_.layout.audio_in + view_.layout.audio_out; ++c)
        for (uint32_t i = 0; i < block; ++i) peak = std::max(peak, std::fabs(audio_[c * block + i]));
    }
    return peak;
  }
  // Every control port's parameter as the plug-in holds it.
  std::vector<float> plugin_values() {
    std::vector<float> v;
    for (std::size_t k = 0; k < view_.controls.size(); ++k) v.push_back(float(plugin().parameter_value(control_id(k))));
    return v;
  }
  std::string const& control_id(std::size_t k) { return plugin().parameters()[std::size_t(view_.controls[k])].id; }
  // Every continuous parameter's port (but `kept`'s) moved a little, as a user's edits; the mix lock stays released
  // (a locked mix is released on every restore, as the "WetLock" setting says).
  void move_continuous_ports(char const* kept = "") {
    for (std::size_t k = 0; k < view_.controls.size(); ++k) {
      if (plugin().parameters()[std::size_t(view_.controls[k])].steps != 128) continue;
      if (control_id(k) == "master_mix_lock_status" || control_id(k) == kept) continue;
      float& v = values_[view_.layout.first_control() + k];
      v = v > 0.5f ? v - 0.03125f : v + 0.03125f;
    }
  }
  void edit_continuous_ports() {
    move_continuous_ports();
    settle();
  }

  // A session saved as a host saves it: the plug-in's state with the control ports' values, as text.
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
  // The plug-in's state saved through its state interface by a host with a store of its own, which runs
  // `during` on its first call (a host that writes the state out while its audio runs on); the chunk stored.
  std::vector<unsigned char> save_during(std::function<void()> const& during) {
    struct host_store {
      LV2_URID chunk_key;
      std::function<void()> const& during;
      bool ran = false;
      std::vector<unsigned char> chunk;
    } host{map_("urn:com.quellwave.halvane:state"), during, false, {}};
    auto store = [](LV2_State_Handle handle, uint32_t key, void const* value, std::size_t size, uint32_t,
                    uint32_t) {
      auto* h = static_cast<host_store*>(handle);
      if (!h->ran) {
        h->ran = true;
        h->during();
      }
      auto const* bytes = static_cast<unsigned char const*>(value);
      if (key == h->chunk_key) h->chunk.assign(bytes, bytes + size);
      return LV2_STATE_SUCCESS;
    };
    auto const* state =
        static_cast<LV2_State_Interface const*>(lilv_instance_get_extension_data(&instance_, LV2_STATE__interface));
    LV2_Feature const* features[] = {&map_.feature, nullptr};
    EXPECT_EQ(state->save(lilv_instance_get_handle(&instance_), store, &host, LV2_STATE_IS_POD, features),
              LV2_STATE_SUCCESS);
    EXPECT_TRUE(host.ran);
    return host.chunk;
  }
  // The session restored into this instance: the state before the ports, or the ports before the state.
  void restore(LilvWorld* world, std::string const& text, bool state_first) {
    LilvState* state = lilv_state_new_from_string(world, &map_.map, text.c_str());
    ASSERT_NE(state, nullptr);
    LV2_Feature const* features[] = {&map_.feature, nullptr};
    if (!state_first) lilv_state_emit_port_values(state, &set_port, this);
    lilv_state_restore(state, &instance_, nullptr, nullptr, 0, features);
    if (state_first) lilv_state_emit_port_values(state, &set_port, this);
    lilv_state_free(state);
  }
  void reopen(LilvWorld* world, std::string const& text, bool state_first) {
    restore(world, text, state_first);
    activate();
    settle();
  }

 private:
  void run_paced() {
    run();
    if (pace_ == host_pace::paced) std::this_thread::sleep_for(block_duration());
  }
  std::chrono::microseconds block_duration() const { return std::chrono::microseconds(block * 1000000 / 48000); }
  void read_reports() {
    for (auto const& [uri, path] : file_reports(reinterpret_cast<LV2_Atom_Sequence const*>(notify_.data()), map_))
      told[uri.substr(std::strlen(base_uri))] = path;
  }

  void connect(uint32_t port, void* data) { instance_.lv2_descriptor->connect_port(instance_.lv2_handle, port, data); }
  uint32_t index_of(char const* symbol) const {
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin_); ++i) {
      LilvNode const* s = lilv_port_get_symbol(plugin_, lilv_plugin_get_port_by_index(plugin_, i));
      if (std::strcmp(lilv_node_as_string(s), symbol) == 0) return i;
    }
    ADD_FAILURE() << "no port " << symbol;
    return 0;
  }
  static void const* get_port(char const* symbol, void* self, uint32_t* size, uint32_t* type) {
    auto* s = static_cast<session_instance*>(self);
    *size = sizeof(float);
    *type = s->map_(LV2_ATOM__Float);
    return &s->values_[s->index_of(symbol)];
  }
  static void set_port(char const* symbol, void* self, void const* value, uint32_t size, uint32_t type) {
    auto* s = static_cast<session_instance*>(self);
    if (size == sizeof(float) && type == s->map_(LV2_ATOM__Float))
      std::memcpy(&s->values_[s->index_of(symbol)], value, sizeof(float));
  }

  LilvPlugin const* plugin_;
  urid_map& map_;
  uint32_t const block;  // frames
  LilvInstance instance_{nullptr, nullptr, nullptr};
  aax_lv2::instance_view view_;
  std::vector<float> values_;
  std::vector<float> audio_ = std::vector<float>(4 * block, 0.0f);
  std::vector<uint64_t> control_ = std::vector<uint64_t>(1024, 0);
  std::vector<uint64_t> notify_ = std::vector<uint64_t>(512, 0);
  host_pace pace_ = host_pace::unpaced;
  std::thread audio_thread_;
  std::atomic<bool> audio_on_{false};
  std::atomic<int64_t> blocks_run_{0};
  int64_t frames_played_ = 0;  // by play()
  std::mutex changes_mutex_;
  std::vector<std::function<void()>> changes_;  // for the audio thread's next blocks, one a block
};

// The plug-in's chunk in a saved session, as a restore hands it to a plug-in.
std::vector<unsigned char> chunk_in(LilvWorld* world, urid_map& map, std::string const& text) {
  struct capture {
    LV2_URID key;
    std::vector<unsigned char> bytes;
  } captured{map("urn:com.quellwave.halvane:state"), {}};
  static LV2_State_Interface const state_interface{
      nullptr, [](LV2_Handle self, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                  LV2_Feature const* const*) {
        auto* c = static_cast<capture*>(self);
        std::size_t size = 0;
        uint32_t type = 0, flags = 0;
        auto const* bytes = static_cast<unsigned char const*>(retrieve(handle, c->key, &size, &type, &flags));
        if (bytes) c->bytes.assign(bytes, bytes + size);
        return LV2_STATE_SUCCESS;
      }};
  static LV2_Descriptor const descriptor{
      "urn:halvane-test:capture", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, [](char const* uri) {
        return std::strcmp(uri, LV2_STATE__interface) == 0 ? static_cast<void const*>(&state_interface) : nullptr;
      }};
  LilvState* state = lilv_state_new_from_string(world, &map.map, text.c_str());
  if (!state) return {};
  LilvInstance instance{&descriptor, &captured, nullptr};
  LV2_Feature const* features[] = {&map.feature, nullptr};
  lilv_state_restore(state, &instance, nullptr, nullptr, 0, features);
  lilv_state_free(state);
  return captured.bytes;
}

// A program record of a chunk (56-byte header, then the bank), and the current program's index in it.
VST_Plugin_Program program_in(std::vector<unsigned char> const& chunk, int32_t index) {
  VST_Plugin_Program p;
  if (index >= 0 && index < programs_per_bank && chunk.size() >= 56 + sizeof(program_bank))
    std::memcpy(static_cast<void*>(&p), &chunk[56 + std::size_t(index) * sizeof p], sizeof p);
  return p;
}
int32_t current_in(std::vector<unsigned char> const& chunk) { return program_in(chunk, 0).program_index; }
float word_in(VST_Plugin_Program const& p, char const* id) {
  return *parameter_value(p, find_parameter(id)->index);
}

// A decaying noise burst of `frames` at `gain`: an IR that sounds from its first sample to its last.
std::vector<float> decaying_noise(int frames, uint32_t seed, float gain) {
  std::vector<float> h = testing_support::noise(std::size_t(frames), seed);
  for (std::size_t n = 0; n < h.size(); ++n) h[n] *= gain * std::exp(-6.0f * float(n) / float(h.size()));
  return h;
}

// RMS level of both channels over [from, to), in dB.
double level_db(std::vector<float> const (&y)[2], std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (int c = 0; c < 2; ++c)
    for (std::size_t n = from; n < to; ++n) sum += double(y[c][n]) * double(y[c][n]);
  return 10.0 * std::log10(std::max(sum / double(2 * (to - from)), 1e-30));
}

class Lv2Session : public ::testing::Test {
 protected:
  Lv2Session() {
    plugin = load_installed_lv2_plugin(world, plugin_uri, env, dir.path());
  }
  ~Lv2Session() override { lilv_world_free(world); }

  // The session after `road`, saved, reopened in both orders into new instances and saved again: the same text,
  // and the plug-in playing the values it played when saved.
  void reopens_as_saved(std::function<void(session_instance&)> const& road) {
    ASSERT_NE(plugin, nullptr);
    session_instance saved(plugin, map);
    ASSERT_TRUE(saved.ready());
    saved.activate();
    saved.edit_continuous_ports();
    road(saved);
    std::vector<float> const playing = saved.plugin_values();
    int32_t const program = saved.current_program();
    std::string const text = saved.save(world);
    ASSERT_FALSE(text.empty());
    each_reopening(text, [&](session_instance& reopened) {
      EXPECT_EQ(reopened.current_program(), program);
      std::vector<float> const got = reopened.plugin_values();
      ASSERT_EQ(got.size(), playing.size());
      for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(got[k], playing[k]) << reopened.control_id(k);
      EXPECT_EQ(reopened.save(world), text);
    });
  }

  // The session `text` reopened in new instances, its state restored before the ports are set and after, and
  // each handed to `check`.
  void each_reopening(std::string const& text, std::function<void(session_instance&)> const& check) {
    for (bool state_first : {true, false}) {
      SCOPED_TRACE(state_first ? "state restored before the ports" : "ports set before the state");
      session_instance reopened(plugin, map);
      ASSERT_TRUE(reopened.ready());
      reopened.reopen(world, text, state_first);
      check(reopened);
    }
  }

  // A copy of the factory impulse response at `path`.
  std::string impulse_at(std::string const& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(HALVANE_BUILD_DIR "/Library/Audio/Impulse Responses/Quellwave/Halvane/Factory 2/"
                               "LongPlate-01-44100Hz.wav",
                               path);
    return path;
  }

  testing_support::temp_folder dir;
  testing_support::scoped_environment env;
  testing_support::scripted_message_boxes boxes;
  LilvWorld* world = nullptr;
  LilvPlugin const* plugin = nullptr;
  urid_map map;
};

TEST_F(Lv2Session, AnotherProgramComesBackAsSaved) {
  SCOPED_TRACE("by the host's program selector");
  reopens_as_saved([](session_instance& s) {
    s.port("automated_prog_num_sel") = 2.5f / 48.0f;
    s.settle();
    ASSERT_EQ(s.current_program(), 2);
  });
}

TEST_F(Lv2Session, ProgramChosenInTheEditorComesBackAsSaved) {
  reopens_as_saved([](session_instance& s) {
    s.send_block(block_program_index, 2);
    s.settle();
    ASSERT_EQ(s.current_program(), 2);
  });
}

// Each page-menu command that changes the current program's values (a paste after its copy).
struct menu_case {
  page_menu menu;
  std::vector<int> items;  // sent in this order
};

class Lv2SessionMenus : public Lv2Session, public ::testing::WithParamInterface<menu_case> {};

TEST_P(Lv2SessionMenus, CommandComesBackAsSaved) {
  menu_case const c = GetParam();
  reopens_as_saved([&](session_instance& s) {
    for (int item : c.items) s.send_block(uint32_t(page_menu_block(c.menu)), item);
    s.settle();
  });
}

std::vector<menu_case> value_changing_menu_items() {
  std::vector<menu_case> cases;
  for (page_menu m : {page_menu::ir1, page_menu::ir2})
    for (int item : {0, 1, 2, 3, 5, 6, 7, 8, 10, 12}) cases.push_back({m, {item}});
  for (page_menu m : {page_menu::chorus, page_menu::delay}) {
    for (std::vector<int> items : {std::vector<int>{1, 3}, {2, 4}, {0, 5}}) cases.push_back({m, items});
    for (int item : {7, 8, 9, 10, 12}) cases.push_back({m, {item}});
  }
  for (page_menu m : {page_menu::post_eq, page_menu::mixer})
    for (int item : {0, 2}) cases.push_back({m, {item}});
  return cases;
}

std::string menu_case_name(::testing::TestParamInfo<menu_case> const& info) {
  static char const* const menus[] = {"ir1", "ir2", "chorus", "delay", "post_eq", "mixer"};
  std::string name = menus[int(info.param.menu)];
  for (int item : info.param.items) name.append("_").append(std::to_string(item));
  return name;
}
void PrintTo(menu_case const& c, std::ostream* out) {
  *out << "block " << page_menu_block(c.menu) << " items";
  for (int item : c.items) *out << " " << item;
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, Lv2SessionMenus, ::testing::ValuesIn(value_changing_menu_items()),
                         menu_case_name);

// What the host changes in the block before it saves.
enum class last_change {
  edit,               // "9: IRWidth1" set to 0.6
  program,            // the program selector set to program 5
  program_then_edit,  // program 5, then the edit a second of audio later
  file,               // a file chosen for "IR1 file A"
  two_files,          // a file, then another in the next block, before the plug-in took the first
};
struct last_block_case {
  last_change change;
  host_pace pace;
};

class Lv2SessionLastBlock : public Lv2Session, public ::testing::WithParamInterface<last_block_case> {};

// The change is in the saved chunk; reopened in new instances (the state before the ports and after them), the
// plug-in plays it, the host's port holds what the plug-in plays, and the session saved again is the same, its
// chunk byte for byte.
TEST_P(Lv2SessionLastBlock, ChangeIsSavedAndComesBack) {
  last_block_case const c = GetParam();
  ASSERT_NE(plugin, nullptr);
  constexpr float width = 0.6f;
  constexpr int32_t program = 5;
  std::string const first_file = impulse_at(dir.path() + "/irs/first.wav");
  std::string const second_file = impulse_at(dir.path() + "/irs/second.wav");

  session_instance saved(plugin, map);
  ASSERT_TRUE(saved.ready());
  saved.activate();
  saved.settle();
  std::vector<unsigned char> const before = saved.plugin().save_chunk();
  ASSERT_EQ(current_in(before), 0);
  ASSERT_NE(word_in(program_in(before, 0), "ir1_width"), width);
  ASSERT_NE(word_in(program_in(before, program), "ir1_width"), width);

  saved.start(c.pace);
  saved.blocks(32);
  auto edit = [&] { saved.in_next_block([&] { saved.port("ir1_width") = width; }); };
  auto select = [&] {
    saved.in_next_block([&] { saved.port(program_selector_id) = (program + 0.5f) / programs_per_bank; });
  };
  auto choose = [&](std::string const& path) { saved.in_next_block([&] { saved.choose_file("ir1_file_a", path); }); };
  bool const edited = c.change == last_change::edit || c.change == last_change::program_then_edit;
  bool const selected = c.change == last_change::program || c.change == last_change::program_then_edit;
  int32_t const current = selected ? program : 0;
  std::string const file = c.change == last_change::file        ? first_file
                           : c.change == last_change::two_files ? second_file
                                                                : program_path_text(program_in(before, current).ir1a_path);
  switch (c.change) {
    case last_change::edit: edit(); break;
    case last_change::program: select(); break;
    case last_change::program_then_edit:
      select();
      saved.blocks(750);
      edit();
      break;
    case last_change::file: choose(first_file); break;
    case last_change::two_files:
      choose(first_file);
      choose(second_file);
      break;
  }
  std::string const text = saved.save(world);  // at once; beside the audio thread where the host has one
  saved.stop();
  ASSERT_FALSE(text.empty());
  std::vector<unsigned char> const chunk = chunk_in(world, map, text);
  ASSERT_EQ(current_in(chunk), current);
  VST_Plugin_Program const playing = program_in(chunk, current);
  EXPECT_EQ(word_in(playing, "ir1_width"), edited ? width : word_in(program_in(before, current), "ir1_width"));
  EXPECT_EQ(program_path_text(playing.ir1a_path), file);

  each_reopening(text, [&](session_instance& reopened) {
    EXPECT_EQ(reopened.current_program(), current);
    EXPECT_EQ(float(reopened.plugin().parameter_value("ir1_width")), word_in(playing, "ir1_width"));
    EXPECT_EQ(reopened.ir1a_path(), file);
    if (edited) {
      EXPECT_EQ(reopened.port("ir1_width"), width) << "the host's port holds what plays";
    }
    if (selected) {
      EXPECT_EQ(int(reopened.port(program_selector_id) * programs_per_bank), program);
    }
    std::string const again = reopened.save(world);
    EXPECT_EQ(chunk_in(world, map, again), chunk) << "byte for byte";
    EXPECT_EQ(again, text);
  });
}

std::vector<last_block_case> last_block_cases() {
  std::vector<last_block_case> cases;
  for (last_change change : {last_change::edit, last_change::program, last_change::program_then_edit,
                             last_change::file, last_change::two_files})
    for (host_pace pace : {host_pace::unpaced, host_pace::paced, host_pace::audio_thread}) cases.push_back({change, pace});
  return cases;
}

std::string last_block_case_name(::testing::TestParamInfo<last_block_case> const& info) {
  static char const* const changes[] = {"edit", "program", "program_then_edit", "file", "two_files"};
  static char const* const paces[] = {"unpaced", "paced", "beside_the_audio_thread"};
  return std::string(changes[int(info.param.change)]) + "_" + paces[int(info.param.pace)];
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, Lv2SessionLastBlock, ::testing::ValuesIn(last_block_cases()),
                         last_block_case_name);

// What the host changes together with a program change, and when: in one block, or after the block it last
// ran, so that the plug-in first hears of both when the session is reopened and the host sets its ports again.
enum class with_program { edit, file };
enum class arrival { one_block, after_the_last_block };
struct program_change_case {
  with_program with;
  arrival when;
  host_pace pace;
};

class Lv2SessionProgramChange : public Lv2Session, public ::testing::WithParamInterface<program_change_case> {};

// A program's record with the current program's index set aside: the first program's record carries it.
std::vector<unsigned char> record_without_index(VST_Plugin_Program p) {
  p.program_index = 0;
  auto const* bytes = reinterpret_cast<unsigned char const*>(&p);
  return {bytes, bytes + sizeof p};
}

// An edit or a file that reaches the plug-in with a program change lands in the program chosen, as the host's
// ports say: saved, reopened in both orders and saved again, the chosen program holds it in every chunk, the
// program left is as it was, and the chunks are equal byte for byte.
TEST_P(Lv2SessionProgramChange, EditOrFileLandsInTheProgramChosen) {
  program_change_case const c = GetParam();
  ASSERT_NE(plugin, nullptr);
  constexpr float width = 0.6f;
  constexpr int32_t program = 5;
  std::string const file = impulse_at(dir.path() + "/irs/chosen.wav");

  session_instance saved(plugin, map);
  ASSERT_TRUE(saved.ready());
  saved.activate();
  saved.settle();
  std::vector<unsigned char> const before = saved.plugin().save_chunk();
  ASSERT_EQ(current_in(before), 0);
  ASSERT_NE(word_in(program_in(before, program), "ir1_width"), width);
  ASSERT_NE(program_path_text(program_in(before, program).ir1a_path), file);

  auto change = [&] {
    saved.port(program_selector_id) = (program + 0.5f) / programs_per_bank;
    if (c.with == with_program::edit) saved.port("ir1_width") = width;
    else saved.choose_file("ir1_file_a", file);
  };
  saved.start(c.pace);
  saved.blocks(32);
  if (c.when == arrival::one_block) saved.in_next_block(change);
  saved.stop();
  if (c.when == arrival::after_the_last_block) change();
  std::string const text = saved.save(world);
  ASSERT_FALSE(text.empty());

  // The chosen program holds the change, the program left is untouched.
  auto holds_the_change = [&](std::vector<unsigned char> const& chunk) {
    SCOPED_TRACE("in the chunk");
    EXPECT_EQ(current_in(chunk), program);
    VST_Plugin_Program const chosen = program_in(chunk, program);
    if (c.with == with_program::edit) {
      EXPECT_EQ(word_in(chosen, "ir1_width"), width);
    } else {
      EXPECT_EQ(program_path_text(chosen.ir1a_path), file);
    }
    EXPECT_EQ(record_without_index(program_in(chunk, 0)), record_without_index(program_in(before, 0)))
        << "the program left is as it was";
  };
  std::vector<unsigned char> const chunk = chunk_in(world, map, text);
  if (c.when == arrival::one_block) holds_the_change(chunk);
  else EXPECT_EQ(chunk, before) << "the plug-in never heard of the change before the save";

  std::string first_again;
  each_reopening(text, [&](session_instance& reopened) {
    EXPECT_EQ(reopened.current_program(), program);
    if (c.with == with_program::edit) {
      EXPECT_EQ(float(reopened.plugin().parameter_value("ir1_width")), width);
      EXPECT_EQ(reopened.port("ir1_width"), width);
    } else {
      EXPECT_EQ(reopened.ir1a_path(), file);
    }
    std::string const again = reopened.save(world);
    std::vector<unsigned char> const again_chunk = chunk_in(world, map, again);
    holds_the_change(again_chunk);
    if (c.when == arrival::one_block) {
      EXPECT_EQ(again_chunk, chunk) << "byte for byte";
      EXPECT_EQ(again, text);
    } else if (first_again.empty()) {
      first_again = again;
    } else {
      EXPECT_EQ(again, first_again) << "both restore orders save the same session";
    }
  });
  if (c.when == arrival::after_the_last_block && !first_again.empty()) {
    // The session as the reopened plug-in saved it comes back as itself.
    each_reopening(first_again, [&](session_instance& reopened) {
      EXPECT_EQ(chunk_in(world, map, reopened.save(world)), chunk_in(world, map, first_again)) << "byte for byte";
    });
  }
}

std::vector<program_change_case> program_change_cases() {
  std::vector<program_change_case> cases;
  for (with_program with : {with_program::edit, with_program::file})
    for (host_pace pace : {host_pace::unpaced, host_pace::paced, host_pace::audio_thread})
      cases.push_back({with, arrival::one_block, pace});
  // A file chosen after the last block never reaches the plug-in: only ports are set again at reopening.
  for (host_pace pace : {host_pace::unpaced, host_pace::paced})
    cases.push_back({with_program::edit, arrival::after_the_last_block, pace});
  return cases;
}

std::string program_change_case_name(::testing::TestParamInfo<program_change_case> const& info) {
  static char const* const withs[] = {"edit", "file"};
  static char const* const whens[] = {"in_one_block", "after_the_last_block"};
  static char const* const paces[] = {"unpaced", "paced", "beside_the_audio_thread"};
  return std::string("program_and_") + withs[int(info.param.with)] + "_" + whens[int(info.param.when)] + "_" +
         paces[int(info.param.pace)];
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, Lv2SessionProgramChange, ::testing::ValuesIn(program_change_cases()),
                         program_change_case_name);

// The host chooses "IR1 file A" again and again, one file a block, faster than the plug-in's timer rounds take
// them in (an export, a freewheeling or scripted session runs its blocks back to back), then:
enum class then_the_host {
  saves,                 // saves at once
  restores,              // restores a state saved before the choices (a preset, an undo, a reload)
  changes_program,       // moves the program selector in the next block; the last choice's block edits too
  changes_program_each,  // chose each file with a program change of its own (programs 1, 2, ...), then saves
};
struct behind_case {
  int choices;
  then_the_host then;
  host_pace pace;
};

class Lv2SessionFallingBehind : public Lv2Session, public ::testing::WithParamInterface<behind_case> {};

// However far behind the plug-in is, the host's order holds: a save holds the last file chosen, a restore has
// the last word over the choices made before it, and nothing chosen before a program change lands in the
// program chosen after it.
TEST_P(Lv2SessionFallingBehind, HostsOrderHolds) {
  behind_case const c = GetParam();
  ASSERT_NE(plugin, nullptr);
  constexpr float width = 0.6f;
  constexpr int32_t program = 5;
  std::vector<std::string> files;
  std::string const first = impulse_at(dir.path() + "/irs/choice-1.wav");
  for (int i = 1; i <= c.choices; ++i) {
    files.push_back(dir.path() + "/irs/choice-" + std::to_string(i) + ".wav");
    if (i > 1) std::filesystem::create_hard_link(first, files.back());
  }

  session_instance s(plugin, map);
  ASSERT_TRUE(s.ready());
  s.activate();
  s.settle();
  std::vector<unsigned char> const before = s.plugin().save_chunk();
  std::string const before_text = s.save(world);
  std::string const restored_file = program_path_text(program_in(before, 0).ir1a_path);
  ASSERT_NE(restored_file, files.back());
  ASSERT_NE(word_in(program_in(before, 0), "ir1_width"), width);

  bool const each = c.then == then_the_host::changes_program_each;
  auto select = [&](int32_t p) { s.port(program_selector_id) = (float(p) + 0.5f) / programs_per_bank; };
  s.start(c.pace);
  s.blocks(32);
  for (int i = 0; i < c.choices; ++i) {
    s.in_next_block([&] {
      if (each) select(i + 1);
      s.choose_file("ir1_file_a", files[std::size_t(i)]);
      if (c.then == then_the_host::changes_program && i + 1 == c.choices) s.port("ir1_width") = width;
    });
  }
  switch (c.then) {
    case then_the_host::saves:
    case then_the_host::changes_program_each: {
      std::string const text = s.save(world);  // at once; beside the audio thread where the host has one
      s.stop();
      std::vector<unsigned char> const chunk = chunk_in(world, map, text);
      int32_t const last = each ? c.choices : 0;
      ASSERT_EQ(current_in(chunk), last);
      for (int32_t p = each ? 1 : 0; p <= last; ++p) {
        SCOPED_TRACE("program " + std::to_string(p));
        EXPECT_EQ(program_path_text(program_in(chunk, p).ir1a_path), files[std::size_t(each ? p - 1 : c.choices - 1)]);
      }
      if (each) {
        EXPECT_EQ(record_without_index(program_in(chunk, 0)), record_without_index(program_in(before, 0)));
      }
      each_reopening(text, [&](session_instance& reopened) {
        EXPECT_EQ(reopened.current_program(), last);
        EXPECT_EQ(reopened.ir1a_path(), files.back());
      });
      break;
    }
    case then_the_host::restores: {
      s.stop();
      s.restore(world, before_text, true);
      s.settle();
      s.blocks(32);
      s.settle();
      EXPECT_EQ(s.ir1a_path(), restored_file) << "a choice made before the restore came after it";
      EXPECT_EQ(s.plugin().save_chunk(), before);
      break;
    }
    case then_the_host::changes_program: {
      s.in_next_block([&] { select(program); });
      s.stop();
      s.settle();
      std::vector<unsigned char> const chunk = s.plugin().save_chunk();
      ASSERT_EQ(current_in(chunk), program);
      EXPECT_EQ(program_path_text(program_in(chunk, 0).ir1a_path), files.back());
      EXPECT_EQ(word_in(program_in(chunk, 0), "ir1_width"), width);
      EXPECT_EQ(record_without_index(program_in(chunk, program)), record_without_index(program_in(before, program)))
          << "the program chosen after them is as it was";
      break;
    }
  }
}

std::vector<behind_case> behind_cases() {
  using t = then_the_host;
  using p = host_pace;
  return {{9, t::saves, p::unpaced},
          {20, t::saves, p::unpaced},
          {20, t::saves, p::paced},
          {12, t::saves, p::audio_thread},
          {10, t::restores, p::unpaced},
          {20, t::restores, p::paced},
          {9, t::changes_program, p::unpaced},
          {20, t::changes_program, p::paced},
          // Eight program changes with a file each fill what the plug-in queues for a file between two rounds.
          {9, t::changes_program_each, p::unpaced},
          {10, t::changes_program_each, p::unpaced},
          {10, t::changes_program_each, p::paced}};
}

std::string behind_case_name(::testing::TestParamInfo<behind_case> const& info) {
  static char const* const thens[] = {"saves", "restores", "changes_program", "changes_program_with_each"};
  static char const* const paces[] = {"unpaced", "paced", "beside_the_audio_thread"};
  return std::to_string(info.param.choices) + "_choices_then_" + thens[int(info.param.then)] + "_" +
         paces[int(info.param.pace)];
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, Lv2SessionFallingBehind, ::testing::ValuesIn(behind_cases()), behind_case_name);

// The host pauses its audio (deactivate(), activate()) right after a block that made a change, and makes the
// other change while it is paused.
enum class paused_between { edit_then_program, program_then_edit };

class Lv2SessionPause : public Lv2Session, public ::testing::WithParamInterface<paused_between> {};

// What the last block before the pause changed is applied before what activate() finds on the ports, so each
// change lands in the program that was playing when it was made.
TEST_P(Lv2SessionPause, ChangesLandInTheProgramTheyWereMadeIn) {
  bool const edit_first = GetParam() == paused_between::edit_then_program;
  ASSERT_NE(plugin, nullptr);
  constexpr float width = 0.6f;
  constexpr int32_t program = 5;
  session_instance s(plugin, map);
  ASSERT_TRUE(s.ready());
  s.activate();
  s.settle();
  std::vector<unsigned char> const before = s.plugin().save_chunk();
  ASSERT_NE(word_in(program_in(before, 0), "ir1_width"), width);
  ASSERT_NE(word_in(program_in(before, program), "ir1_width"), width);

  auto edit = [&] { s.port("ir1_width") = width; };
  auto select = [&] { s.port(program_selector_id) = (program + 0.5f) / programs_per_bank; };
  s.blocks(32);
  s.in_next_block(edit_first ? std::function<void()>(edit) : select);
  s.deactivate();
  (edit_first ? std::function<void()>(select) : edit)();
  s.activate();
  s.settle();

  std::vector<unsigned char> const chunk = s.plugin().save_chunk();
  ASSERT_EQ(current_in(chunk), program);
  int32_t const edited = edit_first ? 0 : program, untouched = edit_first ? program : 0;
  EXPECT_EQ(word_in(program_in(chunk, edited), "ir1_width"), width);
  EXPECT_EQ(record_without_index(program_in(chunk, untouched)), record_without_index(program_in(before, untouched)));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, Lv2SessionPause,
                         ::testing::Values(paused_between::edit_then_program, paused_between::program_then_edit),
                         [](::testing::TestParamInfo<paused_between> const& info) {
                           return std::string(info.param == paused_between::edit_then_program
                                                  ? "edit_then_program_while_paused"
                                                  : "program_then_edit_while_paused");
                         });

// A control of a delay or of the pitch modulation moved by the host while a full-scale 1 kHz tone plays, each move
// taken in by a timer round between two blocks, as it lands while a host plays: the lines keep what they hold.
// The output keeps its level through the change (an emptied line left only the reverb, or silence at 100 % wet,
// until it filled again), and a change of feedback leaves it continuous: no step between two samples larger than
// the tone's own of the second before (the echo read out in the next few hundred ms was written before it).
TEST_F(Lv2Session, DelayAndPitchControlsMovedWhileATonePlaysKeepTheSound) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  std::string const room = dir.path() + "/irs/room.wav", stacked = dir.path() + "/irs/set.tir";
  std::filesystem::create_directories(dir.path() + "/irs");
  std::vector<float> h = testing_support::noise(4800, 31);
  for (std::size_t n = 0; n < h.size(); ++n) h[n] *= 0.1f * std::exp(-float(n) / 600.0f);
  testing_support::write_wav(room, {h}, rate);
  // Every group of the blended set passes each input straight through to its own side, so that its pitch units
  // are heard alone (a group's channels: left to left, left to right, right to left, right to right).
  tir_testing::tir_layout straight;
  straight.tail_count = 32;
  straight.head_sample = straight.tail_sample = [](int k, int frame) {
    return frame == 0 && (k % 4 == 0 || k % 4 == 3) ? 1.0f : 0.0f;
  };
  tir_testing::write_file(stacked, tir_testing::tir_image(straight));

  using ports = std::map<std::string, float>;
  // The master delay's echo alone (no dry signal), at feedback 0.4 and its default cross feedback (0.4, 0.45).
  ports const delay = {{"master_delay_l_toggle", 1.0f},   {"master_delay_r_toggle", 1.0f},
                       {"master_delay_l_feedback", 0.4f}, {"master_delay_r_feedback", 0.4f},
                       {"master_delay_dry", 0.0f}};
  std::vector<ports> ramp;  // an automation ramp: one step a block
  for (int k = 1; k <= 10; ++k)
    ramp.push_back({{"master_delay_l_feedback", 0.4f + 0.01f * k}, {"master_delay_r_feedback", 0.4f + 0.01f * k}});
  // Pitch section 2 alone plays the whole IR (split point 0).
  ports const pitch = {{"pitch_mod_ir1_section2_toggle", 1.0f}, {"pitch_mod_ir1_split_point", 0.0f}};
  struct row {
    char const* name;
    std::string const& ir;
    ports setup;
    std::vector<ports> moves;
    bool continuous;  // false: the move changes a delay time, which moves the sound at once
  } const rows[] = {
      {"master delay's feedback", room, delay,
       {{{"master_delay_l_feedback", 0.5f}, {"master_delay_r_feedback", 0.5f}}}, true},
      {"master delay's cross feedback", room, delay,
       {{{"master_delay_l_feedback_opposite", 0.3f}, {"master_delay_r_feedback_opposite", 0.3f}}}, true},
      {"master delay's feedback in a ramp", room, delay, ramp, true},
      {"pitch modulation depth", room, pitch, {{{"pitch_mod_ir1_section2_mod_depth", 0.8f}}}, false},
      {"pitch modulation depth of a blended set", stacked, pitch, {{{"pitch_mod_ir1_section2_mod_depth", 0.8f}}},
       false},
  };
  auto tone = [](int64_t n) { return float(std::sin(2.0 * M_PI * 1000.0 * double(n) / rate)); };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    session_instance s(plugin, map);
    ASSERT_TRUE(s.ready());
    s.port("ir2_toggle") = 0.0f;
    for (auto const& [symbol, value] : r.setup) s.port(symbol.c_str()) = value;
    s.choose_file("ir1_file_a", r.ir);
    s.activate();
    s.settle();
    ASSERT_EQ(s.ir1a_path(), r.ir);
    std::vector<float> y[2];
    while (y[0].size() < std::size_t(4 * rate)) s.play(tone, y);
    std::size_t const moved = y[0].size();
    for (ports const& move : r.moves) {
      for (auto const& [symbol, value] : move) s.port(symbol.c_str()) = value;
      s.play(tone, y);
      s.take_in();
    }
    while (y[0].size() < moved + rate / 4) s.play(tone, y);

    // Per channel, over the second before the first move and the quarter second from it: the largest step
    // between two samples, and the smallest peak of 24 frames (half the tone's period, so a sine peaks in each).
    auto largest_step = [](std::vector<float> const& v, std::size_t from, std::size_t to) {
      float step = 0.0f;
      for (std::size_t n = from; n < to; ++n) step = std::max(step, std::fabs(v[n] - v[n - 1]));
      return step;
    };
    auto smallest_peak = [](std::vector<float> const& v, std::size_t from, std::size_t to) {
      float smallest = INFINITY;
      for (std::size_t n = from; n + 24 <= to; n += 24) {
        float peak = 0.0f;
        for (std::size_t k = n; k < n + 24; ++k) peak = std::max(peak, std::fabs(v[k]));
        smallest = std::min(smallest, peak);
      }
      return smallest;
    };
    std::size_t const before = moved - rate, after = moved + rate / 4;
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(c ? "right" : "left");
      float const level = smallest_peak(y[c], before, moved);
      ASSERT_GT(level, 0.01f) << "sounding";
      EXPECT_GT(smallest_peak(y[c], moved, after), 0.5f * level) << "the level is kept";
      if (r.continuous) {
        EXPECT_LE(largest_step(y[c], moved, after), 1.25f * largest_step(y[c], before, moved)) << "no step";
      }
    }
  }
}

// The master delay's loop gains moved by a host at 100 BPM, in blocks of 256, while a full-scale 1 kHz tone plays
// through the factory program at 100 % wet: a feedback move that takes the loop across the line where it is
// bounded (each line's sum 0.95 to 1.05 with the default cross feedback), the cross feedback taken away, and the
// feedback taken away. The echo written around the move is read out a delay time later and again at every
// repeat, so for 2 s after the move no step between two samples may lie more than 3 dB above the largest of the
// second before (a gain that jumped from one block to the next, or a bound that took hold in one pass, gave
// 6 to 9 dB). The bounded loop's own echo, settled, has steps about 2.5 dB above the linear one's: at 0.6 from
// the start as after the move.
TEST_F(Lv2Session, LoopGainsMovedWhileAToneEchoesMakeNoStep) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block = 256;
  using ports = std::map<std::string, float>;
  struct row {
    char const* name;
    ports setup, move;
  } const rows[] = {
      {"feedback 0.5 to 0.6, across the bound's line",
       {{"master_delay_l_feedback", 0.5f}, {"master_delay_r_feedback", 0.5f}},
       {{"master_delay_l_feedback", 0.6f}, {"master_delay_r_feedback", 0.6f}}},
      {"cross feedback 0.40 and 0.45 to 0",
       {{"master_delay_l_feedback", 0.4f}, {"master_delay_r_feedback", 0.4f}},
       {{"master_delay_l_feedback_opposite", 0.0f}, {"master_delay_r_feedback_opposite", 0.0f}}},
      {"feedback 0.4 to 0",
       {{"master_delay_l_feedback", 0.4f}, {"master_delay_r_feedback", 0.4f}},
       {{"master_delay_l_feedback", 0.0f}, {"master_delay_r_feedback", 0.0f}}},
  };
  auto tone = [](int64_t n) { return float(std::sin(2.0 * M_PI * 1000.0 * double(n) / rate)); };
  auto largest_step = [](std::vector<float> const& v, std::size_t from, std::size_t to) {
    float step = 0.0f;
    for (std::size_t n = from; n < to; ++n) step = std::max(step, std::fabs(v[n] - v[n - 1]));
    return step;
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    session_instance s(plugin, map, block);
    ASSERT_TRUE(s.ready());
    s.port("master_mix") = 1.0f;
    s.port("master_delay_l_toggle") = s.port("master_delay_r_toggle") = 1.0f;
    for (auto const& [symbol, value] : r.setup) s.port(symbol.c_str()) = value;
    s.activate();
    s.send_tempo(100.0f);
    s.run();
    ASSERT_TRUE(testing_support::wait_until([&] { return s.tempo_passed_on() == 100.0; }));
    s.take_in();
    ASSERT_FALSE(s.ir1a_path().empty()) << "the factory program's impulse";

    std::vector<float> y[2];
    while (y[0].size() < std::size_t(6 * rate)) s.play(tone, y);
    std::size_t const moved = y[0].size();
    for (auto const& [symbol, value] : r.move) s.port(symbol.c_str()) = value;
    s.play(tone, y);
    s.take_in();
    while (y[0].size() < moved + 2 * rate) s.play(tone, y);
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(c ? "right" : "left");
      float const before = largest_step(y[c], moved - rate, moved), after = largest_step(y[c], moved, moved + 2 * rate);
      ASSERT_GT(before, 0.05f) << "sounding";
      EXPECT_LE(after, 1.4125f * before) << 20.0 * std::log10(after / before) << " dB above the tone's step";
    }
  }
}

// What the host changes while it writes out a state it saves beside its running audio thread: an edit or a file
// for the program playing, then, a few blocks later, another program; with or without the load of a long
// impulse response chosen in the block before the save.
enum class while_saving { edit, file };
struct saving_case {
  while_saving change;
  host_pace pace;  // of the audio thread
  bool long_load;
};

class Lv2SessionSaveBesideTheAudio : public Lv2Session, public ::testing::WithParamInterface<saving_case> {};

// The blocks that run during the save keep the host's order: the edit or the file lands in the program that
// played when it was made, and the program chosen after it keeps its own. The save holds what came before it.
TEST_P(Lv2SessionSaveBesideTheAudio, ChangesLandInTheProgramTheyWereMadeIn) {
  saving_case const c = GetParam();
  ASSERT_NE(plugin, nullptr);
  constexpr float width = 0.6f;
  constexpr int32_t program = 5;
  std::string const file = impulse_at(dir.path() + "/irs/chosen.wav");
  std::string const long_file = dir.path() + "/irs/long.wav";
  if (c.long_load) testing_support::write_wav(long_file, {std::vector<float>(30 * 48000, 0.01f)}, 48000);

  session_instance s(plugin, map);
  ASSERT_TRUE(s.ready());
  s.activate();
  s.settle();
  std::vector<unsigned char> const before = s.plugin().save_chunk();
  ASSERT_EQ(current_in(before), 0);
  ASSERT_NE(word_in(program_in(before, 0), "ir1_width"), width);

  s.start(c.pace);
  s.blocks(32);
  if (c.long_load) s.in_next_block([&] { s.choose_file("ir1_file_a", long_file); });
  std::vector<unsigned char> const saved = s.save_during([&] {
    s.in_next_block([&] {
      if (c.change == while_saving::edit) s.port("ir1_width") = width;
      else s.choose_file("ir1_file_a", file);
    });
    s.blocks(3);
    s.in_next_block([&] { s.port(program_selector_id) = (program + 0.5f) / programs_per_bank; });
  });
  s.stop();
  s.blocks(32);
  s.settle();

  std::string const playing = c.long_load ? long_file : program_path_text(program_in(before, 0).ir1a_path);
  ASSERT_EQ(current_in(saved), 0);
  EXPECT_EQ(program_path_text(program_in(saved, 0).ir1a_path), playing) << "the save holds what came before it";

  std::vector<unsigned char> const chunk = s.plugin().save_chunk();
  ASSERT_EQ(current_in(chunk), program);
  VST_Plugin_Program const left = program_in(chunk, 0);
  bool const edited = c.change == while_saving::edit;
  EXPECT_EQ(word_in(left, "ir1_width"), edited ? width : word_in(program_in(before, 0), "ir1_width"));
  EXPECT_EQ(program_path_text(left.ir1a_path), edited ? playing : file);
  EXPECT_EQ(record_without_index(program_in(chunk, program)), record_without_index(program_in(before, program)))
      << "the program chosen after it keeps its own";
}

std::vector<saving_case> saving_cases() {
  std::vector<saving_case> cases;
  for (while_saving change : {while_saving::edit, while_saving::file})
    for (host_pace pace : {host_pace::audio_thread, host_pace::audio_thread_back_to_back})
      for (bool long_load : {false, true}) cases.push_back({change, pace, long_load});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, Lv2SessionSaveBesideTheAudio, ::testing::ValuesIn(saving_cases()),
                         [](::testing::TestParamInfo<saving_case> const& info) {
                           return std::string(info.param.change == while_saving::edit ? "edit" : "file") +
                                  (info.param.pace == host_pace::audio_thread ? "_paced" : "_back_to_back") +
                                  (info.param.long_load ? "_after_a_long_load" : "");
                         });

// A host that saves again and again (a periodic backup) beside its audio thread, which runs its blocks back to
// back while the host edits the program playing and chooses the next one in the block after, round after round:
// each edit lands in the program it was made in, whichever blocks met a save.
TEST_F(Lv2Session, EditsBesideSavesOneAfterAnotherLandInTheirPrograms) {
  ASSERT_NE(plugin, nullptr);
  constexpr int32_t rounds = 12;
  auto width_of_round = [](int32_t r) { return 0.5f + 0.03125f * float(r); };
  session_instance s(plugin, map);
  ASSERT_TRUE(s.ready());
  s.activate();
  s.settle();
  std::vector<unsigned char> const before = s.plugin().save_chunk();
  for (int32_t p = 0; p <= rounds; ++p) ASSERT_EQ(word_in(program_in(before, p), "ir1_width"), 0.5f);

  s.start(host_pace::audio_thread_back_to_back);
  std::atomic<bool> saving{true};
  std::atomic<int> saves{0};
  std::thread saver([&] {
    while (saving.load()) {
      s.save_during([] {});
      saves.fetch_add(1);
    }
  });
  for (int32_t r = 1; r <= rounds; ++r) {
    int const saved = saves.load();
    ASSERT_TRUE(testing_support::wait_until([&] { return saves.load() > saved; }));  // one save at least a round
    s.in_next_blocks({[&] { s.port("ir1_width") = width_of_round(r); },
                      [&] { s.port(program_selector_id) = (float(r) + 0.5f) / programs_per_bank; }});
  }
  saving = false;
  saver.join();
  s.stop();
  s.blocks(32);
  s.settle();

  std::vector<unsigned char> const chunk = s.plugin().save_chunk();
  ASSERT_EQ(current_in(chunk), rounds);
  for (int32_t r = 1; r <= rounds; ++r) {
    EXPECT_EQ(word_in(program_in(chunk, r - 1), "ir1_width"), width_of_round(r)) << "program " << r - 1;
  }
  EXPECT_EQ(record_without_index(program_in(chunk, rounds)), record_without_index(program_in(before, rounds)));
}

// The plug-in's timer rounds wait (the host's main thread is busy in the plug-in, as in a long editor command)
// while the host moves the program selector block after block, each time with a file of its own; then, with
// the last program playing:
enum class held_up_then {
  saves,                      // saves
  edits_then_changes_program  // edits, changes the program in the next block and saves
};
// What comes first:
enum class held_up_first {
  program_change,  // the first program change
  file_chosen      // a file chosen for the program playing, before the first program change
};
struct held_up_case {
  int programs;
  held_up_then then;
  host_pace pace;
  held_up_first first = held_up_first::program_change;
};

class Lv2SessionRoundsHeldUp : public Lv2Session, public ::testing::WithParamInterface<held_up_case> {};

// What the host core cannot queue yet waits in the host's order, so each change lands in the program that played
// when it was made, up to sixteen program changes with a file each (eight that the host core queues for a file
// between two rounds and eight the plug-in holds; fifteen when a file chosen before the first program change
// takes one of the eight); beyond them, the extra program changes are taken as one, to the newest program, whose
// file it is. The save holds everything.
TEST_P(Lv2SessionRoundsHeldUp, EachChangeLandsInItsProgram) {
  held_up_case const c = GetParam();
  bool const file_first = c.first == held_up_first::file_chosen;
  int const kept_in_order = file_first ? 15 : 16;
  constexpr float width = 0.6f;
  ASSERT_NE(plugin, nullptr);
  std::vector<std::string> files;
  std::string const first = impulse_at(dir.path() + "/irs/program-1.wav");
  for (int p = 1; p <= c.programs; ++p) {
    files.push_back(dir.path() + "/irs/program-" + std::to_string(p) + ".wav");
    if (p > 1) std::filesystem::create_hard_link(first, files.back());
  }
  std::string const playing = dir.path() + "/irs/program-0.wav";
  std::filesystem::create_hard_link(first, playing);

  session_instance s(plugin, map);
  ASSERT_TRUE(s.ready());
  s.activate();
  s.settle();
  std::vector<unsigned char> const before = s.plugin().save_chunk();
  ASSERT_NE(word_in(program_in(before, c.programs), "ir1_width"), width);

  bool const edits = c.then == held_up_then::edits_then_changes_program;
  auto select = [&](int32_t p) { s.port(program_selector_id) = (float(p) + 0.5f) / programs_per_bank; };
  s.start(c.pace);
  s.blocks(32);
  s.plugin().with_parameters([&](AAX_IEffectParameters&) {
    if (file_first) s.in_next_block([&] { s.choose_file("ir1_file_a", playing); });
    for (int p = 1; p <= c.programs; ++p) {
      s.in_next_block([&] {
        select(p);
        s.choose_file("ir1_file_a", files[std::size_t(p - 1)]);
      });
    }
    if (edits) {
      s.in_next_block([&] { s.port("ir1_width") = width; });
      s.in_next_block([&] { select(c.programs + 1); });
    }
    return AAX_SUCCESS;
  });
  std::string const text = s.save(world);  // at once; beside the audio thread where the host has one
  s.stop();
  std::vector<unsigned char> const chunk = chunk_in(world, map, text);
  ASSERT_EQ(current_in(chunk), c.programs + (edits ? 1 : 0));
  if (file_first)
    EXPECT_EQ(program_path_text(program_in(chunk, 0).ir1a_path), playing);
  else
    EXPECT_EQ(record_without_index(program_in(chunk, 0)), record_without_index(program_in(before, 0)));
  for (int32_t p = 1; p <= c.programs; ++p) {
    SCOPED_TRACE("program " + std::to_string(p));
    if (p == kept_in_order && c.programs > kept_in_order) {
      EXPECT_EQ(record_without_index(program_in(chunk, p)), record_without_index(program_in(before, p)))
          << "taken as one with the newest program change";
      continue;
    }
    EXPECT_EQ(program_path_text(program_in(chunk, p).ir1a_path), files[std::size_t(p - 1)]);
  }
  if (edits) {
    EXPECT_EQ(word_in(program_in(chunk, c.programs), "ir1_width"), width);
    EXPECT_EQ(record_without_index(program_in(chunk, c.programs + 1)),
              record_without_index(program_in(before, c.programs + 1)))
        << "the program chosen after the edit keeps its own";
  }
  s.blocks(32);
  s.settle();
  EXPECT_EQ(s.plugin().save_chunk(), chunk) << "nothing waited past the save";
}

std::vector<held_up_case> held_up_cases() {
  using t = held_up_then;
  using p = host_pace;
  return {{16, t::saves, p::unpaced},
          {16, t::saves, p::audio_thread},
          {17, t::saves, p::unpaced},
          {16, t::saves, p::unpaced, held_up_first::file_chosen},
          {9, t::edits_then_changes_program, p::unpaced},
          {9, t::edits_then_changes_program, p::audio_thread_back_to_back}};
}

std::string held_up_case_name(::testing::TestParamInfo<held_up_case> const& info) {
  static char const* const thens[] = {"saves", "edits_then_changes_program"};
  static char const* const paces[] = {"unpaced", "paced", "beside_the_audio_thread",
                                      "beside_the_audio_thread_back_to_back"};
  std::string const first = info.param.first == held_up_first::file_chosen ? "a_file_then_" : "";
  return first + std::to_string(info.param.programs) + "_programs_then_" + thens[int(info.param.then)] + "_" +
         paces[int(info.param.pace)];
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, Lv2SessionRoundsHeldUp, ::testing::ValuesIn(held_up_cases()), held_up_case_name);

// The plug-in's timer rounds wait (the host's main thread busy in the plug-in, as in a long save) while a real-time
// host moves every lane in every block, more moves than the host core's queue holds, and then edits around a
// program change: the edit made before the program change stays in the program it was made in, the one made after
// it lands in the program chosen, and the program left before any edit keeps its own.
TEST_F(Lv2Session, EditsBehindAFullQueueLandInTheirPrograms) {
  ASSERT_NE(plugin, nullptr);
  struct sequence {
    char const* what;
    std::vector<float> steps;                     // >= 1: to that program; else the IR1 width moves to -step
    std::vector<std::pair<int32_t, float>> kept;  // the IR1 width of these programs; the others' as they were
    int32_t last;                                 // the program playing at the end
  };
  sequence const sequences[] = {
      {"an edit on each side of a program change", {-0.125f, 2, -0.875f}, {{1, 0.125f}, {2, 0.875f}}, 2},
      {"an edit between two program changes", {2, -0.125f, 3}, {{2, 0.125f}}, 3},
  };
  for (sequence const& q : sequences) {
    SCOPED_TRACE(q.what);
    session_instance s(plugin, map);
    ASSERT_TRUE(s.ready());
    auto select = [&](float p) { s.port(program_selector_id) = (p + 0.5f) / programs_per_bank; };
    select(1);
    s.activate();
    s.settle();
    std::vector<unsigned char> const before = s.plugin().save_chunk();
    ASSERT_EQ(current_in(before), 1);
    s.start(host_pace::audio_thread);
    s.plugin().with_parameters([&](AAX_IEffectParameters&) {
      uint64_t const start = s.plugin().audio_posts();
      while (s.plugin().audio_posts() - start < 4200) s.in_next_block([&] { s.move_continuous_ports("ir1_width"); });
      for (float step : q.steps) {
        s.in_next_block([&] {
          if (step >= 1) select(step);
          else s.port("ir1_width") = -step;
        });
      }
      return AAX_SUCCESS;
    });
    s.stop();
    s.settle();
    std::vector<unsigned char> const chunk = s.plugin().save_chunk();
    EXPECT_EQ(current_in(chunk), q.last);
    for (int32_t p = 1; p <= 3; ++p) {
      float expected = word_in(program_in(before, p), "ir1_width");
      for (auto const& [program, width] : q.kept)
        if (program == p) expected = width;
      EXPECT_EQ(word_in(program_in(chunk, p), "ir1_width"), expected) << "program " << p;
    }
  }
}

// A path of exactly `length` characters under `folder`, in folders of a hundred characters.
std::string path_of_length(std::string const& folder, std::size_t length) {
  std::string path = folder;
  while (length > path.size() + 1 + 200) path.append("/").append(99, 'f');
  EXPECT_GT(length, path.size() + 5) << "the temporary folder's path is too long for this test";
  std::size_t const name = length - path.size() - 5;
  path.append("/").append(name, 'n').append(".wav");
  return path;
}

// A file path that the program's path field cannot hold whole (cut, it would name another file) is refused with
// the message the other roads that load a file give; the plug-in keeps its file, and tells the host which. The
// longest path the field holds is taken.
TEST_F(Lv2Session, FilePathLongerThanTheProgramHoldsIsRefused) {
  ASSERT_NE(plugin, nullptr);
  session_instance s(plugin, map);
  ASSERT_TRUE(s.ready());
  s.activate();
  s.settle();
  std::string const kept = impulse_at(dir.path() + "/kept.wav");
  s.choose_file("ir1_file_a", kept);
  s.settle();
  ASSERT_EQ(s.ir1a_path(), kept);

  struct path_case {
    std::size_t length;
    bool taken;
  } const cases[] = {{299, true}, {300, false}, {1000, false}, {6000, false}};
  for (path_case const& c : cases) {
    SCOPED_TRACE(c.length);
    std::string const path = path_of_length(dir.path() + "/long", c.length);
    ASSERT_EQ(path.size(), c.length);
    if (c.taken) impulse_at(path);
    std::size_t const shown = boxes.boxes().size();
    s.told.clear();
    s.choose_file("ir1_file_a", path);
    s.settle();
    EXPECT_TRUE(testing_support::wait_until([&] {
      s.run();
      return s.told.count("ir1_file_a") > 0;
    }));
    auto const said = boxes.boxes();
    if (c.taken) {
      EXPECT_EQ(s.ir1a_path(), path);
      EXPECT_EQ(s.told["ir1_file_a"], path);
      EXPECT_EQ(said.size(), shown);
      s.choose_file("ir1_file_a", kept);
      s.settle();
      continue;
    }
    EXPECT_EQ(s.ir1a_path(), kept) << "nothing loaded";
    EXPECT_EQ(s.told["ir1_file_a"], kept) << "the host is shown the file kept";
    ASSERT_EQ(said.size(), shown + 1);
    EXPECT_EQ(said.back().text, program_path_too_long_text(path.substr(0, aax_lv2::refused_path_bytes - 1)));
    EXPECT_EQ(said.back().caption, halvane_message_title);
  }
}

// A file in place of an impulse response that does not play: how it is made, what the plug-in says of it, and
// whether it is refused for what it is (its name gives way) or only cannot be read now (its name stays, as a
// lost file's does, until the cause is gone).
struct failing_file {
  char const* what;
  char const* name;                               // in the folder of impulse responses
  std::function<void(std::string const&)> make;   // puts the failing file at the path
  std::string said;                               // in the one message
  bool refused;
  bool stacked = false;                           // chosen after a good set, in the Tressel IR topology
  int slot = 1;
  bool offline = false;                           // chosen while the host renders offline, after a sound file
  std::function<void(std::string const&)> mended = {};  // the cause gone, the file as it was; else one put in place
};

class Lv2SessionFiles : public Lv2Session {
 protected:
  static constexpr float heard = 1e-4f;   // the plate and the set peak far above this
  static constexpr float silent = 1e-7f;  // silence in a file's place plays exactly nothing
  static constexpr int one_second = 750;

  // A stacked set every group of which holds sound, so that it is heard whichever groups the blend draws.
  std::string set_at(std::string const& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    tir_testing::tir_layout full;
    full.tail_count = 32;
    tir_testing::write_file(path, tir_testing::tir_image(full));
    return path;
  }
  // A stacked set whose groups all sound alike, a quarter second of decaying noise each, so that its level is the
  // same whichever groups the blend draws.
  std::string even_set_at(std::string const& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    tir_testing::tir_layout even;
    even.tail_count = 32;
    even.head_length = even.tail_length = 12000;
    std::vector<std::vector<float>> blocks;
    for (int k = 0; k < even.head_count + even.tail_count; ++k)
      blocks.push_back(decaying_noise(even.tail_length, 91 + uint32_t(k), 0.3f));
    even.head_sample = [&](int k, int i) { return blocks[std::size_t(k)][std::size_t(i)]; };
    even.tail_sample = [&](int k, int i) { return blocks[std::size_t(even.head_count + k)][std::size_t(i)]; };
    tir_testing::write_file(path, tir_testing::tir_image(even));
    return path;
  }
  // A file that plays at a path where a failing one was: the plate, or a set.
  void mend(std::string const& path, bool stacked) {
    std::filesystem::remove(path);
    stacked ? set_at(path) : impulse_at(path);
  }
  // Messages so far that say `said`.
  std::size_t saying(std::string const& said) {
    std::size_t n = 0;
    for (auto const& b : boxes.boxes()) n += b.text.find(said) != std::string::npos;
    return n;
  }
  // A session playing only `slot`, 100 % wet, so that what is heard is that slot's IR alone.
  void play_only(session_instance& s, int slot) {
    s.port("ir1_toggle") = slot == 1 ? 1.0f : 0.0f;
    s.port("ir2_toggle") = slot == 2 ? 1.0f : 0.0f;
    s.port("master_mix") = 1.0f;
  }
  // `saved` restored into `s`, the host's freewheel port set again as it stood then, and `blocks` of `source` played
  // into `y`: the quietest 10 ms of them, in dB against `playing`.
  double quietest_after_restore(session_instance& s, std::string const& saved, bool offline, int blocks,
                                std::function<float(int64_t)> const& source, std::vector<float> (&y)[2],
                                double playing) {
    s.restore(world, saved, true);
    s.port("freewheel") = offline ? 1.0f : 0.0f;
    std::size_t const window = 48000 / 100, from = y[0].size();
    for (int b = 0; b < blocks; ++b) s.play(source, y);
    double quietest = 0.0;
    for (std::size_t n = from; n + window <= y[0].size(); n += window)
      quietest = std::min(quietest, level_db(y, n, n + window) - playing);
    return quietest;
  }

  // The file chosen by the host after a good one: one message, saying why and naming the file; what plays is what
  // the notify port, the editor's label and the saved session name, and so is it reopened. A file that only could
  // not be read keeps its name; with the cause gone the session reopened plays it, and a session saved so and
  // reopened while the cause is back still names it when saved again.
  void chosen_then_reopened(failing_file const& f) {
    ASSERT_NE(plugin, nullptr);
    std::string const key = f.slot == 1 ? "ir1_file_a" : "ir2_file_a";
    std::string const folder = dir.path() + "/" + f.name + ".irs";
    std::string const good = f.stacked && !f.offline ? set_at(folder + "/good.tir") : impulse_at(folder + "/good.wav");
    std::string const file = folder + "/" + f.name;
    std::string const named = f.refused ? "" : file;
    // Silence plays, whether the name gave way or stays until the file can be read.
    auto named_and_silent = [&](session_instance& s) {
      EXPECT_EQ(s.file_a_path(f.slot), named);
      EXPECT_LT(s.output_peak(one_second), silent) << "nothing plays";
    };
    std::string saved;
    {
      session_instance s(plugin, map);
      ASSERT_TRUE(s.ready());
      play_only(s, f.slot);
      s.activate();
      s.settle();
      if (f.offline) s.port("freewheel") = 1.0f;
      s.choose_file(key.c_str(), good);
      s.settle();
      ASSERT_EQ(s.file_a_path(f.slot), good);
      EXPECT_GT(s.output_peak(one_second), heard) << "the good file plays";
      f.make(file);
      std::size_t const shown = boxes.boxes().size();
      s.choose_file(key.c_str(), file);
      s.settle();
      EXPECT_TRUE(testing_support::wait_until([&] {
        s.run();
        return s.told.count(key) > 0 && s.told[key] == named;
      })) << "told " << s.told[key];
      s.settle();
      auto const said = boxes.boxes();
      ASSERT_EQ(said.size(), shown + 1);
      EXPECT_NE(said.back().text.find(f.said), std::string::npos) << said.back().text;
      EXPECT_NE(said.back().text.find(file), std::string::npos) << said.back().text;
      named_and_silent(s);
      s.port(f.slot == 1 ? "ir1_pre_delay" : "ir2_pre_delay") = 0.25f;
      s.settle();
      EXPECT_EQ(boxes.boxes().size(), shown + 1) << "an edit of the slot says nothing more";
      saved = s.save(world);
      VST_Plugin_Program const p = program_in(chunk_in(world, map, saved), 0);
      EXPECT_EQ(program_path_text(f.slot == 1 ? p.ir1a_path : p.ir2a_path), named);
      if (!f.refused) {
        // The same state restored in the same instance once the cause is gone: the file is read again and plays,
        // though the state holds nothing the instance did not play already.
        f.mended ? f.mended(file) : mend(file, f.stacked);
        std::size_t const before = boxes.boxes().size();
        s.restore(world, saved, true);
        s.settle();
        EXPECT_GT(s.output_peak(one_second), heard) << "restored where it was saved, the file plays once it can be read";
        EXPECT_EQ(boxes.boxes().size(), before);
        f.make(file);
      }
    }
    std::size_t said = saying(f.said);
    each_reopening(saved, [&](session_instance& reopened) {
      said += f.refused ? 0 : 1;
      EXPECT_EQ(saying(f.said), said) << "what cannot be read is said once a load, a refusal never again";
      named_and_silent(reopened);
    });
    if (f.refused) return;

    f.mended ? f.mended(file) : mend(file, f.stacked);
    std::size_t const shown = boxes.boxes().size();
    std::string playing;
    each_reopening(saved, [&](session_instance& reopened) {
      EXPECT_EQ(reopened.file_a_path(f.slot), file);
      EXPECT_GT(reopened.output_peak(one_second), heard) << "the file plays once it can be read";
      EXPECT_EQ(boxes.boxes().size(), shown);
      playing = reopened.save(world);
    });
    f.make(file);
    said = saying(f.said);
    each_reopening(playing, [&](session_instance& reopened) {
      EXPECT_EQ(saying(f.said), ++said);
      EXPECT_EQ(reopened.file_a_path(f.slot), file);
      EXPECT_LT(reopened.output_peak(one_second), silent);
      VST_Plugin_Program const p = program_in(chunk_in(world, map, reopened.save(world)), 0);
      EXPECT_EQ(program_path_text(f.slot == 1 ? p.ir1a_path : p.ir2a_path), file) << "saved again, still named";
    });
  }
};

// Random bytes of `n`, the same each run.
std::function<void(std::string const&)> random_bytes(std::size_t n) {
  return [n](std::string const& path) {
    std::vector<float> const v = testing_support::noise(n / 4 + 1, 3);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(v.data()), std::streamsize(n));
  };
}

// A file the host chooses gives way only when it was read, whole, and is nothing the plug-in can ever play: random
// bytes, a sound file at a rate below the range, an OGG file without its end (of no length it can tell), a stacked
// set of random bytes (in either slot), longer than its header says (chosen in an export after a sound file) or of
// its header alone (no block of audio). A file that is not there, or a copy still under way (a sound file's header
// written, not its audio yet; a set's first byte not yet, its header not whole yet, or part of its blocks) keeps its
// name.
TEST_F(Lv2SessionFiles, FileGivesWayOnlyForWhatItIs) {
  auto slow = [](std::string const& path) {
    testing_support::write_wav(path, {testing_support::noise(400, 1)}, 4000);
  };
  auto whole_set = [] {
    tir_testing::tir_layout full;
    full.tail_count = 32;
    return tir_testing::tir_image(full);
  };
  // The first `kept` bytes of a file (a copy under way), or the file with `more` bytes after it.
  auto set_of = [whole_set](std::ptrdiff_t kept, std::size_t more = 0) {
    return [whole_set, kept, more](std::string const& path) {
      std::vector<unsigned char> image = whole_set();
      if (kept > 0) image.resize(std::size_t(kept));
      image.resize(image.size() + more);
      tir_testing::write_file(path, image);
    };
  };
  auto sound_file_of = [this](std::size_t kept) {
    return [this, kept](std::string const& path) {
      impulse_at(path + ".whole");
      std::vector<char> bytes(kept);
      std::ifstream(path + ".whole", std::ios::binary).read(bytes.data(), std::streamsize(kept));
      std::filesystem::remove(path + ".whole");
      std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(kept));
    };
  };
  std::ptrdiff_t const set_bytes = std::ptrdiff_t(whole_set().size());
  auto lost = [](std::string const& path) { std::filesystem::remove(path); };
  auto ogg_cut = [](std::string const& path) {
    std::vector<float> const noise = testing_support::noise(2 * 48000, 12);
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open((path + ".whole").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, noise.data(), 48000);
    sf_close(f);
    std::ifstream in(path + ".whole", std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path + ".whole");
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() * 6 / 10));
  };
  failing_file const files[] = {
      {"random bytes", "junk.wav", random_bytes(60000), "unrecognised format", true},
      {"a rate below the range", "slow.wav", slow, "unsupported or invalid sample rate", true},
      {"a set of random bytes", "junk.tir", random_bytes(60000), "not a stacked IR file", true, true},
      {"a set of random bytes in IR2", "junk.tir", random_bytes(60000), "not a stacked IR file", true, true, 2},
      {"a set longer than its header says, in an export", "long.tir", set_of(0, 4), "do not fit together", true, true,
       1, true},
      {"a set of its header alone, a tail length of 2^20 and no block", "bare.tir",
       [](std::string const& path) {
         tir_testing::tir_layout bare;
         bare.head_count = bare.tail_count = bare.head_length = 0;
         bare.tail_length = tir_max_block_frames;
         tir_testing::write_file(path, tir_testing::tir_image(bare));
       },
       "File loading error (IRx-A), holds no audio (no head or tail block of samples). Silence plays in its place.",
       true, true},
      {"an OGG file cut to 60 %", "cut.ogg", ogg_cut,
       "File loading error (IRx-A), malformed or corrupt file (its length cannot be told, as of an OGG file without "
       "its end). Silence plays in its place.",
       true},
      {"not there", "lost.wav", lost,
       "It is not there (moved, renamed, or on a drive not connected): the slot plays silence until it is found",
       false},
      {"its header only", "header.wav", sound_file_of(44), "holds no audio yet", false},
      {"a set with no bytes yet", "empty.tir", [](std::string const& path) { std::ofstream{path}; },
       "holds no audio yet", false, true},
      {"a set's first 1,000 bytes", "begun.tir", set_of(1000), "holds no audio yet", false, true},
      {"a set cut to 60 %", "cut.tir", set_of(set_bytes * 6 / 10), "shorter than its header says", false, true},
      {"a set cut to 60 %, in an export", "cut.tir", set_of(set_bytes * 6 / 10), "shorter than its header says",
       false, true, 1, true},
  };
  for (failing_file const& f : files) {
    SCOPED_TRACE(f.what);
    chosen_then_reopened(f);
  }
}

// A file the user may not read keeps its name: the message says it is the permission; with the permission back
// the session plays it, and a session reopened while the permission is wanting and saved again still names it.
// Root reads every file.
TEST_F(Lv2SessionFiles, FileWithoutReadPermissionKeepsItsName) {
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not hold for root: run as an ordinary user";
  auto unreadable = [this](std::string const& path) {
    if (!std::filesystem::exists(path)) impulse_at(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write);
  };
  chosen_then_reopened({"no read permission", "closed.wav", unreadable, "no permission to read the file", false});
}

// Half a second of decaying stereo noise as a 24-bit WAV or AIFF file: a header of 44 bytes (RIFF 12, fmt 24, data
// 8) or of 54 (FORM 12, COMM 26, SSND 16) before the audio.
void write_room(std::string const& path, std::string const& format, uint32_t seed) {
  testing_support::write_sound_file(path, {decaying_noise(24000, seed, 0.3f), decaying_noise(24000, seed + 1, 0.3f)},
                                    48000, (format == "wav" ? SF_FORMAT_WAV : SF_FORMAT_AIFF) | SF_FORMAT_PCM_24);
}

// The reads of a file failing from a byte on, for as long as the scope lasts at most.
struct failing_reads_scope {
  ~failing_reads_scope() { failing_reads_stop(); }
};

// A disk or share that fails a read (EIO) of a WAV or AIFF file the host chooses, inside its header (at its first
// byte, a chunk's head, inside the format chunk) or in the audio after it: said as a read error, not as a fault of the
// file, and the name kept; once the reads succeed again, the file intact, it plays restored and reopened.
TEST_F(Lv2SessionFiles, FileWhoseReadsFailKeepsItsName) {
  failing_reads_scope const scope;
  auto failing_from = [](std::string const& format, long long from) {
    return [format, from](std::string const& path) {
      if (!std::filesystem::exists(path)) write_room(path, format, 71);
      ASSERT_TRUE(failing_reads_start(path.c_str(), from));
    };
  };
  auto answers_again = [](std::string const&) { failing_reads_stop(); };
  std::string const said = "a read error occurred (Input/output error)";
  failing_file const files[] = {
      {"a WAV failing at its first byte", "first.wav", failing_from("wav", 0), said, false, false, 1, false,
       answers_again},
      {"a WAV failing at its fmt chunk's head", "fmt.wav", failing_from("wav", 12), said, false, false, 1, false,
       answers_again},
      {"a WAV failing inside its fmt chunk", "inside.wav", failing_from("wav", 20), said, false, false, 1, false,
       answers_again},
      {"a WAV failing after 44 bytes, in its audio", "audio.wav", failing_from("wav", 44), said, false, false, 1,
       false, answers_again},
      {"an AIFF failing inside its COMM chunk", "comm.aiff", failing_from("aiff", 24), said, false, false, 1, false,
       answers_again},
      {"an AIFF failing at its SSND chunk's head", "ssnd.aiff", failing_from("aiff", 38), said, false, false, 1, false,
       answers_again},
      {"an AIFF failing after 54 bytes, in its audio, in IR2", "audio.aiff", failing_from("aiff", 54), said, false,
       false, 2, false, answers_again},
  };
  for (failing_file const& f : files) {
    SCOPED_TRACE(f.what);
    chosen_then_reopened(f);
    failing_reads_stop();
  }
}

// Restores each session's saved state (`saved[1]` the reference's), or moves both sessions' pre-delay three times,
// then plays both two seconds: the null of `played` against `reference` over the second second, in dB.
template <class Source>
double null_after_restore_or_moves(LilvWorld* world, session_instance& played, session_instance& reference,
                                   std::string const (&saved)[2], bool restore, Source const& source) {
  constexpr int rate = 48000;
  for (session_instance* s : {&played, &reference}) {
    if (restore) {
      s->restore(world, saved[s == &reference], true);
      s->settle();
    } else {
      for (float v : {0.1f, 0.2f, 0.3f}) {
        s->port("ir1_pre_delay") = v;
        s->settle();
      }
    }
  }
  std::vector<float> got[2], want[2];
  for (int b = 0; b < 2 * rate / 64; ++b) {
    played.play(source, got);
    reference.play(source, want);
  }
  double diff = 0.0, level = 0.0;
  for (int c = 0; c < 2; ++c)
    for (std::size_t n = std::size_t(rate); n < want[c].size(); ++n) {
      diff += (double(got[c][n]) - want[c][n]) * (double(got[c][n]) - want[c][n]);
      level += double(want[c][n]) * want[c][n];
    }
  return 10.0 * std::log10(std::max(diff / level, 1e-30));
}

// A file that played, whose reads fail inside its header as the IR EQ switch reads it again: said once as a read
// error, the slot plays on what it last loaded, and the notify port and the saved state keep the name. Once the file
// reads again (changed meanwhile), the next edit or the state restored plays it as a session that always read it
// does, and the session reopened plays it.
TEST_F(Lv2SessionFiles, FileWhoseReadsFailAtAReReadPlaysOnAndIsReadOnceItAnswers) {
  ASSERT_NE(plugin, nullptr);
  failing_reads_scope const scope;
  constexpr int rate = 48000;
  std::vector<float> const noise = testing_support::noise(std::size_t(2 * rate), 19);
  auto source = [&](int64_t n) { return 0.25f * noise[std::size_t(n) % noise.size()]; };
  struct row {
    char const* what;
    char const* format;
    long long from;  // the first byte that fails
    bool restore;    // else three pre-delay moves
  } const rows[] = {
      {"a WAV failing inside its fmt chunk, then edits", "wav", 20, false},
      {"a WAV failing at its data chunk's head, the state restored", "wav", 36, true},
      {"an AIFF failing inside its COMM chunk, then edits", "aiff", 24, false},
      {"an AIFF failing at its SSND chunk's head, the state restored", "aiff", 38, true},
  };
  fixed_draws const draws;
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    std::string const folder = dir.path() + "/reread/" + std::to_string(&r - rows);
    std::filesystem::create_directories(folder);
    std::string const file = folder + "/room." + r.format, always = folder + "/always." + r.format;
    write_room(file, r.format, 11);
    write_room(always, r.format, 13);
    session_instance played(plugin, map), reference(plugin, map);
    session_instance* const both[] = {&played, &reference};
    for (session_instance* s : both) {
      ASSERT_TRUE(s->ready());
      play_only(*s, 1);
      s->choose_file("ir1_file_a", s == &played ? file : always);
      s->activate();
      s->settle();
    }
    std::vector<float> y[2];
    for (int b = 0; b < rate / 64; ++b) played.play(source, y);
    double const playing = level_db(y, y[0].size() / 2, y[0].size());
    ASSERT_GT(playing, -40.0) << "the file plays";
    std::size_t const shown = boxes.boxes().size();
    ASSERT_TRUE(failing_reads_start(file.c_str(), r.from));
    std::string saved[2];
    for (session_instance* s : both) {
      s->port("ir1_flt_master_toggle") = 1.0f;
      s->settle();
      s->run();
      saved[s == &reference] = s->save(world);
    }
    ASSERT_EQ(boxes.boxes().size(), shown + 1);
    std::string const text = boxes.boxes().back().text;
    EXPECT_NE(text.find("a read error occurred (Input/output error)"), std::string::npos) << text;
    EXPECT_NE(text.find("plays on what it last loaded"), std::string::npos) << text;
    EXPECT_EQ(played.ir1a_path(), file);
    EXPECT_EQ(played.told["ir1_file_a"], file);
    EXPECT_EQ(program_path_text(program_in(chunk_in(world, map, saved[0]), 0).ir1a_path), file);
    std::vector<float> on[2];
    for (int b = 0; b < rate / 64; ++b) played.play(source, on);
    EXPECT_NEAR(level_db(on, on[0].size() / 2, on[0].size()), playing, 3.0) << "dB: it plays on";

    write_room(file, r.format, 13);
    failing_reads_stop();
    EXPECT_LT(null_after_restore_or_moves(world, played, reference, saved, r.restore, source), -60.0)
        << "dB against a session that always read it";
    EXPECT_EQ(boxes.boxes().size(), shown + 1) << "nothing more said";
    each_reopening(saved[0], [&](session_instance& reopened) {
      EXPECT_EQ(reopened.ir1a_path(), file);
      EXPECT_GT(reopened.output_peak(one_second), heard) << "the file plays reopened";
    });
    EXPECT_EQ(boxes.boxes().size(), shown + 1) << "nothing more said";
  }
}

// A refused file chosen while its slot is off says nothing yet; switched on, the slot loads it: one message, and
// what plays is what the notify port, the editor's label and the saved state name, reopened as well. A good file
// so chosen plays whole once the slot is on, not only the head an idle slot keeps.
TEST_F(Lv2SessionFiles, SlotSwitchedOnLoadsItsFileAndSaysWhatItRefused) {
  ASSERT_NE(plugin, nullptr);
  struct choice {
    char const* what;
    int slot;
    char const* name;
    std::function<void(std::string const&)> make;
    std::string said;  // empty: the file plays
  } const choices[] = {
      {"a good file", 1, "plate.wav", [this](std::string const& path) { impulse_at(path); }, ""},
      {"random bytes", 1, "junk.wav", random_bytes(60000), "unrecognised format"},
      {"a set of random bytes in IR2", 2, "junk.tir", random_bytes(60000), "not a stacked IR file"},
  };
  for (choice const& c : choices) {
    SCOPED_TRACE(c.what);
    std::string const key = c.slot == 1 ? "ir1_file_a" : "ir2_file_a";
    char const* toggle = c.slot == 1 ? "ir1_toggle" : "ir2_toggle";
    std::string const file = dir.path() + "/off/" + std::to_string(c.slot) + c.name;
    std::filesystem::create_directories(dir.path() + "/off");
    c.make(file);
    bool const refused = !c.said.empty();
    std::string saved;
    {
      session_instance s(plugin, map);
      ASSERT_TRUE(s.ready());
      play_only(s, c.slot);
      s.port(toggle) = 0.0f;
      s.activate();
      s.settle();
      std::size_t const shown = boxes.boxes().size();
      s.choose_file(key.c_str(), file);
      s.settle();
      EXPECT_EQ(boxes.boxes().size(), shown) << "an idle slot says nothing";
      EXPECT_EQ(s.file_a_path(c.slot), file);
      s.port(toggle) = 1.0f;
      s.settle();
      std::string const named = refused ? "" : file;
      EXPECT_TRUE(testing_support::wait_until([&] {
        s.run();
        return s.told.count(key) > 0 && s.told[key] == named;
      })) << "told " << s.told[key];
      s.settle();
      EXPECT_EQ(s.file_a_path(c.slot), named);
      auto const said = boxes.boxes();
      ASSERT_EQ(said.size(), shown + (refused ? 1 : 0));
      if (refused) {
        EXPECT_NE(said.back().text.find(c.said), std::string::npos) << said.back().text;
        EXPECT_NE(said.back().text.find(file), std::string::npos) << said.back().text;
        EXPECT_LT(s.output_peak(one_second), silent);
      } else {
        EXPECT_GT(s.late_peak(), heard) << "the whole IR plays";
      }
      saved = s.save(world);
      VST_Plugin_Program const p = program_in(chunk_in(world, map, saved), 0);
      EXPECT_EQ(program_path_text(c.slot == 1 ? p.ir1a_path : p.ir2a_path), named);
    }
    std::size_t const shown = boxes.boxes().size();
    each_reopening(saved, [&](session_instance& reopened) {
      EXPECT_EQ(reopened.file_a_path(c.slot), refused ? "" : file);
      if (refused) EXPECT_LT(reopened.output_peak(one_second), silent);
      else EXPECT_GT(reopened.late_peak(), heard);
      EXPECT_EQ(boxes.boxes().size(), shown);
    });
  }
}

// A file moved away after IR1 loaded it, noise in: the slot plays on what it loaded, within a few dB of its level
// before, and the name stays. A sound file, paced in real time and in an export, plays on through moves that need no
// other audio (True Stereo, the slot switched off and on, which plays the whole IR again) and through one that reads
// the file again (Sim-TS), which cannot read it now and keeps what played. A stacked set is read again at every
// rebuild: in an export, a pre-delay move and the slot switched off and on keep the set it loaded. Only the first
// read that fails says so, once, and that the slot plays on.
TEST_F(Lv2SessionFiles, FileOrSetGoneSinceLoadedPlaysOn) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  constexpr int second = rate / int(block_frames);
  std::vector<float> const noise = testing_support::noise(std::size_t(4 * rate), 5);
  auto source = [&](int64_t n) { return 0.25f * noise[std::size_t(n) % noise.size()]; };
  struct move {
    char const* what;
    std::vector<std::pair<char const*, float>> steps;  // one after another, each taken in
    double within_db;
  };
  std::vector<move> const file_moves = {
      {"Parallel Stereo to True Stereo", {{"ir1_topology", float(1.0 / 3.0)}}, 3.0},
      {"back, and the slot switched off and on", {{"ir1_topology", 0.0f}, {"ir1_toggle", 0.0f}, {"ir1_toggle", 1.0f}},
       3.0},
      {"Sim-TS Clear, which reads the file again", {{"ir1_sts_toggle", 0.5f}}, 6.0},
  };
  std::vector<move> const set_moves = {
      {"a pre-delay move", {{"ir1_pre_delay", 0.2f}}, 3.0},
      {"the slot switched off and on", {{"ir1_toggle", 0.0f}, {"ir1_toggle", 1.0f}}, 3.0},
  };
  struct road {
    char const* name;
    bool set, offline;
    std::vector<move> const& moves;
  } const roads[] = {{"a sound file in an export", false, true, file_moves},
                     {"a sound file paced in real time", false, false, file_moves},
                     {"a stacked set in an export", true, true, set_moves}};
  for (road const& r : roads) {
    SCOPED_TRACE(r.name);
    std::string const folder = dir.path() + "/" + std::to_string(&r - roads);
    std::filesystem::create_directories(folder);
    std::string file = folder + "/room.wav";
    if (r.set)
      file = even_set_at(folder + "/set.tir");
    else
      testing_support::write_wav(file, {decaying_noise(rate / 2, 51, 0.3f), decaying_noise(rate / 2, 52, 0.3f)}, rate);
    session_instance s(plugin, map, block_frames);
    ASSERT_TRUE(s.ready());
    play_only(s, 1);
    s.choose_file("ir1_file_a", file);
    s.activate();
    s.settle();
    if (r.set) {
      ASSERT_EQ(s.plugin().parameter_value("ir1_topology"), 1.0) << "the set plays in Tressel IR";
    }
    s.port("freewheel") = r.offline ? 1.0f : 0.0f;
    s.start(r.offline ? host_pace::unpaced : host_pace::paced);
    std::vector<float> y[2];
    // The level of the second after the first: the IR rings for half of it.
    auto level_from_now = [&] {
      for (int b = 0; b < 2 * second; ++b) s.play(source, y);
      return level_db(y, y[0].size() - std::size_t(second) * block_frames, y[0].size());
    };
    double const before = level_from_now();
    ASSERT_GT(before, -40.0) << "the file plays";
    std::filesystem::rename(file, file + ".moved");
    std::size_t const shown = boxes.boxes().size();
    for (move const& m : r.moves) {
      SCOPED_TRACE(m.what);
      for (auto const& [port, value] : m.steps) {
        s.port(port) = value;
        s.play(source, y);
        s.take_in();
      }
      EXPECT_NEAR(level_from_now(), before, m.within_db) << "dB";
      EXPECT_EQ(s.ir1a_path(), file);
    }
    auto const said = boxes.boxes();
    ASSERT_EQ(said.size(), shown + 1);
    EXPECT_NE(said.back().text.find("It is not there"), std::string::npos) << said.back().text;
    EXPECT_NE(said.back().text.find("the slot plays on what it last loaded"), std::string::npos) << said.back().text;
    EXPECT_EQ(said.back().text.find("silence"), std::string::npos) << said.back().text;
  }
}

// A pre-delay move from 0 to 0.3 (150 ms) at 4 s, noise in, 100 % wet, paced in real time: the IR rebuilt with the
// move, which the convolver takes in a new layout (partitions for a longer IR), starts from the input that came
// before it, so the reverb plays on through the move without a run of exact zeros (a new layout that started from
// silence left 86 to 160 ms of them), and once the move is in plays at the level it played before. A stacked set of
// quarter-second groups and one of 2 s groups in Tressel IR, and a sound file in two other topologies.
TEST_F(Lv2SessionFiles, PreDelayMovedInRealTimePlaysOnWithoutAGap) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  constexpr int second = rate / int(block_frames);
  std::vector<float> const noise = testing_support::noise(std::size_t(4 * rate), 13);
  auto source = [&](int64_t n) { return 0.25f * noise[std::size_t(n) % noise.size()]; };
  auto long_set_at = [&](std::string const& path) {
    tir_testing::tir_layout set;
    set.tail_count = 32;
    set.head_length = set.tail_length = 2 * rate;
    std::vector<std::vector<float>> blocks;
    for (int k = 0; k < set.head_count + set.tail_count; ++k)
      blocks.push_back(decaying_noise(set.tail_length, 71 + uint32_t(k), 0.3f));
    set.head_sample = [&](int k, int i) { return blocks[std::size_t(k)][std::size_t(i)]; };
    set.tail_sample = [&](int k, int i) { return blocks[std::size_t(set.head_count + k)][std::size_t(i)]; };
    tir_testing::write_file(path, tir_testing::tir_image(set));
    return path;
  };
  enum class ir { set, long_set, file };
  struct row {
    char const* name;
    ir kind;
    float topology;  // -1: as the file chooses
  } const rows[] = {{"a set of quarter-second groups in Tressel IR", ir::set, -1.0f},
                    {"a set of 2 s groups in Tressel IR", ir::long_set, -1.0f},
                    {"a sound file in Parallel Stereo", ir::file, 0.0f},
                    {"a sound file in True Stereo", ir::file, float(1.0 / 3.0)}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string const folder = dir.path() + "/" + std::to_string(&r - rows);
    std::filesystem::create_directories(folder);
    std::string file = folder + "/room.wav";
    switch (r.kind) {
      case ir::set: file = even_set_at(folder + "/set.tir"); break;
      case ir::long_set: file = long_set_at(folder + "/set.tir"); break;
      case ir::file:
        testing_support::write_wav(file, {decaying_noise(rate, 51, 0.3f), decaying_noise(rate, 52, 0.3f)}, rate);
        break;
    }
    session_instance s(plugin, map, block_frames);
    ASSERT_TRUE(s.ready());
    play_only(s, 1);
    s.port("ir1_pre_delay") = 0.0f;
    if (r.topology >= 0.0f) s.port("ir1_topology") = r.topology;
    s.choose_file("ir1_file_a", file);
    s.activate();
    s.settle();
    ASSERT_EQ(s.ir1a_path(), file);
    if (r.kind != ir::file) {
      ASSERT_EQ(s.plugin().parameter_value("ir1_topology"), 1.0) << "the set plays in Tressel IR";
    }
    s.port("freewheel") = 0.0f;
    s.start(host_pace::paced);
    std::vector<float> y[2];
    for (int b = 0; b < 4 * second; ++b) s.play(source, y);
    std::size_t const moved = y[0].size();
    double const playing = level_db(y, moved - std::size_t(rate), moved);
    ASSERT_GT(playing, -40.0) << "the slot plays";
    s.port("ir1_pre_delay") = 0.3f;
    s.play(source, y);
    // Played on until the rebuilt IR is in and a second past its new pre-delay.
    for (int b = 0; !halvane_plugin_settled(s.plugin()); ++b) {
      s.play(source, y);
      ASSERT_LT(b, 60 * second) << "the move is taken in";
    }
    for (int b = 0; b < 3 * second / 2; ++b) s.play(source, y);
    std::size_t longest = 0, run = 0;
    for (std::size_t n = moved; n < y[0].size(); ++n) {
      run = y[0][n] == 0.0f && y[1][n] == 0.0f ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 1u) << "frames of exact zeros in a row from the move on";
    double const after = level_db(y, y[0].size() - std::size_t(rate), y[0].size());
    EXPECT_NEAR(after, playing, 3.0) << "dB: the pre-delayed IR plays at the level of the one before";
  }
}

// A state that holds what plays, restored three times in the same instance while IR1 plays, noise in, paced in real
// time and in an export: IR2 is off and names random bytes, which it has not read, so nothing is loaded again and
// IR1's reverb plays on, no 10 ms of it more than 3 dB below its level. Switched on, IR2 still reads its file and
// says what it refused.
TEST_F(Lv2SessionFiles, RestoreBesideASlotOffNamingABadFileKeepsTheSound) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  constexpr int second = rate / int(block_frames);
  std::vector<float> const noise = testing_support::noise(std::size_t(4 * rate), 6);
  auto source = [&](int64_t n) { return 0.25f * noise[std::size_t(n) % noise.size()]; };
  std::filesystem::create_directories(dir.path() + "/irs");
  std::string const room = dir.path() + "/irs/room.wav", junk = dir.path() + "/irs/junk.wav";
  testing_support::write_wav(room, {decaying_noise(rate / 2, 61, 0.3f), decaying_noise(rate / 2, 62, 0.3f)}, rate);
  random_bytes(60000)(junk);
  for (bool offline : {true, false}) {
    SCOPED_TRACE(offline ? "in an export" : "paced in real time");
    session_instance s(plugin, map, block_frames);
    ASSERT_TRUE(s.ready());
    play_only(s, 1);
    s.choose_files({{"ir1_file_a", room}, {"ir2_file_a", junk}});
    s.activate();
    s.settle();
    ASSERT_EQ(s.file_a_path(2), junk);
    std::string const saved = s.save(world);
    s.port("freewheel") = offline ? 1.0f : 0.0f;
    s.start(offline ? host_pace::unpaced : host_pace::paced);
    std::vector<float> y[2];
    for (int b = 0; b < 2 * second; ++b) s.play(source, y);
    double const playing = level_db(y, y[0].size() - std::size_t(second) * block_frames, y[0].size());
    ASSERT_GT(playing, -30.0) << "IR1 plays";
    std::size_t const shown = boxes.boxes().size();
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("restore " + std::to_string(k + 1));
      EXPECT_GT(quietest_after_restore(s, saved, offline, second / 2, source, y, playing), -3.0)
          << "dB of the quietest 10 ms against IR1's level";
    }
    EXPECT_EQ(boxes.boxes().size(), shown) << "IR2, off, says nothing";
    std::size_t const refusals = saying("unrecognised format");
    s.port("ir2_toggle") = 1.0f;
    s.play(source, y);
    s.take_in();
    EXPECT_TRUE(testing_support::wait_until([&] {
      s.run();
      return s.told.count("ir2_file_a") > 0 && s.told["ir2_file_a"].empty();
    })) << "told " << s.told["ir2_file_a"];
    EXPECT_EQ(saying("unrecognised format"), refusals + 1);
  }
}

// A file that cannot be read is said once for each choice of it, not at every edit that rebuilds its slot: chosen
// through the host, then three edits that reload the slot (a header-only sound file and the Sim-TS switch, a set
// with no bytes yet and the stacked depth), made by the host's ports or in the editor: one message. A state loaded
// is another choice and says it again; the file completed and chosen again plays, with nothing more said.
TEST_F(Lv2SessionFiles, FailureIsSaidOncePerChoiceNotPerEdit) {
  ASSERT_NE(plugin, nullptr);
  struct edited {
    char const* what;
    char const* name;
    std::function<void(std::string const&)> make;
    float topology;
    char const* control;
    float values[3];
  };
  auto header_only = [this](std::string const& path) {
    impulse_at(path + ".whole");
    std::vector<char> header(44);
    std::ifstream(path + ".whole", std::ios::binary).read(header.data(), 44);
    std::filesystem::remove(path + ".whole");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(header.data(), 44);
  };
  edited const cases[] = {
      {"a sound file's header alone", "header.wav", header_only, 0.0f, "ir1_sts_toggle", {1.0f, 0.0f, 1.0f}},
      {"a set with no bytes yet", "empty.tir", [](std::string const& path) { std::ofstream{path}; }, 1.0f,
       "ir1_stacked_depth", {0.75f, 0.5f, 0.75f}},
  };
  for (edited const& c : cases) {
    for (bool editor : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (editor ? ", edits in the editor" : ", edits by the host's ports"));
      std::string const file = dir.path() + "/edits/" + (editor ? "editor-" : "host-") + c.name;
      std::filesystem::create_directories(dir.path() + "/edits");
      c.make(file);
      std::string const said = "still being written";
      session_instance s(plugin, map);
      ASSERT_TRUE(s.ready());
      play_only(s, 1);
      s.port("ir1_topology") = c.topology;
      s.activate();
      s.settle();
      std::size_t const before = saying(said);
      s.choose_file("ir1_file_a", file);
      s.settle();
      EXPECT_EQ(saying(said), before + 1) << "said when chosen";
      for (float v : c.values) {
        if (editor) {
          s.plugin().with_parameters(
              [&](AAX_IEffectParameters& p) { return p.SetParameterNormalizedValue(c.control, double(v)); });
        } else {
          s.port(c.control) = v;
        }
        s.blocks(8);
        s.settle();
        EXPECT_EQ(saying(said), before + 1) << c.control << " " << v << ": nothing more said";
      }
      EXPECT_EQ(s.file_a_path(1), file);
      EXPECT_LT(s.output_peak(one_second), silent);

      std::string const saved = s.save(world);
      s.restore(world, saved, true);
      s.settle();
      EXPECT_EQ(saying(said), before + 2) << "a state loaded says it again";

      mend(file, c.topology == 1.0f);
      s.choose_file("ir1_file_a", file);
      s.settle();
      EXPECT_GT(s.output_peak(one_second), heard) << "completed and chosen again, the file plays";
      EXPECT_EQ(saying(said), before + 2);
    }
  }
}

// A sound file whose header says more than the file holds plays what it holds and keeps its name: its final
// header and 40 % of its audio (a copy under way, a damaged file) plays its first 0.4 s, and an IMA ADPCM file cut
// half a block short plays its whole blocks, each with one message for the choice, however often an edit reads it
// again; once whole, chosen again or the session reopened, it plays whole. A size miscounted by less than a frame
// (of an IMA ADPCM file, by 2 bytes over its whole blocks), the data size sox leaves in a stream's header, and a FLAC
// file whose header leaves its length untold (as an encoder writing to a pipe leaves it) play whole with nothing
// said.
TEST_F(Lv2SessionFiles, SoundFileShorterThanItsHeaderPlaysWhatItHolds) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  std::filesystem::create_directories(dir.path() + "/short");
  std::string const whole = dir.path() + "/short/whole.wav";
  // One second, heard to its end (float stereo: 8 bytes a frame).
  std::vector<std::vector<float>> const audio = {decaying_noise(rate, 71, 0.3f), decaying_noise(rate, 72, 0.3f)};
  testing_support::write_wav(whole, audio, rate);
  auto read = [](std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>{std::istreambuf_iterator<char>(in), {}};
  };
  std::vector<char> const bytes = read(whole);
  std::size_t const data = std::string(bytes.begin(), bytes.end()).find("data");
  ASSERT_NE(data, std::string::npos);
  auto write = [](std::string const& path, std::vector<char> const& b) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(b.data(), std::streamsize(b.size()));
  };
  // Adds `more` to the 32-bit sizes at `at` (little-endian), or sets them to `size`.
  auto sized = [](std::vector<char> b, std::initializer_list<std::size_t> at, uint32_t more, uint32_t size = 0) {
    for (std::size_t a : at) {
      uint32_t v = 0;
      std::memcpy(&v, &b[a], 4);
      v = size ? size : v + more;
      std::memcpy(&b[a], &v, 4);
    }
    return b;
  };
  testing_support::write_sound_file(dir.path() + "/short/ima", audio, rate, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
  std::vector<char> const ima = read(dir.path() + "/short/ima");
  std::size_t const ima_data = std::string(ima.begin(), ima.end()).find("data"),
                    ima_fmt = std::string(ima.begin(), ima.end()).find("fmt ");
  ASSERT_NE(ima_data, std::string::npos);
  ASSERT_NE(ima_fmt, std::string::npos);
  uint16_t align = 0;
  std::memcpy(&align, &ima[ima_fmt + 8 + 12], 2);
  ASSERT_GT(align, 2);
  testing_support::write_sound_file(dir.path() + "/short/untold", audio, rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  testing_support::claim_flac_frames(dir.path() + "/short/untold", 0);
  struct row {
    char const* what;
    std::function<std::vector<char>()> make;
    bool cut;
    bool late;                       // it sounds past half a second
    char const* extension = ".wav";
  } const rows[] = {
      {"its data size miscounted by 2 bytes", [&] { return sized(bytes, {4, data + 4}, 2); }, false, true},
      {"its final header and 40 % of its audio",
       [&] {
         std::size_t const audio = bytes.size() - (data + 8);
         return std::vector<char>(bytes.begin(), bytes.begin() + std::ptrdiff_t(data + 8 + audio * 4 / 10));
       },
       true, false},
      {"the data size sox leaves in a stream's header", [&] { return sized(bytes, {data + 4}, 0, 0x7ffff000u); },
       false, true},
      {"IMA ADPCM, its data size miscounted by 2 bytes", [&] { return sized(ima, {4, ima_data + 4}, 2); }, false,
       true},
      {"IMA ADPCM cut half a block short",
       [&] { return std::vector<char>(ima.begin(), ima.end() - std::ptrdiff_t(align / 2)); }, true, true},
      {"FLAC of untold length", [&] { return read(dir.path() + "/short/untold"); }, false, true, ".flac"},
  };
  std::string const said = "is shorter than its header says";
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    row const& r = rows[k];
    SCOPED_TRACE(r.what);
    std::string const file = dir.path() + "/short/ir" + std::to_string(k) + r.extension;
    write(file, r.make());
    std::string saved;
    {
      session_instance s(plugin, map);
      ASSERT_TRUE(s.ready());
      play_only(s, 1);
      s.activate();
      s.settle();
      std::size_t const shown = boxes.boxes().size();
      s.choose_file("ir1_file_a", file);
      s.settle();
      EXPECT_GT(s.output_peak(one_second), heard) << "it plays";
      float const late = s.late_peak();
      if (r.late) EXPECT_GT(late, heard) << "it plays to its end, or to its last whole block";
      else EXPECT_LT(late, silent) << "nothing of it past 0.4 s";
      // Sim-TS Dense and back read the file again, within the same choice.
      for (float sts : {1.0f, 0.0f}) {
        s.port("ir1_sts_toggle") = sts;
        s.settle();
      }
      auto const shown_now = boxes.boxes();
      ASSERT_EQ(shown_now.size(), shown + (r.cut ? 1 : 0));
      if (r.cut) {
        EXPECT_NE(shown_now.back().text.find(said), std::string::npos) << shown_now.back().text;
        EXPECT_NE(shown_now.back().text.find(file), std::string::npos) << shown_now.back().text;
        EXPECT_NE(shown_now.back().text.find("as far as it goes"), std::string::npos) << shown_now.back().text;
      }
      EXPECT_EQ(s.file_a_path(1), file);
      saved = s.save(world);
      EXPECT_EQ(program_path_text(program_in(chunk_in(world, map, saved), 0).ir1a_path), file);
      if (!r.cut) continue;
      write(file, bytes);
      s.choose_file("ir1_file_a", file);
      s.settle();
      EXPECT_GT(s.late_peak(), heard) << "whole and chosen again, it plays whole";
      EXPECT_EQ(boxes.boxes().size(), shown + 1);
    }
    if (!r.cut) continue;
    std::size_t const shown = boxes.boxes().size();
    each_reopening(saved, [&](session_instance& reopened) {
      EXPECT_EQ(reopened.file_a_path(1), file);
      EXPECT_GT(reopened.late_peak(), heard) << "whole and reopened, it plays whole";
      EXPECT_EQ(boxes.boxes().size(), shown);
    });
  }
}

// A sound file with its final header and 40 % of its audio, chosen while IR1 is off or restored in a state with IR1
// off, is said nothing of while IR1 is off; switched on, IR1 plays what the file holds and says so once, and not
// again when it is switched off and on once more.
TEST_F(Lv2SessionFiles, ShortFileOfASlotOffIsSaidWhenTheSlotIsSwitchedOn) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  std::filesystem::create_directories(dir.path() + "/off");
  std::string const whole = dir.path() + "/off/whole.wav", cut = dir.path() + "/off/cut.wav";
  testing_support::write_wav(whole, {decaying_noise(rate, 73, 0.3f), decaying_noise(rate, 74, 0.3f)}, rate);
  std::ifstream in(whole, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::size_t const data = std::string(bytes.begin(), bytes.end()).find("data") + 8;
  bytes.resize(data + (bytes.size() - data) * 4 / 10);
  std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  std::string const said = "is shorter than its header says";
  for (bool restored : {false, true}) {
    SCOPED_TRACE(restored ? "restored in a state with IR1 off" : "chosen while IR1 is off");
    std::size_t const before = saying(said);
    session_instance s(plugin, map);
    ASSERT_TRUE(s.ready());
    play_only(s, 1);
    s.port("ir1_toggle") = 0.0f;
    s.activate();
    s.settle();
    if (restored) {
      session_instance saving(plugin, map);
      ASSERT_TRUE(saving.ready());
      play_only(saving, 1);
      saving.port("ir1_toggle") = 0.0f;
      saving.choose_file("ir1_file_a", cut);
      saving.activate();
      saving.settle();
      s.restore(world, saving.save(world), true);
    } else {
      s.choose_file("ir1_file_a", cut);
    }
    s.settle();
    EXPECT_EQ(s.file_a_path(1), cut);
    EXPECT_EQ(saying(said), before) << "nothing said while IR1 is off";
    for (float toggle : {1.0f, 0.0f, 1.0f}) {
      s.port("ir1_toggle") = toggle;
      s.settle();
      EXPECT_EQ(saying(said), before + 1) << "said once IR1 is on, and once only";
    }
    EXPECT_GT(s.output_peak(one_second), heard) << "it plays";
    EXPECT_LT(s.late_peak(), silent) << "nothing of it past 0.4 s";
  }
}

// A file renamed away after it loaded, found again and lost again within one choice of it, each time met by an edit
// that reads it again (the Sim-TS Dense switch): the load that found it was a good one, so its loss is news again.
TEST_F(Lv2SessionFiles, FileLostAgainAfterItWasFoundIsSaidAgain) {
  ASSERT_NE(plugin, nullptr);
  std::string const file = impulse_at(dir.path() + "/again/room.wav");
  session_instance s(plugin, map);
  ASSERT_TRUE(s.ready());
  play_only(s, 1);
  s.choose_file("ir1_file_a", file);
  s.activate();
  s.settle();
  std::string const said = "It is not there";
  std::size_t const before = saying(said);
  struct step {
    bool there;
    float sts;
    std::size_t said;  // losses said so far
  } const steps[] = {{false, 1.0f, 1}, {true, 0.0f, 1}, {false, 1.0f, 2}};
  for (step const& st : steps) {
    SCOPED_TRACE(std::string(st.there ? "found" : "lost") + ", Sim-TS " + (st.sts > 0.0f ? "Dense" : "off"));
    std::filesystem::rename(st.there ? file + ".away" : file, st.there ? file : file + ".away");
    s.port("ir1_sts_toggle") = st.sts;
    s.settle();
    EXPECT_EQ(saying(said), before + st.said);
    EXPECT_GT(s.output_peak(one_second), heard) << "it plays, or plays on";
  }
}

// A state restored three times in the same instance, noise in, paced in real time and in an export, while IR1 plays
// on what it loaded from a file gone since the state was saved (a sound file, which Sim-TS Clear and back read
// again; a set, which a pre-delay move and back read again): IR1 plays that file as the state names it, so nothing
// is loaded again. No 10 ms is more than a few dB below the level before (the set's blend moves its level a little
// of its own), and the loss is not said again (the lost-file search of a state restored asks about the file as
// ever, once, until it is declined).
TEST_F(Lv2SessionFiles, RestoreOfWhatPlaysKeepsAFileGoneSinceLoaded) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  constexpr int second = rate / int(block_frames);
  std::vector<float> const noise = testing_support::noise(std::size_t(4 * rate), 8);
  auto source = [&](int64_t n) { return 0.25f * noise[std::size_t(n) % noise.size()]; };
  struct gone {
    char const* what;
    bool stacked;
    char const* port;
    float there, back;
    double within_db;
  } const cases[] = {
      {"a sound file, Sim-TS Clear and back", false, "ir1_sts_toggle", 0.5f, 0.0f, 3.0},
      {"a set, a pre-delay move and back", true, "ir1_pre_delay", 0.2f, 0.0f, 6.0},
  };
  for (gone const& g : cases) {
    for (bool offline : {true, false}) {
      SCOPED_TRACE(std::string(g.what) + (offline ? ", in an export" : ", paced in real time"));
      std::string const file =
          dir.path() + "/restored/" + (offline ? "export" : "paced") + (g.stacked ? ".tir" : ".wav");
      std::filesystem::create_directories(dir.path() + "/restored");
      if (g.stacked)
        even_set_at(file);
      else
        testing_support::write_wav(file, {decaying_noise(rate / 2, 81, 0.3f), decaying_noise(rate / 2, 82, 0.3f)},
                                   rate);
      session_instance s(plugin, map, block_frames);
      ASSERT_TRUE(s.ready());
      play_only(s, 1);
      s.choose_file("ir1_file_a", file);
      s.activate();
      s.settle();
      std::string const saved = s.save(world);
      s.port("freewheel") = offline ? 1.0f : 0.0f;
      s.start(offline ? host_pace::unpaced : host_pace::paced);
      std::filesystem::rename(file, file + ".moved");
      std::vector<float> y[2];
      for (float v : {g.there, g.back}) {
        s.port(g.port) = v;
        s.play(source, y);
        s.take_in();
      }
      for (int b = 0; b < 2 * second; ++b) s.play(source, y);
      double const playing = level_db(y, y[0].size() - std::size_t(second) * block_frames, y[0].size());
      ASSERT_GT(playing, -40.0) << "IR1 plays on";
      std::size_t const shown = saying("could not be loaded");
      for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("restore " + std::to_string(k + 1));
        EXPECT_GT(quietest_after_restore(s, saved, offline, second / 2, source, y, playing), -g.within_db)
            << "dB of the quietest 10 ms against IR1's level";
      }
      EXPECT_EQ(saying("could not be loaded"), shown) << "the loss is not said again at the restores";
    }
  }
}

// A WAV renamed away while IR1 plays it (Parallel Stereo), then met by a rebuild that reads it again (Sim-TS
// Dense, or Clear and back): the slot plays on what it loaded, and says so once. Renamed back, or put back changed,
// three pre-delay moves, or the state saved after the rebuild restored into the same instance, play the file as the
// settings name it: the last second nulls against the same steps with the file there throughout (as it is at the
// end). Gone for good, the slot plays on what it played before the rebuild. The loss is not said again.
TEST_F(Lv2SessionFiles, FileBackAfterItsAudioWasKeptPlaysAsTheStateNamesIt) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  std::vector<float> const noise = testing_support::noise(std::size_t(2 * rate), 9);
  auto source = [&](int64_t n) { return 0.25f * noise[std::size_t(n) % noise.size()]; };
  using steps = std::vector<std::pair<char const*, float>>;
  steps const dense = {{"ir1_sts_toggle", 1.0f}}, clear_and_off = {{"ir1_sts_toggle", 0.5f}, {"ir1_sts_toggle", 0.0f}};
  enum class file { back, back_changed, gone };
  struct row {
    char const* what;
    steps const& rebuild;  // met while the file is gone
    file then;
    bool restore;  // else three pre-delay moves
  } const rows[] = {
      {"Sim-TS Dense, back, three pre-delay moves", dense, file::back, false},
      {"Sim-TS Dense, back, the state restored", dense, file::back, true},
      {"Sim-TS Clear and off, put back changed, the state restored", clear_and_off, file::back_changed, true},
      {"Sim-TS Dense, gone for good, three pre-delay moves", dense, file::gone, false},
      {"Sim-TS Dense, gone for good, the state restored", dense, file::gone, true},
  };
  fixed_draws const draws;
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    std::string const folder = dir.path() + "/back/" + std::to_string(&r - rows);
    std::filesystem::create_directories(folder);
    std::string const moved = folder + "/moved.wav", stayed = folder + "/stayed.wav";
    auto write = [&](std::string const& path, uint32_t seed) {
      testing_support::write_wav(path, {decaying_noise(rate / 2, seed, 0.3f), decaying_noise(rate / 2, seed + 1, 0.3f)},
                                 rate);
    };
    write(moved, 11);
    write(stayed, r.then == file::back_changed ? 13 : 11);
    session_instance played(plugin, map), reference(plugin, map);
    session_instance* const both[] = {&played, &reference};
    for (session_instance* s : both) {
      ASSERT_TRUE(s->ready());
      play_only(*s, 1);
      s->choose_file("ir1_file_a", s == &played ? moved : stayed);
      s->activate();
      s->settle();
    }
    std::size_t const shown = boxes.boxes().size();
    std::filesystem::rename(moved, moved + ".away");
    std::string saved[2];
    for (session_instance* s : both) {
      // Gone for good, the slot plays on what it played before.
      if (s == &played || r.then != file::gone)
        for (auto const& [port, value] : r.rebuild) {
          s->port(port) = value;
          s->settle();
        }
      saved[s == &reference] = s->save(world);
    }
    ASSERT_EQ(boxes.boxes().size(), shown + 1);
    EXPECT_NE(boxes.boxes().back().text.find("plays on what it last loaded"), std::string::npos)
        << boxes.boxes().back().text;
    std::size_t const losses = saying("could not be loaded");
    if (r.then == file::back_changed) write(moved + ".away", 13);
    if (r.then != file::gone) std::filesystem::rename(moved + ".away", moved);
    double const null = null_after_restore_or_moves(world, played, reference, saved, r.restore, source);
    std::printf("[ %s: null %.1f dB ]\n", r.what, null);
    EXPECT_LT(null, -60.0) << "dB";
    // A state restored naming a file not there asks, as ever, where it is.
    EXPECT_EQ(saying("could not be loaded"), losses) << "nothing more said";
  }
}

// In a True Stereo slot a refused file gives way alone: the other pair's file keeps its name in the editor's
// label, the notify port and the saved state, and plays; the one message names the refused file, not the other.
TEST_F(Lv2SessionFiles, TrueStereoPairKeepsTheFileThatPlays) {
  ASSERT_NE(plugin, nullptr);
  std::string const good = impulse_at(dir.path() + "/pairs/good.wav");
  std::string const bad = dir.path() + "/pairs/junk.wav";
  random_bytes(60000)(bad);
  for (bool bad_b : {true, false}) {
    SCOPED_TRACE(bad_b ? "pair B refused" : "pair A refused");
    std::string const a = bad_b ? good : bad, b = bad_b ? bad : good;
    std::string saved;
    {
      session_instance s(plugin, map);
      ASSERT_TRUE(s.ready());
      play_only(s, 1);
      s.port("ir1_topology") = 1.0f / 3.0f;
      s.activate();
      s.settle();
      std::size_t const shown = boxes.boxes().size();
      s.choose_files({{"ir1_file_a", a}, {"ir1_file_b", b}});
      s.settle();
      std::string const kept_key = bad_b ? "ir1_file_a" : "ir1_file_b";
      std::string const refused_key = bad_b ? "ir1_file_b" : "ir1_file_a";
      EXPECT_TRUE(testing_support::wait_until([&] {
        s.run();
        return s.told[refused_key].empty() && s.told[kept_key] == good;
      })) << "told " << s.told[kept_key] << " and " << s.told[refused_key];
      s.settle();
      auto const said = boxes.boxes();
      ASSERT_EQ(said.size(), shown + 1);
      EXPECT_NE(said.back().text.find(bad), std::string::npos) << said.back().text;
      EXPECT_EQ(said.back().text.find(good), std::string::npos) << said.back().text;
      EXPECT_EQ(s.file_a_path(1), bad_b ? good : "");
      EXPECT_EQ(s.file_b_path(1), bad_b ? "" : good);
      EXPECT_GT(s.output_peak(one_second), heard) << "the pair's good file plays";
      saved = s.save(world);
      VST_Plugin_Program const p = program_in(chunk_in(world, map, saved), 0);
      EXPECT_EQ(program_path_text(p.ir1a_path), bad_b ? good : "");
      EXPECT_EQ(program_path_text(p.ir1b_path), bad_b ? "" : good);
    }
    std::size_t const shown = boxes.boxes().size();
    each_reopening(saved, [&](session_instance& reopened) {
      EXPECT_EQ(reopened.file_a_path(1), bad_b ? good : "");
      EXPECT_EQ(reopened.file_b_path(1), bad_b ? "" : good);
      EXPECT_GT(reopened.output_peak(one_second), heard);
      EXPECT_EQ(boxes.boxes().size(), shown);
    });
  }
}

// A stacked set chosen through the host's file parameter plays as one chosen in the editor does: the slot
// follows the file's kind into the Tressel IR topology, and out of it for an ordinary file; a session saved after
// each choice reopens playing it, in both restore orders. A set's suffix counts in any letter case, whether the
// host left the topology alone or had already set Tressel IR, at 1.0 or at a value of its slider that plays it,
// and a set named ".tir" alone is one too.
TEST_F(Lv2Session, FileChosenByTheHostSetsTheTopologyByItsKind) {
  ASSERT_NE(plugin, nullptr);
  std::string const stacked = dir.path() + "/irs/set.tir";
  std::string const capitals = dir.path() + "/irs/hall.TIR";
  std::string const mixed = dir.path() + "/irs/room.Tir";
  std::string const hidden = dir.path() + "/irs/.tir";  // saved without a name: hidden, and a set all the same
  std::filesystem::create_directories(dir.path() + "/irs");
  // Every group the blend can draw holds sound, so that the set is heard whenever it is measured.
  tir_testing::tir_layout full;
  full.tail_count = 32;
  for (std::string const& set : {stacked, capitals, mixed, hidden})
    tir_testing::write_file(set, tir_testing::tir_image(full));
  std::string const plain = impulse_at(dir.path() + "/irs/plain.wav");
  constexpr float heard = 1e-4f;  // the small set below peaks near 5e-4; silence is 0
  constexpr int one_second = 750;

  session_instance s(plugin, map);
  ASSERT_TRUE(s.ready());
  s.port("ir2_toggle") = 0.0f;  // what is heard is IR1's alone
  s.port("master_mix") = 1.0f;
  s.activate();
  s.settle();
  ASSERT_EQ(s.plugin().parameter_value("ir1_topology"), 0.0);
  constexpr float left_alone = -1.0f;
  struct choice {
    std::string file;
    float topology;
    float set_first;  // the topology the host sets before it chooses the file
  } const choices[] = {{stacked, 1.0f, left_alone}, {plain, 0.0f, left_alone}, {capitals, 1.0f, left_alone},
                       {plain, 0.0f, left_alone},   {capitals, 1.0f, 1.0f},    {mixed, 1.0f, 1.0f},
                       {plain, 0.0f, 0.2f},         {stacked, 0.25f, 0.25f},   {plain, 0.0f, left_alone},
                       {hidden, 1.0f, left_alone}};
  for (choice const& c : choices) {
    SCOPED_TRACE(c.file + (c.set_first == left_alone ? "" : " after the topology was set to " +
                                                               std::to_string(c.set_first)));
    if (c.set_first != left_alone) {
      s.port("ir1_topology") = c.set_first;
      s.settle();
      ASSERT_EQ(float(s.plugin().parameter_value("ir1_topology")), c.set_first);
    }
    s.choose_file("ir1_file_a", c.file);
    s.settle();
    EXPECT_EQ(s.ir1a_path(), c.file);
    EXPECT_EQ(float(s.plugin().parameter_value("ir1_topology")), c.topology);
    EXPECT_GT(s.output_peak(one_second), heard) << "plays";
    std::string const text = s.save(world);
    EXPECT_EQ(word_in(program_in(chunk_in(world, map, text), 0), "ir1_topology"), c.topology);
    each_reopening(text, [&](session_instance& reopened) {
      EXPECT_EQ(reopened.ir1a_path(), c.file);
      EXPECT_EQ(float(reopened.plugin().parameter_value("ir1_topology")), c.topology);
      EXPECT_GT(reopened.output_peak(one_second), heard) << "plays";
    });
  }
}

// The host's next change comes in the block after it chose a stacked set, before the plug-in's timer round took
// the set in: the topology the set needs lands with the set, in the program it was chosen for, and before that
// change, which has the last word.
TEST_F(Lv2Session, TopologyOfAChosenSetKeepsTheHostsOrder) {
  ASSERT_NE(plugin, nullptr);
  std::string const stacked = dir.path() + "/irs/set.tir";
  std::filesystem::create_directories(dir.path() + "/irs");
  tir_testing::write_file(stacked, tir_testing::tir_image({}));
  constexpr int32_t program = 5;
  constexpr float true_stereo = 1.0f / 3.0f;
  for (bool const program_change : {true, false}) {
    SCOPED_TRACE(program_change ? "then a program change" : "then the topology set to True Stereo");
    session_instance s(plugin, map);
    ASSERT_TRUE(s.ready());
    s.activate();
    s.settle();
    std::vector<unsigned char> const before = s.plugin().save_chunk();
    ASSERT_EQ(word_in(program_in(before, 0), "ir1_topology"), 0.0f);
    s.in_next_block([&] { s.choose_file("ir1_file_a", stacked); });
    s.in_next_block([&] {
      if (program_change) s.port(program_selector_id) = (program + 0.5f) / programs_per_bank;
      else s.port("ir1_topology") = true_stereo;
    });
    s.settle();
    std::vector<unsigned char> const chunk = s.plugin().save_chunk();
    ASSERT_EQ(current_in(chunk), program_change ? program : 0);
    EXPECT_EQ(program_path_text(program_in(chunk, 0).ir1a_path), stacked);
    EXPECT_EQ(word_in(program_in(chunk, 0), "ir1_topology"), program_change ? 1.0f : true_stereo);
    if (program_change) {
      EXPECT_EQ(word_in(program_in(chunk, program), "ir1_topology"), word_in(program_in(before, program), "ir1_topology"));
      EXPECT_EQ(record_without_index(program_in(chunk, program)), record_without_index(program_in(before, program)))
          << "the program chosen after the set is as it was";
    }
  }
}

// A host's automation while a tone plays, the host running its blocks back to back (an export, a bounce) or at the
// pace of real time: each move plays from the block that carries it, and the same automation gives the same
// output run after run, whenever the plug-in's timer rounds fall. A change of gain, mix or an EQ band is heard
// from the start of its own block (nothing of it earlier); a feedback change when its echo comes back, never
// before its block.
TEST_F(Lv2Session, AutomationPlaysFromItsBlockAtAnyPace) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr int move_block = 150, blocks = 600;  // the left delay brings the move back within 0.6 s
  constexpr std::size_t block_frames = 64;
  auto tone = [](int64_t n) { return float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(n) / rate)); };
  using ports = std::map<std::string, float>;
  // 50 % wet, with the master delay's echo and the post EQ's second band on the wet bus.
  ports const setup = {{"master_mix", 0.5f},
                       {"master_delay_l_toggle", 1.0f},
                       {"master_delay_r_toggle", 1.0f},
                       {"master_delay_l_feedback", 0.4f},
                       {"master_delay_r_feedback", 0.4f},
                       {"flt_master_toggle", 1.0f},
                       {"flt2_toggle", 1.0f}};
  struct row {
    char const* name;
    ports move;
    bool heard_in_its_block;
  } const rows[] = {
      {"master gain", {{"master_gain", 0.35f}}, true},
      {"master mix", {{"master_mix", 0.8f}}, true},
      {"a post-EQ band's gain", {{"flt2_gain", 0.9f}}, true},
      {"a delay's feedback", {{"master_delay_l_feedback", 0.6f}, {"master_delay_r_feedback", 0.6f}}, false},
  };
  auto render = [&](ports const* move, host_pace pace) {
    session_instance s(plugin, map);
    EXPECT_TRUE(s.ready());
    std::vector<float> y[2];
    if (!s.ready()) return y[0];
    for (auto const& [symbol, value] : setup) s.port(symbol.c_str()) = value;
    s.activate();
    s.settle();
    s.start(pace);
    for (int b = 0; b < blocks; ++b) {
      if (move && b == move_block)
        for (auto const& [symbol, value] : *move) s.port(symbol.c_str()) = value;
      s.play(tone, y);
    }
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  // Each instance draws its own random choices (as a render fixes them): the runs differ in nothing else.
  fixed_draws const draws;
  std::vector<float> const still = render(nullptr, host_pace::unpaced);
  float peak = 0.0f;
  for (float v : still) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.1f);
  float const alike = peak * 1e-5f;  // -100 dB
  std::size_t const frames = std::size_t(blocks) * block_frames;
  std::size_t const moved = move_block * block_frames;

  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::vector<float>> runs;
    for (host_pace pace : {host_pace::unpaced, host_pace::unpaced, host_pace::unpaced, host_pace::paced})
      runs.push_back(render(&r.move, pace));
    for (std::size_t k = 0; k < runs.size(); ++k) {
      SCOPED_TRACE(k < 3 ? "back to back, run " + std::to_string(k) : std::string("paced in real time"));
      ASSERT_EQ(runs[k].size(), still.size());
      float most = 0.0f;
      for (std::size_t n = 0; n < still.size(); ++n) most = std::max(most, std::fabs(runs[k][n] - runs[0][n]));
      EXPECT_LE(most, alike) << "the same as the first run";
      // Where the move is first heard, per channel (the two channels lie one after the other).
      std::size_t heard = frames;
      for (std::size_t c = 0; c < 2; ++c) {
        std::size_t first = frames;
        for (std::size_t n = 0; n < frames && first == frames; ++n)
          if (std::fabs(runs[k][c * frames + n] - still[c * frames + n]) > alike) first = n;
        EXPECT_GE(first, moved) << "nothing of the move before its block";
        if (r.heard_in_its_block) {
          EXPECT_LT(first, moved + 16) << "heard from the start of its block";
        }
        heard = std::min(heard, first);
      }
      EXPECT_LT(heard, frames) << "heard";
    }
  }
}

// A host that reinitialises the instance (deactivate, then activate) while the reverb and a delay's echo still
// ring hears nothing of them again; the program, its IR and the host's settings play on as before.
TEST_F(Lv2Session, ReactivatedInstanceForgetsWhatItPlayed) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  std::vector<float> const burst = testing_support::noise(std::size_t(rate / 5), 7);
  auto source = [&](int64_t n) { return n < int64_t(burst.size()) ? 0.5f * burst[std::size_t(n)] : 0.0f; };
  auto peak_of = [](std::vector<float> const (&y)[2], std::size_t from) {
    float p = 0.0f;
    for (auto const& channel : y)
      for (std::size_t n = from; n < channel.size(); ++n) p = std::max(p, std::fabs(channel[n]));
    return p;
  };
  for (bool const reactivated : {false, true}) {
    SCOPED_TRACE(reactivated ? "deactivated and activated" : "left active");
    session_instance s(plugin, map);
    ASSERT_TRUE(s.ready());
    for (auto const& [symbol, value] :
         std::map<std::string, float>{{"master_delay_l_toggle", 1.0f}, {"master_delay_r_toggle", 1.0f},
                                      {"master_delay_l_feedback", 0.6f}, {"master_delay_r_feedback", 0.6f}})
      s.port(symbol.c_str()) = value;
    s.activate();
    s.settle();
    std::vector<unsigned char> const state = s.plugin().save_chunk();
    std::vector<float> y[2];
    while (y[0].size() < std::size_t(rate / 2)) s.play(source, y);
    if (reactivated) {
      s.deactivate();
      s.activate();
    }
    std::size_t const resumed = y[0].size();
    while (y[0].size() < resumed + std::size_t(rate / 2)) s.play(source, y);
    float const after = peak_of(y, resumed);
    if (reactivated) {
      EXPECT_LT(after, 1e-4f) << "below -80 dBFS";
      EXPECT_EQ(s.plugin().save_chunk(), state) << "the program and its settings as they were";
    } else {
      EXPECT_GT(after, 1e-2f) << "the tail rings on";
    }
  }
}

// A host that renders offline says so on the freewheel port, and the plug-in finishes before each block what the
// block's changes started off the audio thread: an IR setting moved, a program chosen and a state restored are
// each heard from their block, nothing of them before it, the reverb never muted meanwhile, and every render of the
// same session is the same. An IR setting's move plays from its block's first sample as if the setting had always
// been so, wherever the convolvers' partitions stand. Blocks run back to back, as an export runs them.
TEST_F(Lv2Session, OfflineRenderPlaysIrWorkFromItsBlock) {
  ASSERT_NE(plugin, nullptr);
  constexpr uint32_t block_frames = 256;
  constexpr int change_block = 120, blocks = 300;
  static constexpr float first_program = 0.5f / programs_per_bank, second_program = 1.5f / programs_per_bank;
  std::vector<float> const noise = testing_support::noise(std::size_t(blocks) * block_frames, 5);
  auto source = [&](int64_t n) { return 0.5f * noise[std::size_t(n)]; };
  enum class change { none, pre_delay, reverse, program, restore, pre_delay_from_start, reverse_from_start };
  // A program loaded (chosen or restored) starts the reverb from silence, its IR 150 ms late: it sounds before
  // 0.5 s have passed, unless the reverb is muted while the program loads.
  struct row {
    char const* name;
    change what;
    bool loads_program;
    change as_if;  // the render the output plays from the change on, or none
  } const rows[] = {{"pre-delay moved", change::pre_delay, false, change::pre_delay_from_start},
                    {"reverse switched on", change::reverse, false, change::reverse_from_start},
                    {"another program chosen", change::program, true, change::none},
                    {"a state restored", change::restore, true, change::none}};
  std::string const impulse = impulse_at(dir.path() + "/irs/plate.wav");
  auto render = [&](change what) {
    session_instance s(plugin, map, block_frames);
    EXPECT_TRUE(s.ready());
    std::vector<float> y[2];
    if (!s.ready()) return y[0];
    s.port("master_mix") = 1.0f;
    s.activate();
    s.settle();
    std::string saved;
    if (what == change::program) {
      // The second program plays the same IR later; the host then goes back to the first.
      s.port(program_selector_id) = second_program;
      s.settle();
      s.choose_file("ir1_file_a", impulse);
      s.port("ir1_pre_delay") = 0.3f;
      s.settle();
      s.port(program_selector_id) = first_program;
      s.settle();
    } else if (what == change::restore) {
      s.port("ir1_pre_delay") = 0.3f;
      s.settle();
      saved = s.save(world);
      s.port("ir1_pre_delay") = 0.0f;
      s.settle();
    } else if (what == change::pre_delay_from_start) {
      s.port("ir1_pre_delay") = 0.3f;
      s.settle();
    } else if (what == change::reverse_from_start) {
      s.port("ir1_reverse") = 1.0f;
      s.settle();
    }
    s.port("freewheel") = 1.0f;
    for (int b = 0; b < blocks; ++b) {
      if (b == change_block) {
        switch (what) {
          case change::pre_delay: s.port("ir1_pre_delay") = 0.3f; break;
          case change::reverse: s.port("ir1_reverse") = 1.0f; break;
          case change::program: s.port(program_selector_id) = second_program; break;
          case change::restore:
            s.restore(world, saved, true);
            s.port("freewheel") = 1.0f;  // the host's own port, which the session saved as it stood then
            break;
          default: break;
        }
      }
      s.play(source, y);
    }
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  fixed_draws const draws;
  std::vector<float> const still = render(change::none);
  float peak = 0.0f;
  for (float v : still) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.05f);
  float const alike = peak * 1e-5f;  // -100 dB
  std::size_t const frames = std::size_t(blocks) * block_frames;
  std::size_t const changed = std::size_t(change_block) * block_frames;

  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::vector<float>> runs;
    for (int k = 0; k < 3; ++k) runs.push_back(render(r.what));
    for (std::size_t k = 0; k < runs.size(); ++k) {
      SCOPED_TRACE("render " + std::to_string(k));
      ASSERT_EQ(runs[k].size(), still.size());
      float most = 0.0f;
      for (std::size_t n = 0; n < still.size(); ++n) most = std::max(most, std::fabs(runs[k][n] - runs[0][n]));
      EXPECT_LE(most, alike) << "the same as the first render";
      for (std::size_t c = 0; c < 2; ++c) {
        float const* run = &runs[k][c * frames];
        float const* before = &still[c * frames];
        std::size_t first = frames;
        for (std::size_t n = 0; n < frames && first == frames; ++n)
          if (std::fabs(run[n] - before[n]) > alike) first = n;
        EXPECT_GE(first, changed) << "nothing of the change before its block";
        EXPECT_LT(first, changed + block_frames) << "heard from its block";
        if (!r.loads_program) continue;
        float quietest = peak;
        for (std::size_t b = changed + 24000; b + block_frames <= frames; b += block_frames) {
          float block_peak = 0.0f;
          for (std::size_t n = b; n < b + block_frames; ++n) block_peak = std::max(block_peak, std::fabs(run[n]));
          quietest = std::min(quietest, block_peak);
        }
        EXPECT_GT(quietest, peak * 0.01f) << "the new program's reverb sounds, never muted while it loads";
      }
    }
    if (r.as_if == change::none) continue;
    std::vector<float> const settled = render(r.as_if);
    ASSERT_EQ(settled.size(), still.size());
    float most = 0.0f;
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t n = changed; n < frames; ++n)
        most = std::max(most, std::fabs(runs[0][c * frames + n] - settled[c * frames + n]));
    EXPECT_LE(most, alike) << "from its block as if set from the start";
  }
}

// Two exports of one session are two instances, each with its convolvers' partitions where its own draws put them:
// a file chosen mid-render that is longer than the IR it replaces plays alike in both, its IR reaching back as far as
// the slot kept the input for the shorter one, wherever either instance's partitions stood. Nothing else of the
// session draws (no modulation on), so the renders differ only by where the partitions stand.
TEST_F(Lv2Session, OfflineRenderOfALongerFileRepeatsInEveryInstance) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  constexpr int chosen_block = 190, blocks = 400;  // the file at about 1 s, far more than the short IR keeps
  std::vector<float> const noise = testing_support::noise(std::size_t(blocks) * block_frames, 7);
  std::string const longer = impulse_at(dir.path() + "/irs/plate.wav");  // 2.4 s
  std::string const shorter = dir.path() + "/irs/short.wav";
  std::vector<float> tail = testing_support::noise(rate / 10, 8);
  for (std::size_t n = 0; n < tail.size(); ++n) tail[n] *= 0.3f * std::exp(-30.0f * float(n) / float(rate));
  testing_support::write_wav(shorter, {tail, tail}, rate);
  auto render = [&](int seed, bool choose) {
    VST_Plugin::fixed_random_seed.store(seed);
    session_instance s(plugin, map, block_frames);
    VST_Plugin::fixed_random_seed.store(-1);
    std::vector<float> y[2];
    EXPECT_TRUE(s.ready());
    if (!s.ready()) return y[0];
    s.port("master_mix") = 1.0f;
    for (char const* off : {"ir2_toggle", "chorus_master_toggle", "chorus_ir1_toggle", "master_delay_l_toggle",
                            "master_delay_r_toggle", "ir1_delay_l_toggle", "ir1_delay_r_toggle",
                            "pitch_mod_ir1_section1_toggle", "pitch_mod_ir1_section2_toggle"})
      s.port(off) = 0.0f;
    s.activate();
    s.choose_file("ir1_file_a", shorter);
    s.settle();
    s.port("freewheel") = 1.0f;
    for (int b = 0; b < blocks; ++b) {
      if (choose && b == chosen_block) s.choose_file("ir1_file_a", longer);
      s.play([&](int64_t n) { return 0.5f * noise[std::size_t(n)]; }, y);
    }
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  std::vector<float> const first = render(1, true), unchosen = render(1, false);
  ASSERT_EQ(first.size(), 2 * std::size_t(blocks) * block_frames);
  ASSERT_EQ(unchosen.size(), first.size());
  float peak = 0.0f, heard = 0.0f;
  for (std::size_t n = 0; n < first.size(); ++n) {
    peak = std::max(peak, std::fabs(first[n]));
    heard = std::max(heard, std::fabs(first[n] - unchosen[n]));
  }
  ASSERT_GT(peak, 0.05f);
  EXPECT_GT(heard, peak * 0.1f) << "the longer file plays";
  for (int seed : {2, 3}) {
    SCOPED_TRACE("instance drawing with seed " + std::to_string(seed));
    std::vector<float> const other = render(seed, true);
    ASSERT_EQ(other.size(), first.size());
    float most = 0.0f;
    for (std::size_t n = 0; n < first.size(); ++n) most = std::max(most, std::fabs(other[n] - first[n]));
    EXPECT_LE(20.0 * std::log10(double(most / peak) + 1e-30), -100.0) << "the same as the first export";
  }
}

// A host that renders offline gives its tempo in its blocks' time position, and the master delay, locked to it as
// it starts, plays it from the block that carries it, in every export alike: an export whose first block carries
// 90 BPM plays as an instance that had taken 90 BPM in long before (through its own tempo watch, as in real time)
// and was then reinitialised, not at the 120 BPM it starts with; a change from 120 to 90 BPM is heard from its
// block's first sample, nothing of it before, and from the next block on plays as the 90 BPM export (without a loop
// the delay plays the input a delay time ago; only its interpolation's memory, a few samples, recalls the change).
TEST_F(Lv2Session, OfflineRenderPlaysTheHostTempoFromItsBlock) {
  ASSERT_NE(plugin, nullptr);
  constexpr uint32_t block_frames = 256;
  constexpr int change_block = 188, blocks = 563;  // about 1 s and 3 s
  std::vector<float> const noise = testing_support::noise(std::size_t(blocks) * block_frames, 3);
  auto source = [&](int64_t n) { return 0.5f * noise[std::size_t(n)]; };
  constexpr float no_change = 0.0f;
  // The export of one instance: `first_tempo` in its first block, `later_tempo` in the change block; or, settled,
  // `first_tempo` taken in before, in real time, and none in the export.
  auto render = [&](float first_tempo, float later_tempo, bool settled) {
    session_instance s(plugin, map, block_frames);
    std::vector<float> y[2];
    EXPECT_TRUE(s.ready());
    if (!s.ready()) return y[0];
    for (char const* symbol : {"master_delay_l_toggle", "master_delay_r_toggle"}) s.port(symbol) = 1.0f;
    for (char const* symbol : {"master_delay_l_feedback_opposite", "master_delay_r_feedback_opposite"})
      s.port(symbol) = 0.0f;
    s.activate();
    if (settled) {
      s.send_tempo(first_tempo);
      s.run();
      EXPECT_TRUE(testing_support::wait_until([&] { return s.tempo_passed_on() == first_tempo; }));
      s.take_in();
      s.deactivate();
      s.activate();
    }
    s.port("freewheel") = 1.0f;
    for (int b = 0; b < blocks; ++b) {
      if (b == 0 && !settled) s.send_tempo(first_tempo);
      if (b == change_block && later_tempo != no_change) s.send_tempo(later_tempo);
      s.play(source, y);
    }
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  fixed_draws const draws;
  std::vector<float> const at_120 = render(120.0f, no_change, false);
  std::vector<float> const at_90 = render(90.0f, no_change, false);
  std::vector<float> const settled_90 = render(90.0f, no_change, true);
  std::size_t const frames = std::size_t(blocks) * block_frames;
  for (auto const* y : {&at_120, &at_90, &settled_90}) ASSERT_EQ(y->size(), 2 * frames);
  float peak = 0.0f;
  for (float v : settled_90) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.1f);
  float const alike = peak * 1e-5f;  // -100 dB
  auto most_apart = [&](std::vector<float> const& a, std::vector<float> const& b, std::size_t from) {
    float most = 0.0f;
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t n = from; n < frames; ++n)
        most = std::max(most, std::fabs(a[c * frames + n] - b[c * frames + n]));
    return most;
  };
  EXPECT_LE(most_apart(at_90, settled_90, 0), alike) << "the first block's tempo from the first sample";
  EXPECT_GT(most_apart(at_90, at_120, 0), 0.1f * peak) << "the tempo is heard";

  std::size_t const changed = std::size_t(change_block) * block_frames;
  std::vector<std::vector<float>> runs;
  for (int k = 0; k < 3; ++k) runs.push_back(render(120.0f, 90.0f, false));
  for (std::size_t k = 0; k < runs.size(); ++k) {
    SCOPED_TRACE("export " + std::to_string(k));
    ASSERT_EQ(runs[k].size(), 2 * frames);
    EXPECT_LE(most_apart(runs[k], runs[0], 0), alike) << "the same as the first export";
    for (std::size_t c = 0; c < 2; ++c) {
      std::size_t first = frames;
      for (std::size_t n = 0; n < frames && first == frames; ++n)
        if (std::fabs(runs[k][c * frames + n] - at_120[c * frames + n]) > alike) first = n;
      EXPECT_EQ(first, changed) << (c ? "right" : "left") << ": heard from its block's first sample";
    }
    EXPECT_LE(most_apart(runs[k], at_90, changed + block_frames), alike) << "as the 90 BPM export";
  }
}

// A host rendering offline hears a move of a slot's topology or simulated true stereo from the move's block as if
// the slot had played the new value from the start, at every latency and however the host cuts its blocks. One
// render moves through every pair of values each way, each value held for less than the IR's length, so that the
// input a move must remake was routed by the values before it. Two stereo files and inputs of their own on the
// left and the right tell every routing apart; Tressel IR plays no sound file, and is heard as silence, while a
// pitch section's modulation keeps its pace through it.
TEST_F(Lv2Session, OfflineTopologyAndSimTsMovesPlayFromTheirBlock) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000, ir_frames = 19200;  // 0.4 s
  constexpr int64_t held = 12000;                // frames each value plays
  std::filesystem::create_directories(dir.path() + "/irs");
  std::string const file_a = dir.path() + "/irs/hall-a.wav", file_b = dir.path() + "/irs/hall-b.wav";
  auto decaying = [](uint32_t seed) {
    std::vector<float> h = testing_support::noise(ir_frames, seed);
    for (int n = 0; n < ir_frames; ++n) h[std::size_t(n)] *= 0.3f * std::exp(-float(n) / 4800.0f);
    return h;
  };
  testing_support::write_wav(file_a, {decaying(31), decaying(32)}, rate);
  testing_support::write_wav(file_b, {decaying(33), decaying(34)}, rate);

  struct setting {
    char const* name;
    float topology, sts;
  } const values[] = {{"Parallel", 0.0f, 0.0f},         {"True Stereo", 1.0f / 3.0f, 0.0f},
                      {"Mono-Stereo", 2.0f / 3.0f, 0.0f}, {"Sim-TS Clear", 0.0f, 0.5f},
                      {"Sim-TS Dense", 0.0f, 1.0f},       {"Tressel IR", 1.0f, 0.0f}};
  // Every ordered pair of the values once.
  std::vector<int> const walk = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 1, 2, 1, 3, 1, 4, 1, 5, 2, 3,
                                 2, 4, 2, 5, 3, 4, 3, 5, 4, 5, 0};
  int64_t const frames = int64_t(walk.size()) * held;
  std::vector<float> const left = testing_support::noise(std::size_t(frames) + 4096, 41),
                           right = testing_support::noise(std::size_t(frames) + 4096, 42);
  // The slot that moves (IR2 with IR1 chained into it, whose wet signal its pair A takes); whether the mixer's
  // balance, off centre and modulated, scales its input before the convolvers (each channel of a pair by its own
  // gain, which a routing moves to other convolvers); whether a pitch section plays, whose modulated delay still
  // holds for a few milliseconds what the old value played.
  struct take {
    int latency;
    uint32_t block_frames;
    int slot;
    bool mixer_first, pitch_section;
  } const takes[] = {{1024, 256, 1, false, false}, {0, 1000, 2, true, false}, {256, 4096, 1, true, true}};
  constexpr std::size_t pitch_line_frames = rate / 100;  // 10 ms

  fixed_draws const draws;
  // The render that plays value walk[k] from the block holding frame k x held on, both channels one after the other.
  auto render = [&](take const& t, std::vector<int> const& played) {
    session_instance s(plugin, map, t.block_frames);
    std::vector<float> y[2];
    EXPECT_TRUE(s.ready());
    if (!s.ready()) return y[0];
    std::string const ir = "ir" + std::to_string(t.slot);
    auto port = [&](std::string const& name) -> float& { return s.port((ir + name).c_str()); };
    s.port("master_mix") = 1.0f;
    s.port("ir1_toggle") = 1.0f;
    s.port("ir2_toggle") = t.slot == 2 ? 1.0f : 0.0f;
    s.port("ir1_ir2_chain") = t.slot == 2 ? 1.0f : 0.0f;
    if (t.mixer_first) {
      s.port("master_mixer_modulation_order") = 1.0f;
      port("_balance") = 0.3f;
      port("_balance_mod") = 0.6f;
    }
    if (t.pitch_section) s.port(("pitch_mod_" + ir + "_section1_toggle").c_str()) = 1.0f;
    s.activate();
    s.choose_files({{(ir + "_file_a").c_str(), file_a}, {(ir + "_file_b").c_str(), file_b}});
    s.settle();
    port("_topology") = values[played[0]].topology;
    port("_sts_toggle") = values[played[0]].sts;
    s.settle();
    s.port("freewheel") = 1.0f;
    for (int64_t b = 0; b * t.block_frames < frames; ++b) {
      setting const& v = values[played[std::size_t(b * t.block_frames / held)]];
      port("_topology") = v.topology;
      port("_sts_toggle") = v.sts;
      s.play([&](int64_t n) { return 0.5f * left[std::size_t(n)]; },
             [&](int64_t n) { return 0.5f * right[std::size_t(n)]; }, y);
    }
    for (auto& channel : y) channel.resize(std::size_t(frames));
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  for (take const& t : takes) {
    SCOPED_TRACE((t.slot == 2 ? std::string("IR1 chained into IR2") : "IR1") + ", latency " +
                 std::to_string(t.latency) + ", blocks of " + std::to_string(t.block_frames) +
                 (t.mixer_first ? ", the mixer before the convolvers" : "") +
                 (t.pitch_section ? ", a pitch section on" : ""));
    CheckPrefs();
    ASSERT_TRUE(set_data_in_registry_int("Latency", t.latency));
    std::vector<float> const moved = render(t, walk);
    std::vector<std::vector<float>> settled;
    float peak = 0.0f;
    for (std::size_t v = 0; v < std::size(values); ++v) {
      settled.push_back(render(t, std::vector<int>(walk.size(), int(v))));
      ASSERT_EQ(settled.back().size(), moved.size());
      for (float x : settled.back()) peak = std::max(peak, std::fabs(x));
    }
    ASSERT_GT(peak, 0.05f);
    // Value k plays from the first block that starts in its frames.
    auto first_frame = [&](std::size_t k) {
      int64_t const b = (int64_t(k) * held + t.block_frames - 1) / t.block_frames;
      return std::min(std::size_t(b * t.block_frames), std::size_t(frames));
    };
    for (std::size_t k = 0; k < walk.size(); ++k) {
      SCOPED_TRACE(k == 0 ? std::string(values[walk[0]].name) + " from the start"
                          : std::string(values[walk[k - 1]].name) + " to " + values[walk[k]].name);
      std::size_t const to = first_frame(k + 1);
      std::size_t const from = std::min(to, first_frame(k) + (t.pitch_section && k > 0 ? pitch_line_frames : 0));
      std::vector<float> const& alone = settled[std::size_t(walk[k])];
      double most = 0.0;
      for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t n = c * std::size_t(frames) + from; n < c * std::size_t(frames) + to; ++n)
          most = std::max(most, double(std::fabs(moved[n] - alone[n])));
      EXPECT_LE(20.0 * std::log10(most / peak + 1e-30), -100.0) << "as if played from the start";
    }
  }
}

// Offline, a move into Tressel IR that makes a stacked set play starts the set as a render that starts at that
// block would: from silence, its blend from the beginning (the set's blend and pitch units kept nothing to be made
// again from), not with what they kept from the last time they played. A move out of it leaves silence at once.
TEST_F(Lv2Session, OfflineMoveIntoTresselStartsTheSetAsARenderWouldThere) {
  ASSERT_NE(plugin, nullptr);
  constexpr uint32_t block_frames = 256;
  constexpr int blocks = 400, away_block = 100, back_block = 160;
  std::filesystem::create_directories(dir.path() + "/irs");
  std::string const stacked = dir.path() + "/irs/blend.tir";
  tir_testing::tir_layout set;
  set.head_count = 4, set.tail_count = 32, set.head_length = 256, set.tail_length = 12000;
  auto sample = [](int k, int i, uint32_t salt) {
    uint32_t x = uint32_t(k) * 2654435761u ^ uint32_t(i) * 40503u ^ salt;
    x ^= x >> 13, x *= 0x5bd1e995u, x ^= x >> 15;
    return 0.2f * std::exp(-float(i) / 3000.0f) * (float(x & 0xffff) / 32768.0f - 1.0f);
  };
  set.head_sample = [&](int k, int i) { return sample(k, i, 1); };
  set.tail_sample = [&](int k, int i) { return sample(k, i, 2); };
  tir_testing::write_file(stacked, tir_testing::tir_image(set));
  std::vector<float> const left = testing_support::noise(std::size_t(blocks) * block_frames, 51),
                           right = testing_support::noise(std::size_t(blocks) * block_frames, 52);
  std::size_t const frames = std::size_t(blocks) * block_frames, back = std::size_t(back_block) * block_frames;

  fixed_draws const draws;
  // Tressel IR, moved to Parallel Stereo at `away` and back at `back` (-1: never); the input from frame `from`.
  auto render = [&](int away, int back_to, std::size_t from) {
    session_instance s(plugin, map, block_frames);
    std::vector<float> y[2];
    EXPECT_TRUE(s.ready());
    if (!s.ready()) return y[0];
    s.port("master_mix") = 1.0f;
    s.port("ir2_toggle") = 0.0f;
    s.activate();
    s.choose_file("ir1_file_a", stacked);  // switches the slot to Tressel IR
    s.settle();
    s.port("ir1_topology") = 1.0f;
    s.settle();
    s.port("freewheel") = 1.0f;
    for (int b = 0; b < blocks; ++b) {
      if (b == away) s.port("ir1_topology") = 0.0f;
      if (b == back_to) s.port("ir1_topology") = 1.0f;
      s.play([&](int64_t n) { return std::size_t(n) < from ? 0.0f : 0.5f * left[std::size_t(n)]; },
             [&](int64_t n) { return std::size_t(n) < from ? 0.0f : 0.5f * right[std::size_t(n)]; }, y);
    }
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  std::vector<float> const moved = render(away_block, back_block, 0);
  std::vector<float> const started_there = render(-1, -1, back);
  ASSERT_EQ(moved.size(), 2 * frames);
  ASSERT_EQ(started_there.size(), moved.size());
  float peak = 0.0f;
  for (float v : started_there) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.05f);
  double away_most = 0.0, back_most = 0.0;
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t n = std::size_t(away_block) * block_frames; n < back; ++n)
      away_most = std::max(away_most, double(std::fabs(moved[c * frames + n])));
    for (std::size_t n = back; n < frames; ++n)
      back_most = std::max(back_most, double(std::fabs(moved[c * frames + n] - started_there[c * frames + n])));
  }
  EXPECT_LE(20.0 * std::log10(away_most / peak + 1e-30), -100.0) << "Parallel Stereo plays no set";
  EXPECT_LE(20.0 * std::log10(back_most / peak + 1e-30), -100.0) << "back in Tressel IR, as a render from there";
}

// A host that runs its blocks back to back without saying that it renders offline is soon further ahead of the
// clock than any real-time host runs: the plug-in waits for the IR work a change started, though only out of the
// time the host is ahead, and the change plays late where its work takes longer. Once the work is done (the host
// here pauses before its last two seconds until it is), the output is that of an offline render.
TEST_F(Lv2Session, BackToBackHostWithoutTheFreewheelPortHearsIrWorkOnceDone) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 1024;
  constexpr int change_block = 23, blocks = 375;  // about 0.5 s and 8 s
  constexpr double ir_seconds = 0.25, pre_delay_seconds = 0.3;
  std::string const room = dir.path() + "/irs/room.wav";
  std::filesystem::create_directories(dir.path() + "/irs");
  std::vector<float> h = testing_support::noise(std::size_t(ir_seconds * rate), 17);
  for (std::size_t n = 0; n < h.size(); ++n) h[n] *= 0.3f * std::exp(-float(n) / 2400.0f);
  testing_support::write_wav(room, {h, h}, rate);
  std::vector<float> const noise = testing_support::noise(std::size_t(blocks) * block_frames, 9);
  auto source = [&](int64_t n) { return 0.5f * noise[std::size_t(n)]; };
  enum class change { pre_delay, restore };
  struct row {
    char const* name;
    change what;
  } const rows[] = {{"pre-delay moved", change::pre_delay}, {"a state restored", change::restore}};
  fixed_draws const draws;
  // The output.
  auto render = [&](change what, bool freewheel) {
    session_instance s(plugin, map, block_frames);
    std::vector<float> y[2];
    EXPECT_TRUE(s.ready());
    if (!s.ready()) return y[0];
    s.port("master_mix") = 1.0f;
    s.port("ir2_toggle") = 0.0f;
    s.activate();
    s.choose_file("ir1_file_a", room);
    s.settle();
    std::string saved;
    if (what == change::restore) {
      s.port("ir1_pre_delay") = float(pre_delay_seconds);
      s.settle();
      saved = s.save(world);
      s.port("ir1_pre_delay") = 0.0f;
      s.settle();
    }
    s.port("freewheel") = freewheel ? 1.0f : 0.0f;
    for (int b = 0; b < blocks; ++b) {
      if (b == blocks - 94) {
        EXPECT_TRUE(s.plugin().wait_until(&halvane_plugin_work_done, 60000));
      }
      if (b == change_block) {
        if (what == change::pre_delay) s.port("ir1_pre_delay") = float(pre_delay_seconds);
        if (what == change::restore) {
          s.restore(world, saved, true);
          s.port("freewheel") = freewheel ? 1.0f : 0.0f;
        }
      }
      s.play(source, y);
    }
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  std::size_t const frames = std::size_t(blocks) * block_frames;
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<float> const offline = render(r.what, true);
    std::vector<float> const run = render(r.what, false);
    ASSERT_EQ(run.size(), offline.size());
    float peak = 0.0f;
    for (float v : offline) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.05f);
    // The first block from which the render is the offline one to the end.
    int whole = change_block;
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t n = 0; n < frames; ++n)
        if (std::fabs(run[c * frames + n] - offline[c * frames + n]) > peak * 1e-4f)
          whole = std::max(whole, int(n / block_frames) + 1);
    EXPECT_LT(whole, blocks) << "the change is heard whole before the render ends";
  }
}

// Whether the engine was last told that the host renders offline (its convolvers then make again, with an IR
// rebuilt, what they had computed: time an audio thread in real time does not have).
bool told_offline(session_instance& s) {
  SRodaZavo_Private p{};
  if (s.plugin().read_private_data(private_data_field, 0, sizeof p, &p) != AAX_SUCCESS || !p.engine) return false;
  for (VST_Plugin::fft_convolver const* f : p.engine->fft)
    if (f) return f->exact_installs.load() != 0;
  return false;
}

// When the work a host's changes start is done, as a host that never waits for it sees it: looked at after every
// block, between blocks. For each change, the block after which the plug-in said its work was done and went on
// saying so until the next change (the change's own block where the plug-in held it until then), or the render's
// length where the render ended first. In real time the plug-in may say so for a few blocks before a timer round has
// asked for the work at all: what it says then is not the end of the work.
class work_seen {
 public:
  explicit work_seen(session_instance& s) : s_(s) {}
  // Block `b` has run; `changed`: the host made a change in it, which a timer round takes in first (as the timer's
  // next round would): until then the plug-in has not started its work.
  void after(int b, bool changed) {
    if (changed) {
      s_.plugin().wait_until([](aax_host::plugin_instance&) { return true; }, 0);
      done_after_.push_back(-1);
      last_change_ = b;
    }
    bool const done = halvane_plugin_work_done(s_.plugin());
    for (int& d : done_after_) {
      if (done && d < 0) d = b;
      if (!done && d >= last_change_) d = -1;  // said done since the last change, and now not
    }
  }
  // The render has ended after `blocks`: what it did not see done is waited for, within a limit.
  void end(int blocks) {
    for (int& d : done_after_)
      if (d < 0) d = blocks;
    EXPECT_TRUE(testing_support::wait_until([&] { return halvane_plugin_work_done(s_.plugin()); }))
        << "the work the changes started never ended";
  }
  int done_after(std::size_t change) const { return done_after_[change]; }

 private:
  session_instance& s_;
  std::vector<int> done_after_;
  int last_change_ = 0;  // block of the latest change
};

// The level of block `b` of a render (its two channels laid one after the other), in dB.
double block_level_db(std::vector<float> const& y, uint32_t block_frames, int b) {
  std::size_t const frames = y.size() / 2;
  double sum = 0.0;
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t n = std::size_t(b) * block_frames; n < std::size_t(b + 1) * block_frames; ++n)
      sum += double(y[c * frames + n]) * double(y[c * frames + n]);
  return 10.0 * std::log10(std::max(sum / double(2 * block_frames), 1e-30));
}

// A change whose block the plug-in did not hold until its work was done plays late: from its block `at`, the render
// `run` plays `old` (the same render without the change) until the change comes in, within the plug-in's latency
// (`latency` frames) of the block after the one its work was done after (`done_after`); and, where `mutes` is false,
// nothing is muted meanwhile or after: no block from `at` on is quieter than the quieter of `old` and `changed` (the
// change played from its block) by more than 6 dB. (A file loaded in real time mutes the reverb until it is loaded,
// which then starts from silence.)
void expect_plays_late(std::vector<float> const& run, std::vector<float> const& old, std::vector<float> const& changed,
                       uint32_t block_frames, int latency, int at, int done_after, bool mutes = false) {
  ASSERT_EQ(old.size(), run.size());
  ASSERT_EQ(changed.size(), run.size());
  std::size_t const frames = run.size() / 2;
  int const blocks = int(frames / block_frames);
  float peak = 0.0f;
  for (float v : old) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.05f);
  int came_in = blocks;
  for (int b = at; b < blocks && came_in == blocks; ++b)
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t n = std::size_t(b) * block_frames; n < std::size_t(b + 1) * block_frames; ++n)
        if (std::fabs(run[c * frames + n] - old[c * frames + n]) > peak * 1e-5f) came_in = b;
  int const heard_by = done_after + 1 + (latency + int(block_frames) - 1) / int(block_frames);
  if (heard_by < blocks) {
    EXPECT_LE(came_in, heard_by) << "the old IR plays on until the change comes in, once its work is done";
  }
  int muted = -1;
  for (int b = at; !mutes && b < blocks && muted < 0; ++b)
    if (block_level_db(run, block_frames, b) <
        std::min(block_level_db(old, block_frames, b), block_level_db(changed, block_frames, b)) - 6.0)
      muted = b;
  EXPECT_EQ(muted, -1) << "muted in this block, " << muted - at << " after the change's";
}

// A host at the clock's pace renders in real time however far ahead of the clock it ran before: after an offline
// render said on the freewheel port, from the first block without it; after a run back to back without the port (3 s,
// or the half second a player fills its buffer with), once its blocks have come at the clock's pace for a tenth of a
// second, or after a pause of a second. Its blocks then never wait (a pre-delay move among them, whose rebuild an
// offline block would wait for), and the engine is told so. (Whether the back-to-back run itself is taken for offline
// depends on how much faster than the clock this machine renders, and is not looked at.)
TEST_F(Lv2Session, HostAtTheClocksPaceIsInRealTimeHoweverFarAheadItRan) {
  ASSERT_NE(plugin, nullptr);
  enum class then { port_off, paced_a_second, paced_a_tenth_then_moved, paused_a_second };
  struct row {
    char const* name;
    bool port;
    int ahead_blocks;
    then next;
  } const rows[] = {
      {"the port on for 3 s, then off", true, 563, then::port_off},
      {"no port for 3 s, then blocks at the clock's pace for a second", false, 563, then::paced_a_second},
      {"no port for 3 s, then at the clock's pace, a move a tenth of a second in", false, 563,
       then::paced_a_tenth_then_moved},
      {"no port for half a second, then at the clock's pace, a move a tenth of a second in", false, 94,
       then::paced_a_tenth_then_moved},
      {"no port for 3 s, then a pause of a second", false, 563, then::paused_a_second}};
  constexpr uint32_t block_frames = 256;
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    session_instance s(plugin, map, block_frames);
    ASSERT_TRUE(s.ready());
    s.activate();
    s.settle();
    s.port("freewheel") = r.port ? 1.0f : 0.0f;
    s.blocks(r.ahead_blocks);
    if (r.port) {
      EXPECT_TRUE(told_offline(s));
    }
    s.port("freewheel") = 0.0f;
    s.start(host_pace::paced);
    if (r.next == then::paced_a_second) s.blocks(188);
    if (r.next == then::paused_a_second) std::this_thread::sleep_for(std::chrono::seconds(1));
    if (r.next == then::paced_a_tenth_then_moved) {
      s.blocks(18);
      s.in_next_block([&] { s.port("ir1_pre_delay") = 0.3f; });
    } else {
      s.blocks(1);
    }
    EXPECT_FALSE(told_offline(s));
  }
}

// A host without the freewheel port that runs ahead of the clock may be a player whose card drains in wall time (a
// media player filling its buffer, a host with a prebuffer, one catching up after the machine stalled it) as well as
// a render: whatever work a change started (here the IR thread stays at a refused file's box for three seconds), the
// plug-in holds it, in all, no longer than it ran ahead of the wall clock, less the eighth of a second it keeps
// ahead. A card started with the host's first block never runs dry, and a host that ran ahead only to catch up
// after stalls is held no longer than it stalled.
TEST_F(Lv2Session, HostWithoutThePortIsHeldNoLongerThanItsLead) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  constexpr double period = double(block_frames) / rate, held_for = 3.0;
  constexpr int blocks = int(3.5 / period);
  std::filesystem::create_directories(dir.path() + "/irs");
  std::string const room = dir.path() + "/irs/room.wav", refused = dir.path() + "/irs/refused.wav";
  std::vector<float> h = testing_support::noise(std::size_t(rate / 4), 17);
  for (std::size_t n = 0; n < h.size(); ++n) h[n] *= 0.3f * std::exp(-float(n) / 2400.0f);
  testing_support::write_wav(room, {h, h}, rate);
  std::vector<float> const garbage = testing_support::noise(4096, 3);
  std::ofstream(refused, std::ios::binary).write(reinterpret_cast<char const*>(garbage.data()), 4 * 4096);
  struct row {
    char const* name;
    double ahead;               // seconds of audio the host keeps ahead of its card (infinite: back to back)
    std::vector<double> stalls;  // audio times before which the host stalls for `stall` seconds, then catches up
    double stall;
    double chosen;              // audio time of the refused file's block
  } const rows[] = {
      {"a player that fills a quarter second back to back, then keeps that lead", 0.25, {}, 0.0, 0.0},
      {"a player that fills a second back to back, then keeps that lead", 1.0, {}, 0.0, 0.0},
      {"a render back to back, the file at 1 s", 1e9, {}, 0.0, 1.0},
      {"a host at the clock's pace that catches up after stalls of 0.4 s", 0.0, {0.5, 1.5}, 0.4, 0.0},
  };
  auto sleep_until = [](std::chrono::steady_clock::time_point t) { std::this_thread::sleep_until(t); };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    session_instance s(plugin, map, block_frames);
    ASSERT_TRUE(s.ready());
    s.port("master_mix") = 1.0f;
    s.port("ir2_toggle") = 1.0f;
    s.activate();
    s.choose_file("ir1_file_a", room);
    s.settle();
    std::vector<float> y[2];
    std::thread releaser;
    std::atomic<bool> held{false};
    std::size_t next_stall = 0;
    double latest = -1e9, in_run = 0.0;  // the card's worst lateness; seconds spent in run()
    auto t0 = std::chrono::steady_clock::now();
    auto seconds_since = [&](std::chrono::steady_clock::time_point t) {
      return std::chrono::duration<double>(t - t0).count();
    };
    for (int b = 0; b < blocks; ++b) {
      double const audio = b * period;
      if (next_stall < r.stalls.size() && audio >= r.stalls[next_stall]) {
        std::this_thread::sleep_for(std::chrono::duration<double>(r.stall));
        ++next_stall;
      }
      if (b > 0 && r.ahead < 1e9)
        sleep_until(t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(std::max(audio - r.ahead, 0.0))));
      if (std::fabs(audio - r.chosen) < period / 2) {
        boxes.hold();
        s.choose_file("ir2_file_a", refused);
        releaser = std::thread([&] {
          held = testing_support::wait_until([&] { return boxes.held() > 0; });
          std::this_thread::sleep_for(std::chrono::duration<double>(held_for));
          boxes.release();
        });
      }
      auto const before = std::chrono::steady_clock::now();
      if (b == 0) t0 = before;
      s.play([](int64_t) { return 0.0f; }, y);
      auto const after = std::chrono::steady_clock::now();
      in_run += std::chrono::duration<double>(after - before).count();
      // A card that plays from the first call on needs this block once the audio before it has played.
      latest = std::max(latest, seconds_since(after) - audio);
    }
    releaser.join();
    EXPECT_TRUE(held) << "the IR thread was held";
    if (r.stalls.empty()) {
      EXPECT_LE(latest, 0.1) << "the card ran dry";
    } else {
      EXPECT_LE(in_run, r.stall * double(r.stalls.size()) + 0.1) << "held longer than the host stalled";
    }
  }
}

// A render back to back without the port: a file chosen at 1 s, and a pre-delay move 0.1 s of audio later. Where the
// plug-in held the file's block until its work was done (the render's lead covered it), the file plays from its
// block, as in the export with the port, and so does the move where its block was held for it too. A change whose
// block was not held (its work outlasted the lead, or a slower machine fell back to the clock's pace) plays late: the
// old IRs play on meanwhile, nothing muted, and the change comes in by the block after the plug-in says its work is
// done. A block is held only offline.
TEST_F(Lv2Session, MoveAfterALoadWithoutThePortPlaysFromItsBlockWhereTheLeadCoversIt) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  constexpr int chosen_block = 188, move_block = chosen_block + 19, blocks = move_block + 188;  // 1 s; 0.1 s later
  std::filesystem::create_directories(dir.path() + "/irs");
  std::string const room = dir.path() + "/irs/room.wav", hall = dir.path() + "/irs/hall.wav";
  auto decaying = [&](uint32_t seed, float frames) {
    std::vector<float> h = testing_support::noise(std::size_t(frames), seed);
    for (std::size_t n = 0; n < h.size(); ++n) h[n] *= 0.3f * std::exp(-4.0f * float(n) / frames);
    return h;
  };
  testing_support::write_wav(room, {decaying(17, rate / 4.0f), decaying(18, rate / 4.0f)}, rate);
  testing_support::write_wav(hall, {decaying(19, rate / 2.0f), decaying(20, rate / 2.0f)}, rate);
  std::vector<float> const noise = testing_support::noise(std::size_t(blocks) * block_frames, 9);
  auto source = [&](int64_t n) { return 0.5f * noise[std::size_t(n)]; };
  fixed_draws const draws;
  struct at_changes {
    bool offline[2] = {};  // the host was rendering offline at the file, at the move
    int done_after[2] = {};
    int latency = 0;       // frames
  };
  // The first `changes` of the file and the move made; what the plug-in did at them into `seen`.
  auto render = [&](bool freewheel, int changes, at_changes& seen) {
    session_instance s(plugin, map, block_frames);
    std::vector<float> y[2];
    EXPECT_TRUE(s.ready());
    if (!s.ready()) return y[0];
    s.port("master_mix") = 1.0f;
    s.port("ir2_toggle") = 1.0f;
    s.activate();
    s.choose_file("ir1_file_a", room);
    s.settle();
    s.port("freewheel") = freewheel ? 1.0f : 0.0f;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the clock starts afresh
    work_seen work(s);
    for (int b = 0; b < blocks; ++b) {
      bool const file = changes >= 1 && b == chosen_block, move = changes >= 2 && b == move_block;
      if (file) s.choose_file("ir2_file_a", hall);
      if (move) s.port("ir1_pre_delay") = 0.3f;
      s.play(source, y);
      if (file || move) seen.offline[move ? 1 : 0] = told_offline(s);
      work.after(b, file || move);
    }
    work.end(blocks);
    for (int k = 0; k < changes; ++k) seen.done_after[k] = work.done_after(std::size_t(k));
    seen.latency = int(s.port("latency"));
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  at_changes seen, unused;
  std::vector<float> const exported = render(true, 2, unused);
  std::vector<float> const run = render(false, 2, seen);
  ASSERT_EQ(run.size(), exported.size());
  auto const how = [](bool held, bool offline) {
    return held ? "held at its block" : offline ? "late, offline" : "late, in real time";
  };
  std::printf("[ the file %s; the move %s ]\n", how(seen.done_after[0] == chosen_block, seen.offline[0]),
              how(seen.done_after[1] == move_block, seen.offline[1]));
  if (seen.done_after[0] != chosen_block) {
    SCOPED_TRACE(seen.offline[0] ? "the file's work outlasted the lead" : "in real time at the file");
    expect_plays_late(run, render(true, 0, unused), exported, block_frames, seen.latency, chosen_block,
                      seen.done_after[0], !seen.offline[0]);
    return;
  }
  EXPECT_TRUE(seen.offline[0]) << "held at the file's block, so taken for offline there";
  bool const move_held = seen.done_after[1] == move_block;
  if (move_held) {
    EXPECT_TRUE(seen.offline[1]) << "held at the move's block, so taken for offline there";
  }
  float peak = 0.0f;
  for (float v : exported) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.05f);
  std::size_t const frames = std::size_t(blocks) * block_frames;
  std::size_t const until = std::size_t(move_held ? blocks : move_block) * block_frames;
  float most = 0.0f;
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t n = std::size_t(chosen_block) * block_frames; n < until; ++n)
      most = std::max(most, std::fabs(run[c * frames + n] - exported[c * frames + n]));
  EXPECT_LE(most, peak * 1e-5f) << "the file plays from its block, as in the export with the port"
                                << (move_held ? ", and so does the move" : "");
  if (move_held) return;
  SCOPED_TRACE(seen.offline[1] ? "the move's work outlasted what was left of the lead" : "in real time at the move");
  expect_plays_late(run, render(true, 1, unused), exported, block_frames, seen.latency, move_block,
                    seen.done_after[1]);
}

// A render that began in real time moves a slot's topology or simulated true stereo, once offline, from the move's
// block as if the slot had always played the new value: the input of before is kept in real time too. Back to back
// without the freewheel port, the first quarter second is real time; a host that plays at the clock's pace and then
// switches the port on renders in real time until then, and a longer file chosen meanwhile takes over all the input
// the shorter one kept. (Back to back, the plug-in waits for the move's IR only out of the time the host is ahead of
// the clock: where that lead did not cover the work, or the host was still in real time, the move plays late, the old
// IR playing on meanwhile, nothing muted.)
TEST_F(Lv2Session, MovesOfARenderThatBeganInRealTimePlayAsIfAlwaysSo) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  std::filesystem::create_directories(dir.path() + "/irs");
  auto hall = [&](char const* name, int frames, uint32_t seed) {
    auto decaying = [&](uint32_t s) {
      std::vector<float> h = testing_support::noise(std::size_t(frames), s);
      for (int n = 0; n < frames; ++n) h[std::size_t(n)] *= 0.3f * std::exp(-3.0f * float(n) / float(frames));
      return h;
    };
    std::string const path = dir.path() + "/irs/" + name;
    testing_support::write_wav(path, {decaying(seed), decaying(seed + 1)}, rate);
    return path;
  };
  std::string const short_a = hall("short-a.wav", rate / 4, 61), short_b = hall("short-b.wav", rate / 4, 63);
  std::string const long_a = hall("long-a.wav", rate * 3 / 2, 65), long_b = hall("long-b.wav", rate * 3 / 2, 67);
  struct setting {
    float topology, sts;
  };
  constexpr setting parallel{0.0f, 0.0f}, true_stereo{1.0f / 3.0f, 0.0f}, dense{0.0f, 1.0f};
  struct row {
    char const* name;
    int slot;
    int paced_blocks;   // at the clock's pace, then back to back
    bool port;          // on once the paced blocks have run
    int longer_block;   // the longer files chosen (-1: played from the start)
    int move_block;
    setting to;
  } const rows[] = {
      {"IR1 back to back without the port, Parallel to Sim-TS Dense at 0.75 s", 1, 0, false, -1, 141, dense},
      {"IR2 paced, a longer file at 1 s, the port on at 1.2 s, Parallel to True Stereo at 1.6 s", 2, 225, true, 188,
       300, true_stereo},
  };
  constexpr int blocks = 470;  // about 2.5 s
  std::size_t const frames = std::size_t(blocks) * block_frames;
  std::vector<float> const left = testing_support::noise(frames, 71), right = testing_support::noise(frames, 72);
  fixed_draws const draws;
  // With `moved`, the row's render; without, the row's new value and last files from the first block, offline.
  struct at_move {
    bool offline = false;  // the host was rendering offline
    int done_after = 0;    // the block after which the move's work was seen done
    int latency = 0;       // frames
  };
  auto render = [&](row const& r, bool moved, at_move& seen) {
    session_instance s(plugin, map, block_frames);
    std::vector<float> y[2];
    EXPECT_TRUE(s.ready());
    if (!s.ready()) return y[0];
    std::string const ir = "ir" + std::to_string(r.slot);
    auto port = [&](std::string const& name) -> float& { return s.port((ir + name).c_str()); };
    s.port("master_mix") = 1.0f;
    s.port("ir1_toggle") = r.slot == 1 ? 1.0f : 0.0f;
    s.port("ir2_toggle") = r.slot == 2 ? 1.0f : 0.0f;
    s.port("ir1_ir2_chain") = 0.0f;
    s.activate();
    std::string const file_a = ir + "_file_a", file_b = ir + "_file_b";
    bool const longer_first = !moved || r.longer_block < 0;
    s.choose_files(
        {{file_a.c_str(), longer_first ? long_a : short_a}, {file_b.c_str(), longer_first ? long_b : short_b}});
    s.settle();
    setting const first = moved ? parallel : r.to;
    port("_topology") = first.topology;
    port("_sts_toggle") = first.sts;
    s.settle();
    s.start(moved && r.paced_blocks > 0 ? host_pace::paced : host_pace::unpaced);
    s.port("freewheel") = moved ? 0.0f : 1.0f;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the clock starts afresh
    work_seen work(s);
    for (int b = 0; b < blocks; ++b) {
      if (moved && b == r.paced_blocks) {
        s.start(host_pace::unpaced);
        if (r.port) s.port("freewheel") = 1.0f;
      }
      if (moved && b == r.longer_block) s.choose_files({{file_a.c_str(), long_a}, {file_b.c_str(), long_b}});
      if (moved && b == r.move_block) {
        seen.offline = told_offline(s);
        port("_topology") = r.to.topology;
        port("_sts_toggle") = r.to.sts;
      }
      s.play([&](int64_t n) { return 0.5f * left[std::size_t(n)]; },
             [&](int64_t n) { return 0.5f * right[std::size_t(n)]; }, y);
      if (moved) work.after(b, b == r.move_block);
    }
    if (moved) {
      work.end(blocks);
      seen.done_after = work.done_after(0);
      seen.latency = int(s.port("latency"));
    }
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    at_move seen, unused;
    std::vector<float> const always = render(r, false, unused);
    std::vector<float> const moved = render(r, true, seen);
    ASSERT_EQ(always.size(), 2 * frames);
    ASSERT_EQ(moved.size(), always.size());
    bool const held = seen.done_after == r.move_block;
    if (!r.port && !(seen.offline && held)) {
      SCOPED_TRACE(seen.offline ? "the move's work outlasted the lead" : "in real time at the move");
      row old = r;
      old.to = parallel;
      expect_plays_late(moved, render(old, false, unused), always, block_frames, seen.latency, r.move_block,
                        seen.done_after);
      continue;
    }
    EXPECT_TRUE(seen.offline);
    EXPECT_TRUE(held) << "held for the move's work";
    float peak = 0.0f;
    for (float v : always) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.05f);
    double most = 0.0;
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t n = std::size_t(r.move_block) * block_frames; n < frames; ++n)
        most = std::max(most, double(std::fabs(moved[c * frames + n] - always[c * frames + n])));
    EXPECT_LE(20.0 * std::log10(most / peak + 1e-30), -100.0) << "from the move's block as if always so";
  }
}

// "enabled" and "freewheel" are lv2:toggled: every value above 0 is on, as LV2 says. Bypassed, each output is its
// input delayed by the latency; playing, it is the reverb (wet only here). Freewheeling, a host that runs its blocks
// at the clock's pace hears a pre-delay move from its block as if the setting had always been so, which only the
// wait of an offline render gives.
TEST_F(Lv2Session, ToggledPortsAreOnAboveZero) {
  ASSERT_NE(plugin, nullptr);
  constexpr uint32_t block_frames = 256;
  constexpr int move_block = 40, blocks = 120;
  std::vector<float> const noise = testing_support::noise(std::size_t(blocks) * block_frames, 23);
  auto source = [&](int64_t n) { return 0.5f * noise[std::size_t(n)]; };
  struct render_of {
    float enabled = 1.0f, freewheel = 1.0f;
    host_pace pace = host_pace::unpaced;
    bool pre_delay_from_start = false, pre_delay_moved = false;
  };
  int latency = 0;
  auto render = [&](render_of const& r) {
    session_instance s(plugin, map, block_frames);
    EXPECT_TRUE(s.ready());
    std::vector<float> y[2];
    if (!s.ready()) return y[0];
    s.port("master_mix") = 1.0f;
    if (r.pre_delay_from_start) s.port("ir1_pre_delay") = 0.3f;
    s.activate();
    s.settle();
    s.port("enabled") = r.enabled;
    s.port("freewheel") = r.freewheel;
    s.start(r.pace);
    for (int b = 0; b < blocks; ++b) {
      if (r.pre_delay_moved && b == move_block) s.port("ir1_pre_delay") = 0.3f;
      s.play(source, y);
    }
    latency = int(s.port("latency"));
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  fixed_draws const draws;
  std::size_t const frames = std::size_t(blocks) * block_frames;

  for (float enabled : {0.0f, 0.01f, 0.3f, 0.5f}) {
    SCOPED_TRACE("enabled at " + std::to_string(enabled));
    std::vector<float> const y = render({enabled, 0.0f, host_pace::unpaced, false, false});
    ASSERT_EQ(y.size(), 2 * frames);
    ASSERT_GT(latency, 0);
    // Past the bypass's cross-fade from the block that changed the port.
    float most = 0.0f;
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t n = 4 * block_frames; n < frames; ++n)
        most = std::max(most, std::fabs(y[c * frames + n] - source(int64_t(n) - latency)));
    if (enabled > 0.0f) {
      EXPECT_GT(most, 0.01f) << "the reverb plays";
    } else {
      EXPECT_EQ(most, 0.0f) << "bypassed";
    }
  }

  std::vector<float> const settled = render({1.0f, 1.0f, host_pace::unpaced, true, false});
  float peak = 0.0f;
  for (float v : settled) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.05f);
  for (float freewheel : {0.01f, 0.5f}) {
    SCOPED_TRACE("freewheel at " + std::to_string(freewheel));
    std::vector<float> const y = render({1.0f, freewheel, host_pace::paced, false, true});
    ASSERT_EQ(y.size(), settled.size());
    float most = 0.0f;
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t n = std::size_t(move_block) * block_frames; n < frames; ++n)
        most = std::max(most, std::fabs(y[c * frames + n] - settled[c * frames + n]));
    EXPECT_LE(most, peak * 1e-5f) << "from its block as if always so";
  }
}

// A state restored right after the host moved a control plays what it restores from its own block, however
// fast the host runs its blocks: the move it drops is never heard again.
TEST_F(Lv2Session, RestoredStateDropsTheMovesBeforeIt) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr int saved_block = 40, moved_block = 60, restored_block = 80, blocks = 400;
  auto tone = [](int64_t n) { return float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(n) / rate)); };
  // Dry alone at 0 dB: a block plays 0.5 at its peak, or 0.5 at -18 dB (0.063) with the gain moved to 0.2.
  float const restored_level = 0.5f, dropped_level = 0.5f * std::pow(10.0f, -18.0f / 20.0f);
  for (host_pace pace : {host_pace::unpaced, host_pace::paced}) {
    SCOPED_TRACE(pace == host_pace::paced ? "paced in real time" : "back to back");
    session_instance s(plugin, map);
    ASSERT_TRUE(s.ready());
    s.port("master_mix") = 0.0f;
    s.activate();
    s.settle();
    s.start(pace);
    std::vector<float> y[2];
    std::string saved;
    for (int b = 0; b < blocks; ++b) {
      if (b == saved_block) saved = s.save(world);
      if (b == moved_block) s.port("master_gain") = 0.2f;
      if (b == restored_block) s.restore(world, saved, true);
      s.play(tone, y);
    }
    // Each block's output comes past the dry line's delay: no block plays the dropped gain.
    int const latency = int(s.port("latency"));
    int dropped_blocks = 0, first_dropped = -1;
    for (int b = restored_block; b < blocks; ++b) {
      std::size_t const from = std::size_t(b) * 64 + std::size_t(latency);
      if (from + 64 > y[0].size()) break;
      float block_peak = 0.0f;
      for (std::size_t n = from; n < from + 64; ++n) block_peak = std::max(block_peak, std::fabs(y[0][n]));
      if (std::fabs(block_peak - dropped_level) < 0.3f * dropped_level && dropped_blocks++ == 0) first_dropped = b;
    }
    EXPECT_EQ(dropped_blocks, 0) << "blocks that play the dropped move, from block " << first_dropped;
    float last = 0.0f;
    for (std::size_t n = y[0].size() - 64; n < y[0].size(); ++n) last = std::max(last, std::fabs(y[0][n]));
    EXPECT_NEAR(last, restored_level, 0.01f) << "the restored gain";
  }
}

// What loads the reverb afresh (a restored state that differs from what plays, another program, IR1's split point
// moved or a pitch section switched) leaves the dry signal alone, in real time and in an export (the freewheel
// port on): the dry line holds nothing of the reverb. Dry alone, a full-scale tone plays on through the reload,
// without a run of zeros or a fall in level from the dry line's delay on.
TEST_F(Lv2Session, DrySignalPlaysOnThroughAReload) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  constexpr int change_block = 40, blocks_after = 40;
  auto tone = [](int64_t n) { return float(std::sin(2.0 * M_PI * 750.0 * double(n) / rate)); };
  static constexpr float first_program = 0.5f / programs_per_bank, second_program = 1.5f / programs_per_bank;
  enum class change { restore, program, split_point, pitch_section };
  struct row {
    char const* name;
    change what;
  } const rows[] = {{"a state restored", change::restore},
                    {"another program chosen", change::program},
                    {"IR1's split point moved", change::split_point},
                    {"IR1's pitch section switched on", change::pitch_section}};
  for (row const& r : rows) {
    for (bool offline : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (offline ? ", offline" : ", paced in real time"));
      session_instance s(plugin, map, block_frames);
      ASSERT_TRUE(s.ready());
      s.port("master_mix") = 0.0f;
      s.activate();
      s.settle();
      std::string saved;
      if (r.what == change::restore) {
        s.port("ir1_pre_delay") = 0.3f;
        s.settle();
        saved = s.save(world);
        s.port("ir1_pre_delay") = 0.0f;
        s.settle();
      } else if (r.what == change::program) {
        // The second program plays dry alone too (its mix moved, so that the plug-in takes it).
        s.port(program_selector_id) = second_program;
        s.settle();
        s.port("master_mix") = 0.25f;
        s.settle();
        s.port("master_mix") = 0.0f;
        s.settle();
        s.port(program_selector_id) = first_program;
        s.settle();
      }
      s.port("freewheel") = offline ? 1.0f : 0.0f;
      s.start(offline ? host_pace::unpaced : host_pace::paced);
      std::vector<float> y[2];
      for (int b = 0; b < change_block; ++b) s.play(tone, y);
      switch (r.what) {
        case change::restore:
          s.restore(world, saved, true);
          s.port("freewheel") = offline ? 1.0f : 0.0f;  // the host's own port, saved as it stood then
          break;
        case change::program: s.port(program_selector_id) = second_program; break;
        case change::split_point: s.port("pitch_mod_ir1_split_point") = 0.7f; break;
        case change::pitch_section: s.port("pitch_mod_ir1_section1_toggle") = 1.0f; break;
      }
      // On until the plug-in has taken the change in, the reload done, and a while after.
      int left = blocks_after;
      for (int b = 0; left > 0; ++b) {
        s.play(tone, y);
        if (b > 0 && halvane_plugin_settled(s.plugin())) --left;
        ASSERT_LT(b, 20000) << "the change is taken in";
      }
      std::size_t const latency = std::size_t(s.port("latency"));
      for (int c = 0; c < 2; ++c) {
        std::size_t longest = 0, run = 0;
        float quietest = 1.0f;
        for (std::size_t n = latency; n < y[c].size(); ++n) {
          run = y[c][n] == 0.0f ? run + 1 : 0;
          longest = std::max(longest, run);
        }
        for (std::size_t b = latency; b + block_frames <= y[c].size(); b += block_frames) {
          float peak = 0.0f;
          for (std::size_t n = b; n < b + block_frames; ++n) peak = std::max(peak, std::fabs(y[c][n]));
          quietest = std::min(quietest, peak);
        }
        EXPECT_LE(longest, 1u) << "zeros in a row, channel " << c;
        EXPECT_GT(quietest, 0.5f) << "the quietest block, channel " << c;
      }
    }
  }
}

// A switch of one slot while the other plays, noise in, 100 % wet, in an export and paced in real time: IR2
// switched off and on, and IR1's pitch section switched on and off (the switching slot a faint IR left as it is).
// The other slot's reverb plays on untouched, with no run of exact zeros and no 10 ms below its level (emptying
// every convolver at such a switch made 12 to 15 ms of zeros and rebuilt the tail over the IR's length), and in an
// export the output is that of the session left alone but for the faint slot's own share, 70 dB down. A slot
// switched on starts from silence: the noise it was given before it was switched off never comes back, though its
// IR would still ring with it.
TEST_F(Lv2Session, SlotOrSectionSwitchedLeavesTheOtherPlayingAndStartsFromSilence) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  constexpr uint32_t block_frames = 256;
  constexpr int second = rate / int(block_frames);
  std::filesystem::create_directories(dir.path() + "/irs");
  std::string const room = dir.path() + "/irs/room.wav", faint = dir.path() + "/irs/faint.wav";
  testing_support::write_wav(room, {decaying_noise(rate, 41, 0.3f), decaying_noise(rate, 42, 0.3f)}, rate);
  testing_support::write_wav(faint, {decaying_noise(rate, 43, 1e-5f), decaying_noise(rate, 44, 1e-5f)}, rate);
  std::vector<float> const noise = testing_support::noise(std::size_t(8 * rate), 9);
  auto source = [&](int64_t n) { return 0.25f * noise[std::size_t(n) % noise.size()]; };
  auto silence_after = [&](int64_t end) { return [&, end](int64_t n) { return n < end ? source(n) : 0.0f; }; };
  struct row {
    char const* what;
    int switching_slot;  // plays the faint IR; the other slot the room
    char const* port;
    float first, second;  // from 2 s, from 3 s
  } const rows[] = {
      {"IR2 switched off and on", 2, "ir2_toggle", 0.0f, 1.0f},
      {"IR1's pitch section switched on and off", 1, "pitch_mod_ir1_section1_toggle", 1.0f, 0.0f},
  };
  fixed_draws const draws;
  int const first_block = 2 * second, second_block = 3 * second, blocks = 9 * second / 2;
  for (row const& r : rows) {
    for (bool offline : {true, false}) {
      SCOPED_TRACE(std::string(r.what) + (offline ? ", in an export" : ", paced in real time"));
      auto render = [&](bool switching) {
        std::array<std::vector<float>, 2> out;
        session_instance s(plugin, map, block_frames);
        EXPECT_TRUE(s.ready());
        if (!s.ready()) return out;
        bool const first = r.switching_slot == 1;
        s.port("master_mix") = 1.0f;
        s.port("ir2_toggle") = 1.0f;
        s.port(first ? "ir1_normalise" : "ir2_normalise") = 0.0f;
        s.choose_files({{"ir1_file_a", first ? faint : room}, {"ir2_file_a", first ? room : faint}});
        s.activate();
        s.settle();
        s.port("freewheel") = offline ? 1.0f : 0.0f;
        s.start(offline ? host_pace::unpaced : host_pace::paced);
        std::vector<float> y[2];
        for (int b = 0; b < blocks; ++b) {
          if (switching && b == first_block) s.port(r.port) = r.first;
          if (switching && b == second_block) s.port(r.port) = r.second;
          s.play(source, y);
        }
        out = {y[0], y[1]};
        return out;
      };
      auto const got = render(true);
      ASSERT_EQ(got[0].size(), std::size_t(blocks) * block_frames);
      std::vector<float> const y[2] = {got[0], got[1]};
      std::size_t const start = std::size_t(second) * block_frames, window = rate / 100;
      double const playing = level_db(y, start, std::size_t(first_block) * block_frames);
      ASSERT_GT(playing, -30.0) << "the other slot plays";
      std::size_t longest = 0, run = 0;
      for (std::size_t n = start; n < y[0].size(); ++n) {
        run = y[0][n] == 0.0f && y[1][n] == 0.0f ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      EXPECT_LE(longest, 1u) << "frames of exact zeros in a row";
      double quietest = 0.0;
      for (std::size_t n = start; n + window <= y[0].size(); n += window)
        quietest = std::min(quietest, level_db(y, n, n + window) - playing);
      EXPECT_GT(quietest, -3.0) << "dB of the quietest 10 ms against the other slot's level";
      if (!offline) continue;
      auto const alone = render(false);
      ASSERT_EQ(alone[0].size(), got[0].size());
      double most = 0.0;
      for (int c = 0; c < 2; ++c)
        for (std::size_t n = 0; n < got[c].size(); ++n)
          most = std::max(most, double(std::fabs(got[c][n] - alone[c][n])));
      EXPECT_LT(20.0 * std::log10(std::max(most, 1e-30)), playing - 70.0) << "apart from the session left alone";
    }
  }

  for (bool offline : {true, false}) {
    SCOPED_TRACE(offline ? "IR2 alone, in an export" : "IR2 alone, paced in real time");
    // Its input silent from the block it is switched off; switched on within its IR's length.
    session_instance s(plugin, map, block_frames);
    ASSERT_TRUE(s.ready());
    s.port("master_mix") = 1.0f;
    s.port("ir1_toggle") = 0.0f;
    s.port("ir2_toggle") = 1.0f;
    s.choose_file("ir2_file_a", room);
    s.activate();
    s.settle();
    s.port("freewheel") = offline ? 1.0f : 0.0f;
    s.start(offline ? host_pace::unpaced : host_pace::paced);
    int64_t const stop = int64_t(second) * block_frames;
    std::vector<float> z[2];
    for (int b = 0; b < second; ++b) s.play(silence_after(stop), z);
    ASSERT_GT(level_db(z, std::size_t(stop) / 2, std::size_t(stop)), -30.0) << "IR2 plays";
    s.port("ir2_toggle") = 0.0f;
    s.play(silence_after(stop), z);
    s.take_in();
    for (int b = 0; b < second / 10; ++b) s.play(silence_after(stop), z);
    s.port("ir2_toggle") = 1.0f;
    std::size_t const on = z[0].size();
    for (int b = 0; b < second / 2; ++b) s.play(silence_after(stop), z);
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
      for (std::size_t n = on; n < z[c].size(); ++n) peak = std::max(peak, std::fabs(z[c][n]));
    EXPECT_LT(peak, 1e-7f) << "what IR2 was given before it was switched off";
  }
}

// A state restored in an export right after the host moved a control, the state saved before the move: the
// restore does the same whether or not the plug-in's timer round, which takes the move into its parameters, falls
// between the move and the restore. The render is the same with a round made to fall there, and the same in every
// export.
TEST_F(Lv2Session, RestoreAfterAMoveRendersAlikeWhereverTheRoundsFall) {
  ASSERT_NE(plugin, nullptr);
  constexpr uint32_t block_frames = 256;
  constexpr int move_block = 100, blocks = 300;
  std::vector<float> const noise = testing_support::noise(std::size_t(blocks) * block_frames, 7);
  auto source = [&](int64_t n) { return 0.5f * noise[std::size_t(n)]; };
  struct row {
    char const* name;
    char const* port;
    float value;
  } const rows[] = {{"an IR setting moved", "ir1_pre_delay", 0.3f}, {"the gain moved", "master_gain", 0.3f}};
  fixed_draws const draws;
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    auto render = [&](bool round_between) {
      session_instance s(plugin, map, block_frames);
      std::vector<float> y[2];
      EXPECT_TRUE(s.ready());
      if (!s.ready()) return y[0];
      s.port("master_mix") = 0.5f;
      s.activate();
      s.settle();
      std::string const saved = s.save(world);
      s.port("freewheel") = 1.0f;
      for (int b = 0; b < blocks; ++b) {
        if (b == move_block) s.port(r.port) = r.value;
        if (b == move_block + 1) {
          if (round_between) s.take_in();
          s.restore(world, saved, true);
          s.port("freewheel") = 1.0f;  // the host's own port, saved as it stood then
        }
        s.play(source, y);
      }
      y[0].insert(y[0].end(), y[1].begin(), y[1].end());
      return y[0];
    };
    std::vector<float> const first = render(true);
    float peak = 0.0f;
    for (float v : first) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.05f);
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE("export " + std::to_string(k) + ", the restore in the block after the move");
      std::vector<float> const again = render(false);
      ASSERT_EQ(again.size(), first.size());
      float most = 0.0f;
      for (std::size_t n = 0; n < first.size(); ++n) most = std::max(most, std::fabs(again[n] - first[n]));
      EXPECT_LE(most, peak * 1e-5f) << "as with a round between the move and the restore (-100 dB)";
    }
  }
}

// An export of a session with a few lanes ramping: back to back, the master gain alternates between two values in
// every block while 18 of IR2's delay and chorus controls move in every block too, more changes than the timer
// rounds may take in. Every block still plays the gain it carries (dry alone, mix at 0): with a thread that saves
// the state beside run() the whole time, as a host's autosave does, or without, and while the rounds are held up
// for two seconds of audio (a main-side call that takes long), which the changes overrun.
TEST_F(Lv2Session, GainLaneAmongManyMovedControlsPlaysEveryBlock) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000, blocks = 6000;  // 8 s of 64-frame blocks
  // One period of the tone in a block: a block's RMS does not depend on where the period starts.
  auto tone = [](int64_t n) { return float(0.5 * std::sin(2.0 * M_PI * 750.0 * double(n) / rate)); };
  char const* const moved[] = {"chorus_ir2_feedback",        "chorus_ir2_width",
                               "chorus_ir2_dry",             "chorus_ir2_wet",
                               "chorus_ir2_delay_ms",        "chorus_ir2_delay_mod_ms",
                               "chorus_ir2_delay_mod_rate_hz", "ir2_delay_dry",
                               "ir2_delay_l_delay_mod",      "ir2_delay_l_delay_mod_rate",
                               "ir2_delay_l_feedback",       "ir2_delay_l_feedback_opposite",
                               "ir2_delay_l_wet",            "ir2_delay_r_delay_mod",
                               "ir2_delay_r_delay_mod_rate", "ir2_delay_r_feedback",
                               "ir2_delay_r_feedback_opposite", "ir2_delay_r_wet"};
  // The gain's port at 0.5 plays the dry signal at 0 dB, at 0.2 at -18 dB.
  auto gain_of_block = [](int b) { return b % 2 ? 0.2f : 0.5f; };
  auto level_of_block = [](int b) { return b % 2 ? std::pow(10.0f, -18.0f / 20.0f) : 1.0f; };
  enum class beside { nothing, saving, rounds_held_up };
  for (beside road : {beside::nothing, beside::saving, beside::rounds_held_up}) {
    bool const saving = road == beside::saving;
    char const* const names[] = {"nothing beside run()", "a thread saving beside run()", "the rounds held up"};
    SCOPED_TRACE(names[int(road)]);
    session_instance s(plugin, map);
    ASSERT_TRUE(s.ready());
    s.port("master_mix") = 0.0f;
    s.port("master_gain") = 0.5f;
    s.activate();
    s.settle();
    std::atomic<bool> playing{true};
    std::atomic<int> saves{0};
    std::thread saver;
    if (saving)
      saver = std::thread([&] {
        while (playing.load()) {
          EXPECT_FALSE(s.save_during([] {}).empty());
          saves.fetch_add(1);
        }
      });
    float& gain = s.port("master_gain");
    std::vector<float*> controls;
    for (char const* id : moved) controls.push_back(&s.port(id));
    std::vector<float> y[2];
    auto play = [&](int from, int to) {
      for (int b = from; b < to; ++b) {
        gain = gain_of_block(b);
        for (std::size_t k = 0; k < controls.size(); ++k) *controls[k] = (b + int(k)) % 2 ? 0.3f : 0.6f;
        s.play(tone, y);
      }
    };
    if (road == beside::rounds_held_up) {
      play(0, 1000);
      s.plugin().with_parameters([&](AAX_IEffectParameters&) {
        play(1000, 2500);
        return AAX_SUCCESS;
      });
      play(2500, blocks);
    } else {
      play(0, blocks);
    }
    playing = false;
    if (saver.joinable()) saver.join();
    if (saving) {
      EXPECT_GT(saves.load(), 0);
    }
    // Each block's output comes past the dry line's delay.
    int const latency = int(s.port("latency"));
    float const full = 0.5f / std::sqrt(2.0f);
    // A gain held at one value is right in every other block: wrong blocks no more than two apart make one
    // stretch at the wrong gain.
    int longest = 0, wrong = 0, stretch_start = 0, last_wrong = -3;
    for (int b = 0; b < blocks; ++b) {
      std::size_t const from = std::size_t(b) * 64 + std::size_t(latency);
      if (from + 64 > y[0].size()) break;
      double sum = 0.0;
      for (std::size_t n = from; n < from + 64; ++n) sum += double(y[0][n]) * y[0][n];
      float const level = float(std::sqrt(sum / 64.0)) / full;
      bool const right = std::fabs(level - level_of_block(b)) < 0.05f * level_of_block(b);
      if (right) continue;
      if (b - last_wrong > 2) stretch_start = b;
      last_wrong = b;
      ++wrong;
      longest = std::max(longest, b - stretch_start + 1);
    }
    char const* const keys[] = {"longest_wrong", "longest_wrong_saving", "longest_wrong_held_up"};
    RecordProperty(keys[int(road)], longest);
    EXPECT_LE(longest, 3) << "blocks: the longest stretch at the wrong gain; " << wrong
                          << " blocks at another gain, the last in block " << last_wrong;
  }
}

// A session saved and restored with nothing changed between plays on as if nothing had happened, however fast the
// host runs its blocks: no program is loaded again, so the reverb is never muted and no line is emptied.
TEST_F(Lv2Session, RestoringWhatPlaysKeepsTheSoundWhole) {
  ASSERT_NE(plugin, nullptr);
  constexpr int saved_block = 400, restored_block = 800, blocks = 1600;  // 64-frame blocks at 48 kHz
  std::vector<float> const noise = testing_support::noise(std::size_t(blocks) * 64, 9);
  auto source = [&](int64_t n) { return 0.5f * noise[std::size_t(n)]; };
  auto render = [&](bool restore, host_pace pace) {
    session_instance s(plugin, map);
    EXPECT_TRUE(s.ready());
    std::vector<float> y[2];
    if (!s.ready()) return y[0];
    s.port("master_mix") = 0.5f;
    s.activate();
    s.settle();
    s.start(pace);
    std::string saved;
    for (int b = 0; b < blocks; ++b) {
      if (restore && b == saved_block) saved = s.save(world);
      if (restore && b == restored_block) s.restore(world, saved, true);
      s.play(source, y);
    }
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  fixed_draws const draws;
  std::vector<float> const still = render(false, host_pace::unpaced);
  float peak = 0.0f;
  for (float v : still) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.1f);
  for (host_pace pace : {host_pace::unpaced, host_pace::paced}) {
    SCOPED_TRACE(pace == host_pace::paced ? "paced in real time" : "back to back");
    std::vector<float> const restored = render(true, pace);
    ASSERT_EQ(restored.size(), still.size());
    float most = 0.0f;
    for (std::size_t n = 0; n < still.size(); ++n) most = std::max(most, std::fabs(restored[n] - still[n]));
    EXPECT_LE(most, peak * 1e-5f) << "as if nothing had been restored (-100 dB)";
  }
}

// A host that reinitialises the instance hears from then on what a new instance with the same settings and the
// same random draws plays, sample for sample: every modulation (the delays', the choruses', the pitch units', the
// post EQ's, the mixer's and the blended convolver's LFOs and its group draws) and the convolvers' partitions
// start again where a new instance starts them, wherever the sound played before had left them.
TEST_F(Lv2Session, ReactivatedInstancePlaysAsANewOne) {
  ASSERT_NE(plugin, nullptr);
  constexpr int rate = 48000;
  std::vector<float> const earlier = testing_support::noise(std::size_t(rate / 2), 11);
  std::vector<float> const burst = testing_support::noise(std::size_t(rate / 5), 5);
  std::string const blended = dir.path() + "/irs/blended.tir";
  std::filesystem::create_directories(dir.path() + "/irs");
  tir_testing::tir_layout groups;
  groups.tail_count = 32;  // every group the blend draws holds a level of its own
  tir_testing::write_file(blended, tir_testing::tir_image(groups));
  struct row {
    char const* name;
    std::map<std::string, float> ports;
    std::string file;  // chosen for IR1, if any
  } const rows[] = {
      {"the reverb alone", {}, {}},
      {"the master delay's modulation", {{"master_delay_l_toggle", 1.0f}, {"master_delay_r_toggle", 1.0f}}, {}},
      {"the master chorus", {{"chorus_master_toggle", 1.0f}}, {}},
      {"IR1's chorus", {{"chorus_ir1_toggle", 1.0f}, {"chorus_ir1_delay_mod_rate_hz", 0.8f}}, {}},
      {"the post EQ's LFOs",
       {{"flt_master_toggle", 1.0f}, {"flt2_toggle", 1.0f}, {"flt2_freq_mod", 0.5f}, {"flt2_gain_mod", 0.9f},
        {"flt4_toggle", 1.0f}, {"flt4_gain_mod", 0.9f}, {"lfo1_rate", 0.7f}, {"lfo2_rate", 0.7f}},
       {}},
      {"IR1's pitch modulation", {{"pitch_mod_ir1_section1_toggle", 1.0f}, {"pitch_mod_ir1_section2_toggle", 1.0f}}, {}},
      {"the mixer's balance modulation", {{"ir1_balance_mod", 1.0f}, {"lfo3_rate", 0.7f}}, {}},
      {"the blend of a stacked set", {{"ir1_stacked_rate", 1.0f}, {"pitch_mod_ir1_section1_toggle", 1.0f}}, blended},
  };
  // Each instance draws its own random choices (as a render fixes them): a new instance draws what the first did.
  fixed_draws const draws;
  // `signal` from the instance's next block on, with its tail: both channels, one after the other.
  auto play = [](session_instance& s, std::vector<float> const& signal, std::size_t frames) {
    std::vector<float> y[2];
    int64_t start = -1;
    auto source = [&](int64_t n) {
      if (start < 0) start = n;
      std::size_t const k = std::size_t(n - start);
      return k < signal.size() ? 0.5f * signal[k] : 0.0f;
    };
    while (y[0].size() < frames) s.play(source, y);
    y[0].insert(y[0].end(), y[1].begin(), y[1].end());
    return y[0];
  };
  constexpr std::size_t heard = rate * 3 / 4;  // the burst and the master delay's echo of it

  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    session_instance s(plugin, map);
    ASSERT_TRUE(s.ready());
    for (auto const& [symbol, value] : r.ports) s.port(symbol.c_str()) = value;
    s.activate();
    if (!r.file.empty()) {
      s.choose_file("ir1_file_a", r.file);
      s.settle();
      ASSERT_EQ(s.ir1a_path(), r.file);
    }
    std::string const session = s.save(world);  // the settings and the file, for the new instance
    ASSERT_FALSE(session.empty());
    play(s, earlier, earlier.size());
    s.deactivate();
    s.activate();
    std::vector<float> const reactivated = play(s, burst, heard);

    session_instance fresh(plugin, map);
    ASSERT_TRUE(fresh.ready());
    fresh.restore(world, session, true);
    fresh.activate();
    std::vector<float> const expected = play(fresh, burst, heard);

    ASSERT_EQ(reactivated.size(), expected.size());
    float peak = 0.0f, most = 0.0f;
    for (std::size_t n = 0; n < expected.size(); ++n) {
      peak = std::max(peak, std::fabs(expected[n]));
      most = std::max(most, std::fabs(reactivated[n] - expected[n]));
    }
    ASSERT_GT(peak, 1e-3f) << "the new instance plays";
    EXPECT_EQ(most, 0.0f) << "apart by " << 20.0 * std::log10(double(most) / double(peak)) << " dB of the peak";
  }
}

}  // namespace
