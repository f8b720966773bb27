/*
 * Turns one slot's raw program words into the flags that the audio road and the IR rebuild branch
 * on, and tells whether an IR's kind fits the decoded topology.
 */
#include "engine/core/engine_slot_layout.h"

#include "engine/ir/tir_file.h"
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
  l.topology = slot_topology_of(topology_word);
  // Outside Parallel Stereo sts keeps the zero of l{}, which is sts_off, so the tests on l.sts
  // below need not look at the topology again.
  if (l.topology == topology_parallel) l.sts = sts_mode_of(sts_word);
  l.loads_pair_b = l.topology == topology_true_stereo || l.topology == topology_mono_stereo || l.sts != sts_off;
  // Mono-stereo is left out here: it loads pair B and so counts 4 channels, but the road runs pair
  // A alone.
  l.plays_pair_b = l.topology == topology_true_stereo || l.sts != sts_off;
  l.plays_file_b = l.plays_pair_b && l.sts == sts_off;
  l.channels = l.loads_pair_b ? 4 : 2;
  l.split = (switches::pitch_section.is_on(section1) || switches::pitch_section.is_on(section2)) &&
            l.topology != topology_tressel;
  return l;
}

bool topology_plays_ir(slot_layout const& layout, int type, char const* path_a) {
  bool const stacked_set = type == 0 && is_stacked_ir_file(path_a);
  // A generated IR (type not 0) never counts as stacked, whatever path_a still holds.
  return stacked_set == (layout.topology == topology_tressel);
}
