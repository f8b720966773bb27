/*
 * Replaces impulse response paths that no longer name a file with the first acceptable match found
 * elsewhere. check_and_repair_lost_files_in_string tries the places in a fixed order for one path;
 * the program function runs it on four paths and asks the user if one is still lost. The bank
 * function shares one set of search locations and folder walks between its programs, while the
 * caller's lost_file_state carries the user's answer from one program to the next.
 */
#include "host/repair/lost_file_repair.h"

#include <exception>

#include "platform/file_paths.h"
#include "platform/message_box.h"
#include "platform/message_title.h"
#include "platform/regular_file.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"

namespace {

constexpr int search_depth = 99;

// An empty path is an unused slot, not a lost file.
bool is_lost(std::string const& path) { return !path.empty() && !check_file_path(path.c_str()); }

// Relative candidates are refused: they would name files relative to whatever folder the host runs in. Only a
// regular file is one the loader takes: a FIFO or a device of the lost file's name would leave the slot silent.
bool acceptable(std::string const& candidate) {
  // The size must stay below the field's, or the path would not fit whole with its terminating
  // zero.
  return !candidate.empty() && candidate[0] == '/' && candidate.size() < program_path_bytes &&
         is_regular_file(candidate);
}

// Last component of a folder path ending in "/", without the "/"; "" for folders under 3 characters.
std::string own_folder_name(std::string const& dir) {
  // "/a/Halls/" gives "Halls": without its last slash the folder reads like a file name.
  if (dir.size() < 3) return "";
  return get_filename_from_path(dir.substr(0, dir.size() - 1));
}

// Only builds the path; the caller checks that the file is there.
std::string from_factory_presets(std::string const& name) {
  return GetPreferencePathRaw() + "Quellwave/Halvane/" + "Presets/Factory/" + name;
}

// Tries two folders for each entry, in list order: the entry's own, then one beside it named like
// the lost file's folder. With /old/Halls/a.wav lost and the entry /new/Rooms/x.wav, these are
// /new/Rooms/a.wav and /new/Halls/a.wav.
std::string from_recent_folders(std::string const& name, std::string const& own, recent_ir_paths const* recent) {
  if (!recent) return "";
  for (std::string const& entry : recent->entries()) {
    std::string const d = get_file_path(entry);
    if (acceptable(d + name)) return d + name;
    std::string const p = d.size() < 3 ? "" : get_file_path(d.substr(0, d.size() - 1));
    std::string const sibling = p + own + "/" + name;
    if (!p.empty() && acceptable(sibling)) return sibling;
  }
  return "";
}

std::string search_location(int slot) {
  try {
    return extract_data_from_registry_search_dir(slot);
  } catch (std::exception const&) {
    return "";  // an unreadable slot: none
  }
}

// The search of `folder`'s tree for the lost path: in the pass's walk of it where there is a pass.
std::string search_tree(std::string const& lost, std::string const& folder, lost_file_places const& places) {
  if (!places.walks) return recursive_file_search(lost, folder, search_depth, true);
  auto walk = places.walks->find(folder);
  // The first folder is the map's key; the second and the depth construct the walk. Later lost
  // files in the same pass reuse it.
  if (walk == places.walks->end()) walk = places.walks->try_emplace(folder, folder, search_depth).first;
  return walk->second.find(lost, true);
}

std::string from_search_locations(std::string const& lost, lost_file_places const& places) {
  for (int slot = 0; slot < lost_file_search_slots; ++slot) {
    // The try sits inside the loop so that a failure costs one slot and not the remaining ones.
    try {
      std::string const folder = places.search_locations ? (*places.search_locations)[slot] : search_location(slot);
      if (folder.empty() || !check_dir_path(folder.c_str())) continue;
      std::string found = search_tree(lost, folder, places);
      // A find that is not acceptable does not end the search; the next slot gets its turn.
      if (acceptable(found)) return found;
    } catch (std::exception const&) {
      // a failed search: the next slot
    }
  }
  return "";
}

std::string from_makers_tree(std::string const& lost, lost_file_places const& places) {
  try {
    std::string const library = GetLibraryPathRaw();
    // Without this, the path below would be relative and looked up in the folder the host runs in.
    if (library.empty()) return "";
    std::string const tree = library + "Audio/Impulse Responses/Quellwave";
    if (!check_dir_path(tree.c_str())) return "";
    return search_tree(lost, tree, places);
  } catch (std::exception const&) {
    return "";
  }
}

}  // namespace

