/*
 * Two lists of ten paths live in numbered settings and are read afresh on each use, while banks
 * travel through the link's data blocks. Loading sends a file path in block 8 and clearing sends a
 * whole bank in block 3; both then select program 0 through block 1. Saving goes the other way,
 * reading the bank back and writing it to a file. Reads for the menus turn a settings error into
 * an empty entry, but moving a path to the front of the recent list lets it reach the caller.
 */
#include "editor/display/presets/preset_banks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "host/state/fxb_file.h"
#include "platform/file_dialogs.h"
#include "platform/file_paths.h"
#include "platform/message_box.h"
#include "platform/message_title.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"

namespace {

// Includes the terminating zero, so the longest path that fits has 999 characters.
constexpr uint32_t fxb_path_block_bytes = 1000;

std::string read_recent(int n) { return extract_data_from_registry_preset_recent_file(n); }

// Turns a failed write into an exception; the functions that drop or clear entries call the setter
// directly and ignore its result.
void write_recent(std::string const& value, int n) {
  if (!set_browser_preset_recent_in_registry(value, n))
    throw std::runtime_error("Preferences file error: the setting \"PresetRecent" + std::to_string(n) +
                             "\" could not be saved");
}

std::string existing_file_name(std::string const& path) {
  return !path.empty() && check_file_path(path.c_str()) ? get_filename_from_path(path) : "";
}

// Both roads refuse a path the load road's data block cannot carry, so no bank is saved where it cannot be loaded.
std::string path_too_long_text(std::string const& path) {
  return "The bank file path is too long (at most " + std::to_string(fxb_path_block_bytes - 1) + " characters):\n" +
         path;
}

void select_first_program(editor_link& link) {
  int32_t const zero = 0;
  link.set_block(1, sizeof zero, &zero);
}

}  // namespace

bool is_fxb_file_name(std::string const& path) {
  // Must come first: with fewer than 4 characters the subtraction below would wrap round and
  // substr would throw.
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return end == ".fxb";
}

void check_recent_list() {
  // Runs from the last entry down because a removal moves the later ones up. If 2 and 3 are both
  // gone, removing 3 brings the old 4 into its place, already checked; an upward loop would step
  // over it.
  for (int i = preset_list_entries - 1; i >= 0; --i) {
    std::string entry;
    try {
      entry = read_recent(i);
    } catch (std::exception const&) {
      // Only emptied, not removed, so the later entries keep their places during this pass.
      set_browser_preset_recent_in_registry("", i);
      continue;
    }
    if (entry.empty() || !check_file_path(entry.c_str())) browser_presets_remove_recent(i);
  }
}

void browser_presets_remove_recent(int i) {
  if (i < 0 || i >= preset_list_entries) return;
  // Goes upwards so that each entry is read before it is overwritten. For the last entry the loop
  // does not run and only the emptying below takes place.
  for (int k = i; k < preset_list_entries - 1; ++k) {
    try {
      set_browser_preset_recent_in_registry(read_recent(k + 1), k);
    } catch (std::exception const&) {
      // an entry that cannot be read is skipped
    }
  }
  set_browser_preset_recent_in_registry("", preset_list_entries - 1);
}

void move_to_front_of_recent(std::string const& path) {
  // The place that will be overwritten: the entry equal to the path, or the last one when the path
  // is new. Found at 3, it lets entries 2, 1 and 0 move to 3, 2 and 1, while 4 to 9 stay put.
  int last = preset_list_entries - 1;
  for (int k = 0; k < preset_list_entries; ++k)
    if (read_recent(k) == path) last = k;
  // Goes downwards so that each entry is copied before its place is filled. A path already at the
  // front skips the loop and is just written again.
  for (int j = last; j >= 1; --j) {
    std::string const before = read_recent(j - 1);
    if (!before.empty()) write_recent(before, j);
  }
  write_recent(path, 0);
}

void clear_recent_list() {
  for (int i = 0; i < preset_list_entries; ++i) set_browser_preset_recent_in_registry("", i);
}

std::string recent_entry(int i) {
  try {
    std::string const path = read_recent(i);
    return !path.empty() && check_file_path(path.c_str()) ? path : "";
  } catch (std::exception const&) {
    return "";
  }
}

std::array<std::string, preset_list_entries> recent_menu_texts() {
  std::array<std::string, preset_list_entries> texts;
  for (int i = 0; i < preset_list_entries; ++i) {
    std::string const name = existing_file_name(recent_entry(i));
    texts[static_cast<std::size_t>(i)] = name.empty() ? "Empty" : name;
  }
  return texts;
}

std::string favourite_entry(int i) {
  try {
    std::string const path = extract_data_from_registry_string("UserFXB" + std::to_string(i));
    // The name test also turns away an unset, empty favourite before the disk is asked.
    return is_fxb_file_name(path) && check_file_path(path.c_str()) ? path : "";
  } catch (std::exception const&) {
    return "";
  }
}

std::array<std::string, preset_list_entries> favourite_menu_texts() {
  std::array<std::string, preset_list_entries> texts;
  for (int i = 0; i < preset_list_entries; ++i) {
    std::string const path = favourite_entry(i);
    // The menu counts from 1 and the settings from 0, so "UserFXB0" is shown as "1: ...".
    texts[static_cast<std::size_t>(i)] =
        std::to_string(i + 1) + ": " + (path.empty() ? std::string("Empty") : get_filename_from_path(path));
  }
  return texts;
}

