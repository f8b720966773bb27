// Plug-in SDK stand-in: everything a plug-in includes.
#pragma once

#include "kits/aax/aax_chunk.h"
#include "kits/aax/aax_description.h"
#include "kits/aax/aax_effect_direct_data.h"
#include "kits/aax/aax_effect_gui.h"
#include "kits/aax/aax_effect_parameters.h"
#include "kits/aax/aax_interfaces.h"
#include "kits/aax/aax_packet.h"
#include "kits/aax/aax_parameter.h"
#include "kits/aax/aax_string.h"
#include "kits/aax/aax_types.h"
