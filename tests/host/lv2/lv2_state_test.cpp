// The LV2 bundle's state interface as a host calls it (liblilv): the whole bank saved as the plug-in's chunk
// record, restored into another instance byte for byte, and what is not a whole bank refused with an error.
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

#include "tests/host/lv2/lilv_plugin.h"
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

// The properties of one saved state, as a host's state store keeps them; `bytes` is the chunk's.
struct stored_value {
  struct property {
    uint32_t key = 0, type = 0, flags = 0;
    std::vector<unsigned char> bytes;
  };
  std::vector<property> properties;
  uint32_t chunk_key = 0;
  std::vector<unsigned char> bytes;  // the chunk property's value
  uint32_t type = 0, key = 0;        // the chunk property's type and key
  bool present = false;

  // Only the chunk, as a state saved before anything was kept beside it.
  stored_value chunk_only() const {
    stored_value s = *this;
    s.properties.clear();
    return s;
  }

  static LV2_State_Status store(LV2_State_Handle self, uint32_t key, void const* value, std::size_t size,
                                uint32_t type, uint32_t flags) {
    auto* s = static_cast<stored_value*>(self);
    auto const* b = static_cast<unsigned char const*>(value);
    if (key == s->chunk_key) {
      s->key = key;
      s->type = type;
      s->bytes.assign(b, b + size);
      s->present = true;
    } else {
      s->properties.push_back({key, type, flags, std::vector<unsigned char>(b, b + size)});
    }
    return LV2_STATE_SUCCESS;
  }
  static void const* retrieve(LV2_State_Handle self, uint32_t key, std::size_t* size, uint32_t* type,
                              uint32_t* flags) {
    auto* s = static_cast<stored_value*>(self);
    if (key == s->chunk_key) {
      if (!s->present) return nullptr;
      *size = s->bytes.size();
      *type = s->type;
      *flags = LV2_STATE_IS_POD;
      return s->bytes.data();
    }
    for (property const& p : s->properties) {
      if (p.key != key) continue;
      *size = p.bytes.size();
      *type = p.type;
      *flags = p.flags;
      return p.bytes.data();
    }
    return nullptr;
  }
};

// A plug-in instance with every port connected to its default, as a host runs one.
struct running_plugin {
  LilvInstance* instance = nullptr;
  LV2_State_Interface const* state = nullptr;
  std::vector<float> values;
  std::vector<float> audio = std::vector<float>(4 * 64, 0.0f);
  std::vector<uint64_t> atoms = std::vector<uint64_t>(16, 0);
  std::vector<uint64_t> notify = std::vector<uint64_t>(256, 0);
  uint32_t chunk_key;

