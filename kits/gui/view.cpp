/*
 * Keeps a tree of rectangles that draw themselves, take mouse events and report which areas need
 * redrawing. Drawing and events go down the tree, and each container shifts the point or update
 * rectangle by its own top left corner before handing it to its children. Change reports go up:
 * invalid() marks the view and climbs the parent links to the frame, so it reaches the frame only
 * while the view is attached and visible. Containers hold a reference to their children and detach
 * them before giving it up.
 */
#include "kits/gui/view.h"

#include <algorithm>
#include <cstring>

#include "kits/gui/bitmap.h"
#include "kits/gui/control.h"
#include "kits/gui/draw_context.h"
#include "kits/gui/frame.h"

namespace VSTGUI {

// The pointer leads into the container's own string, so it is good only while that item stays in
// place; adding an item may move it.
char const* CDragContainer::getItem(long index, long& type) const {
  if (index < 0 || index >= getCount()) {
    type = kUnknown;
    return nullptr;
  }
  type = items_[size_t(index)].type;
  return items_[size_t(index)].data.c_str();
}

void const* CDragContainer::first(long& size, long& type) {
  cursor_ = 0;
  return next(size, type);
}

// At the end cursor_ stays put, so further calls keep returning null with size 0 and kUnknown. The
// size is read before the cursor moves, while it still points at the item returned.
void const* CDragContainer::next(long& size, long& type) {
  char const* data = getItem(cursor_, type);
  size = data != nullptr ? long(items_[size_t(cursor_)].data.size()) : 0;
  if (data != nullptr) ++cursor_;
  return data;
}

CView::CView(CRect const& size) : size_(size) {}

// Gives back the reference to the bitmap that setBackground took.
CView::~CView() { setBackground(nullptr); }

void CView::draw(CDrawContext* context) {
  if (background_ != nullptr) background_->draw(context, size_);
  setDirty(false);
}

// A plain view ignores the update rectangle and draws itself whole. Containers call drawRect on
// their children, so a simple view needs to override only draw.
void CView::drawRect(CDrawContext* context, CRect const&) { draw(context); }

// A container's onMouseDown takes this result as a refusal and tries the next child below.
CMouseEventResult CView::onMouseDown(CPoint&, long const&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, long const&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, long const&) { return kMouseEventNotImplemented; }
bool CView::onWheel(CPoint const&, float const&, long const&) { return false; }
bool CView::onDrop(CDragContainer*, CPoint const&) { return false; }
bool CView::onKeyDown(CKeyCode const&) { return false; }

bool CView::hitTest(CPoint const& where, long) { return visible_ && mouse_enabled_ && size_.pointInside(where); }

bool CView::isTypeOf(char const* name) const { return name != nullptr && std::strcmp(name, "CView") == 0; }

// Invalidates twice, with the old rectangle for the area the view leaves and with the new one for
// the area it now covers.
void CView::setViewSize(CRect const& rect, bool invalidate) {
  if (invalidate) invalid();
  size_ = rect;
  if (invalidate) invalid();
}

void CView::setVisible(bool state) {
  if (visible_ == state) return;
  // Both states invalidate: showing draws the view, hiding uncovers what lies below it.
  visible_ = true;
  // invalidRect ignores hidden views, so the flag has to be true during this call even when the
  // view is being hidden.
  invalid();
  visible_ = state;
}

void CView::invalid() {
  setDirty(true);
  invalidRect(size_);
}

// Takes a rectangle in the parent's coordinates, like size_, and moves it to frame coordinates
// with its size unchanged.
void CView::invalidRect(CRect rect) {
  CFrame* frame = getFrame();
  if (frame == nullptr || !visible_) return;
  CPoint const origin = localToFrame(CPoint(rect.left, rect.top));
  frame->invalidRect(rect.moveTo(origin.x, origin.y));
}

// The new bitmap is remembered before the old one is forgotten, and setting the same bitmap again
// leaves the reference count alone.
void CView::setBackground(CBitmap* background) {
  if (background == background_) return;
  if (background != nullptr) background->remember();
  if (background_ != nullptr) background_->forget();
  background_ = background;
  setDirty(true);
}

// Climbs to the root of the tree. The cast gives null when the root is not a frame, as in a tree
// not yet attached to one; a frame without a parent finds itself.
CFrame* CView::getFrame() const {
  CView const* view = this;
  while (view->parent_ != nullptr) view = view->parent_;
  return dynamic_cast<CFrame*>(const_cast<CView*>(view));
}

// Adds the corner of each enclosing container except the root, whose children are already in frame
// coordinates. For a view in a container at (10, 20) directly inside the frame, (5, 5) becomes
// (15, 25).
CPoint CView::localToFrame(CPoint p) const {
  for (CViewContainer const* c = parent_; c != nullptr && c->getParentView() != nullptr; c = c->getParentView())
    p.offset(c->getViewSize().left, c->getViewSize().top);
  return p;
}

// The way to the frame is a pure shift, so subtracting where (0, 0) lands undoes it: with that
// container, (15, 25) becomes (5, 5) again.
CPoint CView::frameToLocal(CPoint p) const {
  CPoint const zero = localToFrame(CPoint());
  return CPoint(p.x - zero.x, p.y - zero.y);
}

void CView::removed(CViewContainer*) {
  // The frame is found through parent_, so it must be told before the link is cleared.
  CFrame* frame = getFrame();
  if (frame != nullptr) frame->viewRemoved(this);
  parent_ = nullptr;
}

CViewContainer::CViewContainer(CRect const& size, CFrame*, CBitmap* background) : CView(size) {
  setBackground(background);
}

CViewContainer::~CViewContainer() { removeAll(true); }

bool CViewContainer::addView(CView* view) { return addView(view, nullptr); }

// Refuses null, the container itself and a view that already has a parent; the caller then keeps
// its reference. When before is null or not a child, find returns the end and the view goes on
// top.
bool CViewContainer::addView(CView* view, CView* before) {
  if (view == nullptr || view == this || view->getParentView() != nullptr) return false;
  auto pos = std::find(children_.begin(), children_.end(), before);
  children_.insert(pos, view);
  // attached sets the parent link that invalid needs to reach the frame.
  view->attached(this);
  view->invalid();
  return true;
}

bool CViewContainer::removeView(CView* view, bool withForget) {
  auto pos = std::find(children_.begin(), children_.end(), view);
  if (pos == children_.end()) return false;
  // Must run while the view is still attached, or the area it uncovers would not reach the frame.
  view->invalid();
  children_.erase(pos);
  // Otherwise later moves and the mouse-up would go to a view that may be deleted.
  if (mouse_down_view_ == view) mouse_down_view_ = nullptr;
  view->removed(this);
  // Comes last, because it may delete the view.
  if (withForget) view->forget();
  return true;
}

void CViewContainer::removeAll(bool withForget) {
  mouse_down_view_ = nullptr;
  while (!children_.empty()) {
    CView* view = children_.back();
    // The child leaves the list before it is detached and forgotten, so the list does not hold a
    // view that may already be deleted.
    children_.pop_back();
    view->removed(this);
    if (withForget) view->forget();
  }
}

bool CViewContainer::isChild(CView* view) const {
  return std::find(children_.begin(), children_.end(), view) != children_.end();
}

CView* CViewContainer::getView(long index) const {
  return index >= 0 && index < getNbViews() ? children_[size_t(index)] : nullptr;
}

// A child's own tag is tested before its descendants, and those before its next sibling, so a
// match nested in the first child wins over a direct second child with the same tag.
CView* CViewContainer::findViewByTag(long tag) const {
  for (CView* view : children_) {
    if (auto* control = dynamic_cast<CControl*>(view); control != nullptr && control->getTag() == tag) return view;
    if (auto* container = dynamic_cast<CViewContainer*>(view)) {
      if (CView* found = container->findViewByTag(tag)) return found;
    }
  }
  return nullptr;
}

CView* CViewContainer::getViewAt(CPoint const& where, bool deep) const {
  CPoint const local = toLocal(where);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CView* view = *it;
    if (!view->hitTest(local, 0)) continue;
    // The inner search gets local because a child container expects the point in its parent's
    // coordinates, which are ours. If none of its children is hit, the container itself is the
    // answer.
    if (auto* container = dynamic_cast<CViewContainer*>(view); deep && container != nullptr)
      if (CView* inner = container->getViewAt(local, true)) return inner;
    return view;
  }
  return nullptr;
}

