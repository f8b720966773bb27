// The editor view with the binding installed: its pages come from the page builders and its events reach
// the parameters object through the dispatch.
#include "editor/events/binding/view_binding.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <string>

#include "editor/shell/view_tree/view_tree.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/editor/shell/view/view_fixture.h"

namespace {

class bound_view : public view_test {
 protected:
  bound_view() { halvane_events::install_editor_binding(); }
  ~bound_view() override { set_editor_binding_factory(nullptr); }

  template <class T = VSTGUI::CControl>
  static T* first_with_tag(RodaZavo_View& view, long tag) {
    T* found = nullptr;
    view_tree::for_each_control(&view, tag, [&](VSTGUI::CControl* c) {
      if (!found) found = dynamic_cast<T*>(c);
    });
    return found;
  }
};

TEST_F(bound_view, pages_come_from_the_builders) {
  auto view = open();
  ASSERT_NE(view->binding, nullptr);
  ASSERT_NE(view->main_pages[page_ir1_edit], nullptr);
  EXPECT_EQ(view->main_pages[page_ir1_edit]->getNbViews(), 37 + 1);  // its rows and the IR type tab view
  EXPECT_NE(view->top_tab_view, nullptr);
  EXPECT_NE(view->filename_labels[1], nullptr);
  EXPECT_EQ(view->getViewSize().height(), 421) << "the lower pane starts hidden";
}

TEST_F(bound_view, a_topology_choice_and_an_unload_reach_the_parameters_object) {
  auto view = open();
  auto* menu = first_with_tag<VSTGUI::COptionMenu>(*view, 8);  // the picture carries tag 8 too
  ASSERT_NE(menu, nullptr);
  parameters.calls.clear();
  ASSERT_TRUE(menu->chooseEntry(1));
  ASSERT_GE(parameters.calls.size(), 2u);
  EXPECT_EQ(parameters.calls[0].kind, 'g');
  EXPECT_EQ(parameters.calls[0].block, 18u);
  EXPECT_EQ(parameters.calls[1].kind, 'p');
  EXPECT_EQ(parameters.calls[1].id, "ir1_topology");
  EXPECT_NEAR(parameters.calls[1].value, 1.0 / 3.0, 1e-7);

  parameters.calls.clear();
  VSTGUI::CControl* unload = first_with_tag(*view, 377);  // IR2-A unload
  ASSERT_NE(unload, nullptr);
  view->valueChanged(unload);
  auto const sent = parameters.of_block(16, 's');
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, (std::vector<unsigned char>{0}));
}

TEST_F(bound_view, a_typed_value_reaches_the_parameters_object) {
  auto view = open();
  auto* box = first_with_tag<VSTGUI::CTextEdit>(*view, 602);  // IR1 balance
  ASSERT_NE(box, nullptr);
  parameters.calls.clear();
  box->setText("20L");
  view->valueChanged(box);
  std::vector<recorded_call> sent;
  for (recorded_call const& c : parameters.calls)
    if (c.kind == 'p') sent.push_back(c);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, "ir1_balance");
  EXPECT_NEAR(sent[0].value, 0.3, 1e-7);
  EXPECT_STREQ(box->getText(), "") << "the box shows its value again";
}

TEST_F(bound_view, a_preset_radio_and_the_name_field_reach_the_parameters_object) {
  CheckPrefs();
  set_data_in_registry_int("HidePresets", 0);
  auto view = open();
  VSTGUI::CControl* radio = first_with_tag(*view, 946 + 3);
  ASSERT_NE(radio, nullptr);
  parameters.calls.clear();
  view->valueChanged(radio);
  auto const index = parameters.of_block(1, 's');
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].bytes, (std::vector<unsigned char>{3, 0, 0, 0}));

  auto* field = first_with_tag<VSTGUI::CTextEdit>(*view, 842);
  ASSERT_NE(field, nullptr);
  field->setText("Cathedral");
  view->valueChanged(field);
  auto const name = parameters.of_block(2, 's');
  ASSERT_EQ(name.size(), 1u);
  ASSERT_EQ(name[0].bytes.size(), 1000u);
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(name[0].bytes.data())), "Cathedral");
}

