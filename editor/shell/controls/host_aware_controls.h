// The host-aware controls: the kit's knob, slider, on/off button and vertical switch, bound to a host parameter
// through the host's view container. A bound control offers every gesture to the container first and runs the
// kit's own handling only when the host declines it (a non-zero result). The family also has its own
// default-value click (Option with the left button, and for knobs and sliders the middle button), wheel steps
// (Command for a tenth of the step) and fine drag (Command acts as Shift).
#pragma once

#include <cstdint>

#include "kits/aax/aax_interfaces.h"
#include "kits/gui/knob.h"
#include "kits/gui/slider.h"
#include "kits/gui/switches.h"

// The host's modifier mask for the kit's button state.
uint32_t host_modifiers(long buttons);

// The two members of the family and the gesture hand-over they share. Base is the kit control.
template <class Base>
class host_aware : public Base {
 public:
  using Base::Base;

  void SetViewContainer(AAX_IViewContainer* container) { mViewContainer = container; }
  void SetParamID(char const* id) { mParamID = id; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
  char const* GetParamID() const { return mParamID; }

  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, long const& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, long const& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, long const& buttons) override;
  bool checkDefaultValue(long buttons) override;

 protected:
  bool bound() const { return mViewContainer && mParamID; }
  // Whether a click asks for the default value before the kit's own handling (the on/off button does not).
  virtual bool asks_default_click() const { return true; }
  // Exact button states that reset the control to its default.
  virtual bool resets(long buttons) const { return buttons == (VSTGUI::kAlt | VSTGUI::kLButton); }

  AAX_IViewContainer* mViewContainer = nullptr;  // not owned
  char const* mParamID = nullptr;                // host identifier of the bound parameter, not owned
};

// Knobs and sliders: the middle button resets as well, and the wheel moves by the family's steps.
template <class Base>
class host_aware_dial : public host_aware<Base> {
 public:
  using host_aware<Base>::host_aware;
  bool onWheel(VSTGUI::CPoint const& where, float const& distance, long const& buttons) override;

 protected:
  bool resets(long buttons) const override {
    return buttons == (VSTGUI::kAlt | VSTGUI::kLButton) || buttons == (VSTGUI::kAlt | VSTGUI::kMButton);
  }
};

class CAnimKnob_aax_ext : public host_aware_dial<VSTGUI::CAnimKnob> {
 public:
  using host_aware_dial::host_aware_dial;
};

class CHorizontalSlider_aax_ext : public host_aware_dial<VSTGUI::CHorizontalSlider> {
 public:
  using host_aware_dial::host_aware_dial;
};

class COnOffButton_aax_ext : public host_aware<VSTGUI::COnOffButton> {
 public:
  using host_aware::host_aware;

 protected:
  bool asks_default_click() const override { return false; }
};

class CVerticalSwitch_aax_ext : public host_aware<VSTGUI::CVerticalSwitch> {
 public:
  using host_aware::host_aware;
};
