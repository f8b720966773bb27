#include "host/lv2/host_moves.h"

#include <array>
#include <string_view>

#include "host/change_classes.h"
#include "host/parameter_table.h"
#include "host/rodazavo_algorithm.h"

namespace {

constexpr uint32_t rebuild_needs = VST_Plugin::need_ir1_partial | VST_Plugin::need_ir2_partial |
                                   VST_Plugin::need_ir1_full | VST_Plugin::need_ir2_full;

// The post-EQ band whose filter a row's word sets ("flt3_gain": band 3), or 0 where it sets every band (the LFO
// rates, the master switch).
int post_eq_band_of(std::string_view id) {
  if (id.size() < 5 || id.substr(0, 3) != "flt" || id[3] < '1' || id[3] > '5' || id[4] != '_') return 0;
  return id[3] - '0';
}

// What the engine must do for a move of each row, besides taking its word: the bridge's flags for the same
// change, read from the same predicates, the post EQ narrowed to the band the row belongs to. What a slot stops
// running with a move (the slot switched off, a section or pair) is emptied by the rebuild the move starts.
uint32_t needs_of(char const* id) {
  struct need {
    pending_flag flag;
    uint32_t need;
  };
  static constexpr need needs[] = {
      {flag_ir1_partial, VST_Plugin::need_ir1_partial}, {flag_ir2_partial, VST_Plugin::need_ir2_partial},
      {flag_ir1_full, VST_Plugin::need_ir1_full},       {flag_ir2_full, VST_Plugin::need_ir2_full},
      {flag_chorus_master, VST_Plugin::need_master_chorus}, {flag_chorus_ir1, VST_Plugin::need_ir1_chorus},
      {flag_chorus_ir2, VST_Plugin::need_ir2_chorus},   {flag_delay_master, VST_Plugin::need_master_delay},
      {flag_delay_ir1, VST_Plugin::need_ir1_delay},     {flag_delay_ir2, VST_Plugin::need_ir2_delay},
      {flag_pitch_ir1, VST_Plugin::need_ir1_pitch},     {flag_pitch_ir2, VST_Plugin::need_ir2_pitch},
      {flag_post_eq, VST_Plugin::need_post_eq},
  };
  uint32_t all = 0;
  for (change_class const& c : change_classes)
    for (need const& n : needs)
      if (c.flag == n.flag && c.applies(id)) all |= n.need;
  if (int const band = post_eq_band_of(id); band > 0 && (all & VST_Plugin::need_post_eq))
    all = (all & ~VST_Plugin::need_post_eq) | VST_Plugin::need_post_eq_band1 << (band - 1);
  return all;
}

// Per row of the parameter table, worked out once when the plug-in is loaded, never on the audio thread.
std::array<uint32_t, parameter_row_count> const row_needs = [] {
  std::array<uint32_t, parameter_row_count> rows{};
  for (int r = 0; r < parameter_row_count; ++r) rows[static_cast<std::size_t>(r)] = needs_of(parameter_table[r].id);
  return rows;
}();

}  // namespace

bool halvane_play_change(aax_host::plugin_instance& instance, int parameter, float normalized, uint64_t post) {
  auto const& parameters = instance.parameters();
  if (parameter < 0 || static_cast<std::size_t>(parameter) >= parameters.size()) return false;
  parameter_row const* row = find_parameter(parameters[static_cast<std::size_t>(parameter)].id);
  if (!row || row->position < 0 || row->word < 0) return false;  // the program selector waits for the round
  SRodaZavo_Private p{};
  if (instance.read_private_data(private_data_field, 0, sizeof p, &p) != AAX_SUCCESS || !p.engine) return false;
  uint32_t const needs = row_needs[static_cast<std::size_t>(row - parameter_table)];
  p.engine->take_host_move(row->position, row->word, normalized, post, needs);
  return (needs & rebuild_needs) != 0;
}

void halvane_play_tempo(aax_host::plugin_instance& instance, double beats_per_minute) {
  SRodaZavo_Private p{};
  if (instance.read_private_data(private_data_field, 0, sizeof p, &p) != AAX_SUCCESS || !p.engine) return;
  p.engine->take_host_tempo(static_cast<float>(beats_per_minute));
}
