// A host's control moves, handed to the engine on the host's audio thread as the LV2 front queues them, so that
// each plays from the block that carries it while the timer round brings it into the parameters object.
#pragma once

#include <cstdint>

#include "kits/aax/host_core/plugin_instance.h"

// The front's play_change: `parameter` is the instance's registration position, `post` the host core's number.
// True when the move starts an IR rebuild.
bool halvane_play_change(aax_host::plugin_instance& instance, int parameter, float normalized, uint64_t post);
