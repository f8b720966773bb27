/*
 * Lets a second control stand for a parameter that is shown elsewhere too. mirror_of() maps its
 * tag to a parameter index, a scale and perhaps a tab page; element() sends the scaled value and
 * brings that page forward, and redraw() passes the same index on for redrawing. install() hooks
 * both into the dispatch, behind handlers already there.
 */
#include "editor/events/copies/copy_controls.h"

#include <array>

#include "editor/layout/pages/eq_overview_pages.h"

using namespace halvane_layout;

namespace halvane_events {
namespace {

// The display area's section buttons, 416..431 in tag order.
struct section_copy {
  int16_t tag;
  int16_t index;
  tab_view tabs;
  int8_t tab;
};
constexpr std::array<section_copy, 16> section_copies = {{
    {416, 7, tab_view::none, 0},     // ir1_toggle
    {417, 43, tab_view::none, 0},    // ir2_toggle
    {418, 79, tab_view::none, 0},    // ir1_flt_master_toggle
    {419, 105, tab_view::none, 0},   // ir2_flt_master_toggle
    {420, 214, tab_view::none, 0},   // flt_master_toggle
    {421, 267, tab_view::chorus, 0}, // chorus_master_toggle
    {422, 275, tab_view::chorus, 1}, // chorus_ir1_toggle
    {423, 283, tab_view::chorus, 2}, // chorus_ir2_toggle
    {424, 284, tab_view::none, 0},   // ir1_ir2_chain, both of its buttons
    {425, 284, tab_view::none, 0},
    {426, 286, tab_view::delay, 0},  // master_delay_l_toggle
    {427, 292, tab_view::delay, 0},  // master_delay_r_toggle
    {428, 301, tab_view::delay, 1},  // ir1_delay_l_toggle
    {429, 307, tab_view::delay, 1},  // ir1_delay_r_toggle
    {430, 316, tab_view::delay, 2},  // ir2_delay_l_toggle
    {431, 322, tab_view::delay, 2},  // ir2_delay_r_toggle
}};

constexpr bool sections_in_tag_order() {
  for (size_t i = 0; i < section_copies.size(); ++i)
    if (section_copies[i].tag != 416 + static_cast<int>(i)) return false;
  return true;
}
// mirror_of() finds an entry by subtracting the first tag, so a gap or swap in the table would
// pair a button with the wrong parameter.
static_assert(sections_in_tag_order());

// EQ overview copies: five groups of five bands from each EQ's base tag, in this order of band controls.
enum class band_control : int { on, gain, frequency, q, type, count };
constexpr int bands = 5;
constexpr int copies_per_eq = bands * static_cast<int>(band_control::count);
// The tag ranges must join without gap or overlap: 416 to 431 for the buttons, then 25 copies for
// each EQ from 432, 457 and 482.
static_assert(eq_overviews[0].copies == 416 + static_cast<int>(section_copies.size()));
static_assert(eq_overviews[1].copies == eq_overviews[0].copies + copies_per_eq);
static_assert(eq_overviews[2].copies == eq_overviews[1].copies + copies_per_eq);

int offset_of(eq_overview const& eq, band_control c) {
  switch (c) {
    case band_control::gain: return eq.gain;
    case band_control::frequency: return eq.frequency;
    case band_control::q: return eq.q;
    case band_control::type: return eq.type;
    // The on switch is the band's first parameter, so its offset is 0.
    default: return 0;
  }
}

}  // namespace

std::optional<copy_mirror> mirror_of(long tag) {
  if (tag >= section_copies.front().tag && tag <= section_copies.back().tag) {
    section_copy const& s = section_copies[static_cast<size_t>(tag - section_copies.front().tag)];
    return copy_mirror{s.index, 1.0, s.tabs, s.tab};
  }
  for (eq_overview const& eq : eq_overviews) {
    long const k = tag - eq.copies;
    if (k < 0 || k >= copies_per_eq) continue;
    // Tags run through all five bands of one control before the next control. Tag 445 in the first
    // EQ gives k = 13: 13 / 5 = 2 is frequency and 13 % 5 = 3 is the fourth band.
    auto const control = static_cast<band_control>(k / bands);
    int const band = static_cast<int>(k % bands);
    int const index = eq.first_band + eq.band_step * band + offset_of(eq, control);
    // The type menu offers items 0, 1, 2 for the stored 0.0, 0.5, 1.0.
    return copy_mirror{index, control == band_control::type ? 0.5 : 1.0, tab_view::none, 0};
  }
  return std::nullopt;
}

void copy_controls::element(VSTGUI::CControl* control) {
  std::optional<copy_mirror> const m = mirror_of(control->getTag());
  if (!m) return;
  // An index without a parameter id sends nothing, but the tab page is still brought forward.
  if (char const* id = parameter_id(m->index)) parameters_.send(id, static_cast<double>(control->getValue()) * m->scale);
  if (m->tabs == tab_view::none) return;
  if (VSTGUI::CTabView* tabs = editor_.tabs(m->tabs)) {
    tabs->selectTab(m->tab);
    tabs->invalid();
  }
}

void copy_controls::redraw(VSTGUI::CControl* control) {
  if (std::optional<copy_mirror> const m = mirror_of(control->getTag())) redraw_.redraw(m->index);
}

// Handlers already in the dispatch are kept and run first; plain assignment would drop them. The
// lambdas hold this, so the object must outlive their use, and a second install() would make each
// event send twice.
void copy_controls::install(event_dispatch& dispatch) {
  auto elements_before = std::move(dispatch.other_elements);
  dispatch.other_elements = [this, elements_before](VSTGUI::CControl* c) {
    if (elements_before) elements_before(c);
    element(c);
  };
  auto copies_before = std::move(dispatch.copy_redraws);
  dispatch.copy_redraws = [this, copies_before](VSTGUI::CControl* c) {
    if (copies_before) copies_before(c);
    redraw(c);
  };
}

}  // namespace halvane_events
