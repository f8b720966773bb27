// A file path an LV2 host chose that an IR path field cannot hold whole: refused, with the message every other
// road that loads an IR file gives.
#pragma once

#include <string>

#include "kits/aax/lv2/lv2_layout.h"

void halvane_file_refused(aax_lv2::file_property const& file, std::string const& path);
