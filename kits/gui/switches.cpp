/*
 * Draws controls as one picture cut from a vertical strip and turns presses into values. Each draw
 * picks a vertical offset into the background bitmap from the current value, then clears the dirty
 * flag. The button changes its value in one closed edit per click, while the switch keeps its edit
 * open from press to release so that a drag belongs to one gesture. The movie bitmap only displays
 * what it is given.
 */
#include "kits/gui/switches.h"

#include <cstring>

#include "kits/gui/bitmap.h"

namespace VSTGUI {

namespace {

bool named(char const* name, char const* mine) { return name != nullptr && std::strcmp(name, mine) == 0; }

}  // namespace

COnOffButton::COnOffButton(CRect const& size, CControlListener* listener, long tag, CBitmap* background, long style)
    : CControl(size, listener, tag, background), style_(style) {}

void COnOffButton::draw(CDrawContext* context) {
  if (background_ != nullptr) {
    // The strip holds two pictures of equal height: in a bitmap 40 high, the on picture starts at
    // 20.
    CCoord const frame_height = background_->getHeight() / 2;
    background_->draw(context, size_, CPoint(0, isOn() ? frame_height : 0));
  }
  setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, long const& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  beginEdit();
  // isOn compares with the middle of the range, so a value in between also goes to an end: 0.3 in
  // 0..1 is off and becomes 1.
  setValueFromUser(isOn() ? min_ : max_);
  endEdit();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COnOffButton::isTypeOf(char const* name) const {
  return named(name, "COnOffButton") || CControl::isTypeOf(name);
}

CVerticalSwitch::CVerticalSwitch(CRect const& size, CControlListener* listener, long tag, long subPixmaps,
                                 CCoord heightOfOneImage, long iMaxPositions, CBitmap* background, CPoint const& offset)
    : CControl(size, listener, tag, background), positions_(iMaxPositions), offset_(offset) {
  // These members are inherited, so they cannot stand in the initialiser list.
  height_of_one_image_ = heightOfOneImage;
  sub_pixmaps_ = subPixmaps;
}

void CVerticalSwitch::draw(CDrawContext* context) {
  if (background_ != nullptr && sub_pixmaps_ > 0 && height_of_one_image_ > 0) {
    // The picture follows the value through the number of pictures, not the number of positions;
    // the two counts are set separately.
    long const index = frameForValue(getNormalizedValue());
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + index * height_of_one_image_));
  }
  setDirty(false);
}

// Maps the pointer's height to a position and that to a value. In a switch 90 high with 3
// positions, a pointer 30 below the top gives position 1, which is 0.5 in a range of 0..1.
float CVerticalSwitch::valueAt(CPoint where) const {
  // A switch of fewer than two positions has only the value 0.
  if (positions_ < 2 || size_.height() <= 0) return min_;
  CCoord position = (where.y - size_.top) * positions_ / size_.height();
  // A drag can leave the control: above it the first position holds, below it the last. The bottom
  // edge itself would otherwise give one position too many.
  position = position < 0 ? 0 : position >= positions_ ? positions_ - 1 : position;
  return min_ + float(position) / float(positions_ - 1) * (max_ - min_);
}

CMouseEventResult CVerticalSwitch::onMouseDown(CPoint& where, long const& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  dragging_ = true;
  // Closed in onMouseUp, which relies on dragging_ to end only an edit that was begun here.
  beginEdit();
  setValueFromUser(valueAt(where));
  return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseUp(CPoint&, long const&) {
  if (dragging_) {
    dragging_ = false;
    endEdit();
  }
  return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseMoved(CPoint& where, long const& buttons) {
  // Moves count only after a press that started a drag, so hovering changes nothing.
  if (!dragging_ || !(buttons & kLButton)) return kMouseEventNotHandled;
  setValueFromUser(valueAt(where));
  return kMouseEventHandled;
}

bool CVerticalSwitch::isTypeOf(char const* name) const {
  return named(name, "CVerticalSwitch") || CControl::isTypeOf(name);
}

CMovieBitmap::CMovieBitmap(CRect const& size, CControlListener* listener, long tag, long subPixmaps,
                           CCoord heightOfOneImage, CBitmap* background, CPoint const& offset)
    : CControl(size, listener, tag, background), offset_(offset) {
  height_of_one_image_ = heightOfOneImage;
  sub_pixmaps_ = subPixmaps;
}

CMovieBitmap::CMovieBitmap(CRect const& size, CControlListener* listener, long tag, CBitmap* background,
                           CPoint const& offset)
    : CControl(size, listener, tag, background), offset_(offset) {
  // Set before the count is computed, because the count depends on the height of one picture. A
  // bitmap 200 high in a control 50 high holds 4.
  height_of_one_image_ = size.height();
  autoComputeNumSubPixmaps(background);
}

void CMovieBitmap::draw(CDrawContext* context) {
  if (background_ != nullptr && sub_pixmaps_ > 0 && height_of_one_image_ > 0) {
    long const index = frameForValue(getNormalizedValue());
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + index * height_of_one_image_));
  }
  setDirty(false);
}

bool CMovieBitmap::isTypeOf(char const* name) const { return named(name, "CMovieBitmap") || CControl::isTypeOf(name); }

}  // namespace VSTGUI
