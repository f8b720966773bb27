// The X11 window under a virtual X server: a synthetic click and a wheel turn reach the controls, and the
// window shows the frame's picture. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>
#include <string>

#include "kits/gui/vstgui.h"
#include "kits/gui/x11/x11_window.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_display.h"

// Xlib's macros clash with GoogleTest's names, so it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace VSTGUI;

namespace {

TEST(UriList, FilePathsAreDecodedAndEverythingElseSkipped) {
  struct {
    char const* list;
    std::vector<std::string> paths;
  } const cases[] = {
      {"file:///home/me/IR%20Hall.wav\r\n", {"/home/me/IR Hall.wav"}},
      {"# comment\r\nfile://host/a.wav\r\nhttp://x/b.wav\r\nfile:///c%C3%A9.aif", {"/a.wav", "/c\xC3\xA9.aif"}},
      {"file:///bad%2", {}},
      {"file:///nul%00.wav", {}},
      {"", {}},
  };
  for (auto const& c : cases) EXPECT_EQ(parse_uri_list(c.list), c.paths) << c.list;
}

using testing_support::virtual_display;

struct counting_listener : CControlListener {
  int changes = 0;
  void valueChanged(CControl*) override { ++changes; }
};

// Sends a button press and release to the window from another client, as a user's click arrives.
void send_click(Display* d, Window w, int x, int y, unsigned int button) {
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d;
    e.xbutton.window = w;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = button;
    // X reports the buttons held just before the event, so the press of button 1 carries no mask
    // and its release carries Button1Mask.
    e.xbutton.state = type == ButtonRelease && button == 1 ? Button1Mask : 0;
    e.xbutton.same_screen = True;
    // With a mask given, the server delivers the event only to clients that selected that kind of
    // event on the window.
    XSendEvent(d, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  // Xlib buffers requests. Without the flush the event could stay in this connection while the
  // test waits on the window's.
  XFlush(d);
}

TEST(X11Window, SyntheticClickChangesAControlAndTheWindowShowsTheFrame) {
  virtual_display server;
  if (!server.running()) GTEST_SKIP() << "Xvfb is not available";

  // Declared before the frame and the window, so it is destroyed after both and the controls'
  // pointer to it stays valid.
  counting_listener listener;
  CFrame frame(CRect(0, 0, 200, 100), nullptr);
  frame.setBackgroundColor(CColor{30, 34, 40, 255});
  // Two 20 x 10 pictures stacked in one bitmap, each the size of the button that shows them.
  auto* strip = new CBitmap(20, 20);  // off picture dark grey, on picture orange
  {
    CDrawContext c(strip->getSurface());
    c.setFillColor(CColor{60, 60, 60, 255});
    c.drawRect(CRect(0, 0, 20, 10), kDrawFilled);
    c.setFillColor(CColor{255, 140, 0, 255});
    c.drawRect(CRect(0, 10, 20, 20), kDrawFilled);
  }
  auto* button = new COnOffButton(CRect(20, 20, 40, 30), &listener, 1, strip);
  auto* knob = new CKnob(CRect(100, 20, 140, 60), &listener, 2, nullptr);
  // Drops the test's own reference; the button keeps the strip alive from here on.
  strip->forget();
  // Must not notify the listener, or the count of 2 further down would be 3.
  knob->setValue(0.5f);
  frame.addView(button);
  frame.addView(knob);

  X11Window window(&frame, 0, "Halvane test", server.name());
  ASSERT_TRUE(window.isOpen());
  Display* user = XOpenDisplay(server.name());
  ASSERT_NE(user, nullptr);

  // The window handles its events in idle() on this thread, so each look at the condition has to
  // be preceded by a call to it.
  auto pump_until = [&](auto done) {
    return testing_support::wait_until([&] {
      window.idle();
      return done();
    });
  };
  // Mapping is asynchronous, and XGetImage fails on a window that is not viewable.
  ASSERT_TRUE(pump_until([&] {
    XWindowAttributes a;
    XGetWindowAttributes(window.getDisplay(), Window(window.getWindow()), &a);
    return a.map_state == IsViewable;
  }));

  send_click(user, Window(window.getWindow()), 25, 25, 1);
  ASSERT_TRUE(pump_until([&] { return button->getValue() == 1.f; }));
  // X delivers a wheel step up as a click of button 4. The point (110, 30) lies inside the knob,
  // which spans 100 to 140 by 20 to 60.
  send_click(user, Window(window.getWindow()), 110, 30, 4);  // wheel up over the knob
  ASSERT_TRUE(pump_until([&] { return knob->getValue() > 0.5f; }));
  // One change for each gesture: the releases add none.
  EXPECT_EQ(listener.changes, 2);

  window.idle();
  XImage* image = XGetImage(window.getDisplay(), Window(window.getWindow()), 0, 0, 200, 100, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  // (150, 80) lies outside both controls, while (30, 25) is the middle of the button.
  unsigned long const background = XGetPixel(image, 150, 80);
  unsigned long const lit = XGetPixel(image, 30, 25);
  EXPECT_NE(background, 0ul);                     // not blank: the frame's colour is there
  EXPECT_NE(lit, background);
  // Assumes red in bits 16 to 23 and green in bits 8 to 15: orange (255, 140, 0) is 0xFF8C00, and
  // 0x8C is 140.
  EXPECT_EQ((lit >> 16) & 0xFF, 255ul);            // the button's "on" picture
  EXPECT_EQ((lit >> 8) & 0xFF, 140ul);
  XDestroyImage(image);
  XCloseDisplay(user);
}

void send_key(Display* d, Window w, KeySym sym) {
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = d;
  e.xkey.window = w;
  // A key event carries a keycode, which the receiver turns back into a symbol. The state stays 0,
  // so only symbols typed without a modifier can be sent this way.
  e.xkey.keycode = XKeysymToKeycode(d, sym);
  e.xkey.same_screen = True;
  XSendEvent(d, w, False, KeyPressMask, &e);
  XFlush(d);
}

TEST(X11Window, TypedKeysReachTheTextFieldThatWasClicked) {
  virtual_display server;
  if (!server.running()) GTEST_SKIP() << "Xvfb is not available";
  counting_listener listener;
  CFrame frame(CRect(0, 0, 200, 100), nullptr);
  auto* edit = new CTextEdit(CRect(10, 10, 90, 26), &listener, 572, "7");
  frame.addView(edit);
  X11Window window(&frame, 0, "Halvane key test", server.name());
  ASSERT_TRUE(window.isOpen());
  Display* user = XOpenDisplay(server.name());
  ASSERT_NE(user, nullptr);
  Window const w = Window(window.getWindow());
  auto pump_until = [&](auto done) {
    return testing_support::wait_until([&] {
      window.idle();
      return done();
    });
  };
  send_click(user, w, 20, 15, 1);
  // The keys wait until the field is editing, since before that they would have no field to go to.
  ASSERT_TRUE(pump_until([&] { return edit->isEditing(); }));
  // BackSpace removes the initial "7", the digits make "42" and Return ends the edit, which is to
  // count as a single change.
  for (KeySym sym : {KeySym(XK_BackSpace), KeySym(XK_4), KeySym(XK_2), KeySym(XK_Return)}) send_key(user, w, sym);
  ASSERT_TRUE(pump_until([&] { return listener.changes == 1; }));
  EXPECT_STREQ(edit->getText(), "42");
  EXPECT_FALSE(edit->isEditing());
  XCloseDisplay(user);
}

// A view that takes file drops and keeps the first path.
struct drop_target : CView {
  drop_target() : CView(CRect(0, 0, 200, 100)) {}
  bool onDrop(CDragContainer* drag, CPoint const& where) override {
    long type = 0;
    char const* item = drag->getItem(0, type);
    if (item == nullptr || type != CDragContainer::kFile) return false;
    // Copies the characters, so the path outlives the drag container.
    path = item;
    at = where;
    return true;
  }
  std::string path;
  CPoint at;
};

TEST(X11Window, FileDroppedThroughXdndReachesTheViewUnderThePointer) {
  virtual_display server;
  if (!server.running()) GTEST_SKIP() << "Xvfb is not available";
  CFrame frame(CRect(0, 0, 200, 100), nullptr);
  auto* target = new drop_target;
  frame.addView(target);
  X11Window window(&frame, 0, "Halvane drop test", server.name());
  ASSERT_TRUE(window.isOpen());
  Window const dest = Window(window.getWindow());

  // The dragging application: its own connection and window, owning the XDND selection.
  Display* source = XOpenDisplay(server.name());
  ASSERT_NE(source, nullptr);
  Window const src = XCreateSimpleWindow(source, DefaultRootWindow(source), 0, 0, 10, 10, 0, 0, 0);
  // Atoms belong to the server, so a name interned here has the same number on the window's
  // connection.
  auto atom = [&](char const* name) { return XInternAtom(source, name, False); };
  Atom const selection = atom("XdndSelection"), uri_list = atom("text/uri-list");
  // The server sends requests for the selection to its owner, so ownership has to be in place
  // before the drop.
  XSetSelectionOwner(source, selection, src, CurrentTime);
  auto send = [&](char const* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = source;
    e.xclient.window = dest;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(src);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // With an empty mask the event goes to the client that created the window, whatever events it
    // selected.
    XSendEvent(source, dest, False, NoEventMask, &e);
    XFlush(source);
  };
  // Runs both sides until the source has seen a message of the given type; serves the data request.
  auto run_until = [&](char const* reply_type, long* l1) {
    // Both sides share this thread, so they take turns. The data request is answered inside the
    // loop because the window cannot finish the drop without the list.
    return testing_support::wait_until([&] {
      window.idle();
      while (XPending(source) > 0) {
        XEvent e;
        XNextEvent(source, &e);
        if (e.type == SelectionRequest) {
          XSelectionRequestEvent const& r = e.xselectionrequest;
          std::string const list = "file:///tmp/IR%20Hall%20L.wav\r\n";
          // The data must be in the requestor's property before the notification says it is there.
          XChangeProperty(source, r.requestor, r.property, uri_list, 8, PropModeReplace,
                          reinterpret_cast<unsigned char const*>(list.data()), int(list.size()));
          XEvent n{};
          n.xselection.type = SelectionNotify;
          n.xselection.requestor = r.requestor;
          n.xselection.selection = r.selection;
          n.xselection.target = r.target;
          n.xselection.property = r.property;
          n.xselection.time = r.time;
          XSendEvent(source, r.requestor, False, NoEventMask, &n);
          XFlush(source);
        } else if (e.type == ClientMessage && e.xclient.message_type == atom(reply_type)) {
          *l1 = e.xclient.data.l[1];
          return true;
        }
      }
      return false;
    });
  };

  long accepted = 0;
  // The top byte holds the protocol version, 5. Bit 0 is clear, meaning that the types offered, at
  // most three, are in the message itself.
  send("XdndEnter", 5L << 24, long(uri_list), 0, 0);
  // The pointer is packed as x in the high 16 bits and y in the low: (60 << 16) | 30 is 3932190.
  send("XdndPosition", 0, (60L << 16) | 30L, CurrentTime, long(atom("XdndActionCopy")));
  ASSERT_TRUE(run_until("XdndStatus", &accepted));
  // Bit 0 of the status says whether the target would take a drop here; the source waits for it
  // before dropping.
  EXPECT_EQ(accepted & 1, 1);
  send("XdndDrop", 0, CurrentTime, 0, 0);
  ASSERT_TRUE(run_until("XdndFinished", &accepted));
  // In XdndFinished the same bit says that the drop was accepted, and run_until has overwritten
  // the earlier value.
  EXPECT_EQ(accepted & 1, 1);
  EXPECT_EQ(target->path, "/tmp/IR Hall L.wav");
  EXPECT_EQ(target->at, CPoint(60, 30));
  XDestroyWindow(source, src);
  XCloseDisplay(source);
}

}  // namespace
