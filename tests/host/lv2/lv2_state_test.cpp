// The LV2 bundle's state interface as a host calls it (liblilv): the whole bank saved as the plug-in's chunk
// record, restored into another instance byte for byte, and junk refused or restored without harm.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/host/lv2/urid_map.h"
#include "tests/support/test_support.h"

namespace {

// Hosts unload the plug-in's module when its last instance goes. Kept loaded here, what its libraries hold for
// the process (FFT plans) stays reachable, so the leak checker reports only real leaks, with readable stacks.
void keep_module_loaded() {
  static void* const module =
      dlopen(HALVANE_BUILD_DIR "/halvane.lv2/Contents/Linux-x86_64/halvane.so", RTLD_NOW | RTLD_NODELETE);
  (void)module;
}

constexpr char const* plugin_uri = "urn:com.quellwave.halvane:stereo";
constexpr char const* state_key = "urn:com.quellwave.halvane:state";
constexpr std::size_t chunk_bytes = 56 + 48 * 2972;

// One stored property, as a host's state store keeps it.
struct stored_value {
  uint32_t key = 0, type = 0, flags = 0;
  std::vector<unsigned char> bytes;
  bool present = false;

  static LV2_State_Status store(LV2_State_Handle self, uint32_t key, void const* value, std::size_t size,
                                uint32_t type, uint32_t flags) {
    auto* s = static_cast<stored_value*>(self);
    auto const* b = static_cast<unsigned char const*>(value);
    *s = {key, type, flags, std::vector<unsigned char>(b, b + size), true};
    return LV2_STATE_SUCCESS;
  }
  static void const* retrieve(LV2_State_Handle self, uint32_t key, std::size_t* size, uint32_t* type,
                              uint32_t* flags) {
    auto* s = static_cast<stored_value*>(self);
    if (!s->present || key != s->key) return nullptr;
    *size = s->bytes.size();
    *type = s->type;
    *flags = s->flags;
    return s->bytes.data();
  }
};

// A plug-in instance with every port connected to its default, as a host runs one.
struct running_plugin {
  LilvInstance* instance = nullptr;
  LV2_State_Interface const* state = nullptr;
  std::vector<float> values;
  std::vector<float> audio = std::vector<float>(4 * 64, 0.0f);
  std::vector<uint64_t> atoms = std::vector<uint64_t>(16, 0);

  running_plugin(LilvWorld* world, LilvPlugin const* p, urid_map& m, double rate = 48000.0) {
    LV2_Feature const* features[] = {&m.feature, nullptr};
    instance = lilv_plugin_instantiate(p, rate, features);
    if (!instance) return;
    uint32_t const ports = lilv_plugin_get_num_ports(p);
    values.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports);
    lilv_plugin_get_port_ranges_float(p, mins.data(), maxs.data(), values.data());
    LilvNode* audio_class = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* atom_class = lilv_new_uri(world, LV2_ATOM__AtomPort);
    int audio_port = 0;
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms.data());
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->atom.type = m(LV2_ATOM__Sequence);
    for (uint32_t i = 0; i < ports; ++i) {
      LilvPort const* port = lilv_plugin_get_port_by_index(p, i);
      if (std::isnan(values[i])) values[i] = 0.0f;
      if (lilv_port_is_a(p, port, audio_class))
        lilv_instance_connect_port(instance, i, &audio[64 * audio_port++]);
      else if (lilv_port_is_a(p, port, atom_class))
        lilv_instance_connect_port(instance, i, seq);
      else
        lilv_instance_connect_port(instance, i, &values[i]);
    }
    lilv_node_free(audio_class);
    lilv_node_free(atom_class);
    state = static_cast<LV2_State_Interface const*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    lilv_instance_activate(instance);
  }
  ~running_plugin() {
    if (!instance) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  void run(uint32_t frames = 64) { lilv_instance_run(instance, frames); }
  stored_value save() {
    stored_value v;
    EXPECT_EQ(state->save(lilv_instance_get_handle(instance), &stored_value::store, &v, LV2_STATE_IS_POD, nullptr),
              LV2_STATE_SUCCESS);
    return v;
  }
  LV2_State_Status restore(stored_value& v) {
    return state->restore(lilv_instance_get_handle(instance), &stored_value::retrieve, &v, 0, nullptr);
  }
};

