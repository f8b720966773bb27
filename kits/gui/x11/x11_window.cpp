/*
 * Connects one frame to an X server. idle() is the heartbeat: it drains the event queue into frame
 * calls, lets the frame do its timed work, then paints. Changes are only collected in dirty_ until
 * paint() redraws that area into the back picture and copies it to the window. A file drop spans
 * several events, so the dnd_ fields carry its source, type check and last position from the
 * client messages to the selection that delivers the list. If the constructor cannot open a
 * display, window_ stays 0 and the public calls that act on the window do nothing.
 */
#include "kits/gui/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>

#include <cstring>

#include "kits/gui/draw_context.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace VSTGUI {

namespace {

constexpr unsigned long double_click_ms = 400;
constexpr long xdnd_version = 5;

// Returns -1 for a character that is no hex digit, which parse_uri_list() takes as a broken
// escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

CKeyCode translate_key(KeySym sym, long modifiers) {
  CKeyCode key;
  key.modifiers = modifiers;
  switch (sym) {
    case XK_Return: case XK_KP_Enter: key.virt = kKeyReturn; break;
    case XK_Escape: key.virt = kKeyEscape; break;
    case XK_BackSpace: key.virt = kKeyBack; break;
    case XK_Tab: key.virt = kKeyTab; break;
    case XK_Left: key.virt = kKeyLeft; break;
    case XK_Right: key.virt = kKeyRight; break;
    case XK_Up: key.virt = kKeyUp; break;
    case XK_Down: key.virt = kKeyDown; break;
    case XK_Delete: key.virt = kKeyDelete; break;
    case XK_Home: key.virt = kKeyHome; break;
    case XK_End: key.virt = kKeyEnd; break;
    // A key that matches nothing here, such as Shift alone, gets neither a virtual key nor a
    // character from this function, but is still returned with its modifiers.
    default:
      // Latin-1 key symbols are their code points; others carry the code point under 0x01000000.
      if (sym >= 0x20 && sym <= 0xFF) key.character = uint32_t(sym);
      else if ((sym & 0xFF000000) == 0x01000000) key.character = uint32_t(sym & 0x00FFFFFF);
  }
  return key;
}

}  // namespace

std::vector<std::string> parse_uri_list(std::string const& list) {
  std::vector<std::string> paths;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find('\n', pos);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(pos, end - pos);
    // For a last line without a newline this lands past the end of the list, which ends the loop.
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#' || line.compare(0, 7, "file://") != 0) continue;
    size_t const path_start = line.find('/', 7);  // skips a host name, if any
    if (path_start == std::string::npos) continue;
    std::string path;
    bool valid = true;
    for (size_t i = path_start; i < line.size(); ++i) {
      if (line[i] != '%') {
        path += line[i];
        continue;
      }
      // Both digits must lie inside the line, so an escape cut off at the end, as in "a%4", yields
      // -1 instead of reading past it.
      int const hi = i + 2 < line.size() ? hex_value(line[i + 1]) : -1;
      int const lo = i + 2 < line.size() ? hex_value(line[i + 2]) : -1;
      if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
        valid = false;  // a broken escape or an escaped NUL: not a path we can use
        break;
      }
      // One byte per escape: %20 gives 2 * 16 + 0 = 32, a space. Multi-byte characters come
      // together again from their successive bytes.
      path += char(hi * 16 + lo);
      i += 2;
    }
    if (valid) paths.push_back(path);
  }
  return paths;
}

