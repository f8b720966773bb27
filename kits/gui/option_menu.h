// Option menus. Entries are numbered from 0 in the order they were added; a "-" entry is a separator line and
// keeps its number, and so does an entry that opens a sub-menu. The menu's value is the number of its chosen
// entry; a value that names no entry is ignored. A choice in a sub-menu sets the sub-menu's value and is
// reported with the sub-menu as the control (its own tag), not through the menu that holds it.
// A click opens the entries as a pop-up over the frame (the frame's modal view, so it works in a window and
// offscreen alike); sub-menus open beside their entry.
#pragma once

#include <string>
#include <vector>

#include "kits/gui/text_views.h"

namespace VSTGUI {

class COptionMenu : public CParamDisplay {
 public:
  COptionMenu(CRect const& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
              CBitmap* bgWhenClick = nullptr, long style = 0);
  ~COptionMenu() override;

  // Appends (index -1) or inserts an entry; "-" makes a separator.
  bool addEntry(char const* title, long index = -1);
  // Appends an entry that opens submenu; the menu keeps a reference to it.
  bool addEntry(COptionMenu* submenu, char const* title);
  bool addSeparator() { return addEntry("-"); }
  bool setEntry(long index, char const* title);
  bool removeEntry(long index);
  void removeAllEntry();

  long getNbEntries() const { return long(entries_.size()); }
  char const* getEntry(long index) const;  // null out of range
  COptionMenu* getSubMenu(long index) const;
  bool isSeparator(long index) const;
  // The chosen entry, -1 while the value names none.
  long getCurrentIndex() const;
  COptionMenu* getParentMenu() const { return parent_menu_; }

  void setValue(float value) override;
  // The user's choice of an entry of this menu: sets the value and reports it. False (and nothing reported)
  // for a separator, a sub-menu entry or an index out of range.
  bool chooseEntry(long index);
  // Opens the pop-up; false without a frame, without entries or while another modal view is shown.
  bool popup();
  bool isOpen() const { return open_; }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  bool isTypeOf(char const* name) const override;

 private:
  friend class COptionMenuPopup;
  struct entry {
    std::string title;
    COptionMenu* submenu;  // remembered, null for a plain entry
  };

  std::vector<entry> entries_;
  CBitmap* bg_when_click_ = nullptr;   // remembered, shown while the pop-up is open
  COptionMenu* parent_menu_ = nullptr; // the menu that holds this one as a sub-menu
  bool open_ = false;
};

// The menu with the tag among `menu` and its sub-menus at any depth, or null.
COptionMenu* find_menu_by_tag(COptionMenu* menu, long tag);

}  // namespace VSTGUI
