// The editor as the plug-in's LV2 X11 UI under a virtual X server: opened through the UI descriptor in a
// window of the test's own (the host double), with the running plug-in reached through instance-access. A
// synthetic click on a parameter button reaches the host as a gesture and a control-port write, the window
// shows the editor, and the host is asked for every size the editor takes as its lower pane opens and closes.
#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/events/binding/view_binding.h"
#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view/editor_binding.h"
#include "editor/shell/view/rodazavo_gui.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view_tree/view_tree.h"
#include "host/lv2/front_config.h"
#include "host/lv2/plugin_settled.h"
#include "host/parameter_table.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/lv2/lv2_plugin.h"
#include "kits/aax/lv2/ui/lv2_ui.h"
#include "kits/gui/option_menu.h"
#include "platform/settings_store.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_display.h"

// Xlib's macros clash with GoogleTest's names, so it comes last.
#include <X11/Xutil.h>

namespace {

// What the host double hears from the UI.
struct host_record {
  std::vector<std::pair<uint32_t, float>> writes;  // port, value
  std::vector<std::pair<uint32_t, bool>> touches;  // port, grabbed
  std::vector<std::pair<int, int>> sizes;          // width, height asked for
};

void write_function(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, void const* data) {
  if (size != sizeof(float) || protocol != 0) return;
  static_cast<host_record*>(controller)->writes.emplace_back(port, *static_cast<float const*>(data));
}

void touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
  static_cast<host_record*>(handle)->touches.emplace_back(port, grabbed);
}

int resize(LV2UI_Feature_Handle handle, int width, int height) {
  static_cast<host_record*>(handle)->sizes.emplace_back(width, height);
  return 0;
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

// A running stereo plug-in, a host window under a virtual display, and the UI descriptor to open in it.
class lv2_ui_host : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "no Xvfb";
    CheckPrefs();
    environment.set("HALVANE_BUNDLE_DIR", std::string(HALVANE_TEST_RESOURCES_DIR) + "/../..");
    environment.set("DISPLAY", server.name());
    register_rodazavo_gui();
    halvane_events::install_editor_binding();  // the pages and their dispatch, as the shipped plug-in has them
    static aax_lv2::front_config const config = halvane_front_config();
    plugin_descriptor = aax_lv2::descriptor(config, 2);  // stereo
    ASSERT_NE(plugin_descriptor, nullptr);
    plugin = plugin_descriptor->instantiate(plugin_descriptor, 48000.0, "", nullptr);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(aax_lv2::view_instance(plugin, running));
    user = XOpenDisplay(server.name());
    ASSERT_NE(user, nullptr);
    host_window = XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 700, 760, 0, 0, 0);
    XMapWindow(user, host_window);
    XSync(user, False);
    parent.data = reinterpret_cast<void*>(host_window);
    access.data = plugin;
    ui_descriptor = aax_lv2::ui_descriptor(kEffectID_RodaZavo, 0);
    ASSERT_NE(ui_descriptor, nullptr);
    idle = static_cast<LV2UI_Idle_Interface const*>(ui_descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);
  }

  void TearDown() override {
    if (ui) ui_descriptor->cleanup(ui);
    if (plugin) plugin_descriptor->cleanup(plugin);
    if (user) {
      XDestroyWindow(user, host_window);
      XCloseDisplay(user);
    }
    set_editor_binding_factory(nullptr);
  }

  // The UI with the parent window, instance-access and the given further features.
  LV2UI_Handle open(std::vector<LV2_Feature const*> features) {
    features.insert(features.begin(), {&parent, &access});
    features.push_back(nullptr);
    return ui = ui_descriptor->instantiate(ui_descriptor, "", "", &write_function, &record, &widget, features.data());
  }

  // Runs the host's idle calls until `done` holds.
  bool pump_until(std::function<bool()> const& done) {
    return testing_support::wait_until([&] {
      idle->idle(ui);
      return done();
    });
  }

  std::pair<int, int> editor_window_size() const {
    XWindowAttributes a{};
    XGetWindowAttributes(user, Window(reinterpret_cast<uintptr_t>(widget)), &a);
    return {a.width, a.height};
  }

  testing_support::virtual_display server;
  testing_support::temp_preferences preferences;
  testing_support::scoped_environment environment;
  LV2_Descriptor const* plugin_descriptor = nullptr;
  LV2_Handle plugin = nullptr;
  aax_lv2::instance_view running;
  Display* user = nullptr;
  Window host_window = 0;
  LV2UI_Descriptor const* ui_descriptor = nullptr;
  LV2UI_Idle_Interface const* idle = nullptr;
  host_record record;
  LV2_Feature parent{LV2_UI__parent, nullptr};
  LV2_Feature access{LV2_INSTANCE_ACCESS_URI, nullptr};
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle ui = nullptr;
};

