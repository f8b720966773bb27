/*
 * Shows a picture as the frame's modal view while an invisible control keeps the open state as its
 * value. A left press on the control hands the picture view to the frame; a left press on the
 * picture reports to the control, which takes the view down again through unSplash. The view
 * points back at the control as its listener, so it must not stay on the frame after the control
 * has left.
 */
#include "kits/gui/splash_screen.h"

#include <cstring>

#include "kits/gui/bitmap.h"
#include "kits/gui/frame.h"

namespace VSTGUI {

CDefaultSplashScreenView::CDefaultSplashScreenView(CRect const& size, CControlListener* listener, CBitmap* background,
                                                   CPoint const& offset)
    : CControl(size, listener, 0, background), offset_(offset) {}

void CDefaultSplashScreenView::draw(CDrawContext* context) {
  if (background_ != nullptr) background_->draw(context, size_, offset_);
  setDirty(false);
}

CMouseEventResult CDefaultSplashScreenView::onMouseDown(CPoint&, long const& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  if (listener_ != nullptr) listener_->valueChanged(this);
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CDefaultSplashScreenView::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CDefaultSplashScreenView") == 0) || CControl::isTypeOf(name);
}

CSplashScreen::CSplashScreen(CRect const& size, CControlListener* listener, long tag, CBitmap* background,
                             CRect const& toDisplay, CPoint const& offset)
    : CControl(size, listener, tag, background), toDisplay_(toDisplay), offset_(offset) {
  // The reference that comes with new is the one this control owns; setModalView gives it up.
  modalView = new CDefaultSplashScreenView(toDisplay, this, background, offset);
}

CSplashScreen::~CSplashScreen() { setModalView(nullptr); }

// Runs before the base class handles the removal, while the frame is still asked for. A modal view
// put up by someone else is left alone.
void CSplashScreen::removed(CViewContainer* parent) {
  if (CFrame* frame = getFrame(); frame != nullptr && modalView != nullptr && frame->getModalView() == modalView)
    frame->setModalView(nullptr);
  CControl::removed(parent);
}

void CSplashScreen::setModalView(CView* view) {
  if (modalView != nullptr) modalView->forget();
  modalView = view;
}

void CSplashScreen::draw(CDrawContext*) { setDirty(false); }  // the hot area is invisible

CMouseEventResult CSplashScreen::onMouseDown(CPoint&, long const& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  CFrame* frame = getFrame();
  // The frame may refuse the view. The value and the listener are touched only after it has
  // accepted, so a failed opening reports nothing.
  if (frame == nullptr || modalView == nullptr || !frame->setModalView(modalView)) return kMouseEventNotHandled;
  setValue(1.f);
  if (listener_ != nullptr) listener_->valueChanged(this);
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// The sender is recognised by its address, not its tag; reports from other controls are ignored.
void CSplashScreen::valueChanged(CControl* control) {
  if (control == modalView) unSplash();
}

void CSplashScreen::unSplash() {
  setValue(0.f);
  if (CFrame* frame = getFrame(); frame != nullptr && frame->getModalView() == modalView) {
    // Invalidated while still on the frame, so that the area it covered is redrawn.
    modalView->invalid();
    frame->setModalView(nullptr);
  }
  // Told last, so the listener finds the value at 0 and the picture already gone.
  if (listener_ != nullptr) listener_->valueChanged(this);
}

bool CSplashScreen::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CSplashScreen") == 0) || CControl::isTypeOf(name);
}

}  // namespace VSTGUI
