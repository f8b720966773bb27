/*
 * Shows a message box whose text is built from the path alone, whichever file property was
 * refused.
 */
#include "host/lv2/file_refused.h"

#include "engine/program/plugin_programs.h"
#include "platform/message_box.h"
#include "platform/message_title.h"

void halvane_file_refused(aax_lv2::file_property const&, std::string const& path) {
  MessageBoxA(nullptr, program_path_too_long_text(path).c_str(), halvane_message_title, MB_OK);
}
