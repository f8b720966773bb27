// What a host waits for while the plug-in starts, through the LV2 bundle as a host loads it (liblilv): the
// settings file is read once however many values an instance's start reads, a changed file is seen by the next
// start, and a FIFO at the FFT wisdom file's name holds nothing up.
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/host/lv2/lilv_plugin.h"
#include "tests/host/lv2/urid_map.h"
#include "tests/support/access_counts.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

constexpr char const* plugin_uri = "urn:com.quellwave.halvane:mono";
constexpr uint32_t block = 256;

// A new instance of the mono plug-in, every port connected (controls at their defaults), activated.
struct started_instance {
  LilvInstance* instance = nullptr;
  std::vector<float> values;
  std::vector<float> in = std::vector<float>(block), out = std::vector<float>(block);
  std::vector<uint64_t> control = std::vector<uint64_t>(16, 0), notify = std::vector<uint64_t>(4096, 0);
  uint32_t latency_port = UINT32_MAX;

  started_instance(LilvWorld* world, LilvPlugin const* p, urid_map& m) {
    LV2_Feature const* features[] = {&m.feature, nullptr};
    instance = lilv_plugin_instantiate(p, 48000.0, features);
    if (!instance) return;
    uint32_t const ports = lilv_plugin_get_num_ports(p);
    values.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports);
    lilv_plugin_get_port_ranges_float(p, mins.data(), maxs.data(), values.data());
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(control.data());
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    sequence->atom.type = m(LV2_ATOM__Sequence);
    LilvNode* audio_class = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* atom_class = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* output_class = lilv_new_uri(world, LV2_CORE__OutputPort);
    LilvNode* latency_symbol = lilv_new_string(world, "latency");
    for (uint32_t i = 0; i < ports; ++i) {
      LilvPort const* port = lilv_plugin_get_port_by_index(p, i);
      bool const output = lilv_port_is_a(p, port, output_class);
      if (std::isnan(values[i])) values[i] = 0.0f;
      if (lilv_port_is_a(p, port, audio_class))
        lilv_instance_connect_port(instance, i, output ? out.data() : in.data());
      else if (lilv_port_is_a(p, port, atom_class))
        lilv_instance_connect_port(instance, i, output ? notify.data() : control.data());
      else
        lilv_instance_connect_port(instance, i, &values[i]);
    }
    if (LilvPort const* port = lilv_plugin_get_port_by_symbol(p, latency_symbol))
      latency_port = lilv_port_get_index(p, port);
    lilv_node_free(audio_class);
    lilv_node_free(atom_class);
    lilv_node_free(output_class);
    lilv_node_free(latency_symbol);
    lilv_instance_activate(instance);
  }
  ~started_instance() {
    if (!instance) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  started_instance(started_instance const&) = delete;
  started_instance& operator=(started_instance const&) = delete;

  // Plays a few blocks of noise: whether every output sample was finite.
  bool play() {
    std::vector<float> const noise = testing_support::noise(8 * block, 5);
    bool finite = true;
    for (std::size_t at = 0; at < noise.size(); at += block) {
      std::copy(noise.begin() + long(at), noise.begin() + long(at + block), in.begin());
      reinterpret_cast<LV2_Atom*>(notify.data())->size = uint32_t(notify.size() * 8 - sizeof(LV2_Atom));
      lilv_instance_run(instance, block);
      for (float v : out) finite = finite && std::isfinite(v);
    }
    return finite;
  }
  int latency() const { return latency_port < values.size() ? int(values[latency_port]) : -1; }
};

