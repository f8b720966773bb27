/*
 * Holds a control's value and reports user changes to its listener. Programmatic changes go
 * through setValue, which only stores the value and marks the view dirty; the user paths build on
 * it and add the listener calls. The multi-bitmap part turns a normalized value into a frame
 * number, and needs its frame count computed first.
 */
#include "kits/gui/control.h"

#include <cmath>
#include <cstring>

#include "kits/gui/bitmap.h"
#include "kits/gui/draw_context.h"

namespace VSTGUI {

CControl::CControl(CRect const& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener_(listener), tag_(tag) {
  setBackground(background);
}

CControl::~CControl() = default;

void CControl::setValue(float value) {
  if (value == value_) return;
  value_ = value;
  setDirty(true);
}

void CControl::bounceValue() {
  if (value_ > max_) setValue(max_);
  else if (value_ < min_) setValue(min_);
}

// A range of -10 to 10 with value 5 gives 0.75; an empty or inverted range gives 0, which also
// avoids dividing by zero.
float CControl::getNormalizedValue() const {
  float const range = max_ - min_;
  if (!(range > 0.f) || std::isnan(value_)) return 0.f;
  float const v = (value_ - min_) / range;
  return v < 0.f ? 0.f : v > 1.f ? 1.f : v;
}

void CControl::beginEdit() {
  // The listener is told at every nesting level, not just the outermost.
  ++edit_depth_;
  if (listener_ != nullptr) listener_->controlBeginEdit(this);
}

void CControl::endEdit() {
  if (edit_depth_ > 0) --edit_depth_;
  if (listener_ != nullptr) listener_->controlEndEdit(this);
}

bool CControl::checkDefaultValue(long buttons) {
  if (buttons != (kControl | kLButton)) return false;
  beginEdit();
  setValue(getDefaultValue());
  if (isDirty() && listener_ != nullptr) listener_->valueChanged(this);
  endEdit();
  return true;
}

// Sends no begin or end of edit itself, unlike wheelStep.
void CControl::setValueFromUser(float value) {
  float const before = value_;
  setValue(value);
  if (value_ != before) {
    invalid();
    if (listener_ != nullptr) listener_->valueChanged(this);
  }
}

bool CControl::wheelStep(float distance) {
  if (!mouse_enabled_) return false;
  float const before = value_;
  setValue(value_ + distance * wheel_inc_ * (max_ - min_));
  // Clamping comes before the comparison, so a step against the end of the range notifies nobody,
  // though the wheel event still returns true.
  bounceValue();
  if (value_ != before) {
    invalid();
    if (listener_ != nullptr) {
      beginEdit();
      listener_->valueChanged(this);
      endEdit();
    }
  }
  return true;
}

bool CControl::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CControl") == 0) || CView::isTypeOf(name);
}

void CControl::draw(CDrawContext* context) { CView::draw(context); }

void IMultiBitmapControl::autoComputeNumSubPixmaps(CBitmap const* bitmap) {
  sub_pixmaps_ = bitmap != nullptr && height_of_one_image_ > 0 ? long(bitmap->getHeight() / height_of_one_image_) : 0;
}

long IMultiBitmapControl::frameForValue(float normalized) const {
  if (sub_pixmaps_ <= 1 || std::isnan(normalized)) return 0;
  float const v = normalized < 0.f ? 0.f : normalized > 1.f ? 1.f : normalized;
  // Adding 0.5 rounds to the nearest frame: with 11 frames, 0.26 becomes 3.1 and picks frame 3.
  long const index = long(v * float(sub_pixmaps_ - 1) + 0.5f);
  return index < sub_pixmaps_ ? index : sub_pixmaps_ - 1;
}

}  // namespace VSTGUI
