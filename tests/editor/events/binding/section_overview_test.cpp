// The display area's section overview on a bound editor view over a real parameters object: its copies switch
// their section and follow the section's own button, both ways.
#include <gtest/gtest.h>

#include "editor/events/binding/view_binding.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view_tree/view_tree.h"
#include "kits/gui/bitmap.h"
#include "platform/settings_store.h"
#include "tests/host/host_test_support.h"

namespace {

// A real parameters object and a real view are joined here, so a press on either kind of button
// travels through valueChanged into the stored parameter and back to the other button. The
// constructor body needs its order: settings, bitmap folder, binding and an initialized host all
// come before the view is built. The destructor body releases the view first, while the host and
// the other members it was built on still exist.
class section_overview : public ::testing::Test {
 protected:
  section_overview() {
    CheckPrefs();
    VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR);
    halvane_events::install_editor_binding();
    host.Initialize(&controller, &transport, nullptr);
    view = new RodaZavo_View(nullptr, &host, nullptr, nullptr);
  }
  ~section_overview() override {
    view->forget();
    set_editor_binding_factory(nullptr);
    VSTGUI::setBitmapResourceFolder("");
  }

  // The first control with the tag below the container.
  static VSTGUI::CControl* first(VSTGUI::CViewContainer const* in, long tag) {
    VSTGUI::CControl* found = nullptr;
    view_tree::for_each_control(in, tag, [&](VSTGUI::CControl* c) {
      if (!found) found = c;
    });
    return found;
  }
  // ASSERT_NE returns from the function it stands in, so this helper has to return void.
  void user_sets(VSTGUI::CControl* c, float value) {
    ASSERT_NE(c, nullptr);
    c->setValue(value);
    view->valueChanged(c);
  }
  float stored(char const* id) { return host.return_parameter_float_value(id); }

  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  host_test::recording_controller controller;
  host_test::fixed_transport transport;
  RodaZavo_Parameters host;
  RodaZavo_View* view = nullptr;
};

TEST_F(section_overview, copies_and_section_buttons_follow_each_other) {
  VSTGUI::CViewContainer const* overview = view->overview_container;
  ASSERT_NE(overview, nullptr);
  struct row {
    long copy;
    char const* id;
    int index;
    int page;  // main page holding the section's own button
  };
  row const table[] = {
      {416, "ir1_toggle", 7, page_ir1_edit},
      {419, "ir2_flt_master_toggle", 105, page_ir2_eq},
      {425, "ir1_ir2_chain", 284, page_mixer},
      {431, "ir2_delay_r_toggle", 322, page_delay},
  };
  for (row const& r : table) {
    SCOPED_TRACE(r.copy);
    VSTGUI::CControl* copy = first(overview, r.copy);
    // The section's own button carries the parameter index as its tag and is looked up in its main
    // page alone, which keeps the overview's controls out of the search.
    VSTGUI::CControl* own = first(view->main_pages[static_cast<size_t>(r.page)], r.index);
    ASSERT_NE(own, nullptr);
    float const before = stored(r.id);
    // The flip starts from the stored value, so a row works whatever the default is: 0 goes to 1
    // and back to 0, and any value above 0 goes to 0 first.
    float const flipped = before > 0.0f ? 0.0f : 1.0f;

    user_sets(copy, flipped);
    EXPECT_EQ(stored(r.id), flipped);
    EXPECT_EQ(own->getValue(), flipped);

    // The way back presses the other button, which tests the second direction and returns the
    // parameter to the value the row started from.
    user_sets(own, before);
    EXPECT_EQ(stored(r.id), before);
    EXPECT_EQ(copy->getValue(), before) << "the section's own button redraws its copy";
  }
  // The chain has two copies: one pressed, the other follows.
  user_sets(first(overview, 424), 1.0f);
  EXPECT_EQ(first(overview, 425)->getValue(), 1.0f);
}

TEST_F(section_overview, its_own_parameter_buttons_follow_a_host_change) {
  // These two overview buttons are found by the parameter index itself, unlike the copies above,
  // which have tags of their own.
  for (auto [id, index] : {std::pair{"master_stereo_mono", 5}, std::pair{"ir2_cross_channel", 78}}) {
    VSTGUI::CControl* button = first(view->overview_container, index);
    ASSERT_NE(button, nullptr) << id;
    float const flipped = button->getValue() > 0.0f ? 0.0f : 1.0f;
    // The value goes straight to the parameters object without passing through the view, so the
    // button is checked only after the redraw for its index.
    host.SetParameterNormalizedValue(id, flipped);
    view->redraw_parameter(index);  // the host's echo
    EXPECT_EQ(button->getValue(), flipped) << id;
  }
}

}  // namespace
