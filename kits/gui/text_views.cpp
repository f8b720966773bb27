/*
 * Paints a control's value or text as a string in a box, and builds a one-line text entry on top
 * of that. The classes paint through drawText, which lays down the back first and then fits the
 * string to the box; they differ in the string they hand it. An edit works on two strings: taking
 * the focus copies the shown text into typed_, keys change only typed_, and losing the focus
 * copies it to text_ and tells the listener, unless Escape came first. text_ is set only through
 * limitText, so it stays within max_text_bytes.
 */
#include "kits/gui/text_views.h"

#include <cstdio>
#include <cstring>

#include "kits/gui/bitmap.h"
#include "kits/gui/draw_context.h"
#include "kits/gui/frame.h"

namespace VSTGUI {

namespace {

// strcmp must not be given a null pointer, so a null name is caught first and matches no class.
bool named(char const* name, char const* mine) { return name != nullptr && std::strcmp(name, mine) == 0; }

// Bytes of the last character of s (1 for plain ASCII), so that deleting it keeps the text valid UTF-8.
size_t last_char_length(std::string const& s) {
  // Steps back from the end over continuation bytes (10xxxxxx) to the lead byte: for "é", stored
  // as C3 A9, A9 is passed over and n ends at 2.
  size_t n = 1;
  while (n < s.size() && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
  // An empty string leaves n at 1, above its size, so the size 0 is returned and an erase by this
  // length stays in range.
  return n <= s.size() ? n : s.size();
}

// The lead byte carries the top bits and each byte after it six more: U+00E9 becomes C3 A9, since
// 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29. Values from 0x110000 up lie beyond Unicode and append
// nothing.
void append_utf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

CParamDisplay::CParamDisplay(CRect const& size, CBitmap* background, long style)
    : CControl(size, nullptr, 0, background), font_(kNormalFont), style_(style) {}

// Each overload clears the other's pointer, because valueText tries the plain converter first and
// would otherwise go on using it. Passing null brings back the "%.2f" text.
void CParamDisplay::setStringConvert(CStringConvert convert) {
  convert_ = convert;
  convert_with_data_ = nullptr;
  convert_data_ = nullptr;
  setDirty(true);
}

void CParamDisplay::setStringConvert(CStringConvertWithData convert, void* userData) {
  convert_ = nullptr;
  convert_with_data_ = convert;
  convert_data_ = userData;
  setDirty(true);
}

std::string CParamDisplay::valueText() const {
  char buffer[convert_buffer_size] = {};
  if (convert_ != nullptr) convert_(value_, buffer);
  else if (convert_with_data_ != nullptr) convert_with_data_(value_, buffer, convert_data_);
  else std::snprintf(buffer, sizeof buffer, "%.2f", double(value_));
  buffer[convert_buffer_size - 1] = '\0';  // a converter that fills the buffer leaves no terminator
  return limitText(buffer);
}

// Null gives an empty string. The length is probed one byte past the limit, just enough to tell a
// text that is too long from one that fits exactly.
std::string CParamDisplay::limitText(char const* text) {
  if (text == nullptr) return {};
  size_t n = strnlen(text, max_text_bytes + 1);
  if (n > max_text_bytes) {
    // text[n] is the first byte cut off. If it continues a character, n moves back to that
    // character's lead byte, which drops it whole: with 254 ASCII bytes and then a two-byte "é",
    // text[255] is a continuation byte, so 254 bytes are kept.
    n = max_text_bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  return std::string(text, n);
}

// A background bitmap takes the place of both the box and the plain fill.
void CParamDisplay::drawText(CDrawContext* context, char const* text) {
  if (style_ & kNoDrawStyle) return;
  if (background_ != nullptr) {
    background_->draw(context, size_);
  } else if (style_ & kBoxFrame) {
    // A value box: a rounded box, filled unless transparent, with a soft frame.
    CRect const box = CRect(size_).inset(0, 1);
    if (!transparent_ && back_color_.alpha != 0) {
      context->setFillColor(back_color_);
      context->drawRoundRect(box, 3.0, kDrawFilled);
    }
    if (!(style_ & kNoFrame)) {
      CColor frame = frame_color_;
      // 28 percent of the colour's own alpha, so an opaque 255 becomes 71 and a fully transparent
      // frame stays invisible.
      frame.alpha = uint8_t(frame.alpha * 28 / 100);
      context->setFrameColor(frame);
      context->setLineWidth(1);
      context->drawRoundRect(box, 3.0, kDrawStroked);
    }
  } else if (!transparent_) {
    context->setFillColor(back_color_);
    context->drawRect(size_, kDrawFilled);
  }
  // The back is painted by now, so an empty text still shows its box.
  if ((style_ & kNoTextStyle) || text == nullptr || *text == '\0') return;
  CRect const text_rect = CRect(size_).inset(2, 0);
  context->setFont(font_);
  // A value wider than its box is drawn smaller rather than cut; a name is cut with an ellipsis.
  std::string const fitted = truncate_ == kTruncateNone
                                 ? context->fitString(text, text_rect.width())
                                 : context->truncateString(text, text_rect.width(), truncate_ == kTruncateHead);
  // The shadow goes first, one unit right and down, so that the text covers it where they overlap.
  if (style_ & kShadowText) {
    context->setFontColor(shadow_color_);
    context->drawString(fitted.c_str(), CRect(text_rect).offset(1, 1), align_);
  }
  context->setFontColor(font_color_);
  context->drawString(fitted.c_str(), text_rect, align_);
}

void CParamDisplay::draw(CDrawContext* context) {
  drawText(context, valueText().c_str());
  setDirty(false);
}

bool CParamDisplay::isTypeOf(char const* name) const { return named(name, "CParamDisplay") || CControl::isTypeOf(name); }

CTextLabel::CTextLabel(CRect const& size, char const* text, CBitmap* background, long style)
    : CParamDisplay(size, background, style), text_(limitText(text)) {}

void CTextLabel::setText(char const* text) {
  std::string limited = limitText(text);
  if (limited == text_) return;
  text_ = std::move(limited);
  setDirty(true);
}

void CTextLabel::draw(CDrawContext* context) {
  drawText(context, text_.c_str());
  setDirty(false);
}

bool CTextLabel::isTypeOf(char const* name) const { return named(name, "CTextLabel") || CParamDisplay::isTypeOf(name); }

CTextEdit::CTextEdit(CRect const& size, CControlListener* listener, long tag, char const* text, CBitmap* background,
                     long style)
    : CParamDisplay(size, background, style), text_(limitText(text)) {
  // The base constructor passes on no listener and tag 0, so both are set here.
  listener_ = listener;
  tag_ = tag;
}

// During an edit this changes only text_: the box goes on showing typed_, and a commit then
// overwrites what was set here.
void CTextEdit::setText(char const* text) {
  std::string limited = limitText(text);
  if (limited == text_) return;
  text_ = std::move(limited);
  setDirty(true);
}

std::string CTextEdit::shownText() const {
  if (editing_) return typed_;
  return text_.empty() ? valueText() : text_;
}

void CTextEdit::draw(CDrawContext* context) {
  std::string shown = shownText();
  // The caret also keeps the string from being empty, so the placeholder does not appear during an
  // edit.
  if (editing_) shown += "|";  // the caret at the end of the typed text
  if (shown.empty() && !placeholder_.empty()) {
    // Fainter than a value, yet at two thirds of the ink it still reads on the value boxes' backs as drawn.
    CColor const font = font_color_;
    // drawText reads font_color_, so the member is dimmed for one call and put back; an opaque 255
    // becomes 170.
    font_color_.alpha = uint8_t(font.alpha * 2 / 3);
    drawText(context, placeholder_.c_str());
    font_color_ = font;
    setDirty(false);
    return;
  }
  drawText(context, shown.c_str());
  setDirty(false);
}

// A click during an edit is still taken, but does not ask for the focus again, so the typed text
// stays.
CMouseEventResult CTextEdit::onMouseDown(CPoint&, long const& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  CFrame* frame = getFrame();
  if (frame != nullptr && !editing_) frame->setFocusView(this);
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus() {
  editing_ = true;
  cancelled_ = false;
  typed_ = text_.empty() ? valueText() : text_;
  selected_ = true;  // as a platform text field opens: typing replaces the shown value
  invalid();
}

// editing_ is cleared before the commit, so if the listener causes another call of this method, it
// returns at once instead of committing twice.
void CTextEdit::looseFocus() {
  if (!editing_) return;
  editing_ = false;
  if (!cancelled_) commit();
  invalid();
}

// text_ is updated before the listener runs, so getText() already gives it the new text. The
// listener is told even when the text did not change.
void CTextEdit::commit() {
  text_ = limitText(typed_.c_str());
  setDirty(true);
  if (listener_ != nullptr) {
    beginEdit();
    listener_->valueChanged(this);
    endEdit();
  }
}

bool CTextEdit::onKeyDown(CKeyCode const& key) {
  if (!editing_) return false;
  CFrame* frame = getFrame();
  switch (key.virt) {
    case kKeyReturn:
      // Giving up the focus is what ends the edit; without a frame, looseFocus is called directly.
      if (frame != nullptr) frame->setFocusView(nullptr);
      else looseFocus();
      return true;
    case kKeyEscape:
      // This must be set before the focus goes, because looseFocus reads it to decide whether to
      // commit.
      cancelled_ = true;
      if (frame != nullptr) frame->setFocusView(nullptr);
      else looseFocus();
      return true;
    case kKeyBack:
      if (selected_) typed_.clear();
      else if (!typed_.empty()) typed_.erase(typed_.size() - last_char_length(typed_));
      selected_ = false;
      invalid();
      return true;
    case kKeyNone:
      if (key.character >= 0x20 && key.character != 0x7F) {
        // The new text is built in a copy, so a character that would pass the limit is dropped
        // whole: 254 bytes plus a two-byte "é" make 256, over 255, and typed_ stays as it was.
        std::string grown = selected_ ? std::string() : typed_;
        selected_ = false;
        append_utf8(grown, key.character);
        if (grown.size() <= max_text_bytes) typed_ = std::move(grown);
        invalid();
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool CTextEdit::isTypeOf(char const* name) const { return named(name, "CTextEdit") || CParamDisplay::isTypeOf(name); }

}  // namespace VSTGUI
