// The frame: the root container of one editor window. It owns the window's views, keeps an optional modal
// view (drawn on top of everything, receiving every mouse, wheel and key event while it is set), the focus
// view for keys, runs the idle handler, shows the tooltip of a view the pointer rests on and tells its
// platform which areas need painting. The platform is either an X11 window (kits/gui/x11) or nothing at all:
// a frame without one is drawn into an offscreen context by whoever wants its picture (tests, the headless
// tool).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kits/gui/view.h"

namespace VSTGUI {

class CFrame;
class COffscreenContext;

// What a frame needs from the window that shows it.
class IPlatformFrame {
 public:
  virtual ~IPlatformFrame() = default;
  virtual void invalidRect(CRect const& rect) = 0;     // frame coordinates
  virtual void setSize(CCoord width, CCoord height) = 0;
  virtual void setCursor(int) {}
};

// The editor object that owns a frame (the plug-in's GUI object); its timer calls the frame's idle().
class VSTGUIEditorInterface {
 public:
  virtual ~VSTGUIEditorInterface() = default;
  virtual void doIdleStuff() {}
  CFrame* getFrame() const { return frame; }

 protected:
  CFrame* frame = nullptr;
};

class CFrame : public CViewContainer {
 public:
  CFrame(CRect const& size, void* systemWindow, VSTGUIEditorInterface* editor = nullptr);
  ~CFrame() override;

  virtual bool setSize(CCoord width, CCoord height);
  bool getSize(CRect& rect) const { rect = size_; return true; }

  // Sets or clears (null) the modal view; false when another modal view is already set.
  bool setModalView(CView* view);
  CView* getModalView() const { return modal_view_; }
  void setFocusView(CView* view);
  CView* getFocusView() const { return focus_view_; }

  // The timer's entry: runs doIdleStuff, shows a tooltip that is due, then asks the platform to paint every
  // dirty view.
  void idle();
  virtual void doIdleStuff() {}
  virtual long getKnobMode() const { return kCircularMode; }
  // Milliseconds of a steady clock, or of the tick source a test installs.
  uint64_t getTicks() const;
  static void setTickSource(std::function<uint64_t()> source);

  void setCursor(int type);
  int getCursor() const { return cursor_; }
  void* getSystemWindow() const { return system_window_; }
  VSTGUIEditorInterface* getEditor() const { return editor_; }
  void setPlatform(IPlatformFrame* platform) { platform_ = platform; }
  IPlatformFrame* getPlatform() const { return platform_; }

  // Events from the platform, in frame coordinates.
  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, long const& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, long const& buttons) override;
  bool onWheel(CPoint const& where, float const& distance, long const& buttons) override;
  bool onDrop(CDragContainer* drag, CPoint const& where) override;
  bool onKeyDown(CKeyCode const& key) override;
  // The pointer left the window.
  void onMouseExited();

  // A view's tooltip shows once the pointer has rested on it this long without a button down, and goes when
  // the pointer leaves it, a button or key is pressed or the wheel turns.
  static constexpr uint64_t tooltip_delay_ms = 600;
  void setTooltipColors(CColor back, CColor font, CColor frame);
  // The tooltip showing and its rectangle (frame coordinates); null while none shows.
  char const* getTooltip(CRect* where = nullptr) const;

  // Paints the area (frame coordinates) into context: views in add order, the modal view last.
  void drawRect(CDrawContext* context, CRect const& updateRect) override;
  // Paints the whole frame into a new offscreen image of the frame's size; the caller forgets it.
  COffscreenContext* renderOffscreen();

  void invalidRect(CRect rect);
  void invalidateDirtyViews();
  bool isTypeOf(char const* name) const override;
  // A view leaves the tree: the frame drops its pointers to it and to anything inside it.
  void viewRemoved(CView* view);

 private:
  bool holds(CView* view, CView* candidate) const;
  std::string tooltipAt(CPoint const& where) const;
  void hideTooltip(bool until_moved_on);
  void showDueTooltip();
  void drawTooltip(CDrawContext* context, CRect const& area);

  void* system_window_;              // native parent window, may be null
  VSTGUIEditorInterface* editor_;    // not owned
  IPlatformFrame* platform_ = nullptr;
  CView* modal_view_ = nullptr;      // remembered while set
  CView* focus_view_ = nullptr;
  bool modal_mouse_down_ = false;    // the modal view took the last mouse-down
  int cursor_ = 0;

  enum class tip { none, waiting, shown, dismissed };
  tip tip_ = tip::none;
  std::string tip_text_;             // tooltip of the view under the pointer
  CPoint tip_point_;                 // where the pointer rests
  uint64_t tip_since_ = 0;           // ticks when it came to rest
  CRect tip_rect_;                   // while shown
  CColor tip_back_ = CColor{40, 42, 48, 255};
  CColor tip_font_ = CColor{240, 240, 240, 255};
  CColor tip_frame_ = CColor{120, 124, 132, 255};
};

}  // namespace VSTGUI
