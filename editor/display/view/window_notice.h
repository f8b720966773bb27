// A notice drawn inside the editor window, for what no desktop dialog tool could show (a display is there, but
// neither zenity nor kdialog). It lies over the editor without holding it up: the controls around it still work,
// and a click on it closes it. The idle cycle shows the waiting notices one at a time
// (RodaZavo_View::show_unshown_notice).
#pragma once

#include <string>

#include "kits/gui/vstgui.h"

class window_notice : public VSTGUI::CView {
 public:
  window_notice(VSTGUI::CRect const& size, std::string caption, std::string text);

  std::string const& caption() const { return caption_; }
  std::string const& text() const { return text_; }

  void draw(VSTGUI::CDrawContext* context) override;
  // Closes the notice: it is hidden at once and leaves the window at the next idle pass.
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, long const& buttons) override;
  bool isTypeOf(char const* name) const override;

 private:
  std::string caption_;
  std::string text_;
};
