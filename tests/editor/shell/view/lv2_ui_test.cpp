// The editor as the plug-in's LV2 X11 UI under a virtual X server: opened through the UI descriptor in a
// window of the test's own, with the running plug-in reached through instance-access. A synthetic click on a
// parameter button reaches the host as a gesture and a control-port write, and the window shows the editor.
#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view/rodazavo_gui.h"
#include "editor/shell/view/rodazavo_view.h"
#include "host/lv2/file_properties.h"
#include "host/lv2/plugin_settled.h"
#include "host/parameter_table.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/lv2/lv2_plugin.h"
#include "kits/aax/lv2/ui/lv2_ui.h"
#include "platform/settings_store.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_display.h"

// Xlib's macros clash with GoogleTest's names, so it comes last.
#include <X11/Xutil.h>

namespace {

struct host_record {
  std::vector<std::pair<uint32_t, float>> writes;   // port, value
  std::vector<std::pair<uint32_t, bool>> touches;   // port, grabbed
};

void write_function(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, void const* data) {
  if (size != sizeof(float) || protocol != 0) return;
  static_cast<host_record*>(controller)->writes.emplace_back(port, *static_cast<float const*>(data));
}

void touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
  static_cast<host_record*>(handle)->touches.emplace_back(port, grabbed);
}

void send_click(Display* d, Window w, int x, int y) {
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d;
    e.xbutton.window = w;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = 1;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.same_screen = True;
    XSendEvent(d, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XFlush(d);
}

TEST(lv2_ui, a_click_in_the_host_window_changes_the_parameter_and_the_window_shows_the_editor) {
  testing_support::virtual_display server;
  if (!server.running()) GTEST_SKIP() << "no Xvfb";
  testing_support::temp_preferences preferences;
  CheckPrefs();
  testing_support::scoped_environment environment;
  environment.set("HALVANE_BUNDLE_DIR", std::string(HALVANE_TEST_RESOURCES_DIR) + "/../..");
  environment.set("DISPLAY", server.name());

  register_rodazavo_gui();
  static aax_lv2::front_config const config{&GetEffectDescriptions, &halvane_plugin_settled, 30000,
                                            halvane_file_properties, 4};
  LV2_Descriptor const* plugin_descriptor = aax_lv2::descriptor(config, 2);  // stereo
  ASSERT_NE(plugin_descriptor, nullptr);
  LV2_Handle plugin = plugin_descriptor->instantiate(plugin_descriptor, 48000.0, "", nullptr);
  ASSERT_NE(plugin, nullptr);

  Display* user = XOpenDisplay(server.name());
  ASSERT_NE(user, nullptr);
  Window const host_window = XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 700, 760, 0, 0, 0);
  XMapWindow(user, host_window);
  XSync(user, False);

  host_record record;
  LV2UI_Touch touch_feature{&record, &touch};
  LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(host_window)};
  LV2_Feature access{LV2_INSTANCE_ACCESS_URI, plugin};
  LV2_Feature touching{LV2_UI__touch, &touch_feature};
  LV2_Feature const* features[] = {&parent, &access, &touching, nullptr};
  LV2UI_Descriptor const* ui_descriptor = aax_lv2::ui_descriptor(kEffectID_RodaZavo, 0);
  ASSERT_NE(ui_descriptor, nullptr);
  EXPECT_EQ(aax_lv2::ui_descriptor(kEffectID_RodaZavo, 1), nullptr);
  auto const* idle = static_cast<LV2UI_Idle_Interface const*>(ui_descriptor->extension_data(LV2_UI__idleInterface));
  ASSERT_NE(idle, nullptr);

  LV2_Feature const* no_access[] = {&parent, nullptr};
  LV2UI_Widget widget = nullptr;
  EXPECT_EQ(ui_descriptor->instantiate(ui_descriptor, "", "", &write_function, &record, &widget, no_access), nullptr);

  LV2UI_Handle ui = ui_descriptor->instantiate(ui_descriptor, "", "", &write_function, &record, &widget, features);
  ASSERT_NE(ui, nullptr);
  ASSERT_NE(widget, nullptr);

  // A parameter button in the open editor (ir1_flt_master_toggle), bound as the page builders bind theirs.
  aax_lv2::instance_view running;
  ASSERT_TRUE(aax_lv2::view_instance(plugin, running));
  int const index = 79;
  COnOffButton_aax_ext* button = nullptr;
  running.instance->with_parameters([&](AAX_IEffectParameters&) {
    RodaZavo_View* view = dynamic_cast<RodaZavo_GUI*>(running.instance->gui())->view();
    button = new COnOffButton_aax_ext(VSTGUI::CRect(20, 420, 60, 460), view, index, nullptr);
    view->addView(button);
    view->set_all_mViewContainer_mParamID();
  });
  std::string const id = parameter_at_index(index)->id;
  uint32_t port = 0;
  for (std::size_t k = 0; k < running.controls.size(); ++k)
    if (running.controls[k] == running.instance->parameter_index(id)) port = running.layout.first_control() + uint32_t(k);
  ASSERT_NE(port, 0u);

  auto pump_until = [&](std::function<bool()> const& done) {
    for (int i = 0; i < 200; ++i) {
      idle->idle(ui);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  Window const editor_window = Window(reinterpret_cast<uintptr_t>(widget));
  pump_until([] { return false; });  // let the window map and paint
  send_click(user, editor_window, 40, 440);
  ASSERT_TRUE(pump_until([&] { return !record.writes.empty() && record.touches.size() >= 2; }));
  EXPECT_EQ(record.writes.back(), std::make_pair(port, 1.0f));
  EXPECT_EQ(record.touches.front(), std::make_pair(port, true));
  EXPECT_EQ(record.touches.back(), std::make_pair(port, false));
  EXPECT_NEAR(running.instance->parameter_value(id), 1.0, 1e-6);

  XImage* image = XGetImage(user, editor_window, 0, 0, 600, 400, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  std::vector<unsigned long> colours;
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 600; x += 7) {
      unsigned long const p = XGetPixel(image, x, y);
      if (std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
    }
  XDestroyImage(image);
  EXPECT_GT(colours.size(), 8u);  // the editor's pictures and text, not a blank window

  ui_descriptor->cleanup(ui);
  plugin_descriptor->cleanup(plugin);
  XDestroyWindow(user, host_window);
  XCloseDisplay(user);
}

}  // namespace
