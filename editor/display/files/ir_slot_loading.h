// Loading IR files into a slot from the editor outside the browser: the IR pages' file-name labels and the
// visibility of their control groups, the eject buttons' file dialog, and files dropped on the display.
#pragma once

#include <string>

#include "editor/display/files/editor_link.h"

// What the file-name labels of one slot show, and which control groups are visible, for its topology.
struct ir_file_labels {
  std::string a_text;
  std::string b_text;
  bool b_file_controls = false;   // the B label and its four file buttons
  bool sts_controls = false;      // the simulated-true-stereo controls
  bool stacked_controls = false;  // the stacked-IR controls
};
ir_file_labels make_ir_file_labels(int slot, std::string const& path_a, std::string const& path_b,
                                   float topology_value);

// An existing file that is not a folder; otherwise a message naming the path and false. For paths that were
// listed or chosen a moment ago and may have gone since.
bool confirm_ir_file_exists(std::string const& path);

// The eject buttons: the open dialog, then the chosen path into the half. An A load updates the topology for the
// file's kind and, with pairing, sends the file's partner into B. A cancelled dialog changes nothing.
void reload_ir_from_editor(editor_link& link, int half, std::string const& start_folder, bool auto_pair);

// True for a dropped path the display takes: at least 5 characters and an IR kind's extension in any case.
bool is_droppable_ir_file(std::string const& path);
// A file dropped on the IR view of `slot`: the slot is switched on, the topology follows the file's kind, the
// file goes into A and, with pairing and a True Stereo topology in the engine's program, its partner into B.
// False when the file is refused; nothing is changed then.
bool load_dropped_ir_file(editor_link& link, int slot, std::string const& path, bool auto_pair,
                          float engine_topology_value);
