// Text controls. CParamDisplay shows its value as text, through a converter when one is set; CTextLabel
// shows a fixed text; CTextEdit shows its text (or, while it has none, its value) and lets the user type a
// new one: a click takes the keyboard focus, Return commits and reports the text to the listener, Escape
// cancels, a click elsewhere commits. Texts are held to max_text_bytes bytes, cut at a character boundary.
#pragma once

#include <string>

#include "kits/gui/control.h"

namespace VSTGUI {

// Writes the text of value into string, a buffer of CParamDisplay::convert_buffer_size bytes.
using CStringConvert = void (*)(float value, char* string);
using CStringConvertWithData = void (*)(float value, char* string, void* userData);

class CParamDisplay : public CControl {
 public:
  static constexpr size_t convert_buffer_size = 256;
  static constexpr size_t max_text_bytes = convert_buffer_size - 1;

  explicit CParamDisplay(CRect const& size, CBitmap* background = nullptr, long style = 0);

  void setFont(CFontRef font) { font_ = font; setDirty(true); }
  CFontRef getFont() const { return font_; }
  void setFontColor(CColor color) { font_color_ = color; setDirty(true); }
  CColor getFontColor() const { return font_color_; }
  void setBackColor(CColor color) { back_color_ = color; setDirty(true); }
  CColor getBackColor() const { return back_color_; }
  void setFrameColor(CColor color) { frame_color_ = color; setDirty(true); }
  CColor getFrameColor() const { return frame_color_; }
  void setShadowColor(CColor color) { shadow_color_ = color; setDirty(true); }
  void setHoriAlign(CHoriTxtAlign align) { align_ = align; setDirty(true); }
  CHoriTxtAlign getHoriAlign() const { return align_; }
  // How a text wider than the box is fitted: drawn smaller (the default, for values), or cut at the font's
  // own size with an ellipsis at its start (paths, whose end tells most) or its end (names).
  enum TextTruncateMode { kTruncateNone = 0, kTruncateHead, kTruncateTail };
  void setTextTruncateMode(TextTruncateMode mode) { truncate_ = mode; setDirty(true); }
  TextTruncateMode getTextTruncateMode() const { return truncate_; }
  void setStyle(long style) { style_ = style; setDirty(true); }
  long getStyle() const { return style_; }
  void setStringConvert(CStringConvert convert);
  void setStringConvert(CStringConvertWithData convert, void* userData);

  // The text the display shows for its value: the converter's, or "%.2f" without one.
  std::string valueText() const;

  void draw(CDrawContext* context) override;
  bool isTypeOf(char const* name) const override;

 protected:
  // Background, box and frame as the style and transparency ask, then the text in the rectangle.
  void drawText(CDrawContext* context, char const* text);
  static std::string limitText(char const* text);

  CFontRef font_;
  CColor font_color_ = kWhiteCColor;
  CColor back_color_ = kBlackCColor;
  CColor frame_color_ = kBlackCColor;
  CColor shadow_color_ = kRedCColor;
  CHoriTxtAlign align_ = kCenterText;
  TextTruncateMode truncate_ = kTruncateNone;
  long style_;
  CStringConvert convert_ = nullptr;
  CStringConvertWithData convert_with_data_ = nullptr;
  void* convert_data_ = nullptr;
};

class CTextLabel : public CParamDisplay {
 public:
  explicit CTextLabel(CRect const& size, char const* text = nullptr, CBitmap* background = nullptr, long style = 0);

  virtual void setText(char const* text);
  virtual char const* getText() const { return text_.c_str(); }
  void draw(CDrawContext* context) override;
  bool isTypeOf(char const* name) const override;

 protected:
  std::string text_;
};

class CTextEdit : public CParamDisplay {
 public:
  CTextEdit(CRect const& size, CControlListener* listener, long tag, char const* text = nullptr,
            CBitmap* background = nullptr, long style = 0);

  virtual void setText(char const* text);
  virtual char const* getText() const { return text_.c_str(); }
  bool isEditing() const { return editing_; }
  // What the box shows: the typed text while editing, else its text, else its value's text.
  std::string shownText() const;
  // Drawn dimmed while the box shows nothing, so that an empty field still says what it is for.
  void setPlaceholder(char const* text) { placeholder_ = text != nullptr ? text : ""; }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, long const& buttons) override;
  bool onKeyDown(CKeyCode const& key) override;
  void takeFocus() override;
  void looseFocus() override;
  bool isTypeOf(char const* name) const override;

 protected:
  void commit();

  std::string text_;
  std::string typed_;       // text being typed while editing
  bool editing_ = false;
  bool cancelled_ = false;  // Escape: losing the focus does not commit
  bool selected_ = false;   // the whole text is selected: the first key replaces or deletes it
  std::string placeholder_;
};

}  // namespace VSTGUI
