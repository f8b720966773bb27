// Sliders: a handle bitmap moving over a background between two handle positions given in the parent's
// coordinates (the handle's left or top edge). A click on the handle drags it from where it was grabbed; a
// click beside it moves the handle's centre under the pointer first. With Shift, or always when the
// always-fine flag is set, the pointer's travel is divided by the zoom factor.
#pragma once

#include "kits/gui/control.h"

namespace VSTGUI {

class CSlider : public CControl {
 public:
  static constexpr float default_zoom = 10.f;

  // style: kHorizontal or kVertical, and where the minimum lies (kLeft, kRight, kTop, kBottom).
  CSlider(CRect const& size, CControlListener* listener, long tag, CCoord iMinPos, CCoord iMaxPos, CBitmap* handle,
          CBitmap* background, CPoint const& offset, long style);
  ~CSlider() override;

  void setZoomFactor(float factor) { zoom_factor_ = factor > 0.f ? factor : 1.f; }
  float getZoomFactor() const { return zoom_factor_; }
  void setAlwaysFine(bool state) { always_fine_ = state; }
  bool getAlwaysFine() const { return always_fine_; }
  void setHandle(CBitmap* handle);
  CBitmap* getHandle() const { return handle_; }
  long getStyle() const { return style_; }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, long const& buttons) override;
  bool onWheel(CPoint const& where, float const& distance, long const& buttons) override;
  bool isTypeOf(char const* name) const override;

  // The handle's rectangle for the current value, in the parent's coordinates.
  CRect handleRect() const;

 protected:
  bool horizontal() const { return (style_ & kVertical) == 0; }
  // 0..1 along the travel from the minimum end for a handle edge position.
  float fractionForPosition(CCoord position) const;
  CCoord pointerPosition(CPoint where) const { return horizontal() ? where.x : where.y; }

  CCoord min_pos_;            // handle edge at one end of the travel
  CCoord max_pos_;            // handle edge at the other end
  CBitmap* handle_ = nullptr; // remembered
  CPoint offset_;             // into the background bitmap
  long style_;
  float zoom_factor_ = default_zoom;
  bool always_fine_ = false;
  bool dragging_ = false;
  CCoord grab_ = 0;           // pointer position minus the handle edge at the grab
  CCoord anchor_ = 0;         // pointer position where the drag (re)started
  float anchor_value_ = 0.f;
  bool anchor_fine_ = false;
};

class CHorizontalSlider : public CSlider {
 public:
  CHorizontalSlider(CRect const& size, CControlListener* listener, long tag, CCoord iMinPos, CCoord iMaxPos,
                    CBitmap* handle, CBitmap* background, CPoint const& offset = CPoint(), long style = kLeft);
};

class CVerticalSlider : public CSlider {
 public:
  CVerticalSlider(CRect const& size, CControlListener* listener, long tag, CCoord iMinPos, CCoord iMaxPos,
                  CBitmap* handle, CBitmap* background, CPoint const& offset = CPoint(), long style = kBottom);
};

}  // namespace VSTGUI
