/*
 * Keeps a list of titled entries, some leading to sub-menus, and lets the user pick one in a
 * pop-up laid over the whole frame. popup() installs that view as the frame's modal view; it opens
 * a column for the menu and further columns for sub-menus as the pointer reaches them. A click on
 * a plain entry closes the pop-up first and then calls chooseEntry on the menu that owns the
 * entry, which stores the index and tells a listener. The root's open_ flag is set by popup() and
 * cleared by the pop-up's close().
 */
#include "kits/gui/option_menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kits/gui/bitmap.h"
#include "kits/gui/draw_context.h"
#include "kits/gui/frame.h"

namespace VSTGUI {

namespace {

constexpr CCoord item_height = 18;
constexpr CCoord separator_height = 7;
constexpr CCoord column_padding = 4;    // above the first and below the last entry
constexpr CCoord text_indent = 20;      // room for the check mark
constexpr CCoord arrow_room = 18;       // room for the sub-menu arrow
constexpr CColor menu_back{34, 37, 43, 250};
constexpr CColor menu_border{78, 84, 96, 255};
constexpr CColor menu_text{226, 230, 236, 255};
constexpr CColor menu_text_dim{140, 146, 156, 255};
constexpr CColor menu_highlight{52, 112, 206, 255};
constexpr CColor menu_separator{70, 75, 86, 255};

}  // namespace

// The open menu and its open sub-menus, one column each, over the whole frame. A click on an entry chooses
// it, a click anywhere else closes the pop-up, Escape closes it too.
class COptionMenuPopup : public CView {
 public:
  // The anchor is the control's rectangle in frame coordinates; the root column opens under it.
  COptionMenuPopup(CRect const& frameSize, COptionMenu* root, CRect anchor)
      : CView(frameSize) {
    openColumn(root, anchor, true);
  }

  ~COptionMenuPopup() override {
    // Gives back the reference openColumn took for each column still open.
    for (column& c : columns_) c.menu->forget();
  }