void CViewContainer::draw(CDrawContext* context) { drawRect(context, size_); }

// Expects updateRect in the container's own coordinates and the context's offset already moved to
// its corner, as drawRect arranges. The bitmap is drawn whole and relies on the clip; the fill is
// cut to the update area.
void CViewContainer::drawBackgroundRect(CDrawContext* context, CRect const& updateRect) {
  CRect const local(0, 0, size_.width(), size_.height());
  if (background_ != nullptr) {
    background_->draw(context, local);
  } else if (!transparent_ && background_color_.alpha != 0) {
    context->setFillColor(background_color_);
    context->drawRect(CRect(local).bound(updateRect), kDrawFilled);
  }
}

void CViewContainer::drawRect(CDrawContext* context, CRect const& updateRect) {
  // updateRect is in the parent's coordinates; children are drawn in ours.
  CPoint const saved_offset = context->getOffset();
  CRect const saved_clip = context->getClipRect();
  // For a container at (10, 20, 110, 120) and an update of (0, 0, 50, 50), the clip is (10, 20,
  // 50, 50) and local_update becomes (-10, -20, 40, 30). Returning on an empty clip comes before
  // the context is changed, so there is nothing to restore.
  CRect clip = CRect(size_).bound(updateRect);
  if (clip.isEmpty()) return;
  // The clip is kept in the context's base coordinates, hence the shift by the parent's offset;
  // bounding it by the saved clip keeps a child from drawing outside its ancestors.
  clip.offset(saved_offset.x, saved_offset.y).bound(saved_clip);
  context->setClipRect(clip);
  context->setOffset(CPoint(saved_offset.x + size_.left, saved_offset.y + size_.top));
  CRect local_update = CRect(updateRect).offset(-size_.left, -size_.top);
  drawBackgroundRect(context, local_update);
  for (CView* view : children_) {
    if (!view->isVisible() || !view->getViewSize().rectOverlap(local_update)) continue;
    view->drawRect(context, local_update);
    // A child that drew may have changed the clip (containers restore theirs); keep ours.
    context->setClipRect(clip);
  }
  context->setOffset(saved_offset);
  context->setClipRect(saved_clip);
  // Clears only the container's own flag: the override would also clear children outside the
  // update area, which were not drawn.
  CView::setDirty(false);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, long const& buttons) {
  CPoint local = toLocal(where);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CView* view = *it;
    if (!view->hitTest(local, buttons)) continue;
    // Each child gets a fresh copy, since a handler may change the point it receives.
    CPoint p = local;
    CMouseEventResult const result = view->onMouseDown(p, buttons);
    // Only this result makes the child the target of later moves and the mouse-up; the other
    // accepting result below stops the search without that.
    if (result == kMouseEventHandled) {
      mouse_down_view_ = view;
      return result;
    }
    if (result == kMouseDownEventHandledButDontNeedMovedOrUpEvents) return result;
  }
  return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, long const& buttons) {
  CView* view = mouse_down_view_;
  // Cleared before the handler runs, so the press is already over if the handler changes the tree.
  // The child gets the mouse-up without a hit test, even when the pointer has left it.
  mouse_down_view_ = nullptr;
  if (view == nullptr) return kMouseEventNotHandled;
  CPoint local = toLocal(where);
  return view->onMouseUp(local, buttons);
}

