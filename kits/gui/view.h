// Views and view containers. A view's rectangle is in its parent's coordinates, and so is the point every
// mouse handler receives. A container owns its children (one reference each), draws them in the order they
// were added (the last on top) and gives each event to the topmost visible, mouse-enabled child under the
// point; a child that does not handle it passes it to the one below. Hidden views are neither drawn nor hit.
#pragma once

#include <string>
#include <vector>

#include "kits/gui/base_object.h"
#include "kits/gui/gui_types.h"

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CFrame;
class CViewContainer;

// Items of a drag-and-drop: files (absolute paths) or text.
class CDragContainer : public CBaseObject {
 public:
  enum { kFile = 0, kText, kUnknown = -1 };

  void addItem(long type, std::string data) { items_.push_back({type, std::move(data)}); }
  long getCount() const { return long(items_.size()); }
  // The item's data (NUL-terminated) and type; null and kUnknown for an index out of range.
  char const* getItem(long index, long& type) const;
  // Iteration: first() restarts, next() moves on; null at the end. size is the data's length in bytes.
  void const* first(long& size, long& type);
  void const* next(long& size, long& type);

 private:
  struct item {
    long type;
    std::string data;
  };
  std::vector<item> items_;
  long cursor_ = 0;  // next item for next()
};

class CView : public CBaseObject {
 public:
  explicit CView(CRect const& size);
  ~CView() override;

  virtual void draw(CDrawContext* context);
  virtual void drawRect(CDrawContext* context, CRect const& updateRect);

  virtual CMouseEventResult onMouseDown(CPoint& where, long const& buttons);
  virtual CMouseEventResult onMouseUp(CPoint& where, long const& buttons);
  virtual CMouseEventResult onMouseMoved(CPoint& where, long const& buttons);
  virtual bool onWheel(CPoint const& where, float const& distance, long const& buttons);
  virtual bool onDrop(CDragContainer* drag, CPoint const& where);
  // Key presses reach the frame's focus view; true when taken.
  virtual bool onKeyDown(CKeyCode const& key);
  virtual void takeFocus() {}
  virtual void looseFocus() {}

  virtual bool hitTest(CPoint const& where, long buttons = 0);
  virtual bool isTypeOf(char const* name) const;
  virtual CView* newCopy() const { return nullptr; }

  virtual void setViewSize(CRect const& rect, bool invalidate = true);
  CRect const& getViewSize() const { return size_; }
  CCoord getWidth() const { return size_.width(); }
  CCoord getHeight() const { return size_.height(); }

  virtual void setVisible(bool state);
  bool isVisible() const { return visible_; }
  virtual void setDirty(bool state = true) { dirty_ = state; }
  virtual bool isDirty() const { return dirty_; }
  // Marks the view for redrawing and tells the frame which area changed.
  virtual void invalid();
  void invalidRect(CRect rect);
  void setTransparency(bool state) { transparent_ = state; }
  bool getTransparency() const { return transparent_; }
  void setMouseEnabled(bool state) { mouse_enabled_ = state; }
  bool getMouseEnabled() const { return mouse_enabled_; }
  void setBackground(CBitmap* background);
  CBitmap* getBackground() const { return background_; }
  // A short name the frame shows beside the pointer once it rests on the view; empty for none.
  void setTooltipText(char const* text) { tooltip_ = text != nullptr ? text : ""; }
  std::string const& getTooltipText() const { return tooltip_; }

  CViewContainer* getParentView() const { return parent_; }
  CFrame* getFrame() const;
  // The point (in this view's coordinates, its parent's) moved into frame coordinates, and back.
  CPoint localToFrame(CPoint p) const;
  CPoint frameToLocal(CPoint p) const;
  // Called by a container when the view is added to it or removed from it.
  virtual void attached(CViewContainer* parent) { parent_ = parent; }
  virtual void removed(CViewContainer* parent);

 protected:
  CRect size_;                     // in the parent's coordinates
  CBitmap* background_ = nullptr;  // remembered
  CViewContainer* parent_ = nullptr;
  bool visible_ = true;
  bool dirty_ = true;
  bool transparent_ = false;
  bool mouse_enabled_ = true;
  std::string tooltip_;
};

class CViewContainer : public CView {
 public:
  CViewContainer(CRect const& size, CFrame* frame, CBitmap* background = nullptr);
  ~CViewContainer() override;

  // Takes over the caller's reference; the view is drawn above the ones added before it.
  virtual bool addView(CView* view);
  virtual bool addView(CView* view, CView* before);
  // Removes the view; it is forgotten (usually deleted) unless withForget is false.
  virtual bool removeView(CView* view, bool withForget = true);
  virtual void removeAll(bool withForget = true);
  bool isChild(CView* view) const;
  long getNbViews() const { return long(children_.size()); }
  CView* getView(long index) const;
  // First child (searched depth-first through nested containers) that is a control with this tag.
  CView* findViewByTag(long tag) const;
  // The topmost visible, mouse-enabled child under the point (in this container's parent's coordinates, as
  // the mouse handlers get it); with deep, the innermost view through nested containers. Null for none.
  CView* getViewAt(CPoint const& where, bool deep = false) const;

  void setBackgroundColor(CColor color) { background_color_ = color; }
  CColor getBackgroundColor() const { return background_color_; }

  void draw(CDrawContext* context) override;
  void drawRect(CDrawContext* context, CRect const& updateRect) override;
  void drawBackgroundRect(CDrawContext* context, CRect const& updateRect);

  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, long const& buttons) override;
  bool onWheel(CPoint const& where, float const& distance, long const& buttons) override;
  bool onDrop(CDragContainer* drag, CPoint const& where) override;
  bool isTypeOf(char const* name) const override;
  bool isDirty() const override;
  void setDirty(bool state = true) override;

  // Rectangles (frame coordinates) of every visible dirty view below this one.
  void collectDirtyRects(std::vector<CRect>& rects) const;
  void removed(CViewContainer* parent) override;

 protected:
  CPoint toLocal(CPoint where) const { return CPoint(where.x - size_.left, where.y - size_.top); }

  std::vector<CView*> children_;     // draw order: first is drawn first
  CView* mouse_down_view_ = nullptr;  // child that took the last mouse-down, gets its moves and up
  CColor background_color_ = kTransparentCColor;
};

}  // namespace VSTGUI
