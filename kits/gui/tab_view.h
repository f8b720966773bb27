// Tab views: pages added with a title; a row of tab buttons (from the tab bitmap: two pictures stacked, the
// unselected one first) above or below the page area. Only the selected page is a child view, so the view
// count is the number of tab buttons plus one while a page is shown. A tab view without a tab bitmap has no
// buttons and its pages are chosen by selectTab alone.
#pragma once

#include <string>
#include <vector>

#include "kits/gui/frame.h"
#include "kits/gui/switches.h"

namespace VSTGUI {

class CTabView;

class CTabView : public CViewContainer, public CControlListener {
 public:
  enum TabPosition { kPositionLeft = 0, kPositionRight, kPositionTop, kPositionBottom };

  CTabView(CRect const& size, CFrame* parent, CBitmap* tabBitmap, CBitmap* background = nullptr,
           long tabPosition = kPositionTop, long style = 0);
  ~CTabView() override;

  // Adds a page; the first page added is selected. The tab view takes over the caller's reference.
  virtual bool addTab(CView* view, char const* name = nullptr, CBitmap* tabBitmap = nullptr);
  // Shows page index; false, and nothing changes, for an index that names no page.
  virtual bool selectTab(long index);
  long getCurrentSelectedTab() const { return current_; }
  long getNbTabs() const { return long(pages_.size()); }
  CView* getTabView(long index) const;

  void setTabFontStyle(CFontRef font, long fontSize = 10, CColor selectedColor = kBlackCColor,
                       CColor deselectedColor = kWhiteCColor);
  void alignTabs(CHoriTxtAlign alignment = kCenterText);
  // The page area in the tab view's own coordinates: the rectangle each page should have.
  void getTabViewSize(CRect& rect) const;

  void valueChanged(CControl* control) override;
  bool isTypeOf(char const* name) const override;

 private:
  class TabButton;
  struct page {
    CView* view;       // remembered by the tab view while it is not shown
    TabButton* button; // a child view, null without a tab bitmap
    std::string title;
  };
  CCoord tabHeight() const;
  void layoutButtons();

  std::vector<page> pages_;
  CBitmap* tab_bitmap_ = nullptr;   // remembered
  long tab_position_;
  long current_ = -1;
  CHoriTxtAlign tab_align_ = kCenterText;
  CFontRef tab_font_;
  long tab_font_size_ = 10;
  CColor selected_colour_ = kBlackCColor;
  CColor deselected_colour_ = kWhiteCColor;
};

}  // namespace VSTGUI
