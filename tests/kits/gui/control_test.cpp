// Controls: values are not clamped, knob modes and fine drag, wheel steps, reset clicks, edit brackets.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/kits/gui/gui_fixtures.h"

using namespace VSTGUI;
using gui_test::click;
using gui_test::drag;
using gui_test::recording_listener;
using gui_test::test_frame;

namespace {

// The range here is the default 0 to 1. setValue stores what it is given, and only bounceValue
// pulls it back to the nearer end, so -2 becomes 0 and 7 becomes 1.
TEST(Controls, SetValueKeepsValuesOutsideTheRangeUntilBounced) {
  CControl control(CRect(0, 0, 10, 10));
  control.setValue(3.5f);
  EXPECT_FLOAT_EQ(control.getValue(), 3.5f);
  control.setValue(-2.f);
  EXPECT_FLOAT_EQ(control.getValue(), -2.f);
  control.bounceValue();
  EXPECT_FLOAT_EQ(control.getValue(), 0.f);
  control.setValue(7.f);
  control.bounceValue();
  EXPECT_FLOAT_EQ(control.getValue(), 1.f);
}

// Equal limits would make the normalisation 0 / 0, and a NaN value would pass straight through it;
// both must give 0. The last case is the ordinary one: (2 - 1) / (3 - 1) = 0.5.
TEST(Controls, NormalisedValueIsSafeForEmptyRangesAndNaN) {
  CControl control(CRect(0, 0, 10, 10));
  control.setMin(1.f);
  control.setMax(1.f);
  control.setValue(1.f);
  EXPECT_EQ(control.getNormalizedValue(), 0.f);
  control.setMax(3.f);
  control.setValue(std::nanf(""));
  EXPECT_EQ(control.getNormalizedValue(), 0.f);
  control.setValue(2.f);
  EXPECT_FLOAT_EQ(control.getNormalizedValue(), 0.5f);
}

// A knob of 100 x 100 centred on (50, 50), so the tests can read angles and distances straight
// from pointer coordinates. The frame holds the knob once it is added, so the tests never delete
// it.
struct knob_fixture : ::testing::Test {
  knob_fixture() {
    knob = new CKnob(CRect(0, 0, 100, 100), &listener, 7, nullptr);
    frame.addView(knob);
  }
  test_frame frame{200, 200};
  recording_listener listener;
  CKnob* knob;
};

// The scale covers 270 degrees with 0.5 at the top. A pointer straight left is 90 degrees before
// that, 0.5 - 90 / 270 = 1/6. The two points at y 95 lie in the gap at the bottom and take the
// nearer end.
TEST_F(knob_fixture, CircularModeFollowsThePointersAngle) {
  struct {
    CPoint at;
    float value;
  } const cases[] = {
      {{50, 10}, 0.5f}, {{10, 50}, 1.f / 6}, {{90, 50}, 5.f / 6}, {{40, 95}, 0.f}, {{60, 95}, 1.f},
  };
  for (auto const& c : cases) {
    // 0.3 matches none of the expected values, so a click that did nothing would fail.
    knob->setValue(0.3f);
    click(&frame, c.at.x, c.at.y);
    EXPECT_NEAR(knob->getValue(), c.value, 0.01) << c.at.x << "," << c.at.y;
  }
}

TEST_F(knob_fixture, RelativeCircularModeMovesByTheChangeOfAngle) {
  frame.knob_mode = kRelativCircularMode;
  knob->setValue(0.4f);
  CPoint p(50, 10);
  frame.onMouseDown(p, kLButton);
  EXPECT_FLOAT_EQ(knob->getValue(), 0.4f);  // no jump on the click
  CPoint q(90, 50);                         // a quarter turn clockwise
  frame.onMouseMoved(q, kLButton);
  // The quarter turn adds 90 / 270 to the starting 0.4, giving about 0.733, whereas the absolute
  // mode would give 5/6 here.
  EXPECT_NEAR(knob->getValue(), 0.4f + 90.f / 270.f, 0.01);
  frame.onMouseUp(q, kLButton);
}

// 200 pixels of upward travel cover the whole range, so 100 pixels give 0.5. Shift divides the
// movement by the zoom factor: 120 / 200 / 12 = 0.05. Without Shift the zoom factor has no effect,
// and 300 pixels would give 1.5 but stop at 1.
TEST_F(knob_fixture, LinearModeAndFineDrag) {
  frame.knob_mode = kLinearMode;
  struct {
    long buttons;
    float zoom;
    CCoord up;
    float expected;
  } const cases[] = {
      {kLButton, 1.5f, 100, 0.5f},
      {kLButton | kShift, 1.5f, 100, 0.5f / 1.5f},
      {kLButton | kShift, 12.f, 120, 120.f / 200.f / 12.f},
      {kLButton, 12.f, 300, 1.f},  // drags stop at the range's end
  };
  for (auto const& c : cases) {
    knob->setValue(0.f);
    knob->setZoomFactor(c.zoom);
    drag(&frame, CPoint(50, 90), CPoint(50, 90 - c.up), c.buttons);
    EXPECT_NEAR(knob->getValue(), c.expected, 1e-4) << c.buttons << " " << c.zoom;
  }
}

TEST_F(knob_fixture, PressingShiftDuringADragReanchorsInsteadOfJumping) {
  frame.knob_mode = kLinearMode;
  knob->setValue(0.f);
  CPoint p(50, 90);
  frame.onMouseDown(p, kLButton);
  CPoint a(50, 50);
  frame.onMouseMoved(a, kLButton);
  EXPECT_NEAR(knob->getValue(), 0.2f, 1e-4);
  // Shift arrives together with 30 more pixels of movement. Rescaling the whole drag from y 90
  // would give 70 / 200 / 1.5 = 0.233; instead the drag restarts from y 20 at the value 0.2.
  CPoint b(50, 20);
  frame.onMouseMoved(b, kLButton | kShift);
  EXPECT_NEAR(knob->getValue(), 0.2f, 1e-4);  // the Shift press itself moves nothing
  CPoint c(50, -10);
  frame.onMouseMoved(c, kLButton | kShift);
  EXPECT_NEAR(knob->getValue(), 0.2f + 30.f / 200.f / 1.5f, 1e-4);
  frame.onMouseUp(c, kLButton);
}

// The number of value calls in between is left open, but they must be enclosed by a single begin
// and end, and the knob must not stay in its editing state afterwards.
TEST_F(knob_fixture, OneGestureIsOneBeginEditAndOneEndEdit) {
  frame.knob_mode = kLinearMode;
  knob->setValue(0.f);
  drag(&frame, CPoint(50, 90), CPoint(50, 40));
  ASSERT_GE(listener.calls.size(), 3u);
  EXPECT_EQ(listener.calls.front().what, "begin");
  EXPECT_EQ(listener.calls.back().what, "end");
  EXPECT_EQ(listener.count("begin"), 1);
  EXPECT_EQ(listener.count("end"), 1);
  EXPECT_GE(listener.count("value"), 1);
  EXPECT_FALSE(knob->isEditing());
}

TEST_F(knob_fixture, ResetClickIsCommandLeftExactly) {
  // In linear mode a click without movement leaves the value alone. In circular mode the click
  // itself would set it from the pointer's angle and hide whether the reset worked.
  frame.knob_mode = kLinearMode;
  knob->setDefaultValue(0.25f);
  knob->setValue(0.8f);
  click(&frame, 50, 50, kLButton | kAlt);
  EXPECT_FLOAT_EQ(knob->getValue(), 0.8f);
  click(&frame, 50, 50, kLButton | kControl);
  EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
  ASSERT_EQ(listener.calls.size(), 3u + 2u);  // the Option click's begin/end, then begin, value, end
  EXPECT_EQ(listener.calls[3].what, "value");
  EXPECT_FLOAT_EQ(listener.calls[3].value, 0.25f);
}

// The default increment is a tenth of the range per wheel unit: 0.5 with distance -2 gives 0.3,
// and 0.95 with distance 1 stops at 1 instead of reaching 1.05.
TEST(Controls, WheelStepsAreTheWheelIncrementOfTheRangeAndStayInside) {
  test_frame frame;
  recording_listener listener;
  auto* knob = new CKnob(CRect(0, 0, 40, 40), &listener, 1, nullptr);
  auto* slider = new CHorizontalSlider(CRect(50, 0, 150, 10), &listener, 2, 50, 141, nullptr, nullptr);
  auto* button = new COnOffButton(CRect(0, 50, 20, 60), &listener, 3, nullptr);
  auto* sw = new CVerticalSwitch(CRect(50, 50, 70, 80), &listener, 4, 3, 10, 3, nullptr);
  for (CView* v : {static_cast<CView*>(knob), static_cast<CView*>(slider), static_cast<CView*>(button),
                   static_cast<CView*>(sw)})
    frame.addView(v);
  struct {
    float start, distance, expected;
  } const cases[] = {{0.5f, 1.f, 0.6f}, {0.5f, -2.f, 0.3f}, {0.95f, 1.f, 1.f}, {0.02f, -1.f, 0.f}};
  for (CControl* c : {static_cast<CControl*>(knob), static_cast<CControl*>(slider)}) {
    for (auto const& w : cases) {
      c->setValue(w.start);
      // The frame passes the wheel to the view under the pointer, so the point is taken just
      // inside the control's corner.
      CPoint at(c->getViewSize().left + 2, c->getViewSize().top + 2);
      EXPECT_TRUE(frame.onWheel(at, w.distance, 0));
      EXPECT_NEAR(c->getValue(), w.expected, 1e-6) << c->getTag() << " " << w.start << " " << w.distance;
    }
  }
  knob->setWheelInc(0.01f);
  knob->setValue(0.5f);
  CPoint at(2, 2);
  frame.onWheel(at, 1.f, 0);
  EXPECT_NEAR(knob->getValue(), 0.51f, 1e-6);
  // Buttons and switches do not take the wheel.
  CPoint b(2, 52), s(52, 52);
  EXPECT_FALSE(frame.onWheel(b, 1.f, 0));
  EXPECT_FALSE(frame.onWheel(s, 1.f, 0));
  knob->setMouseEnabled(false);
  // Called on the knob directly, so the refusal must come from the control and not from the
  // frame's search for a view.
  EXPECT_FALSE(knob->onWheel(at, 1.f, 0));
}

TEST(Controls, SliderDragFineDragAndJumpToThePointer) {
  CBitmap handle(9, 10);  // outlives the frame, whose slider holds it
  test_frame frame;
  recording_listener listener;
  auto* slider = new CHorizontalSlider(CRect(0, 0, 109, 10), &listener, 2, 0, 100, &handle, nullptr);
  frame.addView(slider);
  slider->setValue(0.f);
  drag(&frame, CPoint(4, 5), CPoint(54, 5));  // grab the handle at 0..9 and move 50 of 100 pixels
  EXPECT_NEAR(slider->getValue(), 0.5f, 1e-4);
  slider->setValue(0.f);
  // Always-fine applies the zoom factor without Shift: the same 50 pixels now give 0.5 / 10.
  slider->setAlwaysFine(true);
  slider->setZoomFactor(10.f);
  drag(&frame, CPoint(4, 5), CPoint(54, 5));
  EXPECT_NEAR(slider->getValue(), 0.05f, 1e-4);
  slider->setAlwaysFine(false);
  slider->setValue(0.f);
  // The 9-pixel handle is centred on x 84, so its left edge lands at 80 of the 100 pixels of
  // travel.
  click(&frame, 84, 5);  // beside the handle: its centre jumps under the pointer
  EXPECT_NEAR(slider->getValue(), 0.8f, 1e-4);
  EXPECT_EQ(slider->handleRect().left, 80);
}

// The vertical axis is reversed against the value: 1 puts the handle's top at 0, and 0 puts it at
// 100, where the 10-pixel handle ends on the control's lower edge.
TEST(Controls, VerticalSliderHasItsMaximumAtTheTop) {
  CBitmap handle(10, 10);
  CVerticalSlider slider(CRect(0, 0, 10, 110), nullptr, 1, 0, 100, &handle, nullptr);
  slider.setValue(1.f);
  EXPECT_EQ(slider.handleRect().top, 0);
  slider.setValue(0.f);
  EXPECT_EQ(slider.handleRect().top, 100);
}

TEST(Controls, OnOffButtonFlipsOnAClickWithTheLeftButton) {
  test_frame frame;
  recording_listener listener;
  auto* button = new COnOffButton(CRect(0, 0, 20, 10), &listener, 9, nullptr);
  frame.addView(button);
  // The button flips on the press, so it asks for no move or release events; begin, value and end
  // all belong to the mouse-down. The right click further down adds to none of the counts.
  EXPECT_EQ(click(&frame, 5, 5), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  EXPECT_FLOAT_EQ(button->getValue(), 1.f);
  click(&frame, 5, 5);
  EXPECT_FLOAT_EQ(button->getValue(), 0.f);
  click(&frame, 5, 5, kRButton);
  EXPECT_FLOAT_EQ(button->getValue(), 0.f);
  EXPECT_EQ(listener.count("value"), 2);
  EXPECT_EQ(listener.count("begin"), 2);
  EXPECT_EQ(listener.count("end"), 2);
}

// Each position is 32 pixels high and the value is its index over the positions minus one: y 40
// falls in position 1, giving 1 / 2. With a single position that divisor would be 0.
TEST(Controls, VerticalSwitchPicksThePositionUnderThePointer) {
  test_frame frame;
  auto* sw = new CVerticalSwitch(CRect(0, 0, 32, 96), nullptr, 1, 3, 32, 3, nullptr);
  auto* single = new CVerticalSwitch(CRect(50, 0, 82, 32), nullptr, 2, 1, 32, 1, nullptr);
  frame.addView(sw);
  frame.addView(single);
  struct {
    CCoord y;
    float value;
  } const cases[] = {{5, 0.f}, {40, 0.5f}, {95, 1.f}};
  for (auto const& c : cases) {
    click(&frame, 10, c.y);
    EXPECT_FLOAT_EQ(sw->getValue(), c.value) << c.y;
  }
  drag(&frame, CPoint(10, 5), CPoint(10, 200));  // dragging past the end stays on the last position
  EXPECT_FLOAT_EQ(sw->getValue(), 1.f);
  // Starting from 0.7 shows that the click really writes 0.
  single->setValue(0.7f);
  click(&frame, 60, 20);  // one position: no division, value 0
  EXPECT_FLOAT_EQ(single->getValue(), 0.f);
}

}  // namespace
