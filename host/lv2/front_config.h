// What the LV2 front is told of the plug-in: its description, when it has taken its settings in, the files it
// takes by path, how a refused path is told, the program selector, whose change a block takes first, and where
// a control's change and the host's tempo play at once.
#pragma once

#include "kits/aax/lv2/lv2_plugin.h"

aax_lv2::front_config halvane_front_config();
