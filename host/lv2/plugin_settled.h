// Whether the plug-in has taken in every change made so far: nothing pending in the parameters object and an
// engine that is neither rebuilding nor asked to. Offline hosts (the LV2 front's activate, the render program)
// wait for this before the first block, so that a render hears its settings from the first sample.
#pragma once

#include "kits/aax/host_core/plugin_instance.h"

bool halvane_plugin_settled(aax_host::plugin_instance& instance);

// The same without waiting for the IR thread's pause after a rebuild (the editor's busy lamp stays lit through
// it): every rebuild asked for is in the convolvers. What an offline run() waits for before its block.
bool halvane_plugin_work_done(aax_host::plugin_instance& instance);

// The host starts or stops rendering offline: while it does, IR changes are heard from their block (the engine's
// play_ir_changes_exactly), and so is the host's tempo. Audio thread; never blocks.
void halvane_plugin_offline(aax_host::plugin_instance& instance, bool on);