X11Window::X11Window(CFrame* frame, unsigned long parent, char const* title, char const* display_name)
    : frame_(frame) {
  if (frame_ == nullptr) return;
  display_ = XOpenDisplay(display_name);
  if (display_ == nullptr) return;
  CRect size;
  frame_->getSize(size);
  int const screen = DefaultScreen(display_);
  top_level_ = parent == 0;
  Window const parent_window = top_level_ ? RootWindow(display_, screen) : Window(parent);
  XSetWindowAttributes attributes{};
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                          StructureNotifyMask | EnterWindowMask | LeaveWindowMask;
  attributes.background_pixel = BlackPixel(display_, screen);
  // X rejects a window with a zero side, so an empty frame still gets one pixel each way.
  window_ = XCreateWindow(display_, parent_window, 0, 0, unsigned(size.width() > 0 ? size.width() : 1),
                          unsigned(size.height() > 0 ? size.height() : 1), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWEventMask | CWBackPixel, &attributes);
  auto atom = [this](char const* name) { return XInternAtom(display_, name, False); };
  wm_delete_ = atom("WM_DELETE_WINDOW");
  xdnd_aware_ = atom("XdndAware");
  xdnd_enter_ = atom("XdndEnter");
  xdnd_position_ = atom("XdndPosition");
  xdnd_status_ = atom("XdndStatus");
  xdnd_leave_ = atom("XdndLeave");
  xdnd_drop_ = atom("XdndDrop");
  xdnd_finished_ = atom("XdndFinished");
  xdnd_selection_ = atom("XdndSelection");
  xdnd_action_copy_ = atom("XdndActionCopy");
  xdnd_type_list_ = atom("XdndTypeList");
  uri_list_ = atom("text/uri-list");
  dnd_property_ = atom("HALVANE_DND_DATA");
  if (top_level_) {
    // With this protocol set, the window manager's close button sends a message, handled in
    // handleClientMessage(), instead of cutting the connection. An embedded window leaves closing
    // to its host.
    Atom protocols = wm_delete_;
    XSetWMProtocols(display_, window_, &protocols, 1);
    XStoreName(display_, window_, title != nullptr ? title : "");
    // A fixed-size window: the editor's size is its background's.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = int(size.width());
    hints.min_height = hints.max_height = int(size.height());
    XSetWMNormalHints(display_, window_, &hints);
  }
  // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the version
  // must not be a narrower type.
  long version = xdnd_version;
  XChangeProperty(display_, window_, xdnd_aware_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&version), 1);
  // The back picture and the dirty area are in place before the frame learns of this window,
  // because a setSize() coming from the frame releases back_ without a null test. The whole area
  // starts dirty so the first paint() fills it.
  back_ = new COffscreenContext(size.width(), size.height(), kBlackCColor);
  dirty_ = size;
  frame_->setPlatform(this);
  XMapWindow(display_, window_);
  XFlush(display_);
}

X11Window::~X11Window() {
  // Detaches only if the frame still points here, so a platform set on it later is left alone.
  if (frame_ != nullptr && frame_->getPlatform() == this) frame_->setPlatform(nullptr);
  if (back_ != nullptr) back_->forget();
  if (display_ != nullptr) {
    // The window goes before the connection it was created on.
    if (window_ != 0) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
}

// Nothing is drawn here; marks add up in one rectangle until the next paint().
void X11Window::invalidRect(CRect const& rect) { dirty_.unite(rect); }

void X11Window::setSize(CCoord width, CCoord height) {
  if (!isOpen() || width <= 0 || height <= 0) return;
  if (top_level_) {
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = int(width);
    hints.min_height = hints.max_height = int(height);
    // The hints change before the resize, since the old ones pin the minimum and maximum to the
    // former size and a window manager could hold the window to them.
    XSetWMNormalHints(display_, window_, &hints);
  }
  XResizeWindow(display_, window_, unsigned(width), unsigned(height));
  back_->forget();
  back_ = new COffscreenContext(width, height, kBlackCColor);
  // The new back picture holds none of the frame's drawing yet, so all of it has to be painted.
  dirty_ = CRect(0, 0, width, height);
}

void X11Window::idle() {
  if (!isOpen()) return;
  // Events and the frame's idle work come before painting, so whatever they mark shows up in the
  // same round.
  processEvents();
  frame_->idle();
  paint();
}

void X11Window::run(int period_ms) {
  while (isOpen() && !close_requested_) {
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // Xlib may already have read events into its own queue, where poll() on the socket would not
    // see them, so it waits only when that queue is empty. Input ends the wait early; otherwise it
    // lasts at most period_ms.
    if (XPending(display_) == 0) poll(&fd, 1, period_ms);
    idle();
  }
}

void X11Window::processEvents() {
  // XNextEvent() blocks on an empty queue, hence the check before each call.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    handleEvent(&event);
  }
}

long X11Window::buttonState(unsigned int x_state) const {
  long state = 0;
  if (x_state & Button1Mask) state |= kLButton;
  if (x_state & Button2Mask) state |= kMButton;
  if (x_state & Button3Mask) state |= kRButton;
  if (x_state & ShiftMask) state |= kShift;
  if (x_state & ControlMask) state |= kControl;
  if (x_state & Mod1Mask) state |= kAlt;
  if (x_state & Mod4Mask) state |= kApple;
  return state;
}

