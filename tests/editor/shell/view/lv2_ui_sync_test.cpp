// The editor as the plug-in's LV2 UI keeps the host's control ports on what plays: a program chosen in the
// editor, or a topology that a file chosen by the host sets, reaches the host through write_function, port by
// port, and the host's ports moving to those values are no edits (an echo would write the master gain's lock
// blend into the program).
#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "editor/shell/view/rodazavo_gui.h"
#include "host/lv2/front_config.h"
#include "host/lv2/plugin_settled.h"
#include "host/rodazavo_describe.h"
#include "host/rodazavo_parameters.h"
#include "kits/aax/lv2/lv2_plugin.h"
#include "kits/aax/lv2/ui/lv2_ui.h"
#include "platform/settings_store.h"
#include "tests/engine/tir_test_support.h"
#include "tests/host/lv2/file_choices.h"
#include "tests/host/lv2/urid_map.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wav_files.h"

// Xlib's macros clash with GoogleTest's names, so it comes last.
#include <X11/Xlib.h>

namespace {

void record_write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, void const* data) {
  if (size == sizeof(float) && protocol == 0)
    (*static_cast<std::map<uint32_t, float>*>(controller))[port] = *static_cast<float const*>(data);
}

// The stereo plug-in run by a host that keeps its control ports, and its editor opened in the host's window; the
// ports start on the values the plug-in starts with, and what the editor writes to them is kept in `writes`.
class lv2_ui_sync : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "no Xvfb";
    CheckPrefs();
    environment.set("HALVANE_BUNDLE_DIR", std::string(HALVANE_TEST_RESOURCES_DIR) + "/../..");
    environment.set("DISPLAY", server.name());
    register_rodazavo_gui();
    static aax_lv2::front_config const config = halvane_front_config();
    plugin_descriptor = aax_lv2::descriptor(config, 2);  // stereo
    ASSERT_NE(plugin_descriptor, nullptr);
    LV2_Feature const* features[] = {&map.feature, nullptr};
    plugin = plugin_descriptor->instantiate(plugin_descriptor, 48000.0, "", features);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(aax_lv2::view_instance(plugin, running));
    aax_host::plugin_instance& instance = *running.instance;
    ports.assign(running.layout.count(), 0.0f);
    for (std::size_t k = 0; k < running.controls.size(); ++k)
      ports[running.layout.first_control() + k] =
          float(instance.parameter_value(instance.parameters()[std::size_t(running.controls[k])].id));
    ports[running.layout.enabled()] = 1.0f;
    choose_file(nullptr, "");
    for (uint32_t p = 0; p < running.layout.count(); ++p)
      plugin_descriptor->connect_port(plugin, p,
                                      p == running.layout.control()  ? static_cast<void*>(control.data())
                                      : p == running.layout.notify() ? static_cast<void*>(notify.data())
                                      : p < 4                        ? static_cast<void*>(&audio[64 * p])
                                                                     : static_cast<void*>(&ports[p]));
    plugin_descriptor->activate(plugin);
  }
  void TearDown() override {
    close_editor();
    if (plugin) plugin_descriptor->cleanup(plugin);
    if (user) {
      XDestroyWindow(user, host_window);
      XCloseDisplay(user);
    }
  }

  aax_host::plugin_instance& instance() { return *running.instance; }
  uint32_t port_of(char const* id) {
    for (std::size_t k = 0; k < running.controls.size(); ++k)
      if (instance().parameters()[std::size_t(running.controls[k])].id == id)
        return running.layout.first_control() + uint32_t(k);
    ADD_FAILURE() << id;
    return 0u;
  }
  // A block, then the plug-in takes in everything.
  void run_and_settle() {
    plugin_descriptor->run(plugin, 64);
    choose_file(nullptr, "");
    ASSERT_TRUE(instance().wait_until(&halvane_plugin_settled, 30000));
  }
  // The host's patch:Set of a file property for the next block; none for a null key.
  void choose_file(char const* key, std::string const& path) {
    std::vector<std::pair<std::string, std::string>> files;
    if (key) files.emplace_back(std::string("urn:com.quellwave.halvane:") + key, path);
    forge_file_choices(control.data(), control.size() * 8, map, files);
    reinterpret_cast<LV2_Atom*>(notify.data())->size = uint32_t(notify.size() * 8 - sizeof(LV2_Atom));
  }
  void open_editor() {
    if (!user) {
      user = XOpenDisplay(server.name());
      ASSERT_NE(user, nullptr);
      host_window = XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 700, 760, 0, 0, 0);
      XMapWindow(user, host_window);
      XSync(user, False);
    }
    LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(host_window)};
    LV2_Feature access{LV2_INSTANCE_ACCESS_URI, plugin};
    LV2_Feature const* features[] = {&parent, &access, nullptr};
    ui_descriptor = aax_lv2::ui_descriptor(kEffectID_RodaZavo, 0);
    LV2UI_Widget widget = nullptr;
    ui = ui_descriptor->instantiate(ui_descriptor, "", "", &record_write, &writes, &widget, features);
    ASSERT_NE(ui, nullptr);
    idle = static_cast<LV2UI_Idle_Interface const*>(ui_descriptor->extension_data(LV2_UI__idleInterface));
  }
  void close_editor() {
    if (ui) ui_descriptor->cleanup(ui);
    ui = nullptr;
  }
  // The host takes what the editor wrote into its ports.
  void take_writes() {
    for (auto const& [port, value] : writes) ports[port] = value;
  }

  testing_support::virtual_display server;
  testing_support::temp_preferences preferences;
  testing_support::scoped_environment environment;
  testing_support::temp_folder files;
  urid_map map;
  LV2_Descriptor const* plugin_descriptor = nullptr;
  LV2_Handle plugin = nullptr;
  aax_lv2::instance_view running;
  std::vector<float> ports;
  std::vector<float> audio = std::vector<float>(4 * 64, 0.0f);
  std::vector<uint64_t> control = std::vector<uint64_t>(256, 0);
  std::vector<uint64_t> notify = std::vector<uint64_t>(256, 0);
  Display* user = nullptr;
  Window host_window = 0;
  LV2UI_Descriptor const* ui_descriptor = nullptr;
  LV2UI_Handle ui = nullptr;
  LV2UI_Idle_Interface const* idle = nullptr;
  std::map<uint32_t, float> writes;
};

