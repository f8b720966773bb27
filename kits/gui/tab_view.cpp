/*
 * Keeps a list of pages and shows one at a time beside a row of buttons. addTab creates the
 * button, records the page and lays out the row; a press on a button calls selectTab, which swaps
 * the page views and sets the button values. Ownership moves with the selection: a hidden page is
 * held by the list alone, the shown one by the child views. Buttons read font and colours from the
 * tab view when they draw, so a style change needs only a redraw.
 */
#include "kits/gui/tab_view.h"

#include <cstring>

#include "kits/gui/bitmap.h"
#include "kits/gui/draw_context.h"

namespace VSTGUI {

// A tab button: the tab bitmap's picture for its state and the page title over it.
class CTabView::TabButton : public COnOffButton {
 public:
  // The page index serves as the tag. It stays valid because pages are only appended, never
  // removed one by one.
  TabButton(CRect const& size, CTabView* owner, long index, CBitmap* bitmap, std::string title)
      : COnOffButton(size, owner, index, bitmap), owner_(owner), title_(std::move(title)) {}

  void draw(CDrawContext* context) override {
    COnOffButton::draw(context);
    if (!title_.empty()) {
      bool const on = isOn();
      context->setFont(owner_->tab_font_, int(owner_->tab_font_size_), on);
      context->setFontColor(on ? owner_->selected_colour_ : owner_->deselected_colour_);
      context->drawString(title_.c_str(), CRect(size_).inset(2, 0), kCenterText);
    }
    setDirty(false);
  }

  // Replaces the flip of the base class: the value is left to selectTab, so a press on the
  // selected tab leaves it on.
  CMouseEventResult onMouseDown(CPoint&, long const& buttons) override {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    owner_->selectTab(getTag());
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }

 private:
  CTabView* owner_;
  std::string title_;
};

CTabView::CTabView(CRect const& size, CFrame* parent, CBitmap* tabBitmap, CBitmap* background, long tabPosition, long)
    : CViewContainer(size, parent, background), tab_position_(tabPosition), tab_font_(kNormalFont) {
  if (tabBitmap != nullptr) {
    tabBitmap->remember();
    tab_bitmap_ = tabBitmap;
  }
}

CTabView::~CTabView() {
  // Pages not shown are held only here; the shown one goes with the children.
  for (page& p : pages_)
    if (!isChild(p.view)) p.view->forget();
  pages_.clear();
  removeAll(true);
  if (tab_bitmap_ != nullptr) tab_bitmap_->forget();
}

// The bitmap holds two stacked pictures, so a button is half its height. Without a bitmap the page
// area takes the full height.
CCoord CTabView::tabHeight() const { return tab_bitmap_ != nullptr ? tab_bitmap_->getHeight() / 2 : 0; }

// Every position other than kPositionBottom is treated as top. For a view of 300 by 200 and a
// bitmap 40 high, the page area runs from 20 to 200, or from 0 to 180 with the tabs at the bottom.
void CTabView::getTabViewSize(CRect& rect) const {
  CCoord const h = tabHeight();
  rect = CRect(0, 0, size_.width(), size_.height());
  if (tab_position_ == kPositionBottom) rect.bottom -= h;
  else rect.top += h;
}

bool CTabView::addTab(CView* view, char const* name, CBitmap* tabBitmap) {
  if (view == nullptr) return false;
  CBitmap* bitmap = tabBitmap != nullptr ? tabBitmap : tab_bitmap_;
  TabButton* button = nullptr;
  if (bitmap != nullptr) {
    CRect const r(0, 0, bitmap->getWidth(), bitmap->getHeight() / 2);
    // The size is read before the page is appended, so it equals the index the page is about to
    // get.
    button = new TabButton(r, this, long(pages_.size()), bitmap, name != nullptr ? name : "");
    addView(button);
  }
  pages_.push_back({view, button, name != nullptr ? name : ""});
  layoutButtons();
  // Only the first page gets here with current_ at -1; later ones stay hidden until selected.
  if (current_ < 0) selectTab(0);
  return true;
}

CView* CTabView::getTabView(long index) const {
  return index >= 0 && index < getNbTabs() ? pages_[size_t(index)].view : nullptr;
}

bool CTabView::selectTab(long index) {
  if (index < 0 || index >= getNbTabs()) return false;
  // Choosing the shown page again succeeds without removing and adding its view.
  if (index == current_) return true;
  if (current_ >= 0) {
    page& old = pages_[size_t(current_)];
    // False keeps the reference, which the list now holds until the page is selected again or the
    // tab view is destroyed.
    removeView(old.view, false);  // kept for later selection
    if (old.button != nullptr) old.button->setValue(0.f), old.button->invalid();
  }
  current_ = index;
  page& now = pages_[size_t(index)];
  // The page is drawn below the buttons.
  addView(now.view, children_.empty() ? nullptr : children_.front());
  if (now.button != nullptr) now.button->setValue(1.f), now.button->invalid();
  invalid();
  return true;
}

void CTabView::setTabFontStyle(CFontRef font, long fontSize, CColor selectedColor, CColor deselectedColor) {
  tab_font_ = font != nullptr ? font : kNormalFont;
  tab_font_size_ = fontSize;
  selected_colour_ = selectedColor;
  deselected_colour_ = deselectedColor;
  invalid();
}

void CTabView::alignTabs(CHoriTxtAlign alignment) {
  tab_align_ = alignment;
  layoutButtons();
}

// Places the buttons side by side without gaps. Three buttons 60 wide in a view 300 wide start at
// 60 when centred and at 120 when right-aligned; a row wider than the view then starts at a
// negative x.
void CTabView::layoutButtons() {
  CCoord total = 0;
  for (page const& p : pages_)
    if (p.button != nullptr) total += p.button->getWidth();
  CCoord x = 0;
  if (tab_align_ == kCenterText) x = (size_.width() - total) / 2;
  else if (tab_align_ == kRightText) x = size_.width() - total;
  CCoord const y = tab_position_ == kPositionBottom ? size_.height() - tabHeight() : 0;
  for (page const& p : pages_) {
    if (p.button == nullptr) continue;
    CRect r = p.button->getViewSize();
    p.button->setViewSize(r.moveTo(x, y), false);
    x += r.width();
  }
  invalid();
}

// Nothing to do: the buttons call selectTab directly.
void CTabView::valueChanged(CControl*) {}

bool CTabView::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CTabView") == 0) || CViewContainer::isTypeOf(name);
}

}  // namespace VSTGUI
