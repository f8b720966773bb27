// Helpers of the GUI kit tests: film strips whose pictures differ in colour, a listener that records every
// call in order, and a few frame-level gestures.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kits/gui/vstgui.h"
#include "tests/support/test_support.h"

namespace gui_test {

// Colour of picture i of the test strips: every picture has its own.
inline VSTGUI::CColor picture_colour(int i) {
  return VSTGUI::CColor{uint8_t(20 + 3 * i), uint8_t(250 - 3 * i), uint8_t(i % 2 ? 200 : 40), 255};
}

// Writes a strip of `pictures` solid pictures of w x h to path.
inline void write_strip(std::string const& path, int w, int h, int pictures) {
  VSTGUI::COffscreenContext image(w, h * pictures);
  for (int i = 0; i < pictures; ++i) {
    image.setFillColor(picture_colour(i));
    image.drawRect(VSTGUI::CRect(0, i * h, w, (i + 1) * h), VSTGUI::kDrawFilled);
  }
  ASSERT_TRUE(image.writePNG(path));
}

struct recording_listener : VSTGUI::CControlListener {
  struct call {
    std::string what;  // "value", "begin", "end"
    long tag;
    float value;
  };
  std::vector<call> calls;
  void valueChanged(VSTGUI::CControl* c) override { calls.push_back({"value", c->getTag(), c->getValue()}); }
  void controlBeginEdit(VSTGUI::CControl* c) override { calls.push_back({"begin", c->getTag(), c->getValue()}); }
  void controlEndEdit(VSTGUI::CControl* c) override { calls.push_back({"end", c->getTag(), c->getValue()}); }
  int count(std::string const& what) const {
    int n = 0;
    for (call const& c : calls) n += c.what == what;
    return n;
  }
};

// A frame whose knob mode can be set, as the editor view sets it.
class test_frame : public VSTGUI::CFrame {
 public:
  explicit test_frame(VSTGUI::CCoord w = 300, VSTGUI::CCoord h = 200) : CFrame(VSTGUI::CRect(0, 0, w, h), nullptr) {}
  long getKnobMode() const override { return knob_mode; }
  long knob_mode = VSTGUI::kCircularMode;
};

inline VSTGUI::CMouseEventResult click(VSTGUI::CFrame* frame, VSTGUI::CCoord x, VSTGUI::CCoord y,
                                       long buttons = VSTGUI::kLButton) {
  VSTGUI::CPoint p(x, y);
  VSTGUI::CMouseEventResult const r = frame->onMouseDown(p, buttons);
  VSTGUI::CPoint q(x, y);
  frame->onMouseUp(q, buttons);
  return r;
}

inline void drag(VSTGUI::CFrame* frame, VSTGUI::CPoint from, VSTGUI::CPoint to, long buttons = VSTGUI::kLButton) {
  VSTGUI::CPoint p = from;
  frame->onMouseDown(p, buttons);
  VSTGUI::CPoint q = to;
  frame->onMouseMoved(q, buttons);
  VSTGUI::CPoint r = to;
  frame->onMouseUp(r, buttons);
}

// The frame drawn into an image; the caller reads pixels from it.
struct rendered {
  explicit rendered(VSTGUI::CFrame* frame) : image(frame->renderOffscreen()) {}
  ~rendered() { image->forget(); }
  VSTGUI::CColor at(VSTGUI::CCoord x, VSTGUI::CCoord y) const { return image->getPixel(x, y); }
  VSTGUI::COffscreenContext* image;
};

}  // namespace gui_test