// Leaves the field alone when it is empty, when its file exists or when nothing acceptable turns
// up. In the last case the lost path stays, so the message can still show it and a later call can
// try again.
void check_and_repair_lost_files_in_string(char (&field)[program_path_bytes], lost_file_places const& places) {
  std::string const lost = program_path_text(field);
  if (!is_lost(lost)) return;
  std::string const name = get_filename_from_path(lost);
  std::string const own = own_folder_name(get_file_path(lost));

  // From here on, each place is searched only if the candidate so far is not acceptable.
  std::string candidate = from_factory_presets(name);
  if (!acceptable(candidate)) candidate = from_recent_folders(name, own, places.recent);
  if (!acceptable(candidate)) {
    std::string const moved = check_other_volumes(lost, places.volume_roots);
    // Getting the same path back counts as no find.
    candidate = moved != lost ? moved : "";
  }
  if (!acceptable(candidate)) candidate = from_search_locations(lost, places);
  if (!acceptable(candidate)) candidate = from_makers_tree(lost, places);
  if (acceptable(candidate)) set_program_path(field, candidate);
}

// An unreadable slot becomes "", which the search skips.
std::array<std::string, lost_file_search_slots> read_lost_file_search_locations() {
  std::array<std::string, lost_file_search_slots> locations;
  for (int slot = 0; slot < lost_file_search_slots; ++slot) locations[slot] = search_location(slot);
  return locations;
}

std::string lost_files_message(VST_Plugin_Program const& program, bool editor_open) {
  struct labelled {
    char const* label;
    char const (&field)[program_path_bytes];
  } const paths[] = {{"\n\nFile IR1a: ", program.ir1a_path},
                     {"\n\nFile IR1b: ", program.ir1b_path},
                     {"\n\nFile IR2a: ", program.ir2a_path},
                     {"\n\nFile IR2b: ", program.ir2b_path}};
  std::string text = "Lost files encountered in Halvane preset as follows.";
  text += "\n\nPreset name: " + program_name_text(program);
  for (auto const& p : paths) {
    std::string const path = program_path_text(p.field);
    // Checked on disk again here, so that paths already repaired are not listed.
    if (is_lost(path)) text += p.label + path;
  }
  text += editor_open ? lost_files_question_editor_open : lost_files_question_editor_closed;
  return text;
}

void check_and_repair_lost_files_in_program(VST_Plugin_Program& program, lost_file_places const& places,
                                            lost_file_state& state, bool editor_open) {
  // Pointers to whole arrays keep the length in the type, which the repair function's reference
  // parameter needs.
  char(*const fields[])[program_path_bytes] = {&program.ir1a_path, &program.ir1b_path, &program.ir2a_path,
                                                &program.ir2b_path};
  bool missing = false;
  for (auto* field : fields) {
    check_and_repair_lost_files_in_string(*field, places);
    // Once one path is missing the check is skipped for the others, but their repair above still
    // runs.
    missing = missing || is_lost(program_path_text(*field));
  }
  if (state.warning_pending && missing) {
    std::string const text = lost_files_message(program, editor_open);
    // An answer of 1 leaves warning_pending set, so the next program with a missing file asks
    // again. Any other answer clears it, and the programs after it are repaired without a
    // question.
    if (MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_YESNO_QUESTION) == 1)
      state.locate_request = 1;
    else
      state.warning_pending = 0;
    if (places.walks) places.walks->clear();  // files put back while the question was open are found
  }
  // The unsigned cast catches both ends in one test: -1 becomes 4294967295, which is above 47.
  if (static_cast<uint32_t>(program.program_index) > 47) program.program_index = 0;
}

void check_and_repair_lost_files_in_bank(program_bank& bank, lost_file_places const& places, lost_file_state& state,
                                         bool editor_open) {
  // Works on a copy, so the caller's places never hold a pointer to the local walks below, which
  // end with this call.
  lost_file_places pass = places;
  // Read once for the whole bank, unless the caller has already supplied them.
  if (!pass.search_locations) pass.search_locations = read_lost_file_search_locations();
  lost_file_walks walks;
  pass.walks = &walks;
  for (VST_Plugin_Program& p : bank) check_and_repair_lost_files_in_program(p, pass, state, editor_open);
}
