// Value types of the GUI kit: points, rectangles, colours, fonts, alignment, mouse button bits and results.
// Coordinates are whole pixels; a view's rectangle is in its parent's coordinates, right and bottom exclusive.
#pragma once

#include <cstdint>

namespace VSTGUI {

using CCoord = int64_t;

struct CPoint {
  CCoord x = 0;
  CCoord y = 0;

  constexpr CPoint() = default;
  constexpr CPoint(CCoord px, CCoord py) : x(px), y(py) {}
  constexpr CPoint& offset(CCoord dx, CCoord dy) { x += dx; y += dy; return *this; }
  constexpr bool operator==(CPoint const&) const = default;
};

struct CRect {
  CCoord left = 0;
  CCoord top = 0;
  CCoord right = 0;
  CCoord bottom = 0;

  constexpr CRect() = default;
  constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
  constexpr CRect(CPoint origin, CPoint size) : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y) {}

  constexpr CCoord width() const { return right - left; }
  constexpr CCoord height() const { return bottom - top; }
  constexpr CCoord getWidth() const { return width(); }
  constexpr CCoord getHeight() const { return height(); }
  constexpr CPoint getTopLeft() const { return {left, top}; }
  constexpr bool isEmpty() const { return right <= left || bottom <= top; }
  constexpr CRect& offset(CCoord dx, CCoord dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
  constexpr CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
  constexpr CRect& setWidth(CCoord w) { right = left + w; return *this; }
  constexpr CRect& setHeight(CCoord h) { bottom = top + h; return *this; }
  constexpr CRect& inset(CCoord dx, CCoord dy) { left += dx; right -= dx; top += dy; bottom -= dy; return *this; }
  constexpr bool pointInside(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  constexpr bool rectOverlap(CRect const& r) const {
    return !isEmpty() && !r.isEmpty() && r.left < right && r.right > left && r.top < bottom && r.bottom > top;
  }
  // Intersection; empty (zero size at the old origin) when the two do not overlap.
  constexpr CRect& bound(CRect const& r) {
    if (!rectOverlap(r)) { right = left; bottom = top; return *this; }
    left = left > r.left ? left : r.left;
    top = top > r.top ? top : r.top;
    right = right < r.right ? right : r.right;
    bottom = bottom < r.bottom ? bottom : r.bottom;
    return *this;
  }
  // Smallest rectangle holding both; an empty operand adds nothing.
  constexpr CRect& unite(CRect const& r) {
    if (r.isEmpty()) return *this;
    if (isEmpty()) return *this = r;
    left = left < r.left ? left : r.left;
    top = top < r.top ? top : r.top;
    right = right > r.right ? right : r.right;
    bottom = bottom > r.bottom ? bottom : r.bottom;
    return *this;
  }
  constexpr bool operator==(CRect const&) const = default;
};

// Colours are 8-bit red, green, blue, alpha in that order (the layout stored in the colour-scheme records).
struct CColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
  constexpr bool operator==(CColor const&) const = default;
};

static_assert(sizeof(CColor) == 4, "a colour is one 32-bit word of a colour-scheme record");

inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};

// A font: family and pixel size. The kit's fonts are fixed objects; contexts and displays keep a pointer.
struct CFontDesc {
  char const* family;
  int size;     // pixels
  bool bold;
};
using CFontRef = CFontDesc const*;

extern CFontRef const kSystemFont;
extern CFontRef const kNormalFontVeryBig;
extern CFontRef const kNormalFontBig;
extern CFontRef const kNormalFont;
extern CFontRef const kNormalFontSmall;
extern CFontRef const kNormalFontSmaller;
extern CFontRef const kNormalFontVerySmall;

enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };

// Mouse button state: the bits every mouse handler receives. Bit 0 is unused.
enum CButton : long {
  kLButton = 1 << 1,
  kMButton = 1 << 2,
  kRButton = 1 << 3,
  kShift = 1 << 4,
  kControl = 1 << 5,  // Command
  kAlt = 1 << 6,      // Option
  kApple = 1 << 7,    // Control key
  kDoubleClick = 1 << 8,
};

enum CMouseEventResult {
  kMouseEventNotImplemented = 0,
  kMouseEventHandled,
  kMouseEventNotHandled,
  kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

// Knob drag modes as the frame reports them.
enum CKnobMode { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

// Style bits shared by displays, menus, sliders and meters.
enum CViewStyle : long {
  kHorizontal = 1 << 0,     // sliders, meters
  kVertical = 1 << 1,       // sliders, meters
  kBoxFrame = 1 << 0,       // displays: a filled box with a frame behind the text
  kLeft = 1 << 3,           // sliders: minimum at the left
  kRight = 1 << 4,          // sliders: minimum at the right
  kTop = 1 << 5,            // sliders: minimum at the top
  kBottom = 1 << 6,         // sliders: minimum at the bottom
  kShadowText = 1 << 7,     // displays
  kPopupStyle = 1 << 9,     // menus: open below the control as a pull-down
  kNoFrame = 1 << 10,       // displays: no frame even with kBoxFrame
  kNoTextStyle = 1 << 11,   // displays: draw no text
  kNoDrawStyle = 1 << 12,   // displays: draw nothing
  kCheckStyle = 1 << 14,    // menus: check mark at the current entry
};

// A key press as the platform delivers it: a Unicode character or one of the virtual keys.
enum CVirtualKey { kKeyNone = 0, kKeyBack, kKeyTab, kKeyReturn, kKeyEscape, kKeyLeft, kKeyRight, kKeyUp, kKeyDown,
                   kKeyDelete, kKeyHome, kKeyEnd };
struct CKeyCode {
  uint32_t character = 0;  // Unicode code point, 0 for a virtual key
  int virt = kKeyNone;
  long modifiers = 0;      // kShift, kControl, kAlt, kApple
};

}  // namespace VSTGUI
