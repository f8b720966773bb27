// Editor settings as the view reads them when it opens: each with the fall-back a failed or out-of-range
// read gives, so no setting problem stops the editor from opening.
#pragma once

#include "host/engine_state_block.h"

namespace view_settings {

int colour_scheme();        // "ColourScheme" 0..8; anything else 0
long knob_mode();           // "DialsMode" 0, 1 or 2; another value 2; a failed read 0
uint8_t multi_channel_view();  // "IRVisSelectionMode" 0 gives 1; anything else 0
uint8_t auto_pair();        // "AutoPairTS" non-zero or a failed read 1
// The lower pane's two settings. Either one that cannot be read (a new installation) is written as 1 and taken
// as 1: the editor opens small, without the Presets tab.
int hide_lower_pane();      // "HideLowerPane": 1 hides the lower pane, 0 the show-pane button, others neither
bool hide_presets();        // "HidePresets" 1: no Presets tab

// Start-up state block fields from "Latency" and "SRNorm" for a host rate, then the gain ranges and
// "WetLock"; a failed read keeps the values reached so far.
void start_up_latency(EngineStateBlock& block, float host_rate);
void start_up_gain_ranges(EngineStateBlock& block);

}  // namespace view_settings
