// A level meter: the off picture in full, the on picture over the part that the value lights, in steps of
// one LED (nbLed steps over the meter's length). Vertical meters fill from the bottom, horizontal ones from
// the left.
#pragma once

#include "kits/gui/control.h"

namespace VSTGUI {

class CVuMeter : public CControl {
 public:
  CVuMeter(CRect const& size, CBitmap* onBitmap, CBitmap* offBitmap, long nbLed, long style = kVertical);
  ~CVuMeter() override;

  void setDecreaseStepValue(float value) { decrease_ = value; }
  void draw(CDrawContext* context) override;
  bool isTypeOf(char const* name) const override;
  // Pixels of the on picture shown for the current value.
  CCoord litLength() const;

 private:
  CBitmap* on_bitmap_;   // remembered
  CBitmap* off_bitmap_;  // remembered
  long leds_;
  long style_;
  float decrease_ = 0.1f;
};

}  // namespace VSTGUI