void X11Window::handleEvent(void* raw) {
  XEvent& event = *static_cast<XEvent*>(raw);
  switch (event.type) {
    case Expose:
      invalidRect(CRect(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                        event.xexpose.y + event.xexpose.height));
      break;
    case ButtonPress: {
      XButtonEvent const& b = event.xbutton;
      CPoint where(b.x, b.y);
      // X reports the buttons held before the press. They are stripped and only the pressed one is
      // added below, so pressing right while left is held reports right alone.
      long state = buttonState(b.state) & ~(kLButton | kMButton | kRButton);
      // X delivers wheel steps as presses of button 4 (up) and 5 (down). They must leave before
      // the click bookkeeping, or fast scrolling would disturb double-click detection.
      if (b.button == 4 || b.button == 5) {
        frame_->onWheel(where, b.button == 4 ? 1.f : -1.f, state);
        break;
      }
      if (b.button == 1) state |= kLButton;
      else if (b.button == 2) state |= kMButton;
      else if (b.button == 3) state |= kRButton;
      else break;
      CCoord const dx = where.x - last_click_.x, dy = where.y - last_click_.y;
      // The distance is compared squared, a radius of 4 pixels: a shift of 3 and 2 gives 13 and
      // counts, 4 and 1 gives 17 and does not.
      if (b.button == last_click_button_ && b.time - last_click_time_ < double_click_ms && dx * dx + dy * dy <= 16)
        state |= kDoubleClick;
      last_click_time_ = b.time;
      last_click_button_ = b.button;
      last_click_ = where;
      frame_->onMouseDown(where, state);
      // Inside a host's window the keyboard goes to the host until a text field here asks for it.
      if (frame_->getFocusView() != nullptr) XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
      break;
    }
    case ButtonRelease: {
      XButtonEvent const& b = event.xbutton;
      if (b.button < 1 || b.button > 3) break;
      CPoint where(b.x, b.y);
      // The state dates from before the release, so it still includes the button being let go.
      frame_->onMouseUp(where, buttonState(b.state));
      break;
    }
    case MotionNotify: {
      CPoint where(event.xmotion.x, event.xmotion.y);
      frame_->onMouseMoved(where, buttonState(event.xmotion.state));
      break;
    }
    case LeaveNotify:
      // Grabs and windows inside this one send leaves of their own while the pointer stays over the editor.
      if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior) frame_->onMouseExited();
      break;
    case KeyPress: {
      char text[16];
      KeySym sym = 0;
      // Only the key symbol is used, with Shift already applied; the text buffer is there because
      // the call fills one.
      XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
      frame_->onKeyDown(translate_key(sym, buttonState(event.xkey.state)));
      break;
    }
    case ClientMessage:
      handleClientMessage(raw);
      break;
    case SelectionNotify:
      handleSelection(raw);
      break;
    default:
      break;
  }
}

void X11Window::handleClientMessage(void* raw) {
  XClientMessageEvent const& m = static_cast<XEvent*>(raw)->xclient;
  // Answers the drag source with this window in l[0] and the accept flag in l[1]. XdndStatus
  // carries the action in l[4], XdndFinished in l[2].
  auto reply = [this](Window target, Atom type, long l1, long l2) {
    XEvent out{};
    out.xclient.type = ClientMessage;
    out.xclient.display = display_;
    out.xclient.window = target;
    out.xclient.message_type = type;
    out.xclient.format = 32;
    out.xclient.data.l[0] = long(window_);
    out.xclient.data.l[1] = l1;
    out.xclient.data.l[4] = l2;
    if (type == xdnd_finished_) out.xclient.data.l[2] = l2;
    XSendEvent(display_, target, False, NoEventMask, &out);
    XFlush(display_);
  };
  if (Atom(m.data.l[0]) == wm_delete_ && m.message_type == XInternAtom(display_, "WM_PROTOCOLS", False)) {
    // Only a flag: run() stops on its next check, while the window itself lasts until the
    // destructor.
    close_requested_ = true;
  } else if (m.message_type == xdnd_enter_) {
    dnd_source_ = Window(m.data.l[0]);
    dnd_acceptable_ = false;
    if (m.data.l[1] & 1) {
      // More than three types: the full list is a property of the source.
      Atom type;
      int format;
      unsigned long count = 0, rest = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, dnd_source_, xdnd_type_list_, 0, 64, False, XA_ATOM, &type, &format, &count,
                             &rest, &data) == Success && data != nullptr) {
        // Format 32 items arrive as longs, the size of an Atom, so the data can be read as an Atom
        // array.
        Atom const* atoms = reinterpret_cast<Atom const*>(data);
        for (unsigned long i = 0; i < count; ++i) dnd_acceptable_ |= atoms[i] == uri_list_;
        XFree(data);
      }
    } else {
      // Up to three types travel in the message itself, and one match is enough.
      for (int i = 2; i < 5; ++i) dnd_acceptable_ |= Atom(m.data.l[i]) == uri_list_;
    }
  } else if (m.message_type == xdnd_position_) {
    int x = 0, y = 0;
    Window child;
    // The pointer comes in root coordinates, x in the upper 16 bits and y in the lower: 0x012C00C8
    // is 300, 200. The result is kept because the later drop message has no position.
    XTranslateCoordinates(display_, DefaultRootWindow(display_), window_, int((m.data.l[2] >> 16) & 0xFFFF),
                          int(m.data.l[2] & 0xFFFF), &x, &y, &child);
    dnd_point_ = CPoint(x, y);
    reply(Window(m.data.l[0]), xdnd_status_, dnd_acceptable_ ? 1 : 0, dnd_acceptable_ ? long(xdnd_action_copy_) : 0);
  } else if (m.message_type == xdnd_leave_) {
    dnd_source_ = 0;
    dnd_acceptable_ = false;
  } else if (m.message_type == xdnd_drop_) {
    if (dnd_acceptable_ && Window(m.data.l[0]) == dnd_source_) {
      // Asks the source to store the list in dnd_property_ on this window. The answer comes later
      // as a SelectionNotify, which handleSelection() completes.
      XConvertSelection(display_, xdnd_selection_, uri_list_, dnd_property_, window_, Time(m.data.l[2]));
      XFlush(display_);
    } else {
      // A refused drop is answered too, so the source is not left waiting.
      reply(Window(m.data.l[0]), xdnd_finished_, 0, 0);
    }
  }
}