TEST_F(lv2_ui_sync, a_program_chosen_in_the_editor_reaches_the_host_ports_without_an_echo) {
  // The host half locks the master gain, sets it and the IR1 width on program 0.
  ports[port_of("master_gain_lock_status")] = 0.5f;
  ports[port_of("master_gain")] = 0.8f;
  ports[port_of("ir1_width")] = 0.3f;
  run_and_settle();

  open_editor();
  for (int i = 0; i < 5; ++i) idle->idle(ui);
  EXPECT_TRUE(writes.empty()) << "the host's ports agree with the plug-in";

  // Program 2 chosen in the editor: every port whose value changed is written, with the plug-in's value.
  int32_t const program = 2;
  instance().with_parameters([&](AAX_IEffectParameters& p) { return p.SetCustomData(block_program_index, 4, &program); });
  idle->idle(ui);
  std::size_t changed = 0;
  for (std::size_t k = 0; k < running.controls.size(); ++k) {
    uint32_t const port = running.layout.first_control() + uint32_t(k);
    float const plays = float(instance().parameter_value(instance().parameters()[std::size_t(running.controls[k])].id));
    if (plays == ports[port]) {
      EXPECT_EQ(writes.count(port), 0u) << port;
      continue;
    }
    ++changed;
    ASSERT_EQ(writes.count(port), 1u) << port;
    EXPECT_EQ(writes[port], plays) << port;
  }
  EXPECT_GE(changed, 3u);
  for (char const* id : {"ir1_width", "master_gain", "automated_prog_num_sel"})
    EXPECT_EQ(writes.count(port_of(id)), 1u) << id;

  // The host takes the writes into its ports; the plug-in's bank is what it was.
  std::vector<unsigned char> const bank = instance().save_chunk();
  take_writes();
  run_and_settle();
  EXPECT_EQ(instance().save_chunk(), bank) << "the ports' moves were taken for edits";
}

// A file chosen through the host's file parameter sets its slot's topology for its kind. With the editor open the
// host's topology port is written to follow (a stacked set, then an ordinary file), and its moves there are no
// edits.
TEST_F(lv2_ui_sync, the_topology_a_host_chosen_file_sets_reaches_the_host_port_while_the_editor_is_open) {
  std::string const stacked = files.path() + "/set.tir", plain = files.path() + "/room.wav";
  tir_testing::write_file(stacked, tir_testing::tir_image({}));
  testing_support::write_wav(plain, {testing_support::noise(2000, 7)}, 48000);
  uint32_t const topology = port_of("ir1_topology");
  ASSERT_EQ(ports[topology], 0.0f);
  run_and_settle();
  open_editor();
  idle->idle(ui);
  ASSERT_TRUE(writes.empty());

  struct choice {
    std::string file;
    float topology;
  } const choices[] = {{stacked, 1.0f}, {plain, 0.0f}};
  for (choice const& c : choices) {
    SCOPED_TRACE(c.file);
    choose_file("ir1_file_a", c.file);
    run_and_settle();
    idle->idle(ui);
    EXPECT_EQ(float(instance().parameter_value("ir1_topology")), c.topology);
    ASSERT_EQ(writes.count(topology), 1u);
    EXPECT_EQ(writes[topology], c.topology);
    std::vector<unsigned char> const bank = instance().save_chunk();
    take_writes();
    writes.clear();
    run_and_settle();
    EXPECT_EQ(instance().save_chunk(), bank) << "the port's move was taken for an edit";
  }

}

}  // namespace
