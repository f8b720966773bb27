// Clickable display controls of the file browser and the presets tab: a text line and one picture of a film
// strip. Every click reports to the listener as a value change (the value itself does not change; the listener
// acts on the tag); a wheel turn can scroll the file browser by three lines.
#pragma once

#include <string>

#include "kits/gui/text_views.h"

class RodaZavo_View;

// Presses the editor's browser scroll-down (distance < 0) or scroll-up button three times; stops at the first
// look-up that finds no button.
void scroll_browser_by_wheel(RodaZavo_View* editor, float distance);

class CTextClickableLabel : public VSTGUI::CParamDisplay {
 public:
  CTextClickableLabel(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag, char const* text,
                      VSTGUI::CBitmap* background, long style = 0);
  ~CTextClickableLabel() override;

  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, long const& buttons) override;
  bool onWheel(VSTGUI::CPoint const& where, float const& distance, long const& buttons) override;
  bool isTypeOf(char const* name) const override;
  VSTGUI::CView* newCopy() const override;
  // A text equal to the one shown (or null twice) changes nothing and causes no redraw.
  virtual void setText(char const* text);
  virtual char const* getText() const;

  RodaZavo_View* mEditor = nullptr;  // not owned
  bool mWheelScrolls = false;

 private:
  char* mText = nullptr;  // owned copy, null for no text
};

class CMovieBitmapClickable : public VSTGUI::CControl, public VSTGUI::IMultiBitmapControl {
 public:
  // One picture is as tall as the size; the count is the bitmap's height over that (nothing for a zero height).
  CMovieBitmapClickable(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag,
                        VSTGUI::CBitmap* background, VSTGUI::CPoint const& offset);

  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, long const& buttons) override;
  bool onWheel(VSTGUI::CPoint const& where, float const& distance, long const& buttons) override;
  bool isTypeOf(char const* name) const override;
  VSTGUI::CView* newCopy() const override;

  RodaZavo_View* mEditor = nullptr;  // not owned
  bool mWheelScrolls = false;

 private:
  VSTGUI::CPoint offset_;  // top-left of picture 0
};
