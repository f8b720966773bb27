// The trap build's hunt through the LV2 bundle as a host loads it (liblilv, the build folder's bundle): a
// sample the host sends that is not a finite number stops the host naming the host's input, not the first stage
// of the audio road that meets it, while the blocks of finite audio before it play on.
#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/lv2/urid_map.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t block = 256;

// One instance of a plug-in of the bundle, every port connected, the default program with the factory IR.
struct trapped_host {
  LilvWorld* world = lilv_world_new();
  LilvPlugin const* plugin = nullptr;
  LilvInstance* instance = nullptr;
  urid_map map;
  std::vector<float> values;
  std::vector<std::vector<float>> in, out;

  explicit trapped_host(std::string const& suffix) {
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, HALVANE_BUILD_DIR "/halvane.lv2/");
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world, ("urn:com.quellwave.halvane:" + suffix).c_str());
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    if (!plugin) return;
    LV2_Feature const* features[] = {&map.feature, nullptr};
    instance = lilv_plugin_instantiate(plugin, 48000.0, features);
    if (!instance) return;
    uint32_t const ports = lilv_plugin_get_num_ports(plugin);
    values.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), values.data());
    LilvNode* audio = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
    LilvNode* input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
    LilvNode* atom = lilv_new_uri(world, "http://lv2plug.in/ns/ext/atom#AtomPort");
    in.reserve(ports);
    out.reserve(ports);
    for (uint32_t i = 0; i < ports; ++i) {
      LilvPort const* port = lilv_plugin_get_port_by_index(plugin, i);
      if (lilv_port_is_a(plugin, port, audio)) {
        auto& buffers = lilv_port_is_a(plugin, port, input) ? in : out;
        buffers.emplace_back(block, 0.0f);
        lilv_instance_connect_port(instance, i, buffers.back().data());
      } else if (lilv_port_is_a(plugin, port, atom)) {
        lilv_instance_connect_port(instance, i, nullptr);
      } else {
        if (std::isnan(values[i])) values[i] = 0.0f;
        lilv_instance_connect_port(instance, i, &values[i]);
      }
    }
    lilv_node_free(atom);
    lilv_node_free(input);
    lilv_node_free(audio);
    lilv_instance_activate(instance);  // waits until the default IR is taken in
  }
  ~trapped_host() {
    if (instance) {
      lilv_instance_deactivate(instance);
      lilv_instance_free(instance);
    }
    lilv_world_free(world);
  }
  trapped_host(trapped_host const&) = delete;
  trapped_host& operator=(trapped_host const&) = delete;

  // Blocks of a sine into every input, as a host plays, with `bad` at one frame of one channel of block `at`.
  void play(int blocks, int at, int channel, uint32_t frame, float bad) {
    for (int b = 0; b < blocks; ++b) {
      for (auto& samples : in)
        for (uint32_t i = 0; i < block; ++i)
          samples[i] = 0.25f * std::sin(0.05f * static_cast<float>(uint32_t(b) * block + i));
      if (b == at) in[std::size_t(channel)][frame] = bad;
      lilv_instance_run(instance, block);
    }
  }
};

TEST(TrapBuild, ANonFiniteSampleFromTheHostIsNamedAsTheHostsInput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the plug-in runs threads of its own
  testing_support::temp_folder dir;
  testing_support::scoped_environment env;
  env.set("HALVANE_PREFERENCES_DIR", dir.path() + "/preferences");
  env.set("HALVANE_LIBRARY_DIR", HALVANE_TEST_FACTORY_LIBRARY_DIR);
  struct row {
    char const* plugin;
    int channel;
    float bad;
    char const* printed;
  } const rows[] = {
      {"stereo", 0, NAN, "nan"},
      {"stereo", 1, INFINITY, "inf"},
      {"mono", 0, -INFINITY, "-inf"},
      {"mono-stereo", 0, NAN, "nan"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::string(r.plugin) + " channel " + std::to_string(r.channel));
    {
      trapped_host host(r.plugin);
      ASSERT_NE(host.instance, nullptr);
      ASSERT_GT(host.in.size(), std::size_t(r.channel));
    }
    // A regular expression without a special character in it: the line as printed.
    std::string const named = "halvane: input from the host: channel " + std::to_string(r.channel) +
                              " frame 37 of " + std::to_string(block) + " is " + r.printed + "\n";
    EXPECT_DEATH(
        {
          trapped_host host(r.plugin);
          host.play(64, 8, r.channel, 37, r.bad);  // the road plays it out within a few blocks
          std::exit(0);  // not stopped: the death test says so
        },
        named);
  }
}

}  // namespace
