// Tab views and the splash screen.
#include <gtest/gtest.h>

#include "tests/kits/gui/gui_fixtures.h"

using namespace VSTGUI;
using gui_test::click;
using gui_test::recording_listener;
using gui_test::test_frame;

namespace {

struct counted_page : CViewContainer {
  // The counter belongs to the test and must outlive the page, whose destructor writes to it.
  counted_page(CRect r, int* deaths) : CViewContainer(r, nullptr), deaths_(deaths) {}
  ~counted_page() override { ++*deaths_; }
  int* deaths_;
};

// A tab view that records the selections it is asked for, as the editor's subclasses do.
struct recording_tabs : CTabView {
  using CTabView::CTabView;
  // The index is noted before the base class judges it, so a refused one is recorded too.
  bool selectTab(long index) override {
    asked.push_back(index);
    return CTabView::selectTab(index);
  }
  std::vector<long> asked;
};

struct tab_fixture : ::testing::Test {
  tab_fixture() {
    tabs = new recording_tabs(CRect(10, 10, 210, 110), &frame, &tab_bitmap);
    frame.addView(tabs);
    // The page area has to be asked for before the pages are made, since they are built to fill
    // it. It is in the tab view's own coordinates.
    tabs->getTabViewSize(page_rect);
    for (char const* title : {"One", "Two", "Three"}) {
      pages.push_back(new counted_page(page_rect, &deaths));
      tabs->addTab(pages.back(), title);
    }
  }
  CBitmap tab_bitmap{40, 40};  // buttons of 40 x 20; outlives the frame, whose buttons hold it
  test_frame frame{300, 200};
  recording_tabs* tabs;
  CRect page_rect;
  // Plain pointers for comparison; the tab view owns the pages, so they must not be used once it
  // is gone.
  std::vector<CView*> pages;
  int deaths = 0;
};

TEST_F(tab_fixture, PageAreaLiesBelowTheButtonsAndTheFirstPageIsShown) {
  // The tab view is 200 x 100, and the 20 pixels of the button row are taken off its top.
  EXPECT_EQ(page_rect, CRect(0, 20, 200, 100));
  EXPECT_EQ(tabs->getCurrentSelectedTab(), 0);
  EXPECT_EQ(tabs->getNbViews(), 3 + 1);  // buttons plus the shown page
  EXPECT_TRUE(tabs->isChild(pages[0]));
  EXPECT_FALSE(tabs->isChild(pages[1]));
}

TEST_F(tab_fixture, BadIndicesAreRefusedAndChangeNothing) {
  // Starting from the last page and not from the first makes a silent reset to 0 visible. The
  // index 3 below is one past the end.
  ASSERT_TRUE(tabs->selectTab(2));
  for (long bad : {-1L, 3L, 100L}) {
    EXPECT_FALSE(tabs->selectTab(bad)) << bad;
    EXPECT_EQ(tabs->getCurrentSelectedTab(), 2);
    EXPECT_TRUE(tabs->isChild(pages[2]));
  }
}

TEST_F(tab_fixture, ClickingAButtonSelectsThroughTheVirtualSelectTab) {
  tabs->alignTabs(kLeftText);
  // Setting up may have recorded selections already, and the check is about the click alone.
  tabs->asked.clear();
  click(&frame, 10 + 45, 15);  // second button: 40..80 inside the tab view
  ASSERT_EQ(tabs->asked.size(), 1u);
  EXPECT_EQ(tabs->asked[0], 1);
  EXPECT_EQ(tabs->getCurrentSelectedTab(), 1);
}

// Selecting page 1 takes page 0 out of the view, so the three pages cover one shown before, one
// shown now and one not selected here.
TEST_F(tab_fixture, PagesAreFreedOnceWhetherShownOrNot) {
  tabs->selectTab(1);
  // Drops the last reference to the tab view, which then has to free the pages it does not show as
  // well.
  frame.removeView(tabs);
  EXPECT_EQ(deaths, 3);
}

TEST(TabView, WithoutATabBitmapThereAreNoButtons) {
  test_frame frame;
  auto* tabs = new CTabView(CRect(0, 0, 100, 50), &frame, nullptr);
  frame.addView(tabs);
  CRect r;
  tabs->getTabViewSize(r);
  // With no button row the page gets the whole view, and the shown page is the single child below.
  EXPECT_EQ(r, CRect(0, 0, 100, 50));
  tabs->addTab(new CViewContainer(r, &frame), "");
  tabs->addTab(new CViewContainer(r, &frame), "");
  EXPECT_EQ(tabs->getNbViews(), 1);
  EXPECT_TRUE(tabs->selectTab(1));
}

struct splash_fixture : ::testing::Test {
  splash_fixture() {
    picture = new CBitmap(100, 60);
    // The first rectangle is the hot area that opens the splash, the second is where the picture
    // appears in the frame.
    splash = new CSplashScreen(CRect(533, 179, 605, 190), &listener, 367, picture, CRect(50, 20, 150, 80));
    frame.addView(splash);
  }
  // Gives back the fixture's own reference. This body runs before the members are destroyed, so
  // the frame and the splash in it still exist here.
  ~splash_fixture() override { picture->forget(); }
  test_frame frame{620, 420};
  recording_listener listener;
  CBitmap* picture;
  CSplashScreen* splash;
};

TEST_F(splash_fixture, OpensOnALeftClickInTheHotAreaAndClosesOnALeftClickOnThePicture) {
  click(&frame, 540, 185, kRButton);
  EXPECT_EQ(frame.getModalView(), nullptr);
  click(&frame, 540, 185);
  EXPECT_EQ(frame.getModalView(), splash->getModalView());
  EXPECT_FLOAT_EQ(splash->getValue(), 1.f);
  click(&frame, 540, 185);  // the hot area is covered by the modal state: swallowed
  click(&frame, 60, 30, kRButton);
  EXPECT_NE(frame.getModalView(), nullptr);
  click(&frame, 60, 30);
  EXPECT_EQ(frame.getModalView(), nullptr);
  EXPECT_FLOAT_EQ(splash->getValue(), 0.f);
  // Three of the five clicks must do nothing: both right clicks and the left one outside the
  // picture. That leaves one report for opening and one for closing.
  ASSERT_EQ(listener.count("value"), 2);
  EXPECT_FLOAT_EQ(listener.calls[0].value, 1.f);
  EXPECT_FLOAT_EQ(listener.calls[1].value, 0.f);
  EXPECT_EQ(listener.calls[1].tag, 367);
}

TEST_F(splash_fixture, ClosingTheEditorWithTheSplashOpenFreesEverything) {
  click(&frame, 540, 185);
  ASSERT_NE(frame.getModalView(), nullptr);
  frame.removeView(splash);  // the splash takes its picture off the frame as it goes
  EXPECT_EQ(frame.getModalView(), nullptr);
  // The one left is the fixture's, which its destructor gives back.
  EXPECT_EQ(picture->getNbReference(), 1);
}

}  // namespace
