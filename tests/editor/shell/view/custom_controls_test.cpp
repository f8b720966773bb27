/*
 * Drives knobs, sliders, a switch and clickable pictures and labels with made-up mouse and wheel
 * events, without a window or a real host. A recording container plays the host and a recording
 * listener plays the editor, so each gesture can be followed to both. For a bound control the host
 * is asked first about button gestures, and the control acts by itself only if the host declines.
 * The wheel bypasses the host. The listener is expected to see complete edits, written as "bve":
 * begin, value, end.
 */
#include <gtest/gtest.h>

#include "editor/shell/controls/clickable_controls.h"
#include "editor/shell/controls/host_aware_controls.h"
#include "kits/gui/bitmap.h"
#include "kits/gui/vstgui.h"

using namespace VSTGUI;

namespace {

struct container_call {
  char what;  // 'd' down, 'm' drag, 'u' up
  std::string id;
  uint32_t modifiers;
};

// Plays the AAX host: notes every gesture offered to it and gives the same answer to each.
class recording_container : public AAX_IViewContainer {
 public:
  AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t m) override { return record('d', id, m); }
  AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t m) override { return record('m', id, m); }
  AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t m) override { return record('u', id, m); }

  std::vector<container_call> calls;
  // With 1 the control goes on to handle the gesture itself; a test sets 0 to make the host take
  // it.
  AAX_Result answer = 1;  // declines

 private:
  AAX_Result record(char what, AAX_CParamID id, uint32_t m) {
    calls.push_back({what, id, m});
    return answer;
  }
};

// Adds one letter per callback, so a string comparison checks both the number and the order of the
// calls.
struct recording_listener : CControlListener {
  void valueChanged(CControl*) override { events.push_back('v'); }
  void controlBeginEdit(CControl*) override { events.push_back('b'); }
  void controlEndEdit(CControl*) override { events.push_back('e'); }
  std::string events;
};

// A knob of range 0..1 and 40 pixels, default 0.2, without a film strip (drawing is not tested here).
struct knob_fixture : ::testing::Test {
  knob_fixture() : knob(CRect(0, 0, 40, 40), &listener, 7, 65, 40, nullptr) {
    knob.setDefaultValue(0.2f);
    // Kept away from the default of 0.2 so that a reset is visible.
    knob.setValue(0.5f);
    knob.setDirty(false);
  }
  // A control needs both the container and a parameter id before its gestures are offered to the
  // host; tests that skip this see no container calls.
  void bind() {
    knob.SetViewContainer(&container);
    knob.SetParamID("ir1_pre_delay");
  }
  // The knob is declared last and therefore destroyed first, while the listener and container it
  // points to still exist.
  recording_listener listener;
  recording_container container;
  CAnimKnob_aax_ext knob;
};

TEST_F(knob_fixture, host_sees_every_bound_gesture_first_and_can_take_it) {
  bind();
  container.answer = 0;  // the host takes everything
  CPoint p(20, 20);
  EXPECT_EQ(knob.onMouseDown(p, kLButton | kShift | kAlt), kMouseEventHandled);
  EXPECT_EQ(knob.onMouseMoved(p, kLButton | kControl | kApple), kMouseEventHandled);
  EXPECT_EQ(knob.onMouseUp(p, kLButton | kRButton), kMouseEventHandled);
  ASSERT_EQ(container.calls.size(), 3u);
  EXPECT_EQ(container.calls[0].what, 'd');
  EXPECT_EQ(container.calls[0].id, "ir1_pre_delay");
  // The left button adds no bit of its own: Shift gives 1 and Option 4, so the host receives 5.
  EXPECT_EQ(container.calls[0].modifiers, 1u | 4u);  // Shift, Option
  EXPECT_EQ(container.calls[1].modifiers, 8u | 2u);  // Command, Control key
  EXPECT_EQ(container.calls[2].modifiers, 16u);      // secondary button
  // A gesture the host has taken must leave no trace in the control: no edit is announced and the
  // value stays.
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(knob.getValue(), 0.5f);

  CPoint q(25, 20);
  knob.onMouseMoved(q, 0);  // no button: not offered
  EXPECT_EQ(container.calls.size(), 3u);
}

TEST_F(knob_fixture, default_click_resets_only_on_the_exact_states) {
  struct reset_case {
    long buttons;
    bool bound;
    bool resets;
  };
  // The container declines here, so the bound row still resets. Extra modifiers or Control in
  // place of Option must not reset, which shows that the whole button state is compared and not
  // just one bit.
  for (reset_case c : {reset_case{kAlt | kLButton, true, true}, {kAlt | kLButton, false, true},
                       {kAlt | kMButton, false, true}, {kAlt | kShift | kLButton, false, false},
                       {kControl | kLButton, false, false}}) {
    knob.setValue(0.5f);
    listener.events.clear();
    container.calls.clear();
    if (c.bound) bind();
    CPoint p(20, 20);
    knob.onMouseDown(p, c.buttons);
    EXPECT_EQ(knob.getValue() == 0.2f, c.resets) << c.buttons;
    if (c.resets) {
      EXPECT_EQ(listener.events, "bve") << c.buttons;
    }
    if (c.bound) {  // offered to the host, and closed at once since no release follows a reset
      ASSERT_EQ(container.calls.size(), 2u);
      EXPECT_EQ(container.calls[0].what, 'd');
      EXPECT_EQ(container.calls[1].what, 'u');
    } else {
      EXPECT_TRUE(container.calls.empty());
    }
    // The knob is shared by all rows, so it is unbound again; otherwise the unbound rows would
    // still reach the container.
    knob.SetViewContainer(nullptr);
  }
  // The switch resets with Option and the left button only.
  CVerticalSwitch_aax_ext sw(CRect(0, 0, 10, 30), &listener, 8, 3, 10, 3, nullptr);
  sw.setDefaultValue(0.0f);
  sw.setValue(1.0f);
  CPoint p(5, 25);
  sw.onMouseDown(p, kAlt | kMButton);
  EXPECT_NE(sw.getValue(), 0.0f);
  sw.setValue(1.0f);
  sw.onMouseDown(p, kAlt | kLButton);
  EXPECT_EQ(sw.getValue(), 0.0f);
}

