#include "engine/core/engine_slot_layout.h"
#include "engine/program/switch_words.h"

slot_layout decode_slot_layout(VST_Plugin_Program const& p, int slot) {
  bool const first = slot == 1;
  float const toggle = first ? p.ir1_toggle : p.ir2_toggle;
  float const topology_word = first ? p.ir1_topology : p.ir2_topology;
  float const sts_word = first ? p.ir1_sts_toggle : p.ir2_sts_toggle;
  float const section1 = first ? p.pitch_mod_ir1_section1_toggle : p.pitch_mod_ir2_section1_toggle;
  float const section2 = first ? p.pitch_mod_ir1_section2_toggle : p.pitch_mod_ir2_section2_toggle;

  slot_layout l{};
  l.on = switches::slot_on.is_on(toggle);
  l.topology = VST_Plugin_Program::get_topology_from_unity(topology_word, false, false);
  double const twice = 2.0 * static_cast<double>(sts_word);
  if (l.topology == topology_parallel && twice >= 1.0) l.sts = twice >= 2.0 ? sts_dense : sts_clear;
  l.loads_pair_b = l.topology == topology_true_stereo || l.topology == topology_mono_stereo || l.sts != sts_off;
  l.plays_pair_b = l.topology == topology_true_stereo || l.sts != sts_off;
  l.channels = l.loads_pair_b ? 4 : 2;
  l.split = (switches::pitch_section.is_on(section1) || switches::pitch_section.is_on(section2)) &&
            l.topology != topology_tressel;
  return l;
}
