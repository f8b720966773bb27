// The splash screen: an invisible hot area that, on a left click, shows a picture as the frame's modal view;
// a click on the picture closes it. The control reports value 1 when it opens and 0 when it closes.
#pragma once

#include "kits/gui/control.h"

namespace VSTGUI {

// The picture shown: the bitmap drawn from an offset; a left click reports to the listener (the splash).
class CDefaultSplashScreenView : public CControl {
 public:
  CDefaultSplashScreenView(CRect const& size, CControlListener* listener, CBitmap* background, CPoint const& offset);

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  bool isTypeOf(char const* name) const override;

 protected:
  CPoint offset_;
};

class CSplashScreen : public CControl, public CControlListener {
 public:
  CSplashScreen(CRect const& size, CControlListener* listener, long tag, CBitmap* background, CRect const& toDisplay,
                CPoint const& offset = CPoint());
  ~CSplashScreen() override;

  CView* getModalView() const { return modalView; }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  // From the modal view: closes the splash.
  void valueChanged(CControl* control) override;
  bool isTypeOf(char const* name) const override;
  // Leaving the frame takes the picture off it: it reports to this control.
  void removed(CViewContainer* parent) override;

 protected:
  // Replaces the picture view (a subclass's own); the splash owns the one reference given.
  void setModalView(CView* view);
  void unSplash();

  CView* modalView = nullptr;  // owned: one reference
  CRect toDisplay_;            // frame coordinates of the picture
  CPoint offset_;
};

}  // namespace VSTGUI
