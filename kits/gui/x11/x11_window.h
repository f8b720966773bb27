// The kit's platform part for X11: a window that shows one frame, turns X events (buttons, wheel, motion,
// keys, XDND file drops) into the frame's events and paints the areas the frame marks, double-buffered.
// The owner drives it: idle() from a host's idle callback or timer, or run() as a stand-alone event loop.
#pragma once

#include <string>
#include <vector>

#include "kits/gui/frame.h"

typedef struct _XDisplay Display;

namespace VSTGUI {

class COffscreenContext;

// The local paths of the file:// entries of a text/uri-list (percent escapes decoded, comments skipped).
std::vector<std::string> parse_uri_list(std::string const& list);

class X11Window : public IPlatformFrame {
 public:
  // Opens a window of the frame's size inside parent (an embedding host's window) or, with parent 0, as a
  // top-level window titled title. display_name null means $DISPLAY. isOpen() tells whether it worked.
  X11Window(CFrame* frame, unsigned long parent = 0, char const* title = "Halvane", char const* display_name = nullptr);
  ~X11Window() override;
  X11Window(X11Window const&) = delete;
  X11Window& operator=(X11Window const&) = delete;

  bool isOpen() const { return window_ != 0; }
  unsigned long getWindow() const { return window_; }
  Display* getDisplay() const { return display_; }
  // True once the user closed a top-level window.
  bool closeRequested() const { return close_requested_; }

  // Handles every pending event, runs the frame's idle handler and paints what changed.
  void idle();
  // Calls idle() every period_ms until the window is closed.
  void run(int period_ms = 20);

  void invalidRect(CRect const& rect) override;
  void setSize(CCoord width, CCoord height) override;

 private:
  void processEvents();
  void handleEvent(void* event);
  void handleClientMessage(void* event);
  void handleSelection(void* event);
  void paint();
  long buttonState(unsigned int x_state) const;

  CFrame* frame_;                     // not owned; outlives the window
  Display* display_ = nullptr;        // own connection
  unsigned long window_ = 0;
  bool top_level_ = false;
  bool close_requested_ = false;
  COffscreenContext* back_ = nullptr; // the frame's picture
  CRect dirty_;                       // area to paint, frame coordinates
  // Double-click detection.
  unsigned long last_click_time_ = 0;
  unsigned int last_click_button_ = 0;
  CPoint last_click_;
  // XDND: the source offering a drop and where the pointer is.
  unsigned long dnd_source_ = 0;
  bool dnd_acceptable_ = false;
  CPoint dnd_point_;
  // Atoms, resolved once.
  unsigned long wm_delete_ = 0, xdnd_aware_ = 0, xdnd_enter_ = 0, xdnd_position_ = 0, xdnd_status_ = 0,
                xdnd_leave_ = 0, xdnd_drop_ = 0, xdnd_finished_ = 0, xdnd_selection_ = 0, xdnd_action_copy_ = 0,
                xdnd_type_list_ = 0, uri_list_ = 0, dnd_property_ = 0;
};

}  // namespace VSTGUI
