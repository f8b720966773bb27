// Builds the "Browser" page from its table and hands back every control the browser commands reach.
// GUI thread only.
#pragma once

#include <array>

#include "editor/layout/build/page_builder.h"
#include "editor/layout/pages/browser_page.h"

class CTextClickableLabel;
class CMovieBitmapClickable;
namespace VSTGUI {
class COptionMenu;
class CTextEdit;
class CTextLabel;
class CVerticalSlider;
}  // namespace VSTGUI

namespace halvane_layout {

struct browser_page_controls {
  VSTGUI::CTextLabel* folder_text = nullptr;
  VSTGUI::CTextEdit* filter = nullptr;
  CMovieBitmapClickable* parent_icon = nullptr;
  CTextClickableLabel* parent_text = nullptr;
  std::array<CMovieBitmapClickable*, browser_page_lines> icons{};
  std::array<std::array<CTextClickableLabel*, 5>, browser_page_lines> columns{};  // name, kHz, bits, s, channels
  std::array<VSTGUI::CControl*, browser_page_lines * browser_page_slots> radios{};  // 4 L + S
  VSTGUI::CControl* scroll_up = nullptr;
  VSTGUI::CControl* scroll_down = nullptr;
  VSTGUI::CVerticalSlider* slider = nullptr;
  VSTGUI::COptionMenu* menu = nullptr;  // 853; the sub-menus are reached through it
  VSTGUI::COptionMenu* load = nullptr;  // 854
  VSTGUI::COptionMenu* edit = nullptr;  // 857
  VSTGUI::COptionMenu* remove = nullptr;  // 856
  VSTGUI::COptionMenu* save = nullptr;  // 855
  VSTGUI::COptionMenu* search = nullptr;  // 858
  VSTGUI::COptionMenu* search_remove = nullptr;  // 859
  VSTGUI::COptionMenu* tfx = nullptr;  // 870

  bool has_lines() const;
  bool has_radios() const;
};

// Builds every row of the page into the container, and the menus with their sub-menus: 855 with "Save As User
// %d (...)" from the settings, the other location menus with ten empty entries for the browser to fill. The
// clickable lines forward wheel turns to the scroll buttons when the listener is the editor view.
browser_page_controls set_up_file_browser_page(VSTGUI::CViewContainer& page, build_context const& ctx);

}  // namespace halvane_layout
