// What the host bridge does after a bank hand-over: every effect, pitch unit and the post EQ take the current
// program's settings.
#pragma once

#include "engine/core/vst_plugin.h"

inline void push_effect_settings(VST_Plugin& engine) {
  engine.signal_update_master_chorus();
  engine.signal_update_ir1_chorus();
  engine.signal_update_ir2_chorus();
  engine.signal_update_master_delay();
  engine.signal_update_ir1_delay();
  engine.signal_update_ir2_delay();
  engine.assign_pitch_delay_mod_ir1();
  engine.assign_pitch_delay_mod_ir2();
  engine.update_master_filter_coeffs_all();
}
