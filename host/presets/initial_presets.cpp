/*
 * Sets up the programs and recent folders of a new instance from the settings store and the
 * Library folder. initialise_presets seeds the folders, resets the programs and only then writes
 * program 0's path, so that no reset follows it.
 */
#include "host/presets/initial_presets.h"

#include <cstring>
#include <exception>

#include "platform/file_paths.h"
#include "platform/lost_files.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"

std::string factory_ir_root() {
  std::string const library = GetLibraryPathRaw();
  return library.empty() ? "" : library + factory_ir_subpath;
}

std::string default_impulse_response_path() {
  std::string const root = factory_ir_root();
  if (root.empty()) return "";
  std::string path = root + default_impulse_response_folder + default_impulse_response_name;
  return path.size() < program_path_bytes ? path : "";
}

void seed_recent_ir_paths(recent_ir_paths& recent) {
  std::string const root = factory_ir_root();
  // The recent list holds file paths, so a made-up file name stands in; the lost-file search cuts
  // it off again and uses the folder.
  if (!root.empty())
    for (char const* folder : factory_ir_folders)
      recent.seed(root + folder + (std::string(folder) == "Factory-flac/" ? "anyoldfile.flac" : "anyoldfile.wav"));

  for (int slot = 0; slot < 10; ++slot) {
    try {
      std::string const folder = extract_data_from_registry_home_browser_dir(slot);
      if (!folder.empty() && check_dir_path(folder.c_str())) recent.seed(folder + "/anyoldfile.wav");
    } catch (std::exception const&) {
      // an unreadable slot is skipped
    }
  }

  // No slash is added here, unlike for the browser folders above, so these locations must already
  // end in one.
  for (std::string const& folder : extract_all_user_specified_lost_locations()) recent.seed(folder + "anyoldfile.wav");
}

void initialise_presets(program_bank& bank, recent_ir_paths& recent) {
  seed_recent_ir_paths(recent);

  try {
    // Read only to learn whether the setting is there; its value is dropped.
    extract_data_from_registry_int("HideLowerPane");
  } catch (std::exception const&) {
    set_initial_presets_in_registry("1");
  }

  // Factory defaults; the names stay as they were (the record's reset also writes one).
  for (VST_Plugin_Program& program : bank) {
    char name[program_name_bytes];
    std::memcpy(name, program.program_name, sizeof name);
    program.reset();
    std::memcpy(program.program_name, name, sizeof name);
  }

  std::string path = default_impulse_response_path();
  try {
    if (extract_data_from_registry_int("AAXEmptyInitialPreset") == 1) path.clear();
  } catch (std::exception const&) {
    // The default path stays in use, and the stored 0 gives later starts a value to read.
    set_data_in_registry_int("AAXEmptyInitialPreset", 0);
  }
  set_program_path(bank[0].ir1a_path, path);
}
