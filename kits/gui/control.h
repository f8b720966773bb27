// Controls: views with a tag, a value and a listener. setValue stores any value the caller gives, inside or
// outside [min, max]; only bounceValue and the controls' own mouse handling keep values in range.
#pragma once

#include "kits/gui/view.h"

namespace VSTGUI {

class CControl;

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  virtual void valueChanged(CControl* control) = 0;
  virtual long controlModifierClicked(CControl*, long) { return 0; }
  virtual void controlBeginEdit(CControl*) {}
  virtual void controlEndEdit(CControl*) {}
};

class CControl : public CView {
 public:
  CControl(CRect const& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr);
  ~CControl() override;

  virtual void setValue(float value);
  virtual float getValue() const { return value_; }
  virtual void setMin(float value) { min_ = value; }
  virtual float getMin() const { return min_; }
  virtual void setMax(float value) { max_ = value; }
  virtual float getMax() const { return max_; }
  virtual void setDefaultValue(float value) { default_value_ = value; }
  virtual float getDefaultValue() const { return default_value_; }
  // The value moved into [min, max].
  virtual void bounceValue();
  // The value mapped to 0..1 through [min, max]; 0 for an empty range or a value that is not a number.
  float getNormalizedValue() const;

  void setTag(long tag) { tag_ = tag; }
  long getTag() const { return tag_; }
  void setListener(CControlListener* listener) { listener_ = listener; }
  CControlListener* getListener() const { return listener_; }
  void setWheelInc(float increment) { wheel_inc_ = increment; }
  float getWheelInc() const { return wheel_inc_; }

  // Tell the listener that a gesture starts or ends; calls nest, and isEditing() says whether one is open.
  virtual void beginEdit();
  virtual void endEdit();
  bool isEditing() const { return edit_depth_ > 0; }

  // The kit's reset click: Command with the left button returns the control to its default value.
  virtual bool checkDefaultValue(long buttons);

  bool isTypeOf(char const* name) const override;
  void draw(CDrawContext* context) override;

 protected:
  // Sets the value from a gesture and reports it when it changed.
  void setValueFromUser(float value);
  // The kit's wheel step for knobs and sliders: distance x wheel increment of the range, kept in range and
  // reported inside an edit bracket. False while the mouse is disabled.
  bool wheelStep(float distance);

  CControlListener* listener_;   // not owned, may be null
  long tag_;
  float value_ = 0.f;
  float min_ = 0.f;
  float max_ = 1.f;
  float default_value_ = 0.5f;
  float wheel_inc_ = 0.1f;
  int edit_depth_ = 0;          // open beginEdit calls
};

// Controls that draw one picture of a vertical film strip.
class IMultiBitmapControl {
 public:
  virtual ~IMultiBitmapControl() = default;
  virtual void setHeightOfOneImage(CCoord height) { height_of_one_image_ = height; }
  virtual CCoord getHeightOfOneImage() const { return height_of_one_image_; }
  virtual void setNumSubPixmaps(long count) { sub_pixmaps_ = count; }
  virtual long getNumSubPixmaps() const { return sub_pixmaps_; }
  // Picture count from the bitmap height and the picture height (0 when either is not positive).
  void autoComputeNumSubPixmaps(CBitmap const* bitmap);
  // The picture that shows a normalised value: round(v * (count - 1)), always within the strip.
  long frameForValue(float normalized) const;

 protected:
  CCoord height_of_one_image_ = 0;
  long sub_pixmaps_ = 0;
};

}  // namespace VSTGUI