bool set_favourite(int i, std::string const& path) {
  if (i < 0 || i >= preset_list_entries || !is_fxb_file_name(path)) return false;
  // Whether the file exists is not asked here but at each read, so a favourite whose file is away
  // shows as "Empty" and works again once the file is back.
  return set_data_in_registry_string("UserFXB" + std::to_string(i), path);
}

void browser_presets_load_fxb(editor_link& link, std::string const& path, bool has_window,
                              std::function<void()> const& refresh) {
  auto const tell = [has_window](std::string const& text) {
    if (has_window) MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_OK);
  };
  if (!check_file_path(path.c_str())) {
    tell(fxb_load_failure_text(path));
    return;
  }
  if (path.size() >= fxb_path_block_bytes) {
    tell(path_too_long_text(path));
    return;
  }
  // The whole block is sent. It starts as zeros and the path takes at most 999 bytes, so a
  // terminator always follows the path.
  char block[fxb_path_block_bytes] = {};
  std::memcpy(block, path.data(), path.size());
  bool const loaded = link.set_block(8, sizeof block, block);
  // Runs whether or not the bank loaded, and before program 0 is selected.
  if (refresh) refresh();
  if (!loaded) {
    // The bank and its current program stay as they were; only a bank that loaded enters the recent list.
    tell(fxb_load_failure_text(path) + "\n\n" + path + "\n\nThe file is not a bank of presets (FXB) that can be read.");
    return;
  }
  // Selected before the recent list is touched: a settings error there must not leave the new bank unselected.
  select_first_program(link);
  move_to_front_of_recent(path);
}

std::string factory_bank_path(int item) {
  if (item < 0 || item >= static_cast<int>(factory_bank_files.size())) return "";
  return GetLibraryPathRaw() + factory_banks_subpath + factory_bank_files[static_cast<std::size_t>(item)].file;
}

void browser_presets_load_factory_fxb(editor_link& link, int item, bool has_window,
                                      std::function<void()> const& refresh) {
  std::string const path = factory_bank_path(item);
  if (path.empty()) return;
  // Tested before handing over, because the general loader would report a missing file as a failed
  // load.
  if (!check_file_path(path.c_str())) {
    std::string const text =
        "The factory bank is not installed, so it could not be loaded. It is looked for at\n\n" + path;
    if (has_window) MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_OK);
    return;
  }
  browser_presets_load_fxb(link, path, has_window, refresh);
}

void browser_presets_clear_fxb(editor_link& link, std::function<void()> const& refresh) {
  // Only the answer 1 goes ahead; any other leaves the bank untouched.
  if (MessageBoxA(nullptr, "Are you sure you wish to clear all presets in this bank?", halvane_message_title,
                  MB_YESNO_QUESTION) != 1)
    return;
  auto const bank = std::make_unique<program_bank>();  // 48 default programs
  // The new bank goes in first, then program 0 is selected, and only then does the refresh run, so
  // it comes after both changes.
  link.set_block(3, sizeof *bank, bank->data());
  select_first_program(link);
  if (refresh) refresh();
}

std::string user_desktop_folder() {
  char const* home = std::getenv("HOME");
  // An unset or empty HOME gives "", and a home without a Desktop folder gives the home folder
  // itself.
  if (!home || !*home) return "";
  std::string const desktop = std::string(home) + "/Desktop";
  return check_dir_path(desktop.c_str()) ? desktop : home;
}

std::string fxb_save_path(std::string const& typed) { return is_fxb_file_name(typed) ? typed : typed + ".fxb"; }

bool browser_presets_export_fxb(editor_link& link) {
  std::string const chosen =
      create_cocoa_file_save_dialog(user_desktop_folder().c_str(), "fxb", "Save FXB Presets Bank");
  // Cancelling counts as success, so false is left for a save that was wanted but did not happen.
  if (chosen.empty()) return true;
  std::string const path = fxb_save_path(chosen);
  if (path.size() >= fxb_path_block_bytes) {
    MessageBoxA(nullptr, path_too_long_text(path).c_str(), halvane_message_title, MB_OK);
    return false;
  }
  // The question is about the final name: "Live" typed in the dialog becomes "Live.fxb", which may
  // exist even though "Live" does not.
  if (check_file_path(path.c_str()) &&
      MessageBoxA(nullptr, "Overwrite file?", halvane_message_title, MB_YESNO_QUESTION) != 1)
    return false;
  auto bank = std::make_unique<program_bank>();
  // Read after the questions, so the file holds the bank as it is once they are answered.
  if (!read_bank(link, *bank)) return false;
  std::string why;
  if (write_fxb_file(path, *bank, &why)) return true;
  std::string const text = "The bank could not be saved (" + why + "):\n" + path +
                           (check_file_path(path.c_str()) ? "\n\nThe file there was left as it was." : "");
  MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_OK);
  return false;
}

std::array<std::string, programs_per_bank> preset_line_texts(program_bank const& bank) {
  std::array<std::string, programs_per_bank> lines;
  for (int p = 0; p < programs_per_bank; ++p)
    lines[static_cast<std::size_t>(p)] = std::to_string(p + 1) + ": " + program_name_text(bank[static_cast<std::size_t>(p)]);
  return lines;
}

int step_program_index(int index, int step) {
  int const next = index + step;
  // Stepping on from 47 gives 48 and stays at 47. An index that was already out of range is pulled
  // in: 60 with -1 gives 59, which is refused, and the clamp returns 47.
  return next < 0 || next >= programs_per_bank ? std::clamp(index, 0, programs_per_bank - 1) : next;
}
