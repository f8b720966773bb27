#include "editor/shell/controls/host_aware_controls.h"

using namespace VSTGUI;

uint32_t host_modifiers(long buttons) {
  uint32_t mask = 0;
  if (buttons & kShift) mask |= 1;
  if (buttons & kApple) mask |= 2;    // Control key
  if (buttons & kAlt) mask |= 4;      // Option
  if (buttons & kControl) mask |= 8;  // Command
  if (buttons & kRButton) mask |= 16;
  return mask;
}

template <class Base>
CMouseEventResult host_aware<Base>::onMouseDown(CPoint& where, long const& buttons) {
  if (bound() && mViewContainer->HandleParameterMouseDown(mParamID, host_modifiers(buttons)) == 0)
    return kMouseEventHandled;
  CMouseEventResult result;
  // Asked here as well as by the kit, whose controls look at no click without the left button.
  if (asks_default_click() && checkDefaultValue(buttons))
    result = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  else
    result = Base::onMouseDown(where, buttons);
  // A press the host was offered but whose release will not come (a click, a reset, a declined button)
  // is closed at once, so the host never keeps the parameter in a gesture.
  if (bound() && result != kMouseEventHandled) mViewContainer->HandleParameterMouseUp(mParamID, host_modifiers(buttons));
  return result;
}

template <class Base>
CMouseEventResult host_aware<Base>::onMouseUp(CPoint& where, long const& buttons) {
  if (bound() && mViewContainer->HandleParameterMouseUp(mParamID, host_modifiers(buttons)) == 0)
    return kMouseEventHandled;
  return Base::onMouseUp(where, buttons);
}

template <class Base>
CMouseEventResult host_aware<Base>::onMouseMoved(CPoint& where, long const& buttons) {
  if (bound() && (buttons & kLButton) &&
      mViewContainer->HandleParameterMouseDrag(mParamID, host_modifiers(buttons)) == 0)
    return kMouseEventHandled;
  long const fine = (buttons & kControl) ? (buttons | kShift) : buttons;  // Command drags fine, as Shift does
  return Base::onMouseMoved(where, fine);
}

template <class Base>
bool host_aware<Base>::checkDefaultValue(long buttons) {
  if (!resets(buttons)) return false;
  this->beginEdit();
  this->setValue(this->getDefaultValue());
  if (this->isDirty() && this->listener_) this->listener_->valueChanged(this);
  this->endEdit();
  return true;
}

template <class Base>
bool host_aware_dial<Base>::onWheel(CPoint const&, float const& distance, long const& buttons) {
  if (!this->getMouseEnabled()) return false;
  float const step = (buttons & kControl) ? 0.01f : 0.1f;
  this->setValue(this->getValue() + distance * step * this->getWheelInc());
  this->bounceValue();
  if (this->isDirty() && this->listener_) {
    this->invalid();
    this->beginEdit();
    this->listener_->valueChanged(this);
    this->endEdit();
  }
  return true;
}

template class host_aware<CAnimKnob>;
template class host_aware<CHorizontalSlider>;
template class host_aware<COnOffButton>;
template class host_aware<CVerticalSwitch>;
template class host_aware_dial<CAnimKnob>;
template class host_aware_dial<CHorizontalSlider>;
