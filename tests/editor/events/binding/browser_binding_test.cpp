// The file browser in the bound editor view: the page is built into the lower pane, wheel turns over its lines
// scroll it, the pane hides and shows again with the window, and the EQ preview knobs say where they stand.
#include <fstream>

#include "editor/events/binding/view_binding.h"
#include "editor/shell/controls/clickable_controls.h"
#include "editor/shell/view_tree/view_tree.h"
#include "kits/gui/option_menu.h"
#include "kits/gui/tab_view.h"
#include "platform/typed_settings.h"
#include "tests/editor/shell/view/view_fixture.h"

namespace {

using namespace VSTGUI;

// The tests drive a whole editor view from outside: they find a control by its tag, report it to
// valueChanged or call its wheel or menu entry directly, and then read the view's fields, label
// texts, size or stored settings. The binding factory is shared state outside the fixture, so the
// constructor installs it before a test calls open() and the destructor clears it again. A test
// that changes a control has to report it as well, since the view's reaction is what is checked.
class bound_browser : public view_test {
 protected:
  bound_browser() { halvane_events::install_editor_binding(); }
  ~bound_browser() override { set_editor_binding_factory(nullptr); }

  // Controls of different types may share a tag, so a failed cast leaves the result null and the
  // walk goes on to the next match. Null means that no control with the tag has type T.
  template <class T = CControl>
  static T* first_with_tag(RodaZavo_View& view, long tag) {
    T* found = nullptr;
    view_tree::for_each_control(&view, tag, [&](CControl* c) {
      if (!found) found = dynamic_cast<T*>(c);
    });
    return found;
  }
};

TEST_F(bound_browser, wheel_over_a_line_scrolls_three_lines) {
  testing_support::temp_folder folder;
  // Two-digit numbers, ir10 to ir29, make name order and number order agree, so an offset of 3
  // must show ir13.
  for (int i = 0; i < 20; ++i) std::ofstream(folder.path() + "/ir" + std::to_string(10 + i) + ".wav") << "x";
  auto view = open();
  view->browser_folder = folder.path();
  auto* filter = first_with_tag(*view, 845);
  ASSERT_NE(filter, nullptr);
  view->valueChanged(filter);
  auto* line = first_with_tag<CTextClickableLabel>(*view, 871);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->getText(), "ir10.wav");
  line->onWheel(CPoint(), -1.0f, 0);
  EXPECT_EQ(view->browser_scroll_offset, 3);
  EXPECT_STREQ(line->getText(), "ir13.wav");
  // A full step would give 3 + 3 = 6, but the offset stops at 5, with 15 of the 20 entries left
  // from there on.
  line->onWheel(CPoint(), -1.0f, 0);
  EXPECT_EQ(view->browser_scroll_offset, 5);  // 20 entries: no further than 5
  line->onWheel(CPoint(), 0.0f, 0);           // distance 0 scrolls up
  EXPECT_EQ(view->browser_scroll_offset, 2);
  line->onWheel(CPoint(), 1.0f, 0);
  EXPECT_EQ(view->browser_scroll_offset, 0);  // no further than the top
}

TEST_F(bound_browser, hide_browser_and_the_pane_button_resize_the_window) {
  auto view = open();
  CCoord const full = CBitmap(view->bitmap_id(130)).getHeight();
  auto* pane_button = first_with_tag(*view, 847);
  ASSERT_NE(pane_button, nullptr);
  EXPECT_EQ(view->getViewSize().height(), 421);
  view->valueChanged(pane_button);
  EXPECT_EQ(view->getViewSize().height(), full);
  EXPECT_TRUE(view->lower_tab_view->isVisible());
  EXPECT_FALSE(pane_button->isVisible());
  // The setting holds the hidden state, so a visible pane is stored as 0.
  EXPECT_EQ(extract_data_from_registry_int("HideLowerPane"), 0);
  auto* menu = first_with_tag<COptionMenu>(*view, 853);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->chooseEntry(12));
  EXPECT_EQ(view->getViewSize().height(), 421);
  EXPECT_FALSE(view->lower_tab_view->isVisible());
  EXPECT_TRUE(pane_button->isVisible());
  EXPECT_EQ(extract_data_from_registry_int("HideLowerPane"), 1);
}

TEST_F(bound_browser, eq_preview_knob_moves_the_preview_and_says_so) {
  auto view = open();
  auto* knob = first_with_tag(*view, 851);
  ASSERT_NE(knob, nullptr);
  knob->setValue(0.5f);
  view->valueChanged(knob);
  EXPECT_FLOAT_EQ(view->ir1_eq_preview_position, 0.5f);
  knob->setValue(1.0f);
  view->valueChanged(knob);
  EXPECT_FLOAT_EQ(view->ir1_eq_preview_position, 1.0f);
  bool said = false;
  // The text is looked for in every label of the tree, so the check doesn't depend on which label
  // shows it.
  view_tree::for_each_view(view.get(), [&](CView* v) {
    if (auto* t = dynamic_cast<CTextLabel*>(v); t && std::string(t->getText()) == "Final EQ") said = true;
  });
  EXPECT_TRUE(said);
}

}  // namespace
