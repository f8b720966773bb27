// An editor built from the drawn bitmap set, for a program the test shapes, and helpers to read it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "editor/layout/build/standalone_editor.h"
#include "editor/layout/control_row.h"
#include "editor/shell/controls/clickable_controls.h"
#include "host/parameter_table.h"

namespace halvane_layout::testing {

class quiet_listener : public VSTGUI::CControlListener {
 public:
  void valueChanged(VSTGUI::CControl*) override {}
};

// A program's parameters with engine values a test sets.
class test_values : public program_values {
 public:
  test_values() : program_values(program) {}
  void set(int index, float value) {
    parameter_row const* row = parameter_at_index(index);
    std::memcpy(reinterpret_cast<unsigned char*>(&program) + 4 * row->word, &value, sizeof value);
  }
  int full_length_ms(int) const override { return full_ms; }
  int edited_length_ms(int) const override { return edited_ms; }
  float normalisation_gain(int) const override { return normalisation; }
  float sim_ts_high_pass_hz(int) const override { return high_pass_hz; }
  generator_display generators(int slot) const override { return generator[slot]; }

  VST_Plugin_Program program;
  int full_ms = 0;
  int edited_ms = 0;
  float normalisation = 1.0f;
  float high_pass_hz = 0.0f;
  generator_display generator[2]{};
};

class built_fixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR); }
  static void TearDownTestSuite() { VSTGUI::setBitmapResourceFolder(""); }

  standalone_editor& build(int scheme = 0, tab_tree_options options = {}) {
    editor = std::make_unique<standalone_editor>(scheme, values, options, &listener);
    return *editor;
  }
  built_editor& built() { return editor->built(); }
  VSTGUI::CControl* at(page p, char const* role) {
    VSTGUI::CControl* c = built().find(p, role);
    EXPECT_NE(c, nullptr) << role;
    return c;
  }

  test_values values;
  quiet_listener listener;
  std::unique_ptr<standalone_editor> editor;
};

// The kit class of a view as the builders make them (most derived first).
inline std::string kit_class(VSTGUI::CView* v) {
  using namespace VSTGUI;
  if (dynamic_cast<CTabView*>(v)) return "CTabView";
  if (dynamic_cast<CTextEdit*>(v)) return "CTextEdit";
  if (dynamic_cast<COptionMenu*>(v)) return "COptionMenu";
  if (dynamic_cast<CTextLabel*>(v)) return "CTextLabel";
  if (dynamic_cast<CTextClickableLabel*>(v)) return "CTextClickableLabel";
  if (dynamic_cast<CParamDisplay*>(v)) return "CParamDisplay";
  if (dynamic_cast<CAnimKnob*>(v)) return "CAnimKnob";
  if (dynamic_cast<CHorizontalSlider*>(v)) return "CHorizontalSlider";
  if (dynamic_cast<COnOffButton*>(v)) return "COnOffButton";
  if (dynamic_cast<CMovieBitmap*>(v)) return "CMovieBitmap";
  if (dynamic_cast<CMovieBitmapClickable*>(v)) return "CMovieBitmapClickable";
  if (dynamic_cast<CVuMeter*>(v)) return "CVuMeter";
  if (dynamic_cast<CVerticalSwitch*>(v)) return "CVerticalSwitch";
  if (dynamic_cast<CControl*>(v)) return "CControl";
  return "CView";
}

inline std::map<std::string, int> children_by_class(VSTGUI::CViewContainer* c) {
  std::map<std::string, int> n;
  for (long i = 0; i < c->getNbViews(); ++i) ++n[kit_class(c->getView(i))];
  return n;
}

// Knobs, sliders, switches that set a value and value menus: what the mouse sets a value with. Buttons that
// load files or step through programs are commands.
inline bool sets_a_value(control_row const& r) {
  switch (r.kind) {
    case control_class::CAnimKnob:
    case control_class::CHorizontalSlider:
    case control_class::CVerticalSwitch: return true;
    case control_class::COnOffButton:
      return r.source == value_source::parameter || r.source == value_source::switch_state;
    case control_class::COptionMenu: return r.style == style::value_menu;
    default: return false;
  }
}

}  // namespace halvane_layout::testing
