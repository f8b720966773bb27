// The editor as the plug-in's LV2 UI keeps the host's control ports on what plays: a program chosen in the
// editor reaches the host through write_function, port by port, and the host's ports moving to those values
// are no edits (an echo would write the master gain's lock blend into the program).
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
#include "tests/support/test_support.h"
#include "tests/support/virtual_display.h"

// Xlib's macros clash with GoogleTest's names, so it comes last.
#include <X11/Xlib.h>

namespace {

void record_write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, void const* data) {
  if (size == sizeof(float) && protocol == 0)
    (*static_cast<std::map<uint32_t, float>*>(controller))[port] = *static_cast<float const*>(data);
}

TEST(lv2_ui, a_program_chosen_in_the_editor_reaches_the_host_ports_without_an_echo) {
  testing_support::virtual_display server;
  if (!server.running()) GTEST_SKIP() << "no Xvfb";
  testing_support::temp_preferences preferences;
  CheckPrefs();
  testing_support::scoped_environment environment;
  environment.set("HALVANE_BUNDLE_DIR", std::string(HALVANE_TEST_RESOURCES_DIR) + "/../..");
  environment.set("DISPLAY", server.name());

  register_rodazavo_gui();
  static aax_lv2::front_config const config = halvane_front_config();
  LV2_Descriptor const* plugin_descriptor = aax_lv2::descriptor(config, 2);  // stereo
  ASSERT_NE(plugin_descriptor, nullptr);
  LV2_Handle plugin = plugin_descriptor->instantiate(plugin_descriptor, 48000.0, "", nullptr);
  ASSERT_NE(plugin, nullptr);
  aax_lv2::instance_view running;
  ASSERT_TRUE(aax_lv2::view_instance(plugin, running));
  aax_host::plugin_instance& instance = *running.instance;

  // The host's ports, on the values the plug-in starts with.
  std::vector<float> ports(running.layout.count(), 0.0f);
  std::vector<float> audio(4 * 64, 0.0f);
  for (std::size_t k = 0; k < running.controls.size(); ++k)
    ports[running.layout.first_control() + k] =
        float(instance.parameter_value(instance.parameters()[std::size_t(running.controls[k])].id));
  ports[running.layout.enabled()] = 1.0f;
  for (uint32_t p = 0; p < running.layout.count(); ++p)
    if (p != running.layout.control() && p != running.layout.notify())
      plugin_descriptor->connect_port(plugin, p, p < 4 ? &audio[64 * p] : &ports[p]);
  auto port_of = [&](char const* id) {
    for (std::size_t k = 0; k < running.controls.size(); ++k)
      if (instance.parameters()[std::size_t(running.controls[k])].id == id)
        return running.layout.first_control() + uint32_t(k);
    ADD_FAILURE() << id;
    return 0u;
  };
  auto run_and_settle = [&] {
    plugin_descriptor->run(plugin, 64);
    ASSERT_TRUE(instance.wait_until(&halvane_plugin_settled, 30000));
  };
  plugin_descriptor->activate(plugin);
  // The host half locks the master gain, sets it and the IR1 width on program 0.
  ports[port_of("master_gain_lock_status")] = 0.5f;
  ports[port_of("master_gain")] = 0.8f;
  ports[port_of("ir1_width")] = 0.3f;
  run_and_settle();

  Display* user = XOpenDisplay(server.name());
  ASSERT_NE(user, nullptr);
  Window const host_window = XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 700, 760, 0, 0, 0);
  XMapWindow(user, host_window);
  XSync(user, False);
  std::map<uint32_t, float> writes;
  LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(host_window)};
  LV2_Feature access{LV2_INSTANCE_ACCESS_URI, plugin};
  LV2_Feature const* features[] = {&parent, &access, nullptr};
  LV2UI_Descriptor const* ui_descriptor = aax_lv2::ui_descriptor(kEffectID_RodaZavo, 0);
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle ui = ui_descriptor->instantiate(ui_descriptor, "", "", &record_write, &writes, &widget, features);
  ASSERT_NE(ui, nullptr);
  auto const* idle = static_cast<LV2UI_Idle_Interface const*>(ui_descriptor->extension_data(LV2_UI__idleInterface));
  for (int i = 0; i < 5; ++i) idle->idle(ui);
  EXPECT_TRUE(writes.empty()) << "the host's ports agree with the plug-in";

  // Program 2 chosen in the editor: every port whose value changed is written, with the plug-in's value.
  int32_t const program = 2;
  instance.with_parameters([&](AAX_IEffectParameters& p) { return p.SetCustomData(block_program_index, 4, &program); });
  idle->idle(ui);
  std::size_t changed = 0;
  for (std::size_t k = 0; k < running.controls.size(); ++k) {
    uint32_t const port = running.layout.first_control() + uint32_t(k);
    float const plays = float(instance.parameter_value(instance.parameters()[std::size_t(running.controls[k])].id));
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
  std::vector<unsigned char> const bank = instance.save_chunk();
  for (auto const& [port, value] : writes) ports[port] = value;
  run_and_settle();
  EXPECT_EQ(instance.save_chunk(), bank) << "the ports' moves were taken for edits";

  ui_descriptor->cleanup(ui);
  plugin_descriptor->cleanup(plugin);
  XDestroyWindow(user, host_window);
  XCloseDisplay(user);
}

}  // namespace
