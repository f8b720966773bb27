// Knobs. CKnob holds the drag behaviour for the three knob modes the frame reports:
//   circular          the value follows the pointer's angle around the centre (270 degrees, from 7:30 to 4:30),
//   relative circular the value moves by the pointer's change of angle, wherever the drag started,
//   linear            the value moves by the pointer's travel right and up, 200 pixels for the whole range;
//                     with Shift the travel is divided by the zoom factor (fine drag).
// CAnimKnob draws one picture of a film strip for the value.
#pragma once

#include "kits/gui/control.h"

namespace VSTGUI {

class CKnob : public CControl {
 public:
  static constexpr CCoord linear_range = 200;   // pixels of linear travel for the whole range
  static constexpr float default_zoom = 1.5f;   // divisor of a fine drag

  CKnob(CRect const& size, CControlListener* listener, long tag, CBitmap* background);

  void setZoomFactor(float factor) { zoom_factor_ = factor > 0.f ? factor : 1.f; }
  float getZoomFactor() const { return zoom_factor_; }

  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, long const& buttons) override;
  bool onWheel(CPoint const& where, float const& distance, long const& buttons) override;
  bool isTypeOf(char const* name) const override;

 protected:
  float valueForAngle(CPoint where) const;   // circular mode
  double angleOf(CPoint where) const;        // degrees, counter-clockwise from 3 o'clock

  float zoom_factor_ = default_zoom;
  long mode_ = kCircularMode;    // taken from the frame at the mouse-down
  bool dragging_ = false;
  CPoint anchor_;                // pointer where the linear drag (re)started
  float anchor_value_ = 0.f;     // value at the anchor
  bool anchor_fine_ = false;     // fine state at the anchor; a change re-anchors so the value does not jump
  double last_angle_ = 0.0;      // relative circular mode
};

class CAnimKnob : public CKnob, public IMultiBitmapControl {
 public:
  CAnimKnob(CRect const& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
            CBitmap* background, CPoint const& offset = CPoint());
  // Picture height from the control's height and the count from the bitmap.
  CAnimKnob(CRect const& size, CControlListener* listener, long tag, CBitmap* background,
            CPoint const& offset = CPoint());

  void draw(CDrawContext* context) override;
  bool isTypeOf(char const* name) const override;

 protected:
  CPoint offset_;  // top-left of picture 0 in the bitmap
};

}  // namespace VSTGUI
