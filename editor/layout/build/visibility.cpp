/*
 * Shows and hides the second-row groups of an IR file sub-page. Each switch gathers its group from
 * the built controls and captions of the slot's page, sets their visibility and marks them for
 * redrawing. The IR-B and stacked-IR switches first compare the number gathered with the page
 * tables and do nothing on a mismatch. show_second_row drives the switches from the topology.
 */
#include "editor/layout/build/visibility.h"

#include <vector>

namespace halvane_layout {
namespace {

// A group's controls and, after them, the labels that caption them.
std::vector<VSTGUI::CControl*> group_controls(built_editor const& e, int slot, visibility_group g) {
  std::vector<VSTGUI::CControl*> found;
  page const p = file_page(slot);
  for (built_control const& c : e.controls)
    if (c.on == p && c.row->group == g) found.push_back(c.control);
  for (built_caption const& c : e.captions)
    if (c.on == p && c.label && c.of->group == g) found.push_back(c.label);
  return found;
}

// The size of a complete group: its rows in the page table plus its captions placed as labels.
// Four buttons and one label give 5, so a group with only 4 of them built is left untouched by the
// switches that check.
size_t rows_in_group(int slot, visibility_group g) {
  size_t n = 0;
  for (control_row const& r : page_controls(file_page(slot))) n += r.group == g;
  for (caption const& c : page_captions(file_page(slot))) n += c.place == caption_place::label && c.group == g;
  return n;
}

void switch_all(std::vector<VSTGUI::CControl*> const& controls, bool visible) {
  for (VSTGUI::CControl* c : controls) c->setVisible(visible);
  for (VSTGUI::CControl* c : controls) c->invalid();
}

void invalid_top(built_editor const& e) {
  if (VSTGUI::CTabView* top = e.tabs(tab_view::top)) top->invalid();
}

}  // namespace

void set_ir_b_file_controls_visible(built_editor& e, int slot, bool visible) {
  auto controls = group_controls(e, slot, visibility_group::ir_b_file);
  if (controls.size() != rows_in_group(slot, visibility_group::ir_b_file) || !e.tabs(tab_view::top)) return;
  switch_all(controls, visible);
  invalid_top(e);
}

void set_sim_ts_controls_visible(built_editor& e, int slot, bool visible, float sim_ts_mode) {
  for (VSTGUI::CControl* menu : group_controls(e, slot, visibility_group::sim_ts_menu)) {
    menu->setVisible(visible);
    menu->invalid();
  }
  // Hiding takes the details along whatever the mode is. Showing while the mode is sts_off leaves
  // the details as they stand, neither shown nor hidden.
  if (!visible)
    set_sim_ts_detail_visible(e, slot, false);
  else if (sts_mode_of(sim_ts_mode) != sts_off)
    set_sim_ts_detail_visible(e, slot, true);
}

void set_sim_ts_detail_visible(built_editor& e, int slot, bool visible) {
  switch_all(group_controls(e, slot, visibility_group::sim_ts_detail), visible);
  invalid_top(e);
}

// Unlike the other switches, this one invalidates its own controls but not the top tab view.
void set_stacked_controls_visible(built_editor& e, int slot, bool visible) {
  auto controls = group_controls(e, slot, visibility_group::stacked_ir);
  if (controls.size() != rows_in_group(slot, visibility_group::stacked_ir)) return;
  switch_all(controls, visible);
}

// Every group is switched on each call, so the one shown for the previous topology gets hidden.
// topology_tressel passes false, false, true; topology_parallel passes false, true, false; the
// rest pass true, false, false.
void show_second_row(built_editor& e, int slot, slot_topology topology, float sim_ts_mode) {
  bool const parallel = topology == topology_parallel;
  bool const stacked = topology == topology_tressel;
  set_ir_b_file_controls_visible(e, slot, !parallel && !stacked);
  set_sim_ts_controls_visible(e, slot, parallel, sim_ts_mode);
  set_stacked_controls_visible(e, slot, stacked);
}

}  // namespace halvane_layout
