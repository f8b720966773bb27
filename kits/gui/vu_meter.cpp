/*
 * Draws a level in two layers: the off picture over the whole area, then the on picture over the
 * stretch litLength() derives from the normalized value. Both pictures are held by reference from
 * constructor to destructor, and either may be null.
 */
#include "kits/gui/vu_meter.h"

#include <cstring>

#include "kits/gui/bitmap.h"

namespace VSTGUI {

CVuMeter::CVuMeter(CRect const& size, CBitmap* onBitmap, CBitmap* offBitmap, long nbLed, long style)
    : CControl(size), on_bitmap_(onBitmap), off_bitmap_(offBitmap), leds_(nbLed), style_(style) {
  if (on_bitmap_ != nullptr) on_bitmap_->remember();
  if (off_bitmap_ != nullptr) off_bitmap_->remember();
}

CVuMeter::~CVuMeter() {
  if (on_bitmap_ != nullptr) on_bitmap_->forget();
  if (off_bitmap_ != nullptr) off_bitmap_->forget();
}

CCoord CVuMeter::litLength() const {
  CCoord const length = (style_ & kHorizontal) ? size_.width() : size_.height();
  if (length <= 0) return 0;
  float const v = getNormalizedValue();
  // Whole LEDs only; a meter without LEDs (or with more than pixels) lights pixel by pixel.
  long const leds = leds_ > 0 && leds_ <= length ? leds_ : long(length);
  // Rounds to the nearest LED: with 100 pixels, 8 LEDs and a value of 0.3, 2.4 + 0.5 truncates to
  // 2, which lights 25 pixels.
  long const lit = long(v * float(leds) + 0.5f);
  return lit * length / leds;
}

void CVuMeter::draw(CDrawContext* context) {
  if (off_bitmap_ != nullptr) off_bitmap_->draw(context, size_);
  CCoord const lit = litLength();
  if (on_bitmap_ != nullptr && lit > 0) {
    if (style_ & kHorizontal) {
      on_bitmap_->draw(context, CRect(size_.left, size_.top, size_.left + lit, size_.bottom));
    } else {
      CRect const r(size_.left, size_.bottom - lit, size_.right, size_.bottom);
      // The offset keeps the on picture aligned with the off picture: 25 lit of 100 starts 75
      // down.
      on_bitmap_->draw(context, r, CPoint(0, size_.height() - lit));
    }
  }
  setDirty(false);
}

bool CVuMeter::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CVuMeter") == 0) || CControl::isTypeOf(name);
}

}  // namespace VSTGUI
