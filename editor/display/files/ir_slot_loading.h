// Loading IR files into a slot from the editor outside the browser: the eject buttons' file dialog and files
// dropped on the display.
#pragma once

#include <string>

#include "editor/display/files/editor_link.h"

// An existing file that is not a folder; otherwise a message naming the path and false. For paths that were
// listed or chosen a moment ago and may have gone since.
bool confirm_ir_file_exists(std::string const& path);

// The eject buttons: the open dialog, then the chosen path into the half (whose topology the parameters object
// sets for the file's kind as it takes an A path). An A load with pairing sends the file's partner into B. A
// cancelled dialog changes nothing.
void reload_ir_from_editor(editor_link& link, int half, std::string const& start_folder, bool auto_pair);

// A file dropped on the IR view of `slot`: the slot is switched on, the file goes into A (the topology follows
// its kind there) and, with pairing where the engine's program plays IR-B (ir_b_active), its partner into B.
// False when the file is refused (not of an IR kind, is_ir_file_name); nothing is changed then. A hidden file of
// an IR kind is taken: it was chosen, as a dialog's file is.
bool load_dropped_ir_file(editor_link& link, int slot, std::string const& path, bool auto_pair,
                          float engine_topology_value);
