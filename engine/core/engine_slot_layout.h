// How the words of one IR slot are read: on/off, topology, simulated true stereo, channel count and the split
// for pitch modulation. The audio road and the IR rebuild both decode through here, so they cannot disagree
// about a value that is not one of the stored codes.
#pragma once

#include "engine/program/plugin_programs.h"

enum slot_topology : int { topology_parallel = 0, topology_true_stereo = 1, topology_mono_stereo = 2, topology_tressel = 3 };
enum sts_mode : int { sts_off = 0, sts_clear = 1, sts_dense = 2 };

// The topology a slot plays for its topology word, whatever value a host left there (0.2 plays Tressel IR).
inline slot_topology slot_topology_of(float topology_word) {
  return static_cast<slot_topology>(VST_Plugin_Program::get_topology_from_unity(topology_word, false, false));
}

// The Sim-TS mode a slot's Sim-TS word selects, whatever value a host left there: Clear from 0.5, Dense at 1. It
// plays in Parallel Stereo alone (decode_slot_layout).
inline sts_mode sts_mode_of(float sts_word) {
  double const twice = 2.0 * static_cast<double>(sts_word);
  return twice >= 2.0 ? sts_dense : twice >= 1.0 ? sts_clear : sts_off;
}

struct slot_layout {
  bool on;             // the slot's toggle word as switches::slot_on reads it
  int topology;        // slot_topology
  int sts;             // sts_mode; only ever on in Parallel Stereo
  int channels;        // IR channels the slot uses: 2, or 4 when pair B is loaded
  bool loads_pair_b;   // the IR's channels 2 and 3 go to the pair-B convolvers
  bool plays_pair_b;   // the audio road runs the pair-B convolvers (True Stereo, Parallel Stereo with Sim-TS)
  bool plays_file_b;   // what they play is the slot's B file (True Stereo): Sim-TS makes its pair B from A
  bool split;          // a pitch section is on outside Tressel IR: the IR runs as two sections
};

// Slot 1 or 2 of a program.
slot_layout decode_slot_layout(VST_Plugin_Program const& program, int slot);

// Whether the audio road runs a convolver position of a slot that is on (pair 0 = A, 1 = B; section 1 or 2):
// none in Tressel IR, pair B where the topology plays it, section 2 while the IR is split.
inline bool runs_position(slot_layout const& layout, int pair, int section) {
  return layout.topology != topology_tressel && (pair == 0 || layout.plays_pair_b) && (section == 1 || layout.split);
}

// Whether a slot's topology plays the IR its type (0: a file, path_a its pair A) gives: a stacked ".tir" set plays
// in Tressel IR alone, and Tressel IR plays nothing else, so where the two disagree the slot plays silence.
bool topology_plays_ir(slot_layout const& layout, int type, char const* path_a);
