// What a new instance starts with: the recent IR folders seeded with the factory folders, the file browser's
// home folders and the user's lost-file locations; 48 programs at their defaults; and the default impulse
// response in program 0's IR1-A slot unless the "AAXEmptyInitialPreset" setting asks for an empty start.
// The factory folders live under the system Library folder (GetLibraryPathRaw: $HALVANE_LIBRARY_DIR, else the
// XDG data folder); no factory bank is loaded here.
#pragma once

#include <array>
#include <string>

#include "engine/program/plugin_programs.h"
#include "host/repair/recent_ir_paths.h"

inline constexpr char factory_ir_subpath[] = "Audio/Impulse Responses/Quellwave/Halvane/";
inline constexpr std::array<char const*, 4> factory_ir_folders = {"Factory/", "Factory 2/", "OpenAirLib/",
                                                                  "Factory-flac/"};
inline constexpr char default_impulse_response_folder[] = "Factory 2/";
inline constexpr char default_impulse_response_name[] = "LongPlate-01-44100Hz.wav";

// System Library folder + "Audio/Impulse Responses/Quellwave/Halvane/"; "" when the Library folder is unknown.
std::string factory_ir_root();
// The full path of the default impulse response; "" when the Library folder is unknown or the path would not
// fit a program's path field (a cut path would name another file).
std::string default_impulse_response_path();

// Steps 1 to 3 of the start-up: factory folders (whether or not they exist), browser home folders that exist,
// then the user's lost-file locations.
void seed_recent_ir_paths(recent_ir_paths& recent);

// The whole start-up; program names are kept. Raises no flags and publishes nothing.
void initialise_presets(program_bank& bank, recent_ir_paths& recent);