  void draw(CDrawContext* context) override {
    context->setFont(kNormalFontSmall);
    for (size_t k = 0; k < columns_.size(); ++k) {
      column const& c = columns_[k];
      // Set again for each column, because highlights and separators in the column before have
      // changed these colours.
      context->setFillColor(menu_back);
      context->setFrameColor(menu_border);
      context->setLineWidth(1);
      context->drawRoundRect(c.rect, 4.0, kDrawFilledAndStroked);
      long const current = c.menu->getCurrentIndex();
      bool const checks = (c.menu->getStyle() & kCheckStyle) != 0;
      for (long i = 0; i < c.menu->getNbEntries(); ++i) {
        CRect const r = entryRect(c, i);
        // Separators skip the highlight test below, so one under the pointer stays unlit even
        // though hover holds its index.
        if (c.menu->isSeparator(i)) {
          context->setFrameColor(menu_separator);
          CCoord const y = r.top + r.height() / 2;
          context->drawLine(CPoint(r.left + 6, y), CPoint(r.right - 7, y));
          continue;
        }
        // An entry whose sub-menu is open in the next column stays lit while the pointer is in
        // that column, so the path to it remains visible.
        bool const highlighted = c.hover == i || (k + 1 < columns_.size() && columns_[k + 1].menu == c.menu->getSubMenu(i));
        if (highlighted) {
          context->setFillColor(menu_highlight);
          context->drawRoundRect(CRect(r).inset(3, 0), 3.0, kDrawFilled);
        }
        context->setFontColor(highlighted ? kWhiteCColor : menu_text);
        context->drawString(c.menu->getEntry(i), CRect(r.left + text_indent, r.top, r.right - arrow_room, r.bottom),
                            kLeftText);
        if (checks && i == current && c.menu->getSubMenu(i) == nullptr)
          context->drawString("\u2713", CRect(r.left + 4, r.top, r.left + text_indent, r.bottom), kCenterText);
        if (c.menu->getSubMenu(i) != nullptr) {
          context->setFontColor(highlighted ? kWhiteCColor : menu_text_dim);
          context->drawString("\u25B8", CRect(r.right - arrow_room, r.top, r.right - 4, r.bottom), kCenterText);
        }
      }
    }
    setDirty(false);
  }

  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override {
    if (!(buttons & (kLButton | kRButton))) return kMouseEventHandled;
    long index = -1;
    size_t const k = columnAt(where, index);
    // columnAt returns the column count when the pointer is outside them all.
    if (k == columns_.size()) {
      close();
      return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    COptionMenu* menu = columns_[k].menu;
    // The padding above and below the entries gives index -1; a click there or on a separator
    // leaves the pop-up open.
    if (index < 0 || menu->isSeparator(index)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (COptionMenu* sub = menu->getSubMenu(index)) {
      openSubMenu(k, index, sub);
      return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Closing may destroy this pop-up, whose destructor releases the menu, so the menu is held
    // across the call. After close() only the locals menu and index are used. Closing first also
    // leaves the modal slot free for a listener that wants to show a view of its own.
    menu->remember();
    close();
    menu->chooseEntry(index);
    menu->forget();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }

  CMouseEventResult onMouseMoved(CPoint& where, long const&) override {
    long index = -1;
    size_t const k = columnAt(where, index);
    for (size_t j = 0; j < columns_.size(); ++j) {
      long const hover = j == k ? index : -1;
      // Repaints only when the hovered entry changes, not on every pointer move.
      if (columns_[j].hover != hover) {
        columns_[j].hover = hover;
        invalid();
      }
    }
    // Resting on a plain entry does not close a sub-menu already open beside it; only opening a
    // different one does.
    if (k < columns_.size() && index >= 0) {
      if (COptionMenu* sub = columns_[k].menu->getSubMenu(index)) openSubMenu(k, index, sub);
    }
    return kMouseEventHandled;
  }

  bool onWheel(CPoint const&, float const&, long const&) override { return true; }

  bool onKeyDown(CKeyCode const& key) override {
    if (key.virt == kKeyEscape) close();
    return true;
  }

 private:
  struct column {
    COptionMenu* menu;  // remembered
    CRect rect;         // frame coordinates
    long hover;         // entry under the pointer, -1 for none
  };

  static CCoord entryHeight(COptionMenu const* menu, long i) {
    return menu->isSeparator(i) ? separator_height : item_height;
  }

  // Adds up the heights before the entry, since separators are lower. After two plain entries a
  // separator starts at 4 + 18 + 18 = 40 below the column's top and the next entry at 47.
  CRect entryRect(column const& c, long index) const {
    CCoord y = c.rect.top + column_padding;
    for (long i = 0; i < index; ++i) y += entryHeight(c.menu, i);
    return CRect(c.rect.left, y, c.rect.right, y + entryHeight(c.menu, index));
  }

  size_t columnAt(CPoint where, long& index) const {
    // Searched from the last column back, because later columns are drawn over earlier ones where
    // they overlap. index is written only when a column is hit, so callers preset it to -1.
    for (size_t k = columns_.size(); k-- > 0;) {
      column const& c = columns_[k];
      if (!c.rect.pointInside(where)) continue;
      index = -1;
      for (long i = 0; i < c.menu->getNbEntries(); ++i)
        if (entryRect(c, i).pointInside(where)) index = i;
      return k;
    }
    return columns_.size();
  }

  void openColumn(COptionMenu* menu, CRect anchor, bool below) {
    // A one-pixel context serves only to measure text, in the same font draw() uses, so the widths
    // agree.
    COffscreenContext measure(1, 1);
    measure.setFont(kNormalFontSmall);
    CCoord width = 60, height = 2 * column_padding;
    for (long i = 0; i < menu->getNbEntries(); ++i) {
      height += entryHeight(menu, i);
      if (!menu->isSeparator(i)) width = std::max(width, measure.getStringWidth(menu->getEntry(i)));
    }
    // A longest title of 90 pixels gives 90 + 20 + 18 + 8 = 136; the root column is then widened
    // to the control if that is wider.
    width += text_indent + arrow_room + 8;
    width = std::max(width, below ? anchor.width() : CCoord(0));
    // A sub-menu overlaps its parent column by two pixels and starts one padding higher, which
    // puts its first entry level with the entry that opened it.
    CCoord left = below ? anchor.left : anchor.right - 2;
    CCoord top = below ? anchor.bottom : anchor.top - column_padding;
    // Kept inside the frame where it fits; a sub-menu that does not fit on the right opens on the left.
    if (left + width > size_.right) left = below ? size_.right - width : anchor.left - width + 2;
    if (top + height > size_.bottom) top = size_.bottom - height;
    // Applied last, so a column larger than the frame keeps its left and top edges in view and
    // runs over on the right or bottom.
    left = std::max(left, size_.left);
    top = std::max(top, size_.top);
    menu->remember();
    columns_.push_back({menu, CRect(left, top, left + width, top + height), -1});
    invalid();
  }

  void openSubMenu(size_t k, long index, COptionMenu* sub) {
    // onMouseMoved calls this on every move over the entry; reopening the same column each time
    // would lose its hover state and any deeper columns.
    if (k + 1 < columns_.size() && columns_[k + 1].menu == sub) return;
    // Everything to the right of column k belongs to another branch and is released before the new
    // column is added.
    while (columns_.size() > k + 1) {
      columns_.back().menu->forget();
      columns_.pop_back();
    }
    invalid();
    // The entry's rectangle is passed as a copy, so openColumn may grow columns_ and move its
    // elements.
    openColumn(sub, entryRect(columns_[k], index), false);
  }

  // Dropping the modal view comes last because it may destroy this object; nothing here touches a
  // member afterwards.
  void close() {
    COptionMenu* root = columns_.front().menu;
    root->open_ = false;
    root->invalid();
    if (CFrame* frame = getFrame()) frame->setModalView(nullptr);
  }

  std::vector<column> columns_;  // the root menu first
};

COptionMenu::COptionMenu(CRect const& size, CControlListener* listener, long tag, CBitmap* background,
                         CBitmap* bgWhenClick, long style)
    : CParamDisplay(size, background, style) {
  listener_ = listener;
  tag_ = tag;
  if (bgWhenClick != nullptr) {
    bgWhenClick->remember();
    bg_when_click_ = bgWhenClick;
  }
}

// Removing the entries also clears the parent link of each sub-menu, so one that outlives this
// menu keeps no pointer to it.
COptionMenu::~COptionMenu() {
  removeAllEntry();
  if (bg_when_click_ != nullptr) bg_when_click_->forget();
}

bool COptionMenu::addEntry(char const* title, long index) {
  if (title == nullptr) return false;
  entry e{limitText(title), nullptr};
  // A negative index or one past the end appends.
  if (index < 0 || index >= getNbEntries()) entries_.push_back(std::move(e));
  else entries_.insert(entries_.begin() + index, std::move(e));
  setDirty(true);
  return true;
}

bool COptionMenu::addEntry(COptionMenu* submenu, char const* title) {
  if (submenu == nullptr || submenu == this || title == nullptr) return false;
  // Walks from this menu up to the root and refuses a sub-menu that is already one of its
  // ancestors.
  for (COptionMenu* m = this; m != nullptr; m = m->parent_menu_)
    if (m == submenu) return false;  // a menu inside itself would never close
  submenu->remember();
  // The parent link holds no reference; removeEntry clears it. The ancestor check above and the
  // listener search in chooseEntry both follow it.
  submenu->parent_menu_ = this;
  entries_.push_back({limitText(title), submenu});
  return true;
}

bool COptionMenu::setEntry(long index, char const* title) {
  if (index < 0 || index >= getNbEntries() || title == nullptr) return false;
  entries_[size_t(index)].title = limitText(title);
  setDirty(true);
  return true;
}

bool COptionMenu::removeEntry(long index) {
  if (index < 0 || index >= getNbEntries()) return false;
  if (COptionMenu* sub = entries_[size_t(index)].submenu) {
    // Cleared before the release, which may destroy the sub-menu.
    sub->parent_menu_ = nullptr;
    sub->forget();
  }
  entries_.erase(entries_.begin() + index);
  setDirty(true);
  return true;
}

void COptionMenu::removeAllEntry() {
  while (!entries_.empty()) removeEntry(getNbEntries() - 1);
}

// The pointer leads into the stored title and holds only until that title or the list of entries
// changes.
char const* COptionMenu::getEntry(long index) const {
  return index >= 0 && index < getNbEntries() ? entries_[size_t(index)].title.c_str() : nullptr;
}

COptionMenu* COptionMenu::getSubMenu(long index) const {
  return index >= 0 && index < getNbEntries() ? entries_[size_t(index)].submenu : nullptr;
}

// A title of "-" marks a separator only without a sub-menu; with one, the entry is an ordinary
// sub-menu entry.
bool COptionMenu::isSeparator(long index) const {
  return index >= 0 && index < getNbEntries() && entries_[size_t(index)].submenu == nullptr &&
         entries_[size_t(index)].title == "-";
}

long COptionMenu::getCurrentIndex() const {
  // With three entries, 2.0 gives index 2, while 3.0, a negative value or NaN gives -1, as does an
  // empty menu. NaN needs its own test because it fails both comparisons.
  if (std::isnan(value_) || value_ < 0.f || value_ >= float(getNbEntries())) return -1;
  return long(value_);
}

void COptionMenu::setValue(float value) {
  // A value outside the entries is ignored, not clamped, and the old one stays. Entries must
  // therefore be added before the value that selects one of them.
  if (std::isnan(value) || value < 0.f || value >= float(getNbEntries())) return;
  CParamDisplay::setValue(value);
}

bool COptionMenu::chooseEntry(long index) {
  if (index < 0 || index >= getNbEntries() || isSeparator(index) || getSubMenu(index) != nullptr) return false;
  CControlListener* listener = nullptr;
  // The nearest menu with a listener, from this one upward, is told, so a sub-menu without its own
  // reports through its parents. It receives the menu that was chosen from, whose value is the
  // index within that menu alone.
  for (COptionMenu const* m = this; m != nullptr && listener == nullptr; m = m->parent_menu_) listener = m->listener_;
  beginEdit();
  setValue(float(index));
  setDirty(true);
  invalid();
  if (listener != nullptr) listener->valueChanged(this);
  endEdit();
  return true;
}

bool COptionMenu::popup() {
  CFrame* frame = getFrame();
  // Nothing opens without a frame, without entries or while another modal view is up.
  if (frame == nullptr || entries_.empty() || frame->getModalView() != nullptr) return false;
  CRect anchor = size_;
  // size_ is in the parent's coordinates while the pop-up works in the frame's, so the anchor is
  // moved there first.
  CPoint const origin = localToFrame(anchor.getTopLeft());
  anchor.moveTo(origin.x, origin.y);
  CRect frame_size;
  frame->getSize(frame_size);
  auto* view = new COptionMenuPopup(frame_size, this, anchor);
  bool const shown = frame->setModalView(view);
  // Drops the creating reference: the frame holds its own while the view is modal, and a refused
  // view goes away here.
  view->forget();
  open_ = shown;
  invalid();
  return shown;
}

void COptionMenu::draw(CDrawContext* context) {
  if (open_ && bg_when_click_ != nullptr) bg_when_click_->draw(context, size_);
  else if (background_ != nullptr) background_->draw(context, size_);
  if (!(style_ & kNoTextStyle)) {
    long const current = getCurrentIndex();
    // A separator as the current entry shows no text.
    char const* text = current >= 0 && !isSeparator(current) ? getEntry(current) : nullptr;
    if (text != nullptr && *text != '\0') {
      CRect const text_rect = CRect(size_).inset(4, 0);
      context->setFont(font_);
      context->setFontColor(font_color_);
      // The blanks that pad an entry give way before its letters are cut, but for two that keep it clear of
      // the menu's mark.
      constexpr size_t kept_blanks = 2;
      context->drawString(context->fitString(text, text_rect.width(), 8, kept_blanks).c_str(), text_rect, align_);
    }
  }
  setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, long const& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  popup();
  // The press counts as taken even if no pop-up opened; while one is open, the frame sends later
  // mouse events to it.
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COptionMenu::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "COptionMenu") == 0) || CParamDisplay::isTypeOf(name);
}

// Tests the menu itself, then each sub-menu depth first, so the first match in entry order wins.
// Plain entries pass null and return at once, and the ancestor check in addEntry keeps the
// recursion finite.
COptionMenu* find_menu_by_tag(COptionMenu* menu, long tag) {
  if (!menu) return nullptr;
  if (menu->getTag() == tag) return menu;
  for (long i = 0; i < menu->getNbEntries(); ++i)
    if (COptionMenu* found = find_menu_by_tag(menu->getSubMenu(i), tag)) return found;
  return nullptr;
}

}  // namespace VSTGUI