TEST_F(knob_fixture, command_drag_is_the_fine_drag) {
  // Returns how far the value moves over the 20 pixels from 51 to 71, measured after the first
  // move. Each call uses a fresh slider, so no drag influences another.
  auto travel = [&](long modifiers) {
    CHorizontalSlider_aax_ext slider(CRect(0, 0, 110, 10), &listener, 9, 0, 100, nullptr, nullptr);
    slider.setValue(0.5f);
    CPoint start(50, 5);
    slider.onMouseDown(start, kLButton | modifiers);
    CPoint nudge(51, 5);  // the first move may re-anchor when the fine state differs from the press
    slider.onMouseMoved(nudge, kLButton | modifiers);
    float const grabbed = slider.getValue();
    CPoint moved(71, 5);
    slider.onMouseMoved(moved, kLButton | modifiers);
    slider.onMouseUp(moved, kLButton | modifiers);
    return slider.getValue() - grabbed;
  };
  float const coarse = travel(0);
  float const shift = travel(kShift);
  EXPECT_GT(shift, 0.0f);
  EXPECT_GT(coarse, shift * 2);
  EXPECT_NEAR(travel(kControl), shift, 1e-6f);
  // Holding both keys gives the same step as either one, so the fine factor is not applied twice.
  EXPECT_NEAR(travel(kShift | kControl), shift, 1e-6f);
}

TEST_F(knob_fixture, wheel_steps) {
  struct wheel_case {
    float start, distance;
    long buttons;
    float expected;
  };
  // One notch moves 0.01 and a Control notch 0.001. The third row would reach 1.005 and is held at
  // 1.0; a distance of -2 takes off 0.02.
  for (wheel_case c : {wheel_case{0.5f, 1, 0, 0.51f}, {0.5f, 1, kControl, 0.501f}, {0.995f, 1, 0, 1.0f},
                       {0.5f, -2, 0, 0.48f}}) {
    knob.setValue(c.start);
    knob.setDirty(false);
    listener.events.clear();
    // Bound on purpose: an unbound knob would leave the container empty anyway and the check below
    // would prove nothing.
    bind();
    EXPECT_TRUE(knob.onWheel(CPoint(20, 20), c.distance, c.buttons));
    EXPECT_FLOAT_EQ(knob.getValue(), c.expected);
    EXPECT_EQ(listener.events, "bve");
    EXPECT_TRUE(container.calls.empty());  // the wheel never goes to the host
  }
  knob.setMouseEnabled(false);
  EXPECT_FALSE(knob.onWheel(CPoint(20, 20), 1, 0));
}

TEST(clickable_controls, film_strip_picture_and_text_label) {
  recording_listener listener;
  auto* strip_bitmap = new CBitmap(CCoord(10), CCoord(30));
  CMovieBitmapClickable strip(CRect(0, 0, 10, 10), &listener, 5, strip_bitmap, CPoint());
  // The strip holds its own reference to the bitmap, so the creator's one is given up here.
  strip_bitmap->forget();
  // A strip 30 pixels high with a view 10 pixels high gives 30 / 10 = 3 pictures.
  EXPECT_EQ(strip.getNumSubPixmaps(), 3);
  strip.setValue(2.0f);
  COffscreenContext context(10, 10);
  // Drawing brings the out-of-range 2.0 back to the maximum of 1.0 and tells the listener nothing,
  // as the later "bve" comes from the click alone.
  strip.draw(&context);
  EXPECT_EQ(strip.getValue(), 1.0f);
  CPoint p(1, 1);
  EXPECT_EQ(strip.onMouseDown(p, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  EXPECT_EQ(listener.events, "bve");
  EXPECT_EQ(strip.getValue(), 1.0f);

  CTextClickableLabel label(CRect(0, 0, 50, 10), &listener, 6, "Hall.wav", nullptr);
  // Cleared first, so a dirty flag afterwards can come only from setText.
  label.setDirty(false);
  label.setText("Hall.wav");
  EXPECT_FALSE(label.isDirty());
  label.setText(label.getText());  // its own text: unchanged, and no read of freed memory
  EXPECT_FALSE(label.isDirty());
  label.setText(nullptr);
  EXPECT_TRUE(label.isDirty());
  EXPECT_EQ(label.getText(), nullptr);
  EXPECT_TRUE(label.onWheel(p, -1, 0));  // not scrolling: taken, nothing happens
}

}  // namespace