  running_plugin(LilvWorld* world, LilvPlugin const* p, urid_map& m, double rate = 48000.0) : chunk_key(m(state_key)) {
    LV2_Feature const* features[] = {&m.feature, nullptr};
    instance = lilv_plugin_instantiate(p, rate, features);
    if (!instance) return;
    uint32_t const ports = lilv_plugin_get_num_ports(p);
    values.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports);
    lilv_plugin_get_port_ranges_float(p, mins.data(), maxs.data(), values.data());
    LilvNode* audio_class = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* atom_class = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* output_class = lilv_new_uri(world, LV2_CORE__OutputPort);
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
        lilv_instance_connect_port(instance, i, lilv_port_is_a(p, port, output_class) ? notify.data() : atoms.data());
      else
        lilv_instance_connect_port(instance, i, &values[i]);
    }
    lilv_node_free(audio_class);
    lilv_node_free(atom_class);
    lilv_node_free(output_class);
    state = static_cast<LV2_State_Interface const*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    lilv_instance_activate(instance);
  }
  ~running_plugin() {
    if (!instance) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  void run(uint32_t frames = 64) {
    reinterpret_cast<LV2_Atom*>(notify.data())->size = uint32_t(notify.size() * 8 - sizeof(LV2_Atom));
    lilv_instance_run(instance, frames);
  }
  stored_value save() {
    stored_value v;
    v.chunk_key = chunk_key;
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
    plugin = load_lv2_plugin(world, plugin_uri);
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

  // A bank that differs from a new instance's: one word of program 30 changed in the saved bytes; saved with
  // the ports' values, and as a state saved before they were kept beside the chunk.
  stored_value changed = fresh;
  float const tail = 0.625f;
  std::memcpy(&changed.bytes[56 + 30 * 2972 + 4 * 650], &tail, 4);
  for (stored_value state : {changed, changed.chunk_only()}) {
    running_plugin second(world, plugin, map);
    second.run();
    EXPECT_NE(second.save().bytes, state.bytes);
    ASSERT_EQ(second.restore(state), LV2_STATE_SUCCESS);
    second.run();
    EXPECT_EQ(second.save().bytes, state.bytes) << "restored into a running instance, saved again unchanged";
  }
}

// A state the plug-in cannot take is refused, with an error and nothing changed; a whole bank is restored.
TEST_F(Lv2State, RefusesWhatIsNotItsStateAndSaysSo) {
  ASSERT_NE(plugin, nullptr);
  running_plugin p(world, plugin, map);
  ASSERT_NE(p.state, nullptr);
  p.run();
  stored_value current = p.save();

  stored_value missing;
  EXPECT_EQ(p.restore(missing), LV2_STATE_ERR_NO_PROPERTY);
  stored_value wrong_type = current;
  wrong_type.type = map(LV2_ATOM__String);
  EXPECT_EQ(p.restore(wrong_type), LV2_STATE_ERR_BAD_TYPE);

  std::mt19937 random(5);
  auto junk = [&](std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
  };
  auto with_size_field = [](std::vector<unsigned char> bytes, int32_t size) {
    std::memcpy(bytes.data(), &size, 4);
    return bytes;
  };
  std::vector<unsigned char> other_bank = current.bytes;
  float const tail = 0.625f;
  std::memcpy(&other_bank[56 + 30 * 2972 + 4 * 650], &tail, 4);
  std::vector<unsigned char> other_bank_and_more = other_bank;
  other_bank_and_more.resize(chunk_bytes + 3, 0x5a);
  std::memcpy(&other_bank_and_more[56 + 7 * 2972 + 4 * 650], &tail, 4);
  struct state_case {
    char const* what;
    std::vector<unsigned char> bytes;
    bool restores;
  } const cases[] = {
      {"nothing", {}, false},
      {"less than a header", junk(10), false},
      {"a header alone", std::vector<unsigned char>(current.bytes.begin(), current.bytes.begin() + 56), false},
      {"junk of some length", junk(5000), false},
      {"junk a byte short of a chunk", junk(chunk_bytes - 1), false},
      {"junk of a chunk's length, its size field below a bank", with_size_field(junk(chunk_bytes), 142655), false},
      {"half a bank", std::vector<unsigned char>(current.bytes.begin(), current.bytes.begin() + chunk_bytes / 2), false},
      {"a bank a byte short", std::vector<unsigned char>(current.bytes.begin(), current.bytes.end() - 1), false},
      {"a bank whose size field says less", with_size_field(other_bank, 1000), false},
      {"another bank", other_bank, true},
      {"another bank with bytes after it", other_bank_and_more, true},
  };
  for (state_case const& c : cases) {
    SCOPED_TRACE(c.what);
    stored_value state = current;
    state.bytes = c.bytes;
    LV2_State_Status const status = p.restore(state);
    p.run();
    stored_value const after = p.save();
    if (c.restores) {
      EXPECT_EQ(status, LV2_STATE_SUCCESS);
      EXPECT_EQ(after.bytes, std::vector<unsigned char>(c.bytes.begin(), c.bytes.begin() + chunk_bytes));
      current = after;
    } else {
      EXPECT_EQ(status, LV2_STATE_ERR_UNKNOWN);
      EXPECT_EQ(after.bytes, current.bytes) << "nothing restored";
    }
  }
}

// Through the bundle as a host loads it: instances made and freed at rates from 10 to 192 kHz (all the engine
// runs at), blocks of 0 to 64 frames changing from call to call, a state restored in between; the output stays
// finite and normal.
TEST_F(Lv2State, InstancesAtEveryRateRunCleanly) {
  ASSERT_NE(plugin, nullptr);
  stored_value saved;
  for (double rate : {10000.0, 22050.0, 44100.0, 96000.0, 192000.0}) {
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
