// Film-strip controls: the two-state on/off button, the multi-position vertical switch and the film-strip
// picture (lamps, meters drawn as pictures). Each draws one picture of a vertical strip for its value.
#pragma once

#include "kits/gui/control.h"

namespace VSTGUI {

// Picture 0 (off) in the strip's upper half, picture 1 (on) in its lower half. A click flips the value
// between min and max and reports it; the button takes no wheel.
class COnOffButton : public CControl {
 public:
  COnOffButton(CRect const& size, CControlListener* listener, long tag, CBitmap* background, long style = 0);

  bool isOn() const { return value_ > (min_ + max_) * 0.5f; }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  bool isTypeOf(char const* name) const override;

 protected:
  long style_;
};

// A switch of iMaxPositions positions stacked from top to bottom; its value is position / (positions - 1).
// Clicking or dragging over it picks the position under the pointer.
class CVerticalSwitch : public CControl, public IMultiBitmapControl {
 public:
  CVerticalSwitch(CRect const& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
                  long iMaxPositions, CBitmap* background, CPoint const& offset = CPoint());

  long getNumPositions() const { return positions_; }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, long const& buttons) override;
  bool isTypeOf(char const* name) const override;

 protected:
  float valueAt(CPoint where) const;

  long positions_;
  CPoint offset_;
  bool dragging_ = false;
};

// A film-strip picture without mouse handling.
class CMovieBitmap : public CControl, public IMultiBitmapControl {
 public:
  CMovieBitmap(CRect const& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
               CBitmap* background, CPoint const& offset = CPoint());
  // One picture per control height of the bitmap.
  CMovieBitmap(CRect const& size, CControlListener* listener, long tag, CBitmap* background,
               CPoint const& offset = CPoint());

  void draw(CDrawContext* context) override;
  bool isTypeOf(char const* name) const override;

 protected:
  CPoint offset_;
};

}  // namespace VSTGUI
