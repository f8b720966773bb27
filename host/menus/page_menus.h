// The bulk commands of six editor pages, applied to the current program: copy, reset and swap of the IR slots,
// chorus and delay sections through shared clipboards, resets of the post EQ, the mixer and the whole program.
// A command changes the record and says what the engine must redo; the parameters object then publishes the
// bank and raises the pending flags of each change name, or every flag for a full recompute.
#pragma once

#include <array>
#include <vector>

#include "engine/program/plugin_programs.h"
#include "engine/program/program_clipboards.h"

enum class page_menu { ir1, ir2, chorus, delay, post_eq, mixer };

inline constexpr int page_menu_first_block = 44;  // data blocks 44 (IR1) to 49 (Mixer)
constexpr int page_menu_block(page_menu menu) { return page_menu_first_block + static_cast<int>(menu); }

// One of each for the life of the parameters object, shared by all programs and by the three sections.
struct program_clipboards {
  VST_Plugin_Program_Chorus_Scratch chorus;
  VST_Plugin_Program_Delay_Scratch delay;
};

struct page_menu_result {
  std::vector<char const*> changes;  // change names for notify_plugin_of_changes, in order
  bool full_recompute = false;       // post_full_recompute (every flag but the tempo flag)
};

// Applies item `item` of the menu to the current program.
page_menu_result apply_page_menu(page_menu menu, int item, VST_Plugin_Program& current, program_clipboards& clipboards);