TEST_F(lv2_ui_host, a_click_in_the_host_window_changes_the_parameter_and_the_window_shows_the_editor) {
  EXPECT_EQ(aax_lv2::ui_descriptor(kEffectID_RodaZavo, 1), nullptr);
  LV2_Feature const* no_access[] = {&parent, nullptr};
  EXPECT_EQ(ui_descriptor->instantiate(ui_descriptor, "", "", &write_function, &record, &widget, no_access), nullptr);

  LV2UI_Touch touch_feature{&record, &touch};
  LV2_Feature touching{LV2_UI__touch, &touch_feature};
  ASSERT_NE(open({&touching}), nullptr);
  ASSERT_NE(widget, nullptr);

  // A parameter button in the open editor (ir1_flt_master_toggle), bound as the page builders bind theirs.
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

  Window const editor_window = Window(reinterpret_cast<uintptr_t>(widget));
  ASSERT_TRUE(pump_until([&] {
    XWindowAttributes a{};
    XGetWindowAttributes(user, editor_window, &a);
    return a.map_state == IsViewable;
  }));
  send_click(user, editor_window, 40, 440);
  ASSERT_TRUE(pump_until([&] { return !record.writes.empty() && record.touches.size() >= 2; }));
  EXPECT_EQ(record.writes.back(), std::make_pair(port, 1.0f));
  EXPECT_EQ(record.touches.front(), std::make_pair(port, true));
  EXPECT_EQ(record.touches.back(), std::make_pair(port, false));
  EXPECT_NEAR(running.instance->parameter_value(id), 1.0, 1e-6);

  // The editor's pictures and text, not a blank window, once it has painted.
  EXPECT_TRUE(pump_until([&] {
    XImage* image = XGetImage(user, editor_window, 0, 0, 600, 400, AllPlanes, ZPixmap);
    if (!image) return false;
    std::vector<unsigned long> colours;
    for (int y = 0; y < 400; y += 7)
      for (int x = 0; x < 600; x += 7) {
        unsigned long const p = XGetPixel(image, x, y);
        if (std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
      }
    XDestroyImage(image);
    return colours.size() > 8u;
  }));
}

// The lower pane opened with the editor's own button and closed from the browser menu: the host is asked for
// the editor's size when the UI opens and again at each change, and the editor's window has that size.
TEST_F(lv2_ui_host, the_host_is_asked_for_every_size_the_editor_takes) {
  LV2UI_Resize resize_feature{&record, &resize};
  LV2_Feature resizing{LV2_UI__resize, &resize_feature};
  ASSERT_NE(open({&resizing}), nullptr);
  std::pair<int, int> const collapsed{622, 421}, full{622, 735};
  EXPECT_EQ(record.sizes, (std::vector<std::pair<int, int>>{collapsed}));  // "HideLowerPane" is 1 at first

  Window const editor_window = Window(reinterpret_cast<uintptr_t>(widget));
  ASSERT_TRUE(pump_until([&] {
    XWindowAttributes a{};
    XGetWindowAttributes(user, editor_window, &a);
    return a.map_state == IsViewable;
  }));
  send_click(user, editor_window, 311, 411);  // the show-lower-pane button under the main pages
  ASSERT_TRUE(pump_until([&] { return record.sizes.size() >= 2 && editor_window_size() == full; }));
  EXPECT_EQ(record.sizes.back(), full);

  running.instance->with_parameters([&](AAX_IEffectParameters&) {
    RodaZavo_View* view = dynamic_cast<RodaZavo_GUI*>(running.instance->gui())->view();
    VSTGUI::COptionMenu* menu = nullptr;
    view_tree::for_each_control(view, 853, [&](VSTGUI::CControl* c) {
      if (!menu) menu = dynamic_cast<VSTGUI::COptionMenu*>(c);
    });
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->chooseEntry(12));  // "Hide Browser"
  });
  ASSERT_TRUE(pump_until([&] { return record.sizes.size() >= 3 && editor_window_size() == collapsed; }));
  EXPECT_EQ(record.sizes, (std::vector<std::pair<int, int>>{collapsed, full, collapsed}));

  for (int i = 0; i < 5; ++i) idle->idle(ui);
  EXPECT_EQ(record.sizes.size(), 3u) << "an unchanged size is not asked for again";
}

}  // namespace