// Whatever a control reports, nothing outside a parameter's range reaches the parameters object: a value that
// is no number is ignored, any other is clamped to what the control can carry (a menu's entries, a knob's or
// slider's 0..1), through the editor's own entry.
TEST_F(bound_view, values_entering_from_controls_are_checked_as_they_enter) {
  auto view = open();
  struct control_case {
    long tag;
    char const* kind;
    char const* sends;  // the parameter it reaches, or null for a data block
    int block;
    double at_top, at_bottom;  // what 1e9 and -3 become
  };
  control_case const controls[] = {
      {20, "knob", "ir1_pre_delay", 0, 1.0, 0.0},
      {332, "menu", "ir1_sts_toggle", 0, 1.0, 0.0},  // items 0..2 store 0, 0.5, 1
      {8, "menu", "ir1_topology", 0, 1.0, 0.0},       // the last item is Tressel IR
      {345, "menu", "master_ir1_ir2_mix_law", 0, 1.0, 0.0},
      {437, "slider", "flt1_gain", 0, 1.0, 0.0},      // the post-EQ overview's copy
      {552, "knob", "ir1_gain", 0, 1.0, 0.0},         // the IR1 Edit page's gain copy
      {390, "menu", nullptr, 21, 9.0, 0.0},           // the room design: its last item, Canyon
  };
  float const inf = std::numeric_limits<float>::infinity();
  float const values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e9f, -3.0f};
  for (control_case const& c : controls) {
    VSTGUI::CControl* control = nullptr;
    view_tree::for_each_control(view.get(), c.tag, [&](VSTGUI::CControl* found) {
      std::string const kind = c.kind;
      bool const right = kind == "menu"   ? dynamic_cast<VSTGUI::COptionMenu*>(found) != nullptr
                         : kind == "knob" ? dynamic_cast<VSTGUI::CAnimKnob*>(found) != nullptr
                                          : dynamic_cast<VSTGUI::CHorizontalSlider*>(found) != nullptr;
      if (!control && right) control = found;
    });
    ASSERT_NE(control, nullptr) << c.tag;
    for (float const v : values) {
      SCOPED_TRACE("tag " + std::to_string(c.tag) + " value " + std::to_string(v));
      parameters.calls.clear();
      control->VSTGUI::CControl::setValue(v);  // what a control may hold, whatever its own setter allows
      view->valueChanged(control);
      std::vector<double> reached;
      for (recorded_call const& call : parameters.calls) {
        if (c.sends && call.kind == 'p' && call.id == c.sends) reached.push_back(call.value);
        if (!c.sends && call.kind == 's' && call.block == static_cast<uint32_t>(c.block) && call.bytes.size() == 4) {
          int32_t item = 0;
          std::memcpy(&item, call.bytes.data(), 4);
          reached.push_back(item);
        }
      }
      if (!std::isfinite(v)) {
        EXPECT_TRUE(reached.empty());
      } else {
        ASSERT_EQ(reached.size(), 1u);
        EXPECT_EQ(reached[0], v > 0.0f ? c.at_top : c.at_bottom);
      }
    }
  }
}

// The lower pane's settings as the editor opens: a setting that cannot be read is written as 1 and taken as 1
// (622 x 421, no Presets tab); a "HideLowerPane" other than 0 or 1 hides neither the pane nor its button.
TEST_F(bound_view, lower_pane_settings_and_their_read_failures) {
  struct opening {
    int hide_lower_pane;  // -1: not stored anywhere
    int hide_presets;
    bool small, button, pane;
    int tabs;
  };
  opening const cases[] = {
      {-1, -1, true, true, false, 1},  // a new installation
      {-1, 0, true, true, false, 2},
      {0, -1, false, false, true, 1},
      {1, 0, true, true, false, 2},
      {0, 0, false, false, true, 2},
      {2, 1, false, true, true, 1},
  };
  for (opening const& c : cases) {
    SCOPED_TRACE("HideLowerPane " + std::to_string(c.hide_lower_pane) + ", HidePresets " +
                 std::to_string(c.hide_presets));
    {
      // The shipped settings without the two, which then cannot be read unless the case stores them.
      std::ifstream shipped(shipped_settings_file_path());
      std::ofstream settings(settings_file_path());
      for (std::string line; std::getline(shipped, line);)
        if (line.find("HideLowerPane") == std::string::npos && line.find("HidePresets") == std::string::npos)
          settings << line << '\n';
    }
    ASSERT_TRUE(c.hide_lower_pane < 0 || set_data_in_registry_int("HideLowerPane", c.hide_lower_pane));
    ASSERT_TRUE(c.hide_presets < 0 || set_data_in_registry_int("HidePresets", c.hide_presets));
    auto view = open();
    if (c.small) {
      EXPECT_EQ(view->getViewSize().width(), 622);
      EXPECT_EQ(view->getViewSize().height(), 421);
    } else {
      EXPECT_GT(view->getViewSize().height(), 421);
    }
    VSTGUI::CControl* button = first_with_tag(*view, 847);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->isVisible(), c.button);
    ASSERT_NE(view->lower_tab_view, nullptr);
    EXPECT_EQ(view->lower_tab_view->isVisible(), c.pane);
    EXPECT_EQ(view->lower_tab_view->getNbTabs(), c.tabs);
    auto stored = [](char const* name) {
      try {
        return extract_data_from_registry_int(name);
      } catch (std::exception const&) {
        return -1;
      }
    };
    EXPECT_EQ(stored("HideLowerPane"), c.hide_lower_pane >= 0 ? c.hide_lower_pane : 1);
    EXPECT_EQ(stored("HidePresets"), c.hide_presets >= 0 ? c.hide_presets : 1);
  }
}

}  // namespace
