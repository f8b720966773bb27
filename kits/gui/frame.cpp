/*
 * Acts as the root of the view tree: it takes mouse, wheel, drop and key events and hands them to
 * the modal view if one is open, otherwise to its children or the focus view. Drawing goes in the
 * same layers, children first, then the modal view, then the tooltip. Changes reach the window as
 * invalid rectangles passed to the platform object, which may be null. Regular calls of idle are
 * needed for a tooltip to appear and for dirty views to be redrawn.
 */
#include "kits/gui/frame.h"

#include <chrono>
#include <cstring>

#include "kits/gui/draw_context.h"

namespace VSTGUI {

namespace {

// Shared by all frames. While it is empty, getTicks uses the steady clock in milliseconds, so a
// replacement has to count milliseconds too.
std::function<uint64_t()>& tick_source() {
  static std::function<uint64_t()> source;
  return source;
}

}  // namespace

// Only the extent of size is used; the frame's own coordinates start at 0, 0.
CFrame::CFrame(CRect const& size, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(CRect(0, 0, size.width(), size.height()), nullptr), system_window_(systemWindow), editor_(editor) {}

CFrame::~CFrame() {
  // The modal view is not among the children, so removeAll would not release it. The focus pointer
  // is then cleared directly, without a looseFocus call.
  setModalView(nullptr);
  focus_view_ = nullptr;
  // Children go while this is still a frame, so their removal finds it.
  removeAll(true);
}

bool CFrame::setSize(CCoord width, CCoord height) {
  if (width < 0 || height < 0) return false;
  size_ = CRect(0, 0, width, height);
  if (platform_ != nullptr) platform_->setSize(width, height);
  invalid();
  return true;
}

// Opens a modal view, or closes the current one when given null. A second view is refused with
// false until the first is closed, and passing the current one again changes nothing. One call
// therefore runs just one of the two blocks below.
bool CFrame::setModalView(CView* view) {
  if (view != nullptr && modal_view_ != nullptr && view != modal_view_) return false;
  if (view == modal_view_) return true;
  if (modal_view_ != nullptr) {
    CView* old = modal_view_;
    // Cleared before the old view is told anything, so calls back into the frame from its handlers
    // find no modal view. The frame's reference keeps the old view alive until forget at the end.
    modal_view_ = nullptr;
    modal_mouse_down_ = false;
    invalidRect(old->getViewSize());
    if (holds(old, focus_view_)) setFocusView(nullptr);
    old->attached(nullptr);
    old->forget();
  }
  if (view != nullptr) {
    view->remember();
    view->attached(this);
    modal_view_ = view;
    view->invalid();
  }
  return true;
}

// The new focus is stored before either view is notified, so a handler that asks the frame sees
// the final state. No reference is taken; viewRemoved clears the pointer when the view leaves.
void CFrame::setFocusView(CView* view) {
  if (view == focus_view_) return;
  CView* old = focus_view_;
  focus_view_ = view;
  if (old != nullptr) old->looseFocus();
  if (view != nullptr) view->takeFocus();
}

// Dirty views are collected last, so changes made by the idle work are passed on in the same
// round.
void CFrame::idle() {
  doIdleStuff();
  showDueTooltip();
  invalidateDirtyViews();
}

uint64_t CFrame::getTicks() const {
  if (tick_source()) return tick_source()();
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CFrame::setTickSource(std::function<uint64_t()> source) { tick_source() = std::move(source); }

void CFrame::setCursor(int type) {
  cursor_ = type;
  if (platform_ != nullptr) platform_->setCursor(type);
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, long const& buttons) {
  hideTooltip(true);
  if (modal_view_ != nullptr) {
    // A modal view takes every click; one outside it is swallowed.
    if (!modal_view_->hitTest(where, buttons)) return kMouseEventHandled;
    // Held through the call: a modal view may clear itself from its own handler.
    CView* modal = modal_view_;
    modal->remember();
    // The handler gets a copy, so the caller's point stays as it was.
    CPoint p = where;
    CMouseEventResult const result = modal->onMouseDown(p, buttons);
    // Remembers that the modal view took the press, so that onMouseUp passes it the release. If
    // the view closed or replaced itself in its handler, there is nobody left to receive one.
    modal_mouse_down_ = result == kMouseEventHandled && modal_view_ == modal;
    modal->forget();
    return result;
  }
  // A click elsewhere ends text entry.
  if (focus_view_ != nullptr && !focus_view_->getViewSize().pointInside(focus_view_->frameToLocal(where)))
    setFocusView(nullptr);
  return CViewContainer::onMouseDown(where, buttons);
}

// While a modal view is open, it gets a release only if it took the press. When a press on a child
// opened the modal view, the release that follows is swallowed here.
CMouseEventResult CFrame::onMouseUp(CPoint& where, long const& buttons) {
  if (modal_view_ != nullptr || modal_mouse_down_) {
    bool const taken = modal_mouse_down_;
    modal_mouse_down_ = false;
    if (!taken || modal_view_ == nullptr) return kMouseEventHandled;
    CView* modal = modal_view_;
    modal->remember();
    CPoint p = where;
    CMouseEventResult const result = modal->onMouseUp(p, buttons);
    modal->forget();
    return result;
  }
  return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, long const& buttons) {
  if ((buttons & (kLButton | kMButton | kRButton)) != 0) {
    hideTooltip(true);
  } else {
    // An open modal view yields an empty text, so the views beneath it show no tooltips.
    std::string text = modal_view_ != nullptr ? std::string() : tooltipAt(where);
    // Views are told apart by their tooltip text alone: moving between neighbours with equal text
    // neither hides a shown tooltip nor revives a dismissed one.
    if (text != tip_text_) {
      hideTooltip(false);
      tip_text_ = std::move(text);
      tip_ = tip_text_.empty() ? tip::none : tip::waiting;
    }
    // The pointer comes to rest anew wherever it moves on the view.
    tip_point_ = where;
    if (tip_ == tip::waiting) tip_since_ = getTicks();
  }
  if (modal_view_ != nullptr) {
    CPoint p = where;
    return modal_view_->onMouseMoved(p, buttons);
  }
  return CViewContainer::onMouseMoved(where, buttons);
}

bool CFrame::onWheel(CPoint const& where, float const& distance, long const& buttons) {
  hideTooltip(true);
  // Outside the modal view the wheel is reported as not handled, unlike a click there.
  if (modal_view_ != nullptr) return modal_view_->hitTest(where, buttons) && modal_view_->onWheel(where, distance, buttons);
  return CViewContainer::onWheel(where, distance, buttons);
}

bool CFrame::onDrop(CDragContainer* drag, CPoint const& where) {
  if (modal_view_ != nullptr || drag == nullptr) return false;
  return CViewContainer::onDrop(drag, where);
}

// With a modal view open, keys go to it even if another view has the focus.
bool CFrame::onKeyDown(CKeyCode const& key) {
  hideTooltip(true);
  if (modal_view_ != nullptr) {
    CView* modal = modal_view_;
    modal->remember();
    bool const taken = modal->onKeyDown(key);
    modal->forget();
    return taken;
  }
  return focus_view_ != nullptr && focus_view_->onKeyDown(key);
}

void CFrame::drawRect(CDrawContext* context, CRect const& updateRect) {
  CRect const area = CRect(updateRect).bound(size_);
  if (area.isEmpty()) return;
  CViewContainer::drawRect(context, area);
  if (modal_view_ != nullptr && modal_view_->isVisible() && modal_view_->getViewSize().rectOverlap(area)) {
    CRect const saved = context->getClipRect();
    // The area is in frame coordinates and the clip in surface pixels, hence the offset. Bounding
    // by the saved clip keeps the modal view from drawing where the caller did not allow it.
    context->setClipRect(CRect(area).offset(context->getOffset().x, context->getOffset().y).bound(saved));
    modal_view_->drawRect(context, area);
    context->setClipRect(saved);
  }
  drawTooltip(context, area);
}

void CFrame::onMouseExited() {
  // Must come before the state is reset, because it requests a redraw only while the tooltip
  // counts as shown. Clearing the text makes a return to the same view start a new wait.
  hideTooltip(false);
  tip_ = tip::none;
  tip_text_.clear();
}

void CFrame::setTooltipColors(CColor back, CColor font, CColor frame) {
  tip_back_ = back;
  tip_font_ = font;
  tip_frame_ = frame;
  if (tip_ == tip::shown) invalidRect(tip_rect_);
}

// The pointer refers to the frame's own text and holds until that text changes.
char const* CFrame::getTooltip(CRect* where) const {
  if (tip_ != tip::shown) return nullptr;
  if (where != nullptr) *where = tip_rect_;
  return tip_text_.c_str();
}

// The tooltip of the innermost view under the point.
std::string CFrame::tooltipAt(CPoint const& where) const {
  CView const* view = getViewAt(where, true);
  return view != nullptr ? view->getTooltipText() : std::string();
}

// until_moved_on: it stays away while the pointer stays on the same view.
void CFrame::hideTooltip(bool until_moved_on) {
  if (tip_ == tip::shown) invalidRect(tip_rect_);
  // showDueTooltip ignores the dismissed state, so a dismissed tooltip stays away until the
  // pointer meets another text or leaves the window.
  if (tip_ != tip::none) tip_ = until_moved_on ? tip::dismissed : tip::waiting;
  if (!until_moved_on) tip_since_ = getTicks();
}

void CFrame::showDueTooltip() {
  if (tip_ != tip::waiting && tip_ != tip::shown) return;
  // The view may have gone or another page come over it since the pointer stopped.
  if (tooltipAt(tip_point_) != tip_text_) {
    hideTooltip(false);
    tip_ = tip::none;
    tip_text_.clear();
    return;
  }
  if (tip_ == tip::shown || getTicks() - tip_since_ < tooltip_delay_ms) return;
  // No drawing context exists at this point, so a tiny image serves to measure the text.
  COffscreenContext measure(1, 1);
  measure.setFont(kNormalFontSmall);
  // The 10 extra pixels are the 5 on each side that drawTooltip insets; the font must match there
  // as well.
  CCoord const w = measure.getStringWidth(tip_text_.c_str()) + 10, h = 17;
  // Below and to the right of the pointer, kept inside the window.
  CCoord left = tip_point_.x + 4, top = tip_point_.y + 18;
  // At the right edge the box slides left: pointer at 150, width 70 and a window of 200 give 130
  // instead of 154. At the bottom it flips above the pointer: y = 190 in a window of 200 gives top
  // 169, leaving 4 pixels free. The limits at 0 come last, so a box wider than the window shows
  // its beginning.
  if (left + w > size_.right) left = size_.right - w;
  if (top + h > size_.bottom) top = tip_point_.y - 4 - h;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  tip_rect_ = CRect(left, top, left + w, top + h);
  tip_ = tip::shown;
  invalidRect(tip_rect_);
}

void CFrame::drawTooltip(CDrawContext* context, CRect const& area) {
  if (tip_ != tip::shown || !tip_rect_.rectOverlap(area)) return;
  CRect const saved = context->getClipRect();
  context->setClipRect(CRect(area).offset(context->getOffset().x, context->getOffset().y).bound(saved));
  context->setFillColor(tip_back_);
  context->setFrameColor(tip_frame_);
  context->setLineWidth(1);
  context->drawRect(tip_rect_, kDrawFilledAndStroked);
  context->setFont(kNormalFontSmall);
  context->setFontColor(tip_font_);
  context->drawString(tip_text_.c_str(), CRect(tip_rect_).inset(5, 0), kLeftText);
  context->setClipRect(saved);
}

// The caller takes over the returned context. The picture includes an open modal view and a shown
// tooltip.
COffscreenContext* CFrame::renderOffscreen() {
  auto* context = new COffscreenContext(size_.width(), size_.height(), kBlackCColor);
  drawRect(context, size_);
  return context;
}

void CFrame::invalidRect(CRect rect) {
  rect.bound(size_);
  if (!rect.isEmpty() && platform_ != nullptr) platform_->invalidRect(rect);
}

void CFrame::invalidateDirtyViews() {
  std::vector<CRect> rects;
  collectDirtyRects(rects);
  // The modal view is attached without being added as a child, so it is checked separately.
  if (modal_view_ != nullptr && modal_view_->isDirty()) rects.push_back(modal_view_->getViewSize());
  for (CRect const& r : rects) invalidRect(r);
}

bool CFrame::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CFrame") == 0) || CViewContainer::isTypeOf(name);
}

// Climbs from the candidate through its parents; a view counts as holding itself, and a null
// candidate gives false.
bool CFrame::holds(CView* view, CView* candidate) const {
  for (CView* v = candidate; v != nullptr; v = v->getParentView())
    if (v == view) return true;
  return false;
}

void CFrame::viewRemoved(CView* view) {
  // The removed view may be a container with the focus view deep inside it, so comparing the two
  // pointers would not be enough.
  if (holds(view, focus_view_)) focus_view_ = nullptr;
}

}  // namespace VSTGUI
