// The editor's about box: the kit's splash control with a picture view that also prints the version and the
// current processing delay, read from the editor's copy of the engine state block at every draw.
#pragma once

#include <string>

#include "host/engine_state_block.h"
#include "kits/gui/splash_screen.h"

class RodaZavo_View;

// Hot area of the main window that opens the splash (frame coordinates) and the control's tag.
inline constexpr VSTGUI::CRect splash_hot_area{533, 179, 605, 190};
constexpr long splash_tag = 367;

// The splash picture's place: centred horizontally on the background, 100 pixels above its centre.
VSTGUI::CRect splash_display_rect(VSTGUI::CCoord background_width, VSTGUI::CCoord background_height,
                                  VSTGUI::CCoord picture_width, VSTGUI::CCoord picture_height);
// "Version 2.101 (64-bit AAX, Build 066)", with the word size of this build.
std::string splash_version_line();
// "Zero latency mode active" or "Delay of N samples, X.XXms".
std::string splash_latency_line(EngineStateBlock const& state);

class CDefaultSplashScreenView_ext1 : public VSTGUI::CControl {
 public:
  CDefaultSplashScreenView_ext1(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener,
                                VSTGUI::CBitmap* picture, VSTGUI::CPoint const& offset);

  void set_editor(RodaZavo_View* editor) { editor_ = editor; }
  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, long const& buttons) override;
  bool isTypeOf(char const* name) const override;
  VSTGUI::CView* newCopy() const override;

 private:
  VSTGUI::CPoint offset_;            // into the splash bitmap
  RodaZavo_View* editor_ = nullptr;  // not owned
};

class CSplashScreen_ext1 : public VSTGUI::CSplashScreen {
 public:
  CSplashScreen_ext1(VSTGUI::CRect const& hot_area, VSTGUI::CControlListener* listener, long tag,
                     VSTGUI::CBitmap* picture, VSTGUI::CRect const& display, VSTGUI::CPoint const& offset);

  CDefaultSplashScreenView_ext1* splash_view() const { return static_cast<CDefaultSplashScreenView_ext1*>(modalView); }
};
