// Texts of an IR file sub-page that follow the slot's files and settings.
#pragma once

#include <string>

#include "engine/core/engine_slot_layout.h"

namespace halvane_layout {

struct file_name_texts {
  std::string a;
  std::string b;
};

// The IR-A and IR-B labels for a slot_topology (slot_topology_of the slot's value) and the two paths, as the
// redraws set them: the IR-B label is empty while the Tressel IR topology hides it.
file_name_texts file_name_texts_for(int slot, int topology, std::string const& path_a, std::string const& path_b);
// The same as the sub-page is built with: a hidden Tressel IR-B label still gets "IRn-B: " and its path or the
// eject hint.
file_name_texts built_file_name_texts(int slot, int topology, std::string const& path_a, std::string const& path_b);

// "HPF: Off" while the switch is off; otherwise the engine's frequency, at least 20 Hz, in Hz up to 1000
// and in kHz above.
std::string high_pass_text(bool on, float engine_hz);

}  // namespace halvane_layout