std::string text_of(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Lv2Start : public ::testing::Test {
 protected:
  Lv2Start() {
    env.set("HALVANE_PREFERENCES_DIR", dir.path() + "/preferences");
    env.set("HALVANE_LIBRARY_DIR", dir.path() + "/library");
    env.set("LV2_PATH", HALVANE_BUILD_DIR);
  }
  ~Lv2Start() override {
    if (world) lilv_world_free(world);
  }
  LilvPlugin const* plugin() {
    if (!world) found = load_lv2_plugin(world, plugin_uri);
    return found;
  }

  testing_support::temp_folder dir;
  testing_support::scoped_environment env;
  testing_support::scripted_message_boxes boxes;
  LilvWorld* world = nullptr;
  LilvPlugin const* found = nullptr;
  urid_map map;
};

// An instance's start reads a hundred values or so: the settings file is read once for all of them. The user's
// "Latency" shows in the latency the plug-in reports; changed in the file, in place and at the same size, it is
// what the next instance starts with.
TEST_F(Lv2Start, AnInstanceReadsTheSettingsFileOnce) {
  env.set("HALVANE_BUNDLE_DIR", HALVANE_BUILD_DIR "/halvane.lv2");
  CheckPrefs();
  ASSERT_TRUE(set_data_in_registry_int("Latency", 512));
  env.unset("HALVANE_BUNDLE_DIR");
  std::string const file = settings_file_path();
  testing_support::wait_until_unchanged_for_a_while(file);
  ASSERT_NE(plugin(), nullptr);

  testing_support::access_counts accesses({file});
  ASSERT_TRUE(accesses.watching());
  {
    started_instance first(world, found, map);
    ASSERT_NE(first.instance, nullptr);
    EXPECT_TRUE(first.play());
    EXPECT_EQ(first.latency(), 512);
  }
  bool complete = false;
  auto const start = accesses.take(complete)[0];
  ASSERT_TRUE(complete);
  EXPECT_GT(start.opened, 10) << "the start looked for many values";
  EXPECT_EQ(start.read, 1) << "and read the file for one of them alone";

  std::string text = text_of(file);
  std::string const stored = ":Latency>512<";
  std::size_t const at = text.find(stored);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, stored.size(), ":Latency>256<");
  std::ofstream(file, std::ios::binary) << text;  // the same file, the same size
  started_instance next(world, found, map);
  ASSERT_NE(next.instance, nullptr);
  EXPECT_TRUE(next.play());
  EXPECT_EQ(next.latency(), 256) << "the changed file is read";
}

// A FIFO at the FFT wisdom file's name (here through a link), which no one writes to: a host's first instance in a process (the one
// whose plans read the wisdom file) starts and plays, and the FIFO is left as it is. The instance runs in a fresh
// process of this test program, watched with a generous bound; the watchdog tells an open that waited on the FIFO.
TEST_F(Lv2Start, AFifoAtTheFftWisdomFilesNameHoldsNothingUp) {
  // The fresh process: with the preferences folder it is given, start, play, and say how it went.
  if (char const* preferences = std::getenv("HALVANE_TEST_START_WITH_PREFERENCES")) {
    env.set("HALVANE_PREFERENCES_DIR", preferences);
    LilvPlugin const* p = plugin();
    if (!p) _exit(2);
    started_instance x(world, p, map);
    _exit(x.instance && x.play() ? 0 : 1);
  }
  std::string const folder = dir.path() + "/preferences/Quellwave/Halvane";
  std::filesystem::create_directories(folder);
  testing_support::special_files specials(dir.path(), ".x");
  ASSERT_TRUE(specials.made());
  // The name leads to the watched FIFO, which the watchdog can then open by its own name to release a waiting open.
  std::string const wisdom = folder + "/Halvane FFT wisdom";
  std::filesystem::create_symlink(specials.entries()[0].path, wisdom);

  env.set("HALVANE_TEST_START_WITH_PREFERENCES", dir.path() + "/preferences");
  ::testing::TestInfo const* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string const filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  char const* argv[] = {"/proc/self/exe", filter.c_str(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  int status = 0;
  auto const give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the instance neither started nor played in 5 minutes";
  }
  EXPECT_FALSE(specials.blocked()) << "an open of the FIFO waited for a writer";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(std::filesystem::is_symlink(wisdom) && std::filesystem::is_fifo(wisdom)) << "left as it is";
}

}  // namespace
