// The editor's two tab views that make the display follow the page: before the kit switches the page they set
// the display's mode and swap the display for the section overview on pages without a curve.
#pragma once

#include "kits/gui/tab_view.h"

class RodaZavo_View;

// Display mode of each main page; the SplitMod page shows 9, or 10 while its own tab view shows IR2.
int display_mode_of_main_page(long page);

class CTabView_ext1 : public VSTGUI::CTabView {
 public:
  using CTabView::CTabView;
  void set_editor_parent(RodaZavo_View* editor) { editor_ = editor; }
  RodaZavo_View* get_editor_parent() const { return editor_; }
  bool selectTab(long index) override;

 private:
  RodaZavo_View* editor_ = nullptr;  // not owned
};

class CTabView_ext2 : public VSTGUI::CTabView {
 public:
  using CTabView::CTabView;
  void set_editor_parent(RodaZavo_View* editor) { editor_ = editor; }
  bool selectTab(long index) override;

 private:
  RodaZavo_View* editor_ = nullptr;  // not owned
};
