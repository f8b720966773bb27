/*
 * Turns pointer angles and travel into control values and draws the value as one picture of a
 * strip. A left press fixes the mode, anchor and starting angle for the whole drag and opens an
 * edit; moves read that state, and the release closes the edit. Moves without a drag begun here
 * are refused.
 */
#include "kits/gui/knob.h"

#include <cmath>
#include <cstring>

#include "kits/gui/bitmap.h"
#include "kits/gui/frame.h"

namespace VSTGUI {

namespace {

constexpr double start_angle = 225.0;  // value 0, degrees counter-clockwise from 3 o'clock
constexpr double sweep = 270.0;        // clockwise to value 1

}  // namespace

CKnob::CKnob(CRect const& size, CControlListener* listener, long tag, CBitmap* background)
    : CControl(size, listener, tag, background) {}

double CKnob::angleOf(CPoint where) const {
  double const cx = (size_.left + size_.right) / 2.0, cy = (size_.top + size_.bottom) / 2.0;
  // Half a pixel is added to measure from the pixel's centre, and y is negated because it grows
  // downward while angles grow counter-clockwise.
  return std::atan2(-(double(where.y) + 0.5 - cy), double(where.x) + 0.5 - cx) * 180.0 / M_PI;
}

float CKnob::valueForAngle(CPoint where) const {
  // Straight up is 90 degrees: 225 - 90 = 135, half of the 270 degree sweep, so the middle of the
  // range.
  double t = std::fmod(start_angle - angleOf(where), 360.0);
  if (t < 0) t += 360.0;
  // The unused arc runs from 270 to 360 and is split at 315: 305 gives the maximum, 325 the
  // minimum.
  if (t > sweep) t = t > (360.0 + sweep) / 2 ? 0.0 : sweep;  // below the knob: the nearer end
  return min_ + float(t / sweep) * (max_ - min_);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, long const& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  CFrame* frame = getFrame();
  mode_ = frame != nullptr ? frame->getKnobMode() : long(kCircularMode);
  dragging_ = true;
  anchor_ = where;
  anchor_value_ = value_;
  anchor_fine_ = (buttons & kShift) != 0;
  last_angle_ = angleOf(where);
  beginEdit();
  if (mode_ == kCircularMode) setValueFromUser(valueForAngle(where));
  return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, long const&) {
  // The flag keeps endEdit paired with beginEdit when a press started no drag.
  if (dragging_) {
    dragging_ = false;
    endEdit();
  }
  return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, long const& buttons) {
  if (!dragging_ || !(buttons & kLButton)) return kMouseEventNotHandled;
  float v = value_;
  if (mode_ == kCircularMode) {
    v = valueForAngle(where);
  } else if (mode_ == kRelativCircularMode) {
    double const angle = angleOf(where);
    double delta = last_angle_ - angle;  // clockwise is positive
    // The angle jumps at 180 degrees: from -179 to 179 the raw difference is -358, corrected to 2
    // degrees clockwise.
    if (delta > 180.0) delta -= 360.0;
    if (delta < -180.0) delta += 360.0;
    last_angle_ = angle;
    v = value_ + float(delta / sweep) * (max_ - min_);
  } else {
    bool const fine = (buttons & kShift) != 0;
    if (fine != anchor_fine_) {
      anchor_ = where;
      anchor_value_ = value_;
      anchor_fine_ = fine;
    }
    // Moving 30 right and 10 up gives 40 / 200, a fifth of the range, counted from the anchor and
    // not from the last move.
    double travel = double((where.x - anchor_.x) - (where.y - anchor_.y)) / double(linear_range);
    if (fine) travel /= zoom_factor_;
    v = anchor_value_ + float(travel) * (max_ - min_);
  }
  v = v < min_ ? min_ : v > max_ ? max_ : v;
  setValueFromUser(v);
  return kMouseEventHandled;
}

bool CKnob::onWheel(CPoint const&, float const& distance, long const&) { return wheelStep(distance); }

bool CKnob::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CKnob") == 0) || CControl::isTypeOf(name);
}

CAnimKnob::CAnimKnob(CRect const& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
                     CBitmap* background, CPoint const& offset)
    : CKnob(size, listener, tag, background), offset_(offset) {
  height_of_one_image_ = heightOfOneImage;
  sub_pixmaps_ = subPixmaps;
}

CAnimKnob::CAnimKnob(CRect const& size, CControlListener* listener, long tag, CBitmap* background, CPoint const& offset)
    : CKnob(size, listener, tag, background), offset_(offset) {
  height_of_one_image_ = size.height();
  autoComputeNumSubPixmaps(background);
}

void CAnimKnob::draw(CDrawContext* context) {
  // No strip, no pictures or no picture height: nothing to show.
  if (background_ != nullptr && sub_pixmaps_ > 0 && height_of_one_image_ > 0) {
    // Pictures are stacked downward: with height 40 and no offset, picture 3 starts at y 120.
    long const index = frameForValue(getNormalizedValue());
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + index * height_of_one_image_));
  }
  setDirty(false);
}

bool CAnimKnob::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CAnimKnob") == 0) || CKnob::isTypeOf(name);
}

}  // namespace VSTGUI
