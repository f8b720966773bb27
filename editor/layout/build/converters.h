// The kit converter behind each converter a row names.
#pragma once

#include "editor/layout/control_row.h"
#include "kits/gui/text_views.h"

namespace halvane_layout {

// Null for converter::none.
VSTGUI::CStringConvert converter_function(converter c);

}  // namespace halvane_layout
