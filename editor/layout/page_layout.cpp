/*
 * Holds the row tables of the editor's pages as compile-time constants and answers questions about
 * them. Each table passes through checked, so a broken rule stops the build. page_controls picks a
 * page's table, and the lookups by tag, parameter and converter walk the tables through it.
 * place_controls works in row order, because a rectangle rule may lean on the right edge of an
 * earlier row.
 */
#include "editor/layout/page_layout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "editor/layout/pages/delay_pages.h"
#include "editor/layout/pages/eq_band_pages.h"
#include "editor/layout/pages/eq_overview_pages.h"
#include "editor/layout/pages/ir_edit_page.h"
#include "editor/layout/pages/generator_pages.h"
#include "editor/layout/pages/ir_file_page.h"
#include "editor/layout/pages/mixer_page.h"
#include "editor/layout/pages/modulation_pages.h"
#include "editor/layout/pages/presets_page.h"
#include "engine/program/plugin_programs.h"
#include "engine/program/switch_words.h"

namespace halvane_layout {
namespace {

// ---- What every page table must keep, checked by the compiler ----

template <size_t N>
constexpr bool rows_consistent(std::array<control_row, N> const& rows) {
  // Starting from 0 with a strict comparison means that row numbers begin at 1 or more and never
  // repeat, while gaps are allowed: 1, 2, 5 passes and 1, 2, 2 fails.
  int previous_row = 0;
  for (size_t i = 0; i < N; ++i) {
    control_row const& c = rows[i];
    if (c.row <= previous_row) return false;  // numbered in building order
    previous_row = c.row;
    if (c.tag != tag::none && !is_known_tag(c.tag)) return false;
    if (c.shows != tag::none && !is_parameter_tag(c.shows)) return false;
    // The self-comparison is false only for NaN, so a NaN default skips the range test; any other
    // default must lie in 0 to 1.
    if (c.default_value == c.default_value && (c.default_value < 0.0f || c.default_value > 1.0f)) return false;
    // A right_of_row term may name only a smaller row number, since place_controls knows a row's
    // right edge only after placing it. A row that refers to itself is rejected too.
    for (extent const* e : {&c.rect.left, &c.rect.top, &c.rect.right, &c.rect.bottom})
      for (term const& t : e->terms)
        if (t.of == measure::right_of_row && t.ref >= c.row) return false;  // only rows placed before
    if (c.kind == control_class::CAnimKnob && c.frames != knob_frames) return false;
    // A button shows its switch as the engine plays it, and only a switch is read so: a button over a range (a
    // lock's blend) shows the plain value.
    bool const shows_switch = is_switch(c.shows);
    bool const reads_switch = c.source == value_source::switch_state || c.source == value_source::text_by_parameter;
    if (reads_switch && !shows_switch) return false;
    if (c.kind == control_class::COnOffButton && c.source == value_source::parameter && shows_switch) return false;
  }
  return true;
}

template <size_t N>
constexpr std::array<control_row, N> checked(std::array<control_row, N> rows) {
  // The callers here initialise constexpr variables, where reaching a throw is not a constant
  // expression, so a bad table becomes a compile error instead of an exception at run time.
  if (!rows_consistent(rows)) throw std::logic_error("page table");
  return rows;
}

template <size_t N, typename F>
constexpr auto band_pages(F make) {
  std::array<decltype(make(0)), N> pages{};
  for (size_t b = 0; b < N; ++b) pages[b] = checked(make(static_cast<int>(b)));
  return pages;
}

constexpr auto frame = checked(frame_rows());
constexpr auto ir_eq_frames = band_pages<2>([](int slot) { return ir_eq_frame_rows(slot); });
constexpr auto splitmod_frame = checked(splitmod_frame_rows);
constexpr auto chorus_frame = checked(chorus_frame_rows);
constexpr auto delay_frame = checked(delay_frame_rows);
constexpr auto post_eq_frame = checked(post_eq_frame_rows);
constexpr auto ir_edit_pages = band_pages<2>([](int slot) { return ir_edit_rows(slot); });
constexpr auto ir_file_pages = band_pages<2>([](int slot) { return ir_file_rows(slot); });
constexpr auto er_pages = band_pages<2>([](int slot) { return er_rows(slot); });
constexpr auto tail_pages = band_pages<2>([](int slot) { return tail_rows(slot); });
constexpr auto mixer = checked(mixer_rows());
constexpr auto chorus_pages = band_pages<3>([](int section) { return chorus_rows(section); });
constexpr auto splitmod_pages = band_pages<2>([](int slot) { return splitmod_rows(slot); });
constexpr auto delay_pages = band_pages<3>([](int section) { return delay_rows(section); });
constexpr auto post_eq_overview = checked(post_eq_overview_rows());
constexpr auto ir_eq_overviews = band_pages<2>([](int slot) { return ir_eq_overview_rows(slot); });
constexpr auto ir1_eq_bands = band_pages<eq_bands>([](int band) { return ir_eq_band_rows(0, band); });
constexpr auto ir2_eq_bands = band_pages<eq_bands>([](int band) { return ir_eq_band_rows(1, band); });
constexpr auto post_eq_bands = band_pages<eq_bands>([](int band) { return post_eq_band_rows(band); });
constexpr auto presets = checked(presets_rows());

}  // namespace

std::span<control_row const> page_controls(page p) {
  int const i = static_cast<int>(p);
  // The subtraction turns a page into a band index, for example ir1_eq_band5 into 4. It relies on
  // the five band pages of a group having consecutive enum values in band order.
  if (p >= page::ir1_eq_band1 && p <= page::ir1_eq_band5) return ir1_eq_bands[static_cast<size_t>(i - static_cast<int>(page::ir1_eq_band1))];
  if (p >= page::ir2_eq_band1 && p <= page::ir2_eq_band5) return ir2_eq_bands[static_cast<size_t>(i - static_cast<int>(page::ir2_eq_band1))];
  if (p >= page::post_eq_band1 && p <= page::post_eq_band5) return post_eq_bands[static_cast<size_t>(i - static_cast<int>(page::post_eq_band1))];
  switch (p) {
    case page::frame: return frame;
    case page::ir1_edit: return ir_edit_pages[0];
    case page::ir2_edit: return ir_edit_pages[1];
    case page::ir1_file: return ir_file_pages[0];
    case page::ir2_file: return ir_file_pages[1];
    case page::ir1_er: return er_pages[0];
    case page::ir2_er: return er_pages[1];
    case page::ir1_tail: return tail_pages[0];
    case page::ir2_tail: return tail_pages[1];
    case page::mixer: return mixer;
    case page::chorus_post: return chorus_pages[0];
    case page::chorus_ir1: return chorus_pages[1];
    case page::chorus_ir2: return chorus_pages[2];
    case page::splitmod_ir1: return splitmod_pages[0];
    case page::splitmod_ir2: return splitmod_pages[1];
    case page::delay_post: return delay_pages[0];
    case page::delay_ir1: return delay_pages[1];
    case page::delay_ir2: return delay_pages[2];
    case page::post_eq_overview: return post_eq_overview;
    case page::ir1_eq_overview: return ir_eq_overviews[0];
    case page::ir2_eq_overview: return ir_eq_overviews[1];
    case page::ir1_eq: return ir_eq_frames[0];
    case page::ir2_eq: return ir_eq_frames[1];
    case page::splitmod: return splitmod_frame;
    case page::chorus: return chorus_frame;
    case page::delay: return delay_frame;
    case page::post_eq: return post_eq_frame;
    case page::presets: return presets;
    default: return {};
  }
}

std::vector<rect> place_controls(std::span<control_row const> rows, bitmap_sizes const& sizes, int page_width) {
  int highest = 0;
  for (control_row const& c : rows) highest = std::max<int>(highest, c.row);
  std::vector<int> right_edges;  // by row number, filled as rows are placed
  right_edges.reserve(static_cast<size_t>(highest) + 1);
  std::vector<rect> placed;
  placed.reserve(rows.size());
  for (control_row const& c : rows) {
    rect r = evaluate(c.rect, sizes, placement{page_width, right_edges});
    placed.push_back(r);
    // Row numbers may skip, so the size follows the number and not the count: after rows 1 and 2,
    // row 5 grows the vector from 3 to 6 entries. The edge is stored only after evaluate has run,
    // ready for the rows that follow.
    right_edges.resize(std::max<size_t>(right_edges.size(), static_cast<size_t>(c.row) + 1));
    right_edges[c.row] = r.right;
  }
  return placed;
}

class_counts count_by_class(std::span<control_row const> rows) {
  class_counts n{};
  for (control_row const& c : rows) ++n[static_cast<size_t>(c.kind)];
  return n;
}

namespace {

template <typename Match>
std::vector<row_ref> rows_where(Match match) {
  std::vector<row_ref> found;
  // Pages are walked by number and rows in table order, so results come sorted by page and then by
  // index. menu_choices depends on this order when it takes the first fitting menu.
  for (int p = 0; p < page_count; ++p) {
    std::span<control_row const> rows = page_controls(static_cast<page>(p));
    for (size_t i = 0; i < rows.size(); ++i)
      if (match(rows[i])) found.push_back({static_cast<page>(p), static_cast<int>(i)});
  }
  return found;
}

}  // namespace

std::vector<row_ref> rows_with_tag(int tag) {
  // Untagged rows store -1, so without this guard a search for -1 would return every one of them.
  if (tag == tag::none || !is_known_tag(tag)) return {};
  return rows_where([tag](control_row const& c) { return c.tag == tag; });
}

std::vector<row_ref> rows_showing(int parameter) {
  if (!is_parameter_tag(parameter)) return {};
  return rows_where([parameter](control_row const& c) { return c.tag == parameter || c.shows == parameter; });
}

std::vector<named_value> menu_choices(int parameter) {
  // The first option menu that has texts decides the result; later menus of the same parameter are
  // not read, and other kinds of control are passed over.
  for (row_ref const& r : rows_showing(parameter)) {
    control_row const& menu = page_controls(r.on)[static_cast<size_t>(r.index)];
    if (menu.kind != control_class::COptionMenu || menu.texts.empty()) continue;
    std::vector<named_value> choices;
    for (size_t item = 0; item < menu.texts.size(); ++item) {
      std::string_view text = menu.texts[item];
      // The index still counts the separator, so with the texts A, -, B the value for B is worked
      // out from 2, its position in the menu.
      if (text == "-") continue;  // a separator
      // For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
      // name comes out empty.
      text = text.substr(0, text.find_last_not_of(' ') + 1);
      // The inverse of what the menu shows for a stored value (the page builder's starting value).
      float value = 0.0f;
      // With scale 4 and offset 0, item 3 of a menu with a parameter source gets (3 - 0) / 4 =
      // 0.75, so scale must not be zero. A source other than the three handled here throws, so a
      // menu with a new kind of source needs its own branch.
      if (menu.source == value_source::topology_entry)
        value = VST_Plugin_Program::get_topology_as_unity(static_cast<int>(item), true);
      else if (menu.source == value_source::parameter)
        value = (static_cast<float>(item) - menu.offset) / menu.scale;
      else if (menu.source == value_source::switch_state)
        value = static_cast<float>(item);  // a switch's two states, off and on
      else
        throw std::logic_error(std::string("no stored value for the items of ") + menu.role);
      choices.push_back({value, std::string(text)});
    }
    return choices;
  }
  return {};
}

std::vector<row_ref> rows_converted_by(int parameter) {
  // The rows are picked by having an alternative converter, not by a parameter index, so the mix
  // law is the one parameter that can give a result here.
  if (parameter != mix_law_parameter) return {};
  return rows_where([](control_row const& c) { return c.convert_alt != converter::none; });
}

page_row const* find_page(page p) {
  // The loop variable must stay a reference: the returned pointer is to the table's own row, and a
  // copy would be gone once the function returns.
  for (page_row const& r : pages)
    if (r.id == p) return &r;
  return nullptr;
}

tab_view_row const* find_tab_view(tab_view v) {
  // As in find_page, the result points into the table, and a value that no row carries gives null,
  // so callers test the pointer before using it.
  for (tab_view_row const& r : tab_views)
    if (r.id == v) return &r;
  return nullptr;
}

}  // namespace halvane_layout
