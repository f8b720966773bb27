// The editor opened by the host core, with its pages bound as the plug-in binds them: the view's gestures reach
// the host, closing the window mid-gesture releases the parameter, and host changes move the page's knob.
#include <gtest/gtest.h>

#include "editor/events/binding/view_binding.h"
#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view/rodazavo_gui.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view_tree/view_tree.h"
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

// The knob a page built for a parameter.
CAnimKnob_aax_ext* knob_of(RodaZavo_View& view, int index) {
  CAnimKnob_aax_ext* found = nullptr;
  view_tree::for_each_control(&view, index, [&](VSTGUI::CControl* c) {
    if (!found) found = dynamic_cast<CAnimKnob_aax_ext*>(c);
  });
  return found;
}

// The host core with the editor's pages bound, as the plug-in's shared object sets it up.
struct bound_editor {
  bound_editor() {
    CheckPrefs();
    VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR);
    register_rodazavo_gui();
    halvane_events::install_editor_binding();
  }
  ~bound_editor() {
    set_editor_binding_factory(nullptr);
    VSTGUI::setBitmapResourceFolder("");
  }
  testing_support::temp_preferences preferences;
};

TEST(editor_in_host, closing_mid_gesture_releases_the_touched_parameter) {
  bound_editor editor;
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

  CAnimKnob_aax_ext* knob = knob_of(*view, 9);  // IR1 width, on the first page, which shows
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(knob->GetParamID(), nullptr);
  std::string const id = knob->GetParamID();

  VSTGUI::CRect const& size = knob->getViewSize();
  VSTGUI::CPoint p = knob->localToFrame(VSTGUI::CPoint((size.left + size.right) / 2, (size.top + size.bottom) / 2));
  plugin.tick();
  view->onMouseDown(p, VSTGUI::kLButton);
  EXPECT_EQ(gestures, (std::vector<std::pair<std::string, bool>>{{id, true}}));

  plugin.set_editor_window(nullptr);  // the view goes before the button is released
  EXPECT_EQ(gestures, (std::vector<std::pair<std::string, bool>>{{id, true}, {id, false}}));
}

TEST(editor_in_host, host_changes_reach_the_open_view) {
  bound_editor editor;
  aax_host::instance_options options;
  options.start_timer = false;
  aax_host::plugin_instance plugin(described_effect(), options);
  int window = 0;
  ASSERT_TRUE(plugin.set_editor_window(&window));
  RodaZavo_View* view = dynamic_cast<RodaZavo_GUI*>(plugin.gui())->view();
  CAnimKnob_aax_ext* knob = knob_of(*view, 1);
  ASSERT_NE(knob, nullptr);
  char const* id = parameter_at_index(1)->id;
  ASSERT_EQ(plugin.set_parameter(id, 0.75), AAX_SUCCESS);
  EXPECT_FLOAT_EQ(knob->getValue(), view->get_parameter(1));
  EXPECT_NEAR(knob->getValue(), 0.75f, 1e-6f);
  plugin.set_editor_window(nullptr);
  EXPECT_EQ(plugin.set_parameter(id, 0.25), AAX_SUCCESS);  // no view: nothing to redraw, nothing breaks
}

// The values of every control a view built for a parameter, in building order.
std::vector<float> drawn(RodaZavo_View& view, int index) {
  std::vector<float> values;
  view_tree::for_each_control(&view, index, [&](VSTGUI::CControl* c) { values.push_back(c->getValue()); });
  return values;
}

// A change the host makes while the editor is open is drawn at once as a view opened afterwards draws it, on the
// pages not showing too: the SplitMod switches and knobs and the mix law as much as a Reverse switch.
TEST(editor_in_host, open_view_draws_host_changes_as_a_new_view_does) {
  struct change {
    int index;
    float value;
  };
  bound_editor editor;
  aax_host::instance_options options;
  options.start_timer = false;
  aax_host::plugin_instance plugin(described_effect(), options);
  int window = 0;
  for (change c : {change{19, 0.3f},     // IR1 Reverse, on above 0
                   change{347, 0.3f},    // IR1 SplitMod head section switch, on above 0
                   change{357, 1.0f},    // IR2 SplitMod tail section switch
                   change{348, 0.9f},    // IR1 SplitMod head section rate
                   change{346, 0.7f},    // IR1 split point
                   change{345, 0.0f}}) {  // the mix law menu
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(plugin.set_editor_window(&window));
    RodaZavo_View* view = dynamic_cast<RodaZavo_GUI*>(plugin.gui())->view();
    std::vector<float> const before = drawn(*view, c.index);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(plugin.set_parameter(parameter_at_index(c.index)->id, c.value), AAX_SUCCESS);
    std::vector<float> const open = drawn(*view, c.index);

    plugin.set_editor_window(nullptr);
    ASSERT_TRUE(plugin.set_editor_window(&window));
    std::vector<float> const reopened = drawn(*dynamic_cast<RodaZavo_GUI*>(plugin.gui())->view(), c.index);
    EXPECT_NE(reopened, before);  // the change is one a page shows
    EXPECT_EQ(open, reopened);
    plugin.set_editor_window(nullptr);
  }
}

}  // namespace