void X11Window::handleSelection(void* raw) {
  XSelectionEvent const& s = static_cast<XEvent*>(raw)->xselection;
  if (s.selection != xdnd_selection_ || dnd_source_ == 0) return;
  bool accepted = false;
  // A source that could not convert the data names no property; the drop then counts as refused
  // but is still reported as finished.
  if (s.property == dnd_property_) {
    Atom type;
    int format;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so this reads up to 4 MiB, and True deletes the property once
    // it has been read to the end.
    if (XGetWindowProperty(display_, window_, dnd_property_, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &rest, &data) == Success && data != nullptr) {
      std::string const list(reinterpret_cast<char const*>(data), count * size_t(format / 8));
      XFree(data);
      auto* drag = new CDragContainer;
      for (std::string const& path : parse_uri_list(list)) drag->addItem(CDragContainer::kFile, path);
      // A list without a usable local path never reaches the frame.
      if (drag->getCount() > 0) accepted = frame_->onDrop(drag, dnd_point_);
      drag->forget();
    }
  }
  XEvent out{};
  out.xclient.type = ClientMessage;
  out.xclient.display = display_;
  out.xclient.window = dnd_source_;
  out.xclient.message_type = xdnd_finished_;
  out.xclient.format = 32;
  out.xclient.data.l[0] = long(window_);
  out.xclient.data.l[1] = accepted ? 1 : 0;
  out.xclient.data.l[2] = accepted ? long(xdnd_action_copy_) : 0;
  XSendEvent(display_, dnd_source_, False, NoEventMask, &out);
  XFlush(display_);
  // Sent last, after the reply has used the source; with it cleared, a stray selection event stops
  // at the check above.
  dnd_source_ = 0;
  dnd_acceptable_ = false;
}

void X11Window::paint() {
  CRect size;
  frame_->getSize(size);
  CRect area = dirty_;
  area.bound(size);
  // Cleared before drawing, so an area marked while the frame draws is kept for the next round.
  dirty_ = CRect();
  if (area.isEmpty()) return;
  // The back picture's context lives on between paints, so a clip or offset left by the last
  // drawing must be undone first.
  back_->resetClipRect();
  back_->setOffset(CPoint());
  frame_->drawRect(back_, area);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window_, &attributes);
  cairo_surface_t* target = cairo_xlib_surface_create(display_, window_, attributes.visual, attributes.width,
                                                      attributes.height);
  cairo_t* cr = cairo_create(target);
  cairo_rectangle(cr, double(area.left), double(area.top), double(area.width()), double(area.height()));
  cairo_clip(cr);
  cairo_set_source_surface(cr, back_->getSurface(), 0, 0);
  // Replaces the window's pixels instead of blending over what was there.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  {
    // cairo 1.16 uploads large images through X shared memory and, when the display closes, drops the record
    // of an upload the server has not acknowledged yet without freeing it (32 bytes): not ours to count.
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler cairo_upload_record;
#endif
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  XFlush(display_);
}

}  // namespace VSTGUI
