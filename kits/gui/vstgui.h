// The GUI kit in one include.
#pragma once

#include "kits/gui/bitmap.h"
#include "kits/gui/control.h"
#include "kits/gui/draw_context.h"
#include "kits/gui/frame.h"
#include "kits/gui/gui_types.h"
#include "kits/gui/knob.h"
#include "kits/gui/option_menu.h"
#include "kits/gui/slider.h"
#include "kits/gui/splash_screen.h"
#include "kits/gui/switches.h"
#include "kits/gui/tab_view.h"
#include "kits/gui/text_views.h"
#include "kits/gui/view.h"
#include "kits/gui/vu_meter.h"
