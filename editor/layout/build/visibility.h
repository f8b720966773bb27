// The switches of the second row of each IR file sub-page: the IR-B file controls, the Sim-TS mode menu,
// its detail controls and the stacked-IR controls, with the labels that caption them. They keep no state; callers
// choose by the topology.
// Each acts only on controls that exist, so a switch called before the page is built changes nothing.
#pragma once

#include "editor/layout/build/built_editor.h"
#include "engine/core/engine_slot_layout.h"

namespace halvane_layout {

// Label and four buttons of IR-B; only when all five and the top tab view exist.
void set_ir_b_file_controls_visible(built_editor& e, int slot, bool visible);
// The mode menu; showing it shows the details too while the mode plays Sim-TS (sts_mode_of), hiding it hides
// them.
void set_sim_ts_controls_visible(built_editor& e, int slot, bool visible, float sim_ts_mode);
// The seven detail controls and the labels captioning them, each one that exists.
void set_sim_ts_detail_visible(built_editor& e, int slot, bool visible);
// The six stacked-IR controls; only when all six exist.
void set_stacked_controls_visible(built_editor& e, int slot, bool visible);

// Which groups a slot's topology shows: the IR-B file controls in True Stereo and Mono - Stereo, the Sim-TS menu
// (with its details as set_sim_ts_controls_visible says) in Parallel Stereo, the stacked-IR controls in Tressel IR.
// Every caller asks this, the page builder too, so the groups cannot disagree with the topology.
void show_second_row(built_editor& e, int slot, slot_topology topology, float sim_ts_mode);

// The view's names of the four switches, per slot (slot 0 is IR1).
inline void set_ir1b_filecontrols_visible(built_editor& e, bool v) { set_ir_b_file_controls_visible(e, 0, v); }
inline void set_ir2b_filecontrols_visible(built_editor& e, bool v) { set_ir_b_file_controls_visible(e, 1, v); }
inline void set_ir1b_stscontrols_visible(built_editor& e, bool v, float sim_ts_mode) {
  set_sim_ts_controls_visible(e, 0, v, sim_ts_mode);
}
inline void set_ir2b_stscontrols_visible(built_editor& e, bool v, float sim_ts_mode) {
  set_sim_ts_controls_visible(e, 1, v, sim_ts_mode);
}
inline void set_ir1b_stscontrols_visible_active(built_editor& e, bool v) { set_sim_ts_detail_visible(e, 0, v); }
inline void set_ir2b_stscontrols_visible_active(built_editor& e, bool v) { set_sim_ts_detail_visible(e, 1, v); }
inline void set_ir1_stacked_filecontrols_visible(built_editor& e, bool v) { set_stacked_controls_visible(e, 0, v); }
inline void set_ir2_stacked_filecontrols_visible(built_editor& e, bool v) { set_stacked_controls_visible(e, 1, v); }

}  // namespace halvane_layout
