/*
 * Implements two controls that act as buttons, a text line and a multi-frame picture, for the
 * editor's listener. A press goes through report_click, which tells the listener at once. The
 * wheel, when enabled for the control, is turned into presses of the browser's scroll buttons
 * through the editor pointer each control holds. Drawing shows the label's own text copy or the
 * picture frame selected by the control's value, then clears the dirty flag.
 */
#include "editor/shell/controls/clickable_controls.h"

#include <cstring>

#include "editor/shell/view/rodazavo_view.h"
#include "kits/gui/bitmap.h"

using namespace VSTGUI;

namespace {

constexpr long scroll_up_tag = 849;
constexpr long scroll_down_tag = 850;

// The whole edit happens on the press: begin and end stay paired even without a listener, and the
// result asks for no move or release events.
CMouseEventResult report_click(CControl* control, CControlListener* listener) {
  control->beginEdit();
  if (listener) listener->valueChanged(control);
  control->endEdit();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// Null stays null, distinct from an empty string; any other result is a new[] array the caller
// must delete[].
char* copy_text(char const* text) {
  if (!text) return nullptr;
  size_t const n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

void scroll_browser_by_wheel(RodaZavo_View* editor, float distance) {
  if (!editor) return;
  // Only the sign of distance counts, so -0.2 and -5 both give three down steps; zero scrolls up.
  long const tag = distance < 0 ? scroll_down_tag : scroll_up_tag;
  for (int pass = 0; pass < 3; ++pass) {
    // Looked up anew on each pass, so the loop stops as soon as the button can't be found.
    CControl* button = editor->find_control(tag);
    if (!button) return;
    editor->valueChanged_tag_element(button);
  }
}

CTextClickableLabel::CTextClickableLabel(CRect const& size, CControlListener* listener, long tag, char const* text,
                                         CBitmap* background, long style)
    : CParamDisplay(size, background, style), mText(copy_text(text)) {
  setListener(listener);
  setTag(tag);
}

CTextClickableLabel::~CTextClickableLabel() { delete[] mText; }

void CTextClickableLabel::draw(CDrawContext* context) {
  drawText(context, mText ? mText : "");
  setDirty(false);
}

CMouseEventResult CTextClickableLabel::onMouseDown(CPoint&, long const&) { return report_click(this, listener_); }

bool CTextClickableLabel::onWheel(CPoint const&, float const& distance, long const&) {
  if (!getMouseEnabled()) return false;
  if (mWheelScrolls) scroll_browser_by_wheel(mEditor, distance);
  // The wheel event counts as handled even when mWheelScrolls is off.
  return true;
}

bool CTextClickableLabel::isTypeOf(char const* name) const {
  return (name && std::strcmp(name, "CTextClickableLabel") == 0) || CParamDisplay::isTypeOf(name);
}

CView* CTextClickableLabel::newCopy() const {
  // The constructor duplicates mText, so each label frees its own array.
  auto* copy = new CTextClickableLabel(size_, listener_, tag_, mText, background_, style_);
  copy->mEditor = mEditor;
  return copy;
}

void CTextClickableLabel::setText(char const* text) {
  if (!text && !mText) return;
  // Equal text returns early, which avoids a needless redraw.
  if (text && mText && std::strcmp(text, mText) == 0) return;
  char* replacement = copy_text(text);  // copied first: text may point into the current copy
  delete[] mText;
  mText = replacement;
  setDirty(true);
}

char const* CTextClickableLabel::getText() const { return mText; }

CMovieBitmapClickable::CMovieBitmapClickable(CRect const& size, CControlListener* listener, long tag,
                                             CBitmap* background, CPoint const& offset)
    : CControl(size, listener, tag, background), offset_(offset) {
  // Must precede the frame count, which is worked out from the height of one image.
  setHeightOfOneImage(size.height());
  autoComputeNumSubPixmaps(background);
}

void CMovieBitmapClickable::draw(CDrawContext* context) {
  if (value_ > 1.0f) value_ = 1.0f;
  CPoint source = offset_;
  if (value_ > 0.0f) {
    // Rounds to the nearest frame: with three frames, 0.5 gives 2 * 0.5 + 0.5 = 1.5, cut to frame
    // 1.
    long const index = static_cast<long>(float(getNumSubPixmaps() - 1) * value_ + 0.5f);
    source.y += (index > 0 ? index : 0) * getHeightOfOneImage();
  }
  if (background_) {
    if (getTransparency())
      background_->drawTransparent(context, size_, source);
    else
      background_->draw(context, size_, source);
  }
  setDirty(false);
}

CMouseEventResult CMovieBitmapClickable::onMouseDown(CPoint&, long const&) { return report_click(this, listener_); }

bool CMovieBitmapClickable::onWheel(CPoint const&, float const& distance, long const&) {
  if (!getMouseEnabled()) return false;
  if (mWheelScrolls) scroll_browser_by_wheel(mEditor, distance);
  return true;
}

bool CMovieBitmapClickable::isTypeOf(char const* name) const {
  if (!name) return false;
  if (std::strcmp(name, "CMovieBitmapClickable") == 0 || std::strcmp(name, "CControl") == 0) return true;
  return std::strcmp(name, "CView") == 0;
}

CView* CMovieBitmapClickable::newCopy() const {
  auto* copy = new CMovieBitmapClickable(size_, listener_, tag_, background_, offset_);
  // Replaces the height and count the constructor derived from the size with this control's
  // current ones.
  copy->setHeightOfOneImage(getHeightOfOneImage());
  copy->setNumSubPixmaps(getNumSubPixmaps());
  copy->mEditor = mEditor;
  return copy;
}
