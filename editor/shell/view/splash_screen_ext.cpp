/*
 * Shows the about picture with the version and latency printed over it. set_up_splash measures the
 * bitmaps, creates the splash control and hands its picture view the editor; without that pointer
 * the latency line is left out. The control's constructor installs the picture view with itself as
 * listener, so a left click on the picture arrives at the control's valueChanged.
 */
#include "editor/shell/view/splash_screen_ext.h"

#include <cstdio>
#include <cstring>

#include "editor/shell/view/rodazavo_view.h"

using namespace VSTGUI;

// Integer division keeps whole pixels, an odd remainder being dropped. A 400 x 300 picture on a
// 1000 x 701 background: left is 600 / 2 = 300, top is 401 / 2 - 100 = 100.
CRect splash_display_rect(CCoord background_width, CCoord background_height, CCoord picture_width,
                          CCoord picture_height) {
  CCoord const left = static_cast<CCoord>(static_cast<long>(background_width - picture_width) / 2);
  CCoord const top = static_cast<CCoord>(static_cast<long>(background_height - picture_height) / 2) - 100;
  return CRect(left, top, left + picture_width, top + picture_height);
}

std::string splash_version_line() {
  std::string build = sizeof(void*) == 8 ? "64-bit AAX" : "32-bit AAX";
  build += ", ";
  build += "Build 066";
  char line[128];
  std::snprintf(line, sizeof line, "Version %.3f (%s)", 2.101, build.c_str());
  return line;
}

std::string splash_latency_line(EngineStateBlock const& state) {
  if (state.zero_latency) return "Zero latency mode active";
  float const partition = static_cast<float>(state.partition_size);
  float const rate = static_cast<float>(state.internal_rate);
  // Two partitions, in milliseconds, hence the factor 2000: 512 at 44100 Hz prints 1024 samples
  // and 23.22ms.
  double const ms = double(partition) * 2000.0 / double(rate);
  char line[128];
  std::snprintf(line, sizeof line, "Delay of %i samples, %.2fms", 2 * state.partition_size, ms);
  return line;
}

CDefaultSplashScreenView_ext1::CDefaultSplashScreenView_ext1(CRect const& size, CControlListener* listener,
                                                             CBitmap* picture, CPoint const& offset)
    : CControl(size, listener, 0, nullptr), offset_(offset) {
  setBackground(picture);
}

void CDefaultSplashScreenView_ext1::draw(CDrawContext* context) {
  if (background_) {
    if (getTransparency())
      background_->drawTransparent(context, size_, offset_);
    else
      background_->draw(context, size_, offset_);
  }
  setDirty(false);
  // Text comes after the picture so that it lies on top, placed from the view's bottom left
  // corner.
  context->setFont(kNormalFont, 10);
  context->setFontColor(kBlackCColor);
  CCoord const l = size_.left, b = size_.bottom;
  context->drawString(splash_version_line().c_str(), CRect(l + 4, b - 39, l + 204, b - 27), kLeftText);
  if (editor_ && editor_->plugin_snapshot)
    context->drawString(splash_latency_line(*editor_->plugin_snapshot).c_str(), CRect(l + 4, b - 15, l + 404, b - 3),
                        kLeftText);
}

CMouseEventResult CDefaultSplashScreenView_ext1::onMouseDown(CPoint&, long const& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  if (listener_) listener_->valueChanged(this);
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CDefaultSplashScreenView_ext1::isTypeOf(char const* name) const {
  return (name && std::strcmp(name, "CDefaultSplashScreenView_ext1") == 0) || CControl::isTypeOf(name);
}

CView* CDefaultSplashScreenView_ext1::newCopy() const {
  auto* copy = new CDefaultSplashScreenView_ext1(size_, listener_, background_, offset_);
  // The constructor does not take the editor, so the copy would lose its latency line without this
  // assignment.
  copy->editor_ = editor_;
  return copy;
}

CSplashScreen_ext1::CSplashScreen_ext1(CRect const& hot_area, CControlListener* listener, long tag, CBitmap* picture,
                                       CRect const& display, CPoint const& offset)
    : CSplashScreen(hot_area, listener, tag, picture, display, offset) {
  // splash_view() casts modalView to this type, so no other view may be installed.
  setModalView(new CDefaultSplashScreenView_ext1(display, this, picture, offset));
}

void RodaZavo_View::set_up_splash(CFrame* frame) {
  auto* picture = new CBitmap(bitmap_id(bitmap_splash));
  auto* background = new CBitmap(bitmap_id(bitmap_background));
  CRect const display =
      splash_display_rect(background->getWidth(), background->getHeight(), picture->getWidth(), picture->getHeight());
  splash = new CSplashScreen_ext1(splash_hot_area, this, splash_tag, picture, display, CPoint(0, 0));
  splash->splash_view()->set_editor(this);
  frame->addView(splash);
  // The splash must hold its own reference to the picture by now; the background served only for
  // its size.
  picture->forget();
  background->forget();
}
