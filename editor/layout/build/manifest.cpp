/*
 * Writes the built editor out as text, one line for each tab view, control and caption, so that
 * two layouts can be compared line by line. Tab views come first, then controls, then captions,
 * the last two in building order. Positions, values and visibility are read from the live views,
 * while roles, class names and bitmap numbers come from the rows. The text therefore shows the
 * state at the moment of the call. The small helpers fix the format of each field.
 */
#include "editor/layout/build/manifest.h"

#include <cmath>
#include <cstdio>

#include "editor/shell/controls/clickable_controls.h"

namespace halvane_layout {
namespace {

// Indexed by the tab_view enum, so the order must follow it. The array has a fixed size: a name
// left out would compile as a null pointer at the end.
constexpr std::array<char const*, tab_view_count> tab_view_names = {
    "frame", "top", "ir1_type", "ir2_type", "chorus", "splitmod", "delay", "post_eq", "ir1_eq", "ir2_eq", "lower"};

constexpr char const* page_names[] = {
    "frame", "ir1_edit", "ir1_eq", "ir2_edit", "ir2_eq", "splitmod", "chorus", "delay", "post_eq", "mixer",
    "settings", "ir1_file", "ir1_er", "ir1_tail", "ir2_file", "ir2_er", "ir2_tail", "chorus_post", "chorus_ir1",
    "chorus_ir2", "splitmod_ir1", "splitmod_ir2", "delay_post", "delay_ir1", "delay_ir2", "post_eq_band1",
    "post_eq_band2", "post_eq_band3", "post_eq_band4", "post_eq_band5", "post_eq_overview", "ir1_eq_band1",
    "ir1_eq_band2", "ir1_eq_band3", "ir1_eq_band4", "ir1_eq_band5", "ir1_eq_overview", "ir2_eq_band1",
    "ir2_eq_band2", "ir2_eq_band3", "ir2_eq_band4", "ir2_eq_band5", "ir2_eq_overview", "browser", "presets"};
// page_names takes its length from its list, so this catches a page added without a name. It
// checks the count, not the order, which must follow the page enum.
static_assert(std::size(page_names) == page_count);

std::string number(float v) {
  // NaN stands for a value that is not there and prints as "-". Other numbers keep six significant
  // digits: 0.12345678 prints as 0.123457.
  if (std::isnan(v)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
  return text;
}

std::string rect_text(VSTGUI::CRect const& r) {
  char text[64];
  // The casts drop any fraction, so 10.75 prints as 10.
  std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", long(r.left), long(r.top), long(r.right), long(r.bottom));
  return text;
}

// Each field brings its own leading space, so fields can be added or left out without leaving
// stray separators.
void field(std::string& line, char const* key, std::string const& value) {
  line += ' ';
  line += key;
  line += '=';
  line += value;
}

// The order of the tests matters: labels and text edits are also CParamDisplay, so that general
// test comes last and takes what the special ones leave. A control of no listed class gives an
// empty text.
std::string shown_text(VSTGUI::CControl* c) {
  if (auto* label = dynamic_cast<VSTGUI::CTextLabel*>(c)) return label->getText();
  // getText can give null here, and a std::string must not be made from null.
  if (auto* line = dynamic_cast<CTextClickableLabel*>(c)) return line->getText() ? line->getText() : "";
  if (auto* menu = dynamic_cast<VSTGUI::COptionMenu*>(c)) {
    // For menus of other styles the current entry is not reported as shown text.
    if (menu->getStyle() != style::value_menu) return "";
    char const* entry = menu->getEntry(menu->getCurrentIndex());
    return entry ? entry : "";
  }
  if (auto* edit = dynamic_cast<VSTGUI::CTextEdit*>(c)) return edit->shownText();
  if (auto* display = dynamic_cast<VSTGUI::CParamDisplay*>(c)) return display->valueText();
  return "";
}

}  // namespace

char const* page_name(page p) { return page_names[static_cast<size_t>(p)]; }

std::string class_name(control_row const& row) {
  // The suffix marks a host-bound control, so the same kind prints two different class names
  // depending on the row.
  return std::string(name_of(row.kind)) + (row.host_bound ? "_aax_ext" : "");
}

std::string manifest(built_editor const& e) {
  std::string out;
  // Starts at 1 because entry 0 is the frame's, which holds no tab view. Views not yet made are
  // skipped below.
  for (int v = 1; v < tab_view_count; ++v) {
    VSTGUI::CTabView* tabs = e.tab_views[static_cast<size_t>(v)];
    if (!tabs) continue;
    out += std::string("tab_view ") + tab_view_names[static_cast<size_t>(v)] + " rect=" +
           rect_text(tabs->getViewSize()) + " pages=" + std::to_string(tabs->getNbTabs()) +
           " selected=" + std::to_string(tabs->getCurrentSelectedTab()) +
           " visible=" + (tabs->isVisible() ? "1" : "0") + "\n";
  }
  std::array<int, page_count> index{};
  for (built_control const& c : e.controls) {
    control_row const& r = *c.row;
    // Each page has its own count, raised before use, so its first control is 01 even when the
    // controls of several pages are mixed in the list.
    int const i = ++index[static_cast<size_t>(c.on)];
    char head[96];
    std::snprintf(head, sizeof head, "%s %02d ", page_names[static_cast<size_t>(c.on)], i);
    std::string line = head;
    line += r.role;
    line += ' ';
    line += class_name(r);
    field(line, "tag", std::to_string(c.control->getTag()));
    field(line, "rect", rect_text(c.control->getViewSize()));
    // The row's number is translated to the one for the current scheme. A row without a bitmap
    // prints "-", and a second bitmap follows after a slash, as in "12/13".
    std::string bitmap = r.bitmap ? std::to_string(scheme_bitmap_id(e.scheme, r.bitmap)) : std::string("-");
    if (r.bitmap2) {
      bitmap += '/';
      bitmap += std::to_string(scheme_bitmap_id(e.scheme, r.bitmap2));
    }
    field(line, "bitmap", bitmap);
    std::string range = number(c.control->getMin());
    range += "..";
    range += number(c.control->getMax());
    field(line, "range", range);
    // A number equals itself unless it is NaN, so this asks whether the row gives a default. If it
    // does, the control's own default is printed, which shows what the control really holds.
    field(line, "default", number(r.default_value == r.default_value ? c.control->getDefaultValue() : no_default));
    field(line, "value", number(c.control->getValue()));
    std::string text = "\"";
    text += shown_text(c.control);
    text += '"';
    field(line, "text", text);
    field(line, "visible", c.control->isVisible() ? "1" : "0");
    // Most fields appear on every control line, but this one is left out when there is no tooltip,
    // so a reader should go by key and not by position.
    if (!c.control->getTooltipText().empty()) field(line, "tooltip", '"' + c.control->getTooltipText() + '"');
    out += line;
    out += '\n';
  }
  // Captions are counted apart from controls, so each page's captions start again at 01.
  std::array<int, page_count> caption_index{};
  for (built_caption const& c : e.captions) {
    int const i = ++caption_index[static_cast<size_t>(c.on)];
    char head[96];
    std::snprintf(head, sizeof head, "%s caption %02d ", page_names[static_cast<size_t>(c.on)], i);
    std::string line = head;
    line += '"';
    line += c.of->text;
    line += '"';
    // names must point to a string, since its first character is read; an empty one prints as "-".
    field(line, "names", *c.of->names ? c.of->names : "-");
    // A caption with a label reports the label's present rectangle and visibility. One drawn into
    // the background has no view to ask, so its recorded rectangle is printed, with no tag or
    // visibility.
    if (c.label) {
      field(line, "drawn", "label");
      field(line, "tag", std::to_string(c.label->getTag()));
      field(line, "rect", rect_text(c.label->getViewSize()));
      field(line, "visible", c.label->isVisible() ? "1" : "0");
    } else {
      field(line, "drawn", "artwork");
      field(line, "rect", rect_text(VSTGUI::CRect(c.where.left, c.where.top, c.where.right, c.where.bottom)));
    }
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace halvane_layout
