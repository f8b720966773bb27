// Repair of impulse-response paths that no longer name a file, run on every program whenever a whole bank
// enters (host chunk, FXB file, whole-bank data block). A lost file is looked for, by its name, in this order:
//   1. the user's factory-preset folder,
//   2. the folder of each recent IR path, and the folder named like the lost file's own folder beside it,
//   3. the same path on every other mounted volume,
//   4. the ten search locations of the settings ("SearchDir0".."SearchDir9"), recursively,
//   5. the maker's impulse-response tree in the system Library folder, recursively.
// What stays lost is reported program by program, until the user declines once. A whole bank is one pass, in
// which each folder tree of steps 4 and 5 is walked once for all of its lost paths.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/program/plugin_programs.h"
#include "host/repair/recent_ir_paths.h"
#include "platform/lost_files.h"

// The two bytes of the parameters object that the repair reads and writes.
struct lost_file_state {
  uint8_t warning_pending = 1;  // cleared when the user answers No: no more questions in this instance
  uint8_t locate_request = 0;   // set when the user answers Yes: the editor then asks for each missing file
};

inline constexpr int lost_file_search_slots = 10;  // "SearchDir0".."SearchDir9"

// The folder trees of steps 4 and 5 that one repair pass has walked so far, by folder.
using lost_file_walks = std::map<std::string, folder_tree_walk>;

// Where the repair looks besides the settings.
struct lost_file_places {
  recent_ir_paths const* recent = nullptr;                 // may be null: step 2 is skipped
  std::vector<std::string> volume_roots = ::volume_roots();  // step 3
  // Step 4's locations read beforehand (read_lost_file_search_locations), for a whole bank; without them each
  // lost path reads them from the settings.
  std::optional<std::array<std::string, lost_file_search_slots>> search_locations = std::nullopt;
  // The pass's walks of steps 4 and 5 (check_and_repair_lost_files_in_bank); null: each lost path walks anew.
  lost_file_walks* walks = nullptr;
};

// The search locations the settings hold now; a slot that cannot be read is empty.
std::array<std::string, lost_file_search_slots> read_lost_file_search_locations();

// The question's closing text with the editor open or closed.
inline constexpr char lost_files_question_editor_open[] =
    "\n\nDo you wish to specify a location for this file(s) and any subsequently missing file(s)?";
inline constexpr char lost_files_question_editor_closed[] =
    "\n\nDo you wish to specify a location for this file(s) and any subsequently missing file(s) the next time the "
    "relevant Halvane window is visible? To satisfy the lost files you will likely need to open any Halvane "
    "instance's editors to check for missing files.";

// Repairs one path field in place; an empty or present path is left alone. A candidate is taken only when it is
// an absolute path to an existing file that fits the field with its terminator.
void check_and_repair_lost_files_in_string(char (&path)[program_path_bytes], lost_file_places const& places);

// Repairs the four paths of a program (IR1-A, IR1-B, IR2-A, IR2-B), asks about what is still missing while
// state.warning_pending is set, and sets a program-index word outside 0..47 to 0.
void check_and_repair_lost_files_in_program(VST_Plugin_Program& program, lost_file_places const& places,
                                            lost_file_state& state, bool editor_open);

// Repairs programs 0 to 47 in order as one pass: the search locations are read once, unless `places` holds them,
// and each folder tree is walked once for all of the bank's lost paths. A question asked starts the walks afresh,
// since the user may have put files back meanwhile.
void check_and_repair_lost_files_in_bank(program_bank& bank, lost_file_places const& places, lost_file_state& state,
                                         bool editor_open);

// The question for a program whose listed paths are missing, as shown in the message box.
std::string lost_files_message(VST_Plugin_Program const& program, bool editor_open);
