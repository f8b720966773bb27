// Option menus: entry numbering with separators and sub-menus, which menu reports a choice, the pop-up.
#include <gtest/gtest.h>

#include <limits>

#include "tests/kits/gui/gui_fixtures.h"

using namespace VSTGUI;
using gui_test::click;
using gui_test::recording_listener;
using gui_test::test_frame;

namespace {

// The presets menu's shape: sub-menus and separators among plain entries, nested three deep.
struct menu_fixture : ::testing::Test {
  // Each sub-menu starts with one reference held here, and the menu it is added to takes another.
  // "swap" and "deepest" get their entries after they were added to a parent, so a parent must
  // keep the menu itself and not a copy of its entries.
  menu_fixture() {
    menu = new COptionMenu(CRect(10, 10, 110, 28), &listener, 860);
    auto* current = new COptionMenu(CRect(), &listener, 861);
    auto* swap = new COptionMenu(CRect(), &listener, 862);
    auto* deepest = new COptionMenu(CRect(), nullptr, 870);  // reports through the menus that hold it
    // With the lines below, the indices are Copy 0, Paste 1, Clear 2, separator 3, "Swap with" 4,
    // separator 5, Save 6.
    for (char const* t : {"Copy", "Paste", "Clear", "-"}) current->addEntry(t);
    current->addEntry(swap, "Swap with");
    current->addEntry("-");
    current->addEntry("Save Preset to Pro Tools .tfx file");
    swap->addEntry("Program 1");
    swap->addEntry(deepest, "More");
    deepest->addEntry("Program 48");
    menu->addEntry(current, "Current Preset");
    menu->addEntry("Load");
    menu->addEntry("-");
    menu->addEntry("Save");
    // The parents hold the sub-menus now, so the creator's references are given back. The root
    // menu gets no such call, because the frame takes over its reference.
    current->forget();
    swap->forget();
    deepest->forget();
    frame.addView(menu);
  }
  test_frame frame{400, 300};
  recording_listener listener;
  COptionMenu* menu;
};

TEST_F(menu_fixture, SeparatorsAndSubMenusCountAsEntries) {
  EXPECT_EQ(menu->getNbEntries(), 4);
  EXPECT_STREQ(menu->getEntry(3), "Save");
  EXPECT_TRUE(menu->isSeparator(2));
  EXPECT_NE(menu->getSubMenu(0), nullptr);
  COptionMenu* current = menu->getSubMenu(0);
  EXPECT_EQ(current->getNbEntries(), 7);
  EXPECT_STREQ(current->getEntry(6), "Save Preset to Pro Tools .tfx file");
  EXPECT_EQ(current->getSubMenu(4)->getTag(), 862);
  // Entries run from 0 to 3, so 4 is the first index past the end and gives null.
  EXPECT_EQ(menu->getEntry(4), nullptr);
}

// A refused choice must also be silent: five calls leave one value report and the index of the
// single accepted one.
TEST_F(menu_fixture, OnlyPlainEntriesCanBeChosen) {
  EXPECT_TRUE(menu->chooseEntry(3));
  EXPECT_FALSE(menu->chooseEntry(2));   // separator
  EXPECT_FALSE(menu->chooseEntry(0));   // sub-menu
  EXPECT_FALSE(menu->chooseEntry(4));
  EXPECT_FALSE(menu->chooseEntry(-1));
  ASSERT_EQ(listener.count("value"), 1);
  // The listener also records begin and end calls, so the choice is looked up at position 1 and
  // not at 0.
  EXPECT_EQ(listener.calls[1].tag, 860);
  EXPECT_FLOAT_EQ(listener.calls[1].value, 3.f);
  EXPECT_EQ(menu->getCurrentIndex(), 3);
}

// Index 1 is set first so that a fall back to 0 would show. 4 is one past the last entry, and NaN
// compares false with every bound, so a check for "too low or too high" alone would let it
// through.
TEST_F(menu_fixture, ValuesThatNameNoEntryAreIgnored) {
  menu->setValue(1.f);
  for (float bad : {4.f, -1.f, 100.f, std::numeric_limits<float>::quiet_NaN()}) {
    menu->setValue(bad);
    EXPECT_EQ(menu->getCurrentIndex(), 1) << bad;
  }
}

TEST_F(menu_fixture, EntryTextsCanChangeAndNestedMenusCannotHoldThemselves) {
  EXPECT_TRUE(menu->setEntry(1, "Load FXB"));
  EXPECT_STREQ(menu->getEntry(1), "Load FXB");
  EXPECT_FALSE(menu->setEntry(9, "x"));
  COptionMenu* current = menu->getSubMenu(0);
  // The root already holds this sub-menu. Adding the root to it would close a ring in which the
  // references never reach zero and a walk down the sub-menus never ends.
  EXPECT_FALSE(current->addEntry(menu, "loop"));
  EXPECT_FALSE(menu->addEntry(menu, "self"));
}

TEST_F(menu_fixture, ThePopUpReportsAChoiceInASubMenuUnderTheSubMenusOwnTag) {
  // The root starts at 1 because the choice in the sub-menu is index 0; a root that wrongly
  // followed it would be seen to change.
  menu->setValue(1.f);
  click(&frame, 20, 15);  // opens below the menu: its column starts at y 28, entries 18 high from y 32
  ASSERT_NE(frame.getModalView(), nullptr);
  EXPECT_TRUE(menu->isOpen());
  CPoint over_current(20, 40);
  frame.onMouseMoved(over_current, 0);  // hovering "Current Preset" opens its column beside the root column
  // "Copy" is the sub-menu's first entry, level with "Current Preset"; find the column to the right.
  bool chosen = false;
  // Where the second column lies across is not fixed here, so clicks at y 40, inside the row
  // 32..50, probe from x 120 in steps of 10 until one reports a value.
  for (CCoord x = 120; x < 400 && !chosen; x += 10) {
    click(&frame, x, 40);
    chosen = listener.count("value") > 0;
  }
  ASSERT_TRUE(chosen);
  EXPECT_EQ(frame.getModalView(), nullptr);
  EXPECT_FALSE(menu->isOpen());
  EXPECT_EQ(listener.calls[1].tag, 861);
  EXPECT_FLOAT_EQ(listener.calls[1].value, 0.f);
  EXPECT_EQ(menu->getSubMenu(0)->getCurrentIndex(), 0);
  EXPECT_EQ(menu->getCurrentIndex(), 1);  // the root menu keeps its value
}

TEST_F(menu_fixture, AChoiceThreeMenusDeepReportsThatMenuThroughItsParentsListener) {
  // The path is "Current Preset" at 0, "Swap with" at 4, "More" at 1.
  COptionMenu* deepest = menu->getSubMenu(0)->getSubMenu(4)->getSubMenu(1);
  ASSERT_NE(deepest, nullptr);
  EXPECT_TRUE(deepest->chooseEntry(0));
  ASSERT_EQ(listener.count("value"), 1);
  // The deepest menu has no listener of its own, so the report travels through a menu that holds
  // it, yet it carries the tag 870 and not the holder's 862.
  EXPECT_EQ(listener.calls[0].tag, 870);
}

TEST_F(menu_fixture, AClickOutsideThePopUpClosesItWithoutAChoice) {
  click(&frame, 20, 15);
  ASSERT_NE(frame.getModalView(), nullptr);
  click(&frame, 390, 290);
  EXPECT_EQ(frame.getModalView(), nullptr);
  EXPECT_EQ(listener.count("value"), 0);
  // Opened again, since the click outside closed it, to check Escape as a second way out.
  click(&frame, 20, 15);
  CKeyCode escape;
  escape.virt = kKeyEscape;
  frame.onKeyDown(escape);
  EXPECT_EQ(frame.getModalView(), nullptr);
}

TEST_F(menu_fixture, AClickOnAPlainEntryOfThePopUpChoosesIt) {
  click(&frame, 20, 15);
  // Root column: "Current Preset" 32..50, "Load" 50..68, separator 68..75, "Save" 75..93.
  click(&frame, 20, 84);
  // The click at y 84 falls in the row 75..93, which is index 3 because the separator counts.
  ASSERT_EQ(listener.count("value"), 1);
  EXPECT_EQ(listener.calls[1].tag, 860);
  EXPECT_FLOAT_EQ(listener.calls[1].value, 3.f);
  click(&frame, 20, 15);
  click(&frame, 20, 71);  // the separator: nothing, the pop-up stays
  EXPECT_NE(frame.getModalView(), nullptr);
  // Still the one report from the first choice.
  EXPECT_EQ(listener.count("value"), 1);
}

// The sub-menu goes from one reference to two when added and back to one at forget, so it lives
// until the root goes and takes it along. A count of 2 shows that both died, neither twice.
TEST(OptionMenu, MenusFreeTheirSubMenusOnce) {
  struct counted : COptionMenu {
    explicit counted(int* deaths) : COptionMenu(CRect(), nullptr, 1), deaths_(deaths) {}
    ~counted() override { ++*deaths_; }
    int* deaths_;
  };
  int deaths = 0;
  auto* root = new counted(&deaths);
  auto* sub = new counted(&deaths);
  root->addEntry(sub, "sub");
  sub->forget();
  EXPECT_EQ(deaths, 0);
  root->forget();
  EXPECT_EQ(deaths, 2);
}

}  // namespace
