// Views, containers and the frame: hit testing, draw order, hidden and modal views, ownership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kits/gui/gui_fixtures.h"

using namespace VSTGUI;
using gui_test::click;
using gui_test::recording_listener;
using gui_test::rendered;
using gui_test::test_frame;

namespace {

// A view that records the clicks it gets and answers with a chosen result; it fills itself with its colour.
class probe : public CView {
 public:
  // A probe given a counter adds one to it when destroyed, so the counter has to outlive the
  // probe.
  probe(CRect r, CColor colour, CMouseEventResult answer = kMouseEventHandled, int* deaths = nullptr)
      : CView(r), colour_(colour), answer_(answer), deaths_(deaths) {}
  ~probe() override {
    if (deaths_ != nullptr) ++*deaths_;
  }
  // The rectangle is in the parent's coordinates, and the drawing context is expected to be
  // shifted to match. Clearing the dirty flag marks the view as up to date.
  void draw(CDrawContext* context) override {
    context->setFillColor(colour_);
    context->drawRect(size_, kDrawFilled);
    setDirty(false);
  }
  // The point is stored before the answer is given, so a probe that declines a click still shows
  // that it was offered one.
  CMouseEventResult onMouseDown(CPoint& where, long const&) override {
    downs.push_back(where);
    return answer_;
  }
  CMouseEventResult onMouseMoved(CPoint&, long const&) override {
    ++moves;
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseUp(CPoint&, long const&) override {
    ++ups;
    return kMouseEventHandled;
  }
  std::vector<CPoint> downs;
  int moves = 0;
  int ups = 0;

 private:
  CColor colour_;
  CMouseEventResult answer_;
  int* deaths_;
};

// Opaque and far apart, so that one pixel tells which view was drawn there.
constexpr CColor red{255, 0, 0, 255};
constexpr CColor green{0, 255, 0, 255};
constexpr CColor blue{0, 0, 255, 255};

TEST(Views, TopmostVisibleViewGetsTheClickInItsParentsCoordinates) {
  test_frame frame;
  auto* container = new CViewContainer(CRect(100, 50, 200, 150), &frame);
  auto* below = new probe(CRect(0, 0, 50, 50), red);
  auto* above = new probe(CRect(10, 10, 40, 40), green);
  container->addView(below);
  container->addView(above);
  frame.addView(container);

  click(&frame, 120, 70);  // inside both: the one added last
  ASSERT_EQ(above->downs.size(), 1u);
  // The point is relative to the container, not to the probe: 120 - 100 and 70 - 50 give (20, 20),
  // without taking off the probe's own corner at (10, 10).
  EXPECT_EQ(above->downs[0], CPoint(20, 20));
  EXPECT_TRUE(below->downs.empty());

  above->setVisible(false);  // hidden views are not hit
  click(&frame, 120, 70);
  EXPECT_EQ(above->downs.size(), 1u);
  // The counts add up over the test. This is the first click to reach the lower probe, and the one
  // with the mouse disabled makes it two.
  EXPECT_EQ(below->downs.size(), 1u);

  above->setVisible(true);
  above->setMouseEnabled(false);  // nor are views with the mouse disabled
  click(&frame, 120, 70);
  EXPECT_EQ(below->downs.size(), 2u);
}

// Both probes cover the same area, so the upper one is asked first and the lower one gets the
// click just because the upper one declined.
TEST(Views, AClickNotHandledPassesToTheViewBelow) {
  test_frame frame;
  auto* below = new probe(CRect(0, 0, 50, 50), red);
  auto* above = new probe(CRect(0, 0, 50, 50), green, kMouseEventNotHandled);
  frame.addView(below);
  frame.addView(above);
  click(&frame, 5, 5);
  EXPECT_EQ(above->downs.size(), 1u);
  EXPECT_EQ(below->downs.size(), 1u);
}

TEST(Views, MovesAndUpGoToTheViewThatTookTheDownUnlessItDeclinedThem) {
  test_frame frame;
  auto* dragged = new probe(CRect(0, 0, 50, 50), red);
  auto* once = new probe(CRect(60, 0, 110, 50), green, kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  frame.addView(dragged);
  frame.addView(once);
  gui_test::drag(&frame, CPoint(5, 5), CPoint(200, 150));  // moves outside the view still reach it
  EXPECT_EQ(dragged->moves, 1);
  EXPECT_EQ(dragged->ups, 1);
  // This drag stays inside the probe at 60..110, so the missing move and up come from its answer
  // and not from the pointer leaving it.
  gui_test::drag(&frame, CPoint(65, 5), CPoint(70, 10));
  EXPECT_EQ(once->moves, 0);
  EXPECT_EQ(once->ups, 0);
}

TEST(Views, DrawOrderIsAddOrderAndHiddenViewsAreNotDrawn) {
  test_frame frame(100, 100);
  frame.setBackgroundColor(blue);
  auto* first = new probe(CRect(10, 10, 60, 60), red);
  auto* second = new probe(CRect(30, 30, 80, 80), green);
  frame.addView(first);
  frame.addView(second);
  {
    // The picture is taken when this object is made and does not follow later changes. Hiding the
    // view therefore needs a second one below.
    rendered r(&frame);
    EXPECT_EQ(r.at(20, 20), red);
    // The point (40, 40) lies in both 10..60 and 30..80.
    EXPECT_EQ(r.at(40, 40), green);  // overlap: the later view on top
    EXPECT_EQ(r.at(90, 90), blue);
  }
  second->setVisible(false);
  rendered r(&frame);
  // With the upper view hidden, the same point must show the view that lay under it, not the
  // background.
  EXPECT_EQ(r.at(40, 40), red);
}

TEST(Views, ContainerClipsItsChildren) {
  test_frame frame(100, 100);
  frame.setBackgroundColor(blue);
  auto* container = new CViewContainer(CRect(10, 10, 30, 30), &frame);
  // In frame coordinates this child would reach from 0 to 110 and cover the whole frame. Blue
  // outside 10..30 can thus come from clipping alone.
  container->addView(new probe(CRect(-10, -10, 100, 100), red));
  frame.addView(container);
  rendered r(&frame);
  EXPECT_EQ(r.at(15, 15), red);
  EXPECT_EQ(r.at(35, 35), blue);
  EXPECT_EQ(r.at(5, 5), blue);
}

TEST(Views, ModalViewTakesAllInputAndIsDrawnOnTop) {
  test_frame frame(100, 100);
  auto* underneath = new probe(CRect(0, 0, 100, 100), red);
  frame.addView(underneath);
  auto* modal = new probe(CRect(20, 20, 60, 60), green);
  // The frame takes the modal view without an addView call. The test keeps its own reference and
  // gives it back at the end.
  ASSERT_TRUE(frame.setModalView(modal));

  click(&frame, 5, 5);  // outside the modal view: swallowed
  EXPECT_TRUE(underneath->downs.empty());
  EXPECT_TRUE(modal->downs.empty());
  click(&frame, 30, 30);
  EXPECT_EQ(modal->downs.size(), 1u);
  EXPECT_TRUE(underneath->downs.empty());
  CPoint at(30, 30);
  // Neither probe overrides the wheel, so the event must come back as not handled.
  EXPECT_FALSE(frame.onWheel(at, 1.f, 0));
  {
    rendered r(&frame);
    EXPECT_EQ(r.at(30, 30), green);
  }
  // Ending the modal state must not free the view, since the test still calls forget on it. The
  // same click now reaches the view underneath again.
  frame.setModalView(nullptr);
  click(&frame, 30, 30);
  EXPECT_EQ(underneath->downs.size(), 1u);
  modal->forget();
}

TEST(Views, SecondModalViewIsRefused) {
  test_frame frame;
  auto* one = new probe(CRect(0, 0, 10, 10), red);
  auto* two = new probe(CRect(0, 0, 10, 10), green);
  EXPECT_TRUE(frame.setModalView(one));
  // A refusal leaves the first view in place, and the refused one stays its creator's, which is
  // why both are given back below.
  EXPECT_FALSE(frame.setModalView(two));
  EXPECT_EQ(frame.getModalView(), one);
  frame.setModalView(nullptr);
  one->forget();
  two->forget();
}

TEST(Views, ContainersFreeTheirChildrenOnceAndUnaddedViewsAreTheirCreators) {
  int deaths = 0;
  // Made outside the block because it has to be looked at after the frame is gone.
  auto* kept = new probe(CRect(), red, kMouseEventHandled, &deaths);
  {
    test_frame frame;
    auto* container = new CViewContainer(CRect(0, 0, 50, 50), &frame);
    container->addView(new probe(CRect(), red, kMouseEventHandled, &deaths));
    container->addView(kept);
    // The container takes over the creator's reference, so this second one is what keeps the probe
    // alive when the container goes.
    kept->remember();  // someone else still holds it
    frame.addView(container);
    frame.addView(new probe(CRect(), red, kMouseEventHandled, &deaths));
  }
  // One unnamed probe died with the container and one with the frame; the kept one went from two
  // references to one.
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(kept->getNbReference(), 1);
  // The container is gone, so a parent pointer left standing would point at freed memory.
  EXPECT_EQ(kept->getParentView(), nullptr);
  kept->forget();
  EXPECT_EQ(deaths, 3);

  // A view that was never added has no owner but its creator, who may delete it directly.
  auto* never_added = new probe(CRect(), red, kMouseEventHandled, &deaths);
  delete never_added;
  EXPECT_EQ(deaths, 4);
}

TEST(Views, RemovingTheFocusedViewClearsTheFocus) {
  test_frame frame;
  auto* edit = new CTextEdit(CRect(0, 0, 50, 16), nullptr, 1);
  frame.addView(edit);
  click(&frame, 5, 5);
  EXPECT_EQ(frame.getFocusView(), edit);
  // The frame held the sole reference, so the edit is freed here. A focus pointer that still named
  // it would send later keys to a dead object.
  frame.removeView(edit);
  EXPECT_EQ(frame.getFocusView(), nullptr);
}

TEST(Views, FindViewByTagSearchesNestedContainers) {
  test_frame frame;
  auto* container = new CViewContainer(CRect(0, 0, 50, 50), &frame);
  auto* knob = new CKnob(CRect(0, 0, 10, 10), nullptr, 371, nullptr);
  container->addView(knob);
  frame.addView(container);
  // The knob sits inside a container, so looking through the frame's direct children alone would
  // miss it.
  EXPECT_EQ(frame.findViewByTag(371), knob);
  EXPECT_EQ(frame.findViewByTag(372), nullptr);
}

TEST(Views, IdleRunsTheHandlerAndReportsDirtyAreas) {
  // Stands in for the window and keeps the rectangles it is asked to redraw, in order.
  struct platform : IPlatformFrame {
    std::vector<CRect> rects;
    void invalidRect(CRect const& r) override { rects.push_back(r); }
    void setSize(CCoord, CCoord) override {}
  } window;
  struct idle_frame : test_frame {
    int idles = 0;
    void doIdleStuff() override { ++idles; }
  } frame;
  auto* container = new CViewContainer(CRect(100, 50, 200, 150), &frame);
  auto* knob = new CAnimKnob(CRect(10, 10, 30, 30), nullptr, 1, 2, 20, nullptr);
  container->addView(knob);
  frame.addView(container);
  // Drawing clears the dirty flags, so what is reported later comes from the change of value. It
  // runs before the window is attached, which keeps earlier requests out of the list.
  rendered drawn(&frame);  // everything clean
  frame.setPlatform(&window);
  knob->setValue(0.7f);
  frame.idle();
  EXPECT_EQ(frame.idles, 1);
  ASSERT_FALSE(window.rects.empty());
  // The rectangle arrives in frame coordinates: the knob's 10..30 shifted by the container's
  // corner at (100, 50) gives 110..130 across and 60..80 down.
  EXPECT_EQ(window.rects.back(), CRect(110, 60, 130, 80));
  // Detached so that tearing down the frame sends nothing to the window.
  frame.setPlatform(nullptr);
}

TEST(Views, TickSourceCanBeReplaced) {
  test_frame frame;
  uint64_t now = 1000;
  // The variable is captured by reference, so the new value below is seen without setting the
  // source again.
  CFrame::setTickSource([&now] { return now; });
  EXPECT_EQ(frame.getTicks(), 1000u);
  now = 1201;
  EXPECT_EQ(frame.getTicks(), 1201u);
  // The source is shared by the whole class and this one refers to a local variable. Left in
  // place, it would be read after the test has ended.
  CFrame::setTickSource(nullptr);
  EXPECT_GT(frame.getTicks(), 0u);
}

TEST(Views, ViewAtFindsTheTopmostVisibleViewThroughNestedContainers) {
  test_frame frame;
  auto* container = new CViewContainer(CRect(100, 50, 200, 150), &frame);
  auto* below = new probe(CRect(0, 0, 50, 50), red);
  auto* above = new probe(CRect(10, 10, 40, 40), green);
  container->addView(below);
  container->addView(above);
  frame.addView(container);
  // Without the second argument the search stops at the frame's direct child; with true it goes on
  // into containers.
  EXPECT_EQ(frame.getViewAt(CPoint(120, 70)), container);
  EXPECT_EQ(frame.getViewAt(CPoint(120, 70), true), above);
  // Becomes (5, 5) in the container, which is inside the lower probe but short of the upper one's
  // corner at 10.
  EXPECT_EQ(frame.getViewAt(CPoint(105, 55), true), below);
  EXPECT_EQ(frame.getViewAt(CPoint(180, 140), true), container);  // inside it, on none of its children
  above->setVisible(false);
  EXPECT_EQ(frame.getViewAt(CPoint(120, 70), true), below);
  // A point on the bare frame gives null, not the frame itself.
  EXPECT_EQ(frame.getViewAt(CPoint(10, 10), true), nullptr);
}

// Tooltips: a view's name shows once the pointer has rested on it, beside the pointer and inside the window, and
// goes when the pointer leaves the view or the window, or a button, the wheel or a key is pressed.
class Tooltips : public ::testing::Test {
 protected:
  // Time stands still unless a test moves it on, so no test has to wait. Three views have a text,
  // "plain" has none, and "corner" touches the right and bottom edges of the 300 x 200 frame.
  void SetUp() override {
    CFrame::setTickSource([this] { return now; });
    named = new probe(CRect(20, 20, 80, 40), red);
    named->setTooltipText("Attack curve");
    other = new probe(CRect(100, 20, 160, 40), green);
    other->setTooltipText("Decay curve");
    plain = new probe(CRect(20, 100, 80, 120), blue);
    corner = new probe(CRect(250, 170, 300, 200), red);
    corner->setTooltipText("A name wider than what is left");
    for (CView* v : {static_cast<CView*>(named), static_cast<CView*>(other), static_cast<CView*>(plain),
                     static_cast<CView*>(corner)})
      frame.addView(v);
  }
  // The source refers to this fixture, which is destroyed after each test, while the class keeps
  // the source.
  void TearDown() override { CFrame::setTickSource(nullptr); }

  // The three steps depend on their order: the move starts the rest, the clock then goes on by
  // exactly the delay, and idle is where the frame notices that the time is up.
  void rest_at(CCoord x, CCoord y) {
    CPoint p(x, y);
    frame.onMouseMoved(p, 0);
    now += CFrame::tooltip_delay_ms;
    frame.idle();
  }
  // Turns a null text into an empty string so that the checks can compare plainly.
  std::string shown() const {
    char const* text = frame.getTooltip();
    return text != nullptr ? text : "";
  }

  uint64_t now = 5000;
  test_frame frame;
  probe* named = nullptr;
  probe* other = nullptr;
  probe* plain = nullptr;
  probe* corner = nullptr;
};

TEST_F(Tooltips, ShowOnceThePointerHasRestedOnTheView) {
  CPoint p(30, 30);
  frame.onMouseMoved(p, 0);
  // One millisecond short of the delay shows nothing; the next one reaches it exactly, which is
  // enough.
  now += CFrame::tooltip_delay_ms - 1;
  frame.idle();
  EXPECT_EQ(shown(), "");
  now += 1;
  frame.idle();
  EXPECT_EQ(shown(), "Attack curve");
  CRect where;
  frame.getTooltip(&where);
  EXPECT_GE(where.top, 30);  // below the pointer, clear of what it points at
  EXPECT_GE(where.left, 30);

  // Moving on the same view keeps it; onto another view it goes, and that view's comes after its own rest.
  CPoint q(60, 35);
  // The clock has not moved, so the text can still be there just because the move within 20..80
  // did not start a new rest.
  frame.onMouseMoved(q, 0);
  frame.idle();
  EXPECT_EQ(shown(), "Attack curve");
  CPoint r(110, 30);
  frame.onMouseMoved(r, 0);
  // Leaving the first view removes its text at once, though the second view's delay has not passed
  // yet.
  frame.idle();
  EXPECT_EQ(shown(), "");
  now += CFrame::tooltip_delay_ms;
  frame.idle();
  EXPECT_EQ(shown(), "Decay curve");

  rest_at(30, 110);  // a view without one
  EXPECT_EQ(shown(), "");
  rest_at(5, 5);  // the frame itself
  EXPECT_EQ(shown(), "");
}

TEST_F(Tooltips, GoWithAButtonTheWheelAKeyOrThePointerLeavingAndStayAwayOnTheSameView) {
  // Shows the tooltip, makes the gesture, checks that the text went, then rests again on the same
  // view and returns what shows. The caller decides whether that should be empty or the text
  // again.
  auto gone_after = [this](auto&& gesture) {
    rest_at(30, 30);
    EXPECT_EQ(shown(), "Attack curve");
    gesture();
    EXPECT_EQ(shown(), "");
    rest_at(40, 30);  // still on the same view: it stays away until the pointer moves on
    return shown();
  };
  EXPECT_EQ(gone_after([this] { gui_test::click(&frame, 30, 30); }), "");
  // Resting on another view in between ends the suppression. Without it the next round would start
  // with the tooltip still held back, and its first check would fail.
  rest_at(110, 30);
  EXPECT_EQ(gone_after([this] { frame.onWheel(CPoint(30, 30), 1.f, 0); }), "");
  rest_at(110, 30);
  EXPECT_EQ(gone_after([this] { frame.onKeyDown(CKeyCode{}); }), "");
  rest_at(110, 30);
  // Leaving the window: it comes back when the pointer returns and rests.
  EXPECT_EQ(gone_after([this] { frame.onMouseExited(); }), "Attack curve");

  // A drag that starts on the view shows nothing.
  rest_at(110, 30);
  CPoint down(30, 30), move(35, 30);
  // The button is held while twice the delay passes, so the text stays away because of the drag
  // and not for lack of time.
  frame.onMouseDown(down, kLButton);
  frame.onMouseMoved(move, kLButton);
  now += 2 * CFrame::tooltip_delay_ms;
  frame.idle();
  EXPECT_EQ(shown(), "");
  // Ends the drag, so that the frame no longer has a view waiting for its moves and its up.
  frame.onMouseUp(move, kLButton);
}

TEST_F(Tooltips, AViewHiddenOrCoveredWhileThePointerRestsShowsNone) {
  rest_at(30, 30);
  EXPECT_EQ(shown(), "Attack curve");
  named->setVisible(false);
  // The pointer does not move here; idle alone has to find out that the view under it is hidden.
  frame.idle();
  EXPECT_EQ(shown(), "");
  named->setVisible(true);
  // As large as the frame and without a text, so it covers the named view wherever the pointer
  // rests.
  auto* modal = new probe(CRect(0, 0, 300, 200), blue);
  frame.setModalView(modal);
  rest_at(30, 30);
  EXPECT_EQ(shown(), "");
  frame.setModalView(nullptr);
  modal->forget();
}

TEST_F(Tooltips, AreDrawnOnTopInsideTheWindow) {
  frame.setTooltipColors(CColor{250, 250, 240, 255}, CColor{10, 10, 10, 255}, CColor{90, 90, 90, 255});
  rest_at(290, 195);  // near the corner: the tooltip turns back into the window
  CRect where;
  ASSERT_STREQ(frame.getTooltip(&where), "A name wider than what is left");
  // Cutting a copy of the rectangle to the window must leave it unchanged, which proves that it
  // lies wholly inside. The copy keeps the original for the checks below.
  EXPECT_TRUE(CRect(where).bound(CRect(0, 0, 300, 200)) == where);
  // The pointer is at y 195 with 5 pixels left beneath it, so the tooltip has to end above it,
  // unlike the usual place below.
  EXPECT_LT(where.bottom, 195);

  std::vector<std::string> texts;
  // Set before the picture is made, because the drawing happens in its constructor. The observer
  // is told of other texts too, so they are sorted by the tooltip's text colour. It must be
  // cleared before the local list goes.
  CDrawContext::setTextObserver([&](drawn_text const& t) {
    if (t.shown == t.ink && t.colour == CColor{10, 10, 10, 255}) texts.push_back(t.text);
  });
  rendered const picture(&frame);
  CDrawContext::setTextObserver(nullptr);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "A name wider than what is left");
  // Two pixels in from the corner lies past the edge line and shows the background colour.
  EXPECT_EQ(picture.at(where.left + 2, where.top + 2), (CColor{250, 250, 240, 255}));
}

TEST(DragContainer, ItemsInOrderAndNothingPastTheEnd) {
  auto* drag = new CDragContainer;
  drag->addItem(CDragContainer::kFile, "/tmp/a.wav");
  drag->addItem(CDragContainer::kText, "hello");
  long size = 0, type = 0;
  EXPECT_STREQ(static_cast<char const*>(drag->first(size, type)), "/tmp/a.wav");
  EXPECT_EQ(type, CDragContainer::kFile);
  // The path has 10 characters, so the size leaves out the closing zero, though the data must
  // carry one to be read as a string here.
  EXPECT_EQ(size, 10);
  EXPECT_STREQ(static_cast<char const*>(drag->next(size, type)), "hello");
  // Reading goes on from where first started it, and after the second item there is nothing left.
  EXPECT_EQ(drag->next(size, type), nullptr);
  // A bad index gives null and also overwrites the type, so the caller does not go on with the one
  // from the last item.
  EXPECT_EQ(drag->getItem(-1, type), nullptr);
  EXPECT_EQ(type, CDragContainer::kUnknown);
  drag->forget();
}

}  // namespace
