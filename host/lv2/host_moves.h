// A host's control moves and tempo, handed to the engine on the host's audio thread as the LV2 front reads them, so
// that each can play from the block that carries it while the timer rounds bring it into the parameters object.
#pragma once

#include <cstdint>

#include "kits/aax/host_core/plugin_instance.h"

// The front's play_change: `parameter` is the instance's registration position, `post` the host core's number.
// True when the move starts an IR rebuild.
bool halvane_play_change(aax_host::plugin_instance& instance, int parameter, float normalized, uint64_t post);

// The front's play_tempo: the host's tempo, handed to the engine for the block that carries it.
void halvane_play_tempo(aax_host::plugin_instance& instance, double beats_per_minute);