// Moves are passed on only while a child holds the press, and may lie outside its rectangle.
CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, long const& buttons) {
  if (mouse_down_view_ == nullptr) return kMouseEventNotHandled;
  CPoint local = toLocal(where);
  return mouse_down_view_->onMouseMoved(local, buttons);
}

bool CViewContainer::onWheel(CPoint const& where, float const& distance, long const& buttons) {
  CPoint const local = toLocal(where);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if ((*it)->hitTest(local, buttons) && (*it)->onWheel(local, distance, buttons)) return true;
  }
  return false;
}

bool CViewContainer::onDrop(CDragContainer* drag, CPoint const& where) {
  CPoint const local = toLocal(where);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if ((*it)->hitTest(local, 0) && (*it)->onDrop(drag, local)) return true;
  }
  return false;
}

bool CViewContainer::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "CViewContainer") == 0) || CView::isTypeOf(name);
}

// A dirty child makes its visible ancestors count as dirty too; hidden children are left out.
bool CViewContainer::isDirty() const {
  if (CView::isDirty()) return true;
  for (CView* view : children_)
    if (view->isVisible() && view->isDirty()) return true;
  return false;
}

// Marking dirty touches this container alone, while clearing goes down the whole tree, hidden
// children included.
void CViewContainer::setDirty(bool state) {
  CView::setDirty(state);
  if (!state)
    for (CView* view : children_) view->setDirty(false);
}

void CViewContainer::collectDirtyRects(std::vector<CRect>& rects) const {
  for (CView* view : children_) {
    if (!view->isVisible()) continue;
    // The qualified call asks for the container's own flag. The virtual isDirty also counts
    // children, so one dirty child would add the whole container's rectangle instead of just its
    // own.
    if (auto* container = dynamic_cast<CViewContainer*>(view); container != nullptr && !container->CView::isDirty()) {
      container->collectDirtyRects(rects);
    } else if (view->isDirty()) {
      CRect r = view->getViewSize();
      CPoint const origin = view->localToFrame(r.getTopLeft());
      rects.push_back(r.moveTo(origin.x, origin.y));
    }
  }
}

void CViewContainer::removed(CViewContainer* parent) {
  mouse_down_view_ = nullptr;
  CView::removed(parent);
}

}  // namespace VSTGUI
