// Every bank that enters from outside (host chunk, FXB file, whole-bank data block) passes here before anything
// reads it: each path field ends in a NUL within its 300 bytes and the current-program index names a program.
// Names need no change: a full 24-byte name is valid and every reader stops at the field's end. Non-finite and
// out-of-range words are kept as stored (they round-trip bit for bit); the engine plays them as defaults.
#pragma once

#include "engine/program/plugin_programs.h"

void sanitise_bank(program_bank& bank);
