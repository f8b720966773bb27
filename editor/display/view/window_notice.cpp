/*
 * Draws a framed message over the editor and decides when the next one may appear. A click only
 * hides the notice; show_unshown_notice later finds the hidden view, removes it and asks for the
 * next waiting text, so at most one notice is on screen. The text is wrapped anew on each draw,
 * because measuring it needs the drawing context and its current font.
 */
#include "editor/display/view/window_notice.h"

#include <cstring>
#include <vector>

#include "editor/shell/view/rodazavo_view.h"
#include "platform/message_box.h"

using namespace VSTGUI;

namespace {

constexpr CCoord notice_width = 520;
constexpr CCoord notice_height = 200;
constexpr CCoord margin = 14;
constexpr CCoord line_height = 16;
constexpr CColor notice_fill{32, 32, 36, 240};
constexpr CColor notice_edge{200, 200, 200, 255};
char const closing_hint[] = "Click to close";

// The text broken into lines no wider than `width`: at its own line ends, then between words; a word wider than
// a line stands on a line of its own (the drawing clips it).
std::vector<std::string> wrapped_lines(CDrawContext& context, std::string const& text, CCoord width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The test includes text.size(), so an empty text gives one empty line, and a closing line end
  // gives a last empty one.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line;
    std::size_t word = start;
    while (word < end) {
      std::size_t space = text.find(' ', word);
      // A space beyond this line's end belongs to a later line, so the word stops at the line end.
      if (space == std::string::npos || space > end) space = end;
      std::string const next = text.substr(word, space - word);
      std::string const longer = line.empty() ? next : line + " " + next;
      if (!line.empty() && context.getStringWidth(longer.c_str()) > width) {
        lines.push_back(line);
        line = next;
      } else {
        line = longer;
      }
      word = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

window_notice::window_notice(CRect const& size, std::string caption, std::string text)
    : CView(size), caption_(std::move(caption)), text_(std::move(text)) {}

void window_notice::draw(CDrawContext* context) {
  context->setFillColor(notice_fill);
  context->setFrameColor(notice_edge);
  context->drawRoundRect(size_, 6, kDrawFilledAndStroked);
  CRect line(size_.left + margin, size_.top + margin, size_.right - margin, size_.top + margin + line_height);
  context->setFontColor(kWhiteCColor);
  context->setFont(kNormalFont, 0, true);
  context->drawString(caption_.c_str(), line, kLeftText);
  context->setFont(kNormalFontSmall);
  // Leaves one line height above the bottom margin for the closing hint. In a notice 200 high the
  // limit is 154, and text lines start at 30, 46 and so on to 142: eight fit.
  CCoord const last_line_top = size_.bottom - margin - 2 * line_height;
  for (std::string const& text : wrapped_lines(*context, text_, line.width())) {
    line.offset(0, line_height);
    if (line.top > last_line_top) break;  // what does not fit is on standard error
    context->drawString(text.c_str(), line, kLeftText);
  }
  context->setFontColor(notice_edge);
  context->drawString(closing_hint, CRect(line.left, size_.bottom - margin - line_height, line.right,
                                          size_.bottom - margin), kRightText);
  setDirty(false);
}

CMouseEventResult window_notice::onMouseDown(CPoint&, long const&) {
  setVisible(false);
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool window_notice::isTypeOf(char const* name) const {
  return (name != nullptr && std::strcmp(name, "window_notice") == 0) || CView::isTypeOf(name);
}

void RodaZavo_View::show_unshown_notice() {
  for (long i = getNbViews() - 1; i >= 0; --i) {
    CView* shown = getView(i);
    if (!shown->isTypeOf("window_notice")) continue;
    // Returns before take_unshown_notice is called, so a waiting notice is not taken while another
    // is being read.
    if (shown->isVisible()) return;
    removeView(shown);  // closed by the user
    break;
  }
  unshown_notice notice;
  if (!take_unshown_notice(notice)) return;
  CRect window;
  getSize(window);
  CCoord const width = window.width() < notice_width ? window.width() : notice_width;
  CCoord const height = window.height() < notice_height ? window.height() : notice_height;
  // Centred across, with a third of the spare height above: a window of 800 by 500 puts it at 140,
  // 100.
  CRect const place(CPoint((window.width() - width) / 2, (window.height() - height) / 3), CPoint(width, height));
  auto* view = new window_notice(place, notice.caption, notice.text);
  addView(view);  // above everything built so far
  view->invalid();
}
