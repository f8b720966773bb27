/*
 * Turns pointer travel along one axis into a control value and draws the handle where that value
 * puts it. The handle's place is not stored: handleRect derives it from the value, for drawing and
 * hit testing alike. A press opens an edit and records an anchor of pointer position, value and
 * fine state; moves are measured from that anchor, and the release closes the edit.
 * fractionForPosition, handleRect and onMouseMoved each work out the reversed direction and must
 * keep to the same rule.
 */
#include "kits/gui/slider.h"

#include <cstring>

#include "kits/gui/bitmap.h"

namespace VSTGUI {

CSlider::CSlider(CRect const& size, CControlListener* listener, long tag, CCoord iMinPos, CCoord iMaxPos,
                 CBitmap* handle, CBitmap* background, CPoint const& offset, long style)
    : CControl(size, listener, tag, background), min_pos_(iMinPos), max_pos_(iMaxPos), offset_(offset), style_(style) {
  setHandle(handle);
}

CSlider::~CSlider() { setHandle(nullptr); }

// Trades the reference held on the old bitmap for one on the new. Null is accepted, which is how
// the destructor gives up the last reference.
void CSlider::setHandle(CBitmap* handle) {
  if (handle == handle_) return;
  if (handle != nullptr) handle->remember();
  if (handle_ != nullptr) handle_->forget();
  handle_ = handle;
  setDirty(true);
}

// A vertical slider is reversed unless kTop is set, since coordinates grow downwards. With a
// travel from 10 to 110, edge 35 gives 0.25, or 0.75 when reversed.
float CSlider::fractionForPosition(CCoord position) const {
  CCoord const travel = max_pos_ - min_pos_;
  if (travel <= 0) return 0.f;
  float f = float(position - min_pos_) / float(travel);
  f = f < 0.f ? 0.f : f > 1.f ? 1.f : f;
  bool const reversed = horizontal() ? (style_ & kRight) != 0 : (style_ & kTop) == 0;
  return reversed ? 1.f - f : f;
}

CRect CSlider::handleRect() const {
  float f = getNormalizedValue();
  bool const reversed = horizontal() ? (style_ & kRight) != 0 : (style_ & kTop) == 0;
  if (reversed) f = 1.f - f;
  CCoord const edge = min_pos_ + CCoord(f * float(max_pos_ - min_pos_) + 0.5f);
  // Without a bitmap the rectangle has no size, so every left press that starts a drag counts as
  // beside the handle.
  CCoord const w = handle_ != nullptr ? handle_->getWidth() : 0, h = handle_ != nullptr ? handle_->getHeight() : 0;
  if (horizontal()) {
    CCoord const top = size_.top + (size_.height() - h) / 2;
    return CRect(edge, top, edge + w, top + h);
  }
  CCoord const left = size_.left + (size_.width() - w) / 2;
  return CRect(left, edge, left + w, edge + h);
}

void CSlider::draw(CDrawContext* context) {
  if (background_ != nullptr) background_->draw(context, size_, offset_);
  if (handle_ != nullptr) {
    CRect const r = handleRect();
    handle_->draw(context, r);
  }
  setDirty(false);
}

CMouseEventResult CSlider::onMouseDown(CPoint& where, long const& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  // Asked before the edit opens, so a press that is used up here starts no drag.
  if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  CRect const handle = handleRect();
  CCoord const length = horizontal() ? handle.width() : handle.height();
  CCoord const edge = horizontal() ? handle.left : handle.top;
  CCoord const pointer = pointerPosition(where);
  dragging_ = true;
  beginEdit();
  if (pointer < edge || pointer >= edge + length) {
    // Beside the handle: jump so that its centre is under the pointer, then drag from there.
    grab_ = length / 2;
    // A handle 20 wide pressed at 60 is asked to put its edge at 50; the fraction is limited to
    // 0..1 near the ends.
    float const f = fractionForPosition(pointer - grab_);
    setValueFromUser(min_ + f * (max_ - min_));
  }
  // Read after a possible jump, so the drag goes on from the value just set.
  anchor_ = pointer;
  anchor_value_ = value_;
  anchor_fine_ = always_fine_ || (buttons & kShift) != 0;
  return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseUp(CPoint&, long const&) {
  if (dragging_) {
    dragging_ = false;
    endEdit();
  }
  return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseMoved(CPoint& where, long const& buttons) {
  if (!dragging_ || !(buttons & kLButton)) return kMouseEventNotHandled;
  bool const fine = always_fine_ || (buttons & kShift) != 0;
  CCoord const pointer = pointerPosition(where);
  // Switching between coarse and fine restarts the measurement here. Otherwise the whole travel so
  // far would be rescaled: half the range dragged coarsely would shrink to a twentieth with a zoom
  // factor of 10.
  if (fine != anchor_fine_) {
    anchor_ = pointer;
    anchor_value_ = value_;
    anchor_fine_ = fine;
  }
  CCoord const travel = max_pos_ - min_pos_;
  if (travel <= 0) return kMouseEventHandled;
  float delta = float(pointer - anchor_) / float(travel);
  bool const reversed = horizontal() ? (style_ & kRight) != 0 : (style_ & kTop) == 0;
  if (reversed) delta = -delta;
  if (fine) delta /= zoom_factor_;
  float v = anchor_value_ + delta * (max_ - min_);
  // The anchor stays put when the pointer overshoots, so the value moves again only once the
  // pointer is back within the range.
  v = v < min_ ? min_ : v > max_ ? max_ : v;
  setValueFromUser(v);
  return kMouseEventHandled;
}

bool CSlider::onWheel(CPoint const&, float const& distance, long const&) { return wheelStep(distance); }

bool CSlider::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CSlider") == 0) || CControl::isTypeOf(name);
}

// The orientation bit is forced whatever style is passed. Clearing kVertical is what counts, as
// horizontal() tests that bit alone.
CHorizontalSlider::CHorizontalSlider(CRect const& size, CControlListener* listener, long tag, CCoord iMinPos,
                                     CCoord iMaxPos, CBitmap* handle, CBitmap* background, CPoint const& offset,
                                     long style)
    : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, (style & ~kVertical) | kHorizontal) {}

CVerticalSlider::CVerticalSlider(CRect const& size, CControlListener* listener, long tag, CCoord iMinPos, CCoord iMaxPos,
                                 CBitmap* handle, CBitmap* background, CPoint const& offset, long style)
    : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, (style & ~kHorizontal) | kVertical) {}

}  // namespace VSTGUI
