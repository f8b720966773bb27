#include "editor/events/dispatch/parameter_redraw.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "editor/layout/build/converters.h"
#include "editor/layout/build/page_builder.h"
#include "editor/layout/build/slot_texts.h"
#include "editor/layout/build/visibility.h"
#include "editor/layout/pages/eq_band_pages.h"
#include "engine/core/engine_slot_layout.h"
#include "engine/program/plugin_programs.h"
#include "engine/program/switch_words.h"

using namespace halvane_layout;

namespace halvane_events {
namespace {

constexpr std::array<int, 24> lamp_inputs = {3,   4,   7,   12,  13,  43,  48,  49,  79,  105, 214, 267,
                                             275, 283, 286, 292, 301, 307, 316, 322, 347, 350, 354, 357};

struct index_range {
  int first, last;
};
constexpr std::array<index_range, 8> display_ranges = {
    {{7, 10}, {16, 41}, {43, 46}, {52, 77}, {79, 210}, {214, 259}, {332, 341}, {360, 363}}};

// The tempo field of a delay channel's tempo lock (Post 298/299, IR1 313/314, IR2 328/329); -1 for any other.
int tempo_field_of_lock(int index) {
  for (int section = 0; section < 3; ++section) {
    int const lock = 285 + 15 * section + 13;
    if (index == lock || index == lock + 1) return tag::tempo_field + 2 * section + (index - lock);
  }
  return -1;
}

// Sim-TS parameters of a slot, as offsets from 332 (IR1) or 337 (IR2).
enum sim_ts : int { mode = 0, high_pass_frequency = 2, high_pass_on = 3 };
int sim_ts_index(int slot, int offset) { return 332 + 5 * slot + offset; }
int topology_index(int slot) { return 8 + 36 * slot; }

// The lock switches of the master gain (index 0) and dry/wet (index 1).
constexpr int gain_lock = 330;
constexpr int dry_wet_lock = 331;

// The equaliser an EQ master switch belongs to (0 post, 1 IR1, 2 IR2), or -1.
int eq_of_master(int index) { return index == 214 ? 0 : index == 79 ? 1 : index == 105 ? 2 : -1; }


void redraw_all(std::vector<VSTGUI::CControl*> const& controls) {
  for (VSTGUI::CControl* c : controls) c->invalid();
}

}  // namespace

bool parameter_redraw::marks_display(int index) {
  return std::any_of(display_ranges.begin(), display_ranges.end(),
                     [index](index_range r) { return index >= r.first && index <= r.last; });
}

bool parameter_redraw::lamp_input(int index) {
  return std::find(lamp_inputs.begin(), lamp_inputs.end(), index) != lamp_inputs.end();
}

void parameter_redraw::redraw(int index) {
  if (index < 0) return;  // no control carries a negative tag
  layout_values const& v = services_.refreshed_values();
  if (lamp_input(index)) update_glows(v);
  if (index > tag::last_parameter) return;
  if (index == 2 || index == 342) return;  // shown by no control
  entry(index, v);
  if (index == 40 || index == 76) entry(index + 1, v);  // the variant changes the diffuse length shown
  services_.show_in_section_overview(index);
  // The channel's field then shows the tempo in force: the host's while locked, its own otherwise.
  if (int const field = tempo_field_of_lock(index); field >= 0)
    for (VSTGUI::CControl* c : editor_.with_tag(field)) services_.element(c);
}

// The built controls of the rows, in row order; false when a row of a built page lacks its control. Pages
// this editor does not build hold none.
bool parameter_redraw::built_rows(std::vector<row_ref> const& rows, std::vector<built_control const*>& out) const {
  for (row_ref const& r : rows) {
    if (!builds_page(r.on)) continue;
    control_row const* row = &page_controls(r.on)[static_cast<size_t>(r.index)];
    auto it = std::find_if(editor_.controls.begin(), editor_.controls.end(),
                           [&](built_control const& c) { return c.row == row && c.on == r.on; });
    if (it == editor_.controls.end()) return false;
    out.push_back(&*it);
  }
  return true;
}

void parameter_redraw::entry(int index, layout_values const& v) {
  // The controls of every row that shows the index, and of the boxes whose converter it chooses.
  std::vector<built_control const*> shown;
  std::vector<built_control const*> converted;
  if (!built_rows(rows_showing(index), shown) || !built_rows(rows_converted_by(index), converted)) return;

  int const slot = index >= 332 && index <= 341 ? (index >= 337 ? 1 : 0)
                   : index >= 360 && index <= 365 ? (index - 360) % 2
                   : index >= 43 && index <= 78 ? 1 : 0;
  bool const is_topology = index == 8 || index == 44;
  bool const is_sim_ts_mode = index == sim_ts_index(slot, mode);
  bool const is_high_pass =
      index == sim_ts_index(slot, high_pass_frequency) || index == sim_ts_index(slot, high_pass_on);
  bool const is_normalise = index == 10 || index == 46;

  // Controls beyond the rows of the index that its entry also sets.
  page const file = file_page(slot);
  VSTGUI::CControl* high_pass_label = is_high_pass ? editor_.find(file, "high_pass_label") : nullptr;
  VSTGUI::CControl* normalisation = is_normalise ? editor_.find(edit_page(slot), "normalisation_gain") : nullptr;
  if ((is_high_pass && !high_pass_label && editor_.container(file)) ||
      (is_normalise && !normalisation && editor_.container(edit_page(slot))))
    return;

  // The gain and dry/wet locks change what the master gain and dry/wet show: those are redrawn first.
  if (index == gain_lock || index == dry_wet_lock) redraw(index - gain_lock);
  if (is_topology || is_sim_ts_mode) services_.reset_channel_row(slot);
  // EQ boxes and type labels show their band's display biquad, so it takes the new values first.
  if (std::optional<eq_band_ref> const band = eq_band_of(index))
    services_.update_display_biquads(band->eq, band->band);
  else if (eq_of_master(index) >= 0)
    services_.update_display_biquads(eq_of_master(index), -1);

  std::vector<VSTGUI::CControl*> changed;
  for (built_control const* c : shown) {
    if (auto value = starting_value(*c->row, slot_of(c->on), v)) {
      c->control->setValue(*value);
    } else if (c->row->source == value_source::biquad_type_text ||
               c->row->source == value_source::text_by_parameter) {
      if (auto* label = dynamic_cast<VSTGUI::CTextLabel*>(c->control))
        label->setText(starting_text(*c->row, slot_of(c->on), v).c_str());
    }
    changed.push_back(c->control);
  }
  // The mix law chooses the IR mix boxes' converters; their values stay.
  for (built_control const* c : converted) {
    if (auto* box = dynamic_cast<VSTGUI::CParamDisplay*>(c->control))
      box->setStringConvert(converter_function(starting_converter(*c->row, v)));
    changed.push_back(c->control);
  }
  if (normalisation) {
    normalisation->setValue(parameter_on(index, v.parameter(index)) ? v.normalisation_gain(slot) : 0.0f);
    changed.push_back(normalisation);
  }
  if (high_pass_label) {
    int const on = sim_ts_index(slot, high_pass_on);
    if (auto* label = dynamic_cast<VSTGUI::CTextLabel*>(high_pass_label))
      label->setText(high_pass_text(parameter_on(on, v.parameter(on)), v.sim_ts_high_pass_hz(slot)).c_str());
    changed.push_back(high_pass_label);
    // The switch and the slider of the high-pass are redrawn together.
    for (char const* role : {"high_pass_on", "high_pass_frequency"})
      if (VSTGUI::CControl* c = editor_.find(file, role)) changed.push_back(c);
  }
  if (is_topology) {
    slot_topology const t = slot_topology_of(v.parameter(index));
    show_second_row(editor_, slot, t, v.parameter(sim_ts_index(slot, mode)));
    // The file-name labels follow the topology at once rather than at the next file redraw.
    file_name_texts const texts = file_name_texts_for(slot, t, v.file_path(slot, 0), v.file_path(slot, 1));
    if (auto* a = editor_.find_as<VSTGUI::CTextLabel>(file, "ir_a_file_name")) a->setText(texts.a.c_str());
    if (auto* b = editor_.find_as<VSTGUI::CTextLabel>(file, "ir_b_file_name")) b->setText(texts.b.c_str());
  }
  if (is_sim_ts_mode && slot_topology_of(v.parameter(topology_index(slot))) == topology_parallel) {
    set_sim_ts_detail_visible(editor_, slot, sts_mode_of(v.parameter(index)) != sts_off);
  }
  if (marks_display(index)) services_.mark_display();
  redraw_all(changed);
}

void parameter_redraw::update_glows(layout_values const& v) {
  std::array<VSTGUI::CControl*, glow_lamp_tags.size()> lamps{};
  for (size_t k = 0; k < lamps.size(); ++k) {
    std::vector<VSTGUI::CControl*> found = editor_.with_tag(glow_lamp_tags[k]);
    if (found.empty()) return;
    lamps[k] = found.front();
  }
  auto on = [&](int i) { return parameter_on(i, v.parameter(i)); };
  auto any = [&](std::initializer_list<int> list) { return std::any_of(list.begin(), list.end(), on); };
  auto moved = [&](int depth) { return v.parameter(depth) > 0.0f; };  // a modulation depth
  std::array<bool, 9> const lit = {
      on(7),
      on(79),
      on(43),
      on(105),
      any({347, 350, 354, 357}),
      any({267, 275, 283}),
      any({286, 292, 301, 307, 316, 322}),
      on(214),
      moved(4) || v.parameter(3) != 0.5f || moved(13) || moved(49) || v.parameter(12) != 0.5f ||
          v.parameter(48) != 0.5f,
  };
  for (VSTGUI::CControl* lamp : lamps) lamp->setValue(0.0f);
  for (size_t k = 0; k < lamps.size(); ++k)
    if (lit[k]) lamps[k]->setValue(1.0f);
  for (VSTGUI::CControl* lamp : lamps) lamp->invalid();
}

}  // namespace halvane_events