class Lv2State : public ::testing::Test {
 protected:
  Lv2State() {
    keep_module_loaded();
    env.set("HALVANE_PREFERENCES_DIR", dir.path() + "/preferences");
    env.set("HALVANE_LIBRARY_DIR", dir.path() + "/library");
    env.set("LV2_PATH", HALVANE_BUILD_DIR);
    world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, plugin_uri);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
  }
  ~Lv2State() override { lilv_world_free(world); }

  testing_support::temp_folder dir;
  testing_support::scoped_environment env;
  testing_support::scripted_message_boxes boxes;
  LilvWorld* world = nullptr;
  LilvPlugin const* plugin = nullptr;
  urid_map map;
};

TEST_F(Lv2State, SavesTheBankAndRestoresItByteForByte) {
  ASSERT_NE(plugin, nullptr);
  LilvNode* interface = lilv_new_uri(world, LV2_STATE__interface);
  EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, interface));
  lilv_node_free(interface);

  running_plugin first(world, plugin, map);
  ASSERT_NE(first.state, nullptr);
  first.run();
  stored_value const fresh = first.save();
  ASSERT_EQ(fresh.bytes.size(), chunk_bytes);
  EXPECT_EQ(fresh.key, map(state_key));
  EXPECT_EQ(fresh.type, map(LV2_ATOM__Chunk));

  // A bank that differs from a new instance's: one word of program 30 changed in the saved bytes.
  stored_value changed = fresh;
  float const tail = 0.625f;
  std::memcpy(&changed.bytes[56 + 30 * 2972 + 4 * 650], &tail, 4);

  running_plugin second(world, plugin, map);
  second.run();
  EXPECT_NE(second.save().bytes, changed.bytes);
  ASSERT_EQ(second.restore(changed), LV2_STATE_SUCCESS);
  second.run();
  EXPECT_EQ(second.save().bytes, changed.bytes) << "restored into a running instance, saved again unchanged";
}

TEST_F(Lv2State, JunkIsRefusedOrRestoredNeverFatal) {
  ASSERT_NE(plugin, nullptr);
  running_plugin p(world, plugin, map);
  ASSERT_NE(p.state, nullptr);
  stored_value const before = p.save();

  stored_value missing;
  EXPECT_EQ(p.restore(missing), LV2_STATE_ERR_NO_PROPERTY);
  stored_value wrong_type = before;
  wrong_type.type = map(LV2_ATOM__String);
  EXPECT_EQ(p.restore(wrong_type), LV2_STATE_ERR_BAD_TYPE);

  std::mt19937 random(5);
  for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{56}, std::size_t{5000}, chunk_bytes - 1,
                           chunk_bytes, chunk_bytes + 3}) {
    stored_value junk = before;
    junk.bytes.resize(size);
    for (auto& b : junk.bytes) b = static_cast<unsigned char>(random());
    LV2_State_Status const status = p.restore(junk);
    p.run();
    if (status != LV2_STATE_SUCCESS) continue;
    EXPECT_EQ(p.save().bytes.size(), chunk_bytes) << size;
  }
  // A chunk that claims a bank but brings less is not loaded.
  stored_value cut = before;
  cut.bytes.resize(chunk_bytes / 2);
  p.restore(cut);
  EXPECT_EQ(p.save().bytes, before.bytes);
}

// Through the bundle as a host loads it: instances made and freed at rates from 22.05 to 384 kHz, blocks of
// 0 to 64 frames changing from call to call, a state restored in between; the output stays finite and normal.
TEST_F(Lv2State, InstancesAtEveryRateRunCleanly) {
  ASSERT_NE(plugin, nullptr);
  stored_value saved;
  for (double rate : {22050.0, 44100.0, 96000.0, 192000.0, 384000.0}) {
    SCOPED_TRACE(rate);
    running_plugin p(world, plugin, map, rate);
    ASSERT_NE(p.instance, nullptr);
    if (saved.present) {
      EXPECT_EQ(p.restore(saved), LV2_STATE_SUCCESS);
    }
    for (uint32_t k = 0; k < 200; ++k) {
      uint32_t const frames = k * 29 % 65;
      for (uint32_t i = 0; i < 64; ++i) p.audio[i] = p.audio[64 + i] = (k * 64 + i) % 97 / 97.0f - 0.5f;
      p.run(frames);
      for (uint32_t i = 0; i < frames; ++i)
        for (float x : {p.audio[128 + i], p.audio[192 + i]})
          ASSERT_TRUE(std::isfinite(x) && (x == 0.0f || std::fabs(x) >= 1.17549435e-38f)) << x;
    }
    saved = p.save();
  }
}

}  // namespace
