// The editor opened by the host core: the view's gestures reach the host, and closing the window mid-gesture
// releases the parameter.
#include <gtest/gtest.h>

#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view/rodazavo_gui.h"
#include "editor/shell/view/rodazavo_view.h"
#include "host/parameter_table.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/gui/bitmap.h"
#include "platform/settings_store.h"
#include "tests/support/test_support.h"

namespace {

aax_host::effect_description const& described_effect() {
  static auto const described = aax_host::describe(&GetEffectDescriptions);
  return described.collection->effects().front();
}

TEST(editor_in_host, closing_mid_gesture_releases_the_touched_parameter) {
  testing_support::temp_preferences preferences;
  CheckPrefs();
  VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR);
  register_rodazavo_gui();
  aax_host::instance_options options;
  options.start_timer = false;
  aax_host::plugin_instance plugin(described_effect(), options);
  std::vector<std::pair<std::string, bool>> gestures;
  plugin.set_gesture_listener([&](std::string const& id, bool touched) { gestures.emplace_back(id, touched); });

  int window = 0;
  ASSERT_TRUE(plugin.set_editor_window(&window));
  auto* gui = dynamic_cast<RodaZavo_GUI*>(plugin.gui());
  ASSERT_NE(gui, nullptr);
  RodaZavo_View* view = gui->view();
  ASSERT_NE(view, nullptr);

  auto* knob = new CAnimKnob_aax_ext(VSTGUI::CRect(20, 420, 60, 460), view, 1, 65, 40, nullptr);
  view->addView(knob);
  view->set_all_mViewContainer_mParamID();
  ASSERT_NE(knob->GetParamID(), nullptr);
  std::string const id = knob->GetParamID();

  VSTGUI::CPoint p(40, 440);
  plugin.tick();
  view->onMouseDown(p, VSTGUI::kLButton);
  EXPECT_EQ(gestures, (std::vector<std::pair<std::string, bool>>{{id, true}}));

  plugin.set_editor_window(nullptr);  // the view goes before the button is released
  EXPECT_EQ(gestures, (std::vector<std::pair<std::string, bool>>{{id, true}, {id, false}}));
  VSTGUI::setBitmapResourceFolder("");
}

TEST(editor_in_host, host_changes_reach_the_open_view) {
  testing_support::temp_preferences preferences;
  CheckPrefs();
  register_rodazavo_gui();
  aax_host::instance_options options;
  options.start_timer = false;
  aax_host::plugin_instance plugin(described_effect(), options);
  int window = 0;
  ASSERT_TRUE(plugin.set_editor_window(&window));
  RodaZavo_View* view = dynamic_cast<RodaZavo_GUI*>(plugin.gui())->view();
  auto* knob = new CAnimKnob_aax_ext(VSTGUI::CRect(20, 420, 60, 460), view, 1, 65, 40, nullptr);
  view->addView(knob);
  char const* id = parameter_at_index(1)->id;
  ASSERT_EQ(plugin.set_parameter(id, 0.75), AAX_SUCCESS);
  EXPECT_FLOAT_EQ(knob->getValue(), view->get_parameter(1));
  EXPECT_NEAR(knob->getValue(), 0.75f, 1e-6f);
  plugin.set_editor_window(nullptr);
  EXPECT_EQ(plugin.set_parameter(id, 0.25), AAX_SUCCESS);  // no view: nothing to redraw, nothing breaks
}

}  // namespace
