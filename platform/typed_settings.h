// Typed access to the machine-wide preferences. Readers look under HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE
// (where the shipped defaults live) and throw std::runtime_error with a user-facing text when the value is in
// neither; writers always write under HKEY_CURRENT_USER and answer false when the value could not be saved.
#pragma once

#include <string>

// Decimal text as the readers take it: leading blanks, an optional sign, digits up to the first non-digit
// ("" or no digits: 0); a number outside -15999..15999, however many digits it has, gives -1.
int parse_setting_integer(char const* text);
// Whether parse_setting_integer finds a number in the text at all: blanks, an optional sign, then a digit.
bool is_setting_integer(char const* text);

// The setting `name` in the settings file at `path` (the shipped defaults, say) as the readers would find it
// there, under HKEY_CURRENT_USER, else HKEY_LOCAL_MACHINE: its element's whole name and its text; false when the
// file holds it under neither.
bool setting_in_file(std::string const& path, std::string const& name, std::string& element, std::string& value);

// What keeps the shipped defaults at `path` from giving the engine its settings: "" when they serve; else the
// reason: the system's text (a missing file among them), "empty", "not a settings file (...)", a setting the engine
// cannot start without missing ("no "Latency" entry") or not a number. With `latency_given` (the render's
// --latency) the "Latency" entry does not matter.
std::string shipped_defaults_fault(std::string const& path, bool latency_given = false);
// The same said as the user reads it: "Cannot read the shipped settings defaults <path>: <reason>", or "" when
// the bundle's defaults serve.
std::string shipped_defaults_problem(bool latency_given = false);

// Throws the store failure: "Preferences file error: " + detail + the fixed closing text.
[[noreturn]] void registry_throw_exception(std::string const& detail, int code);

int extract_data_from_registry_int(std::string const& name);
bool set_data_in_registry_int(std::string const& name, int value);
std::string extract_data_from_registry_string(std::string const& name);
bool set_data_in_registry_string(std::string const& name, std::string const& value);

int extract_data_from_registry_latency();  // "Latency"
bool set_latency_in_registry(int value);
int extract_data_from_registry_sr_gain();  // "SRNorm"
bool set_sr_gain_in_registry(int value);
int extract_data_from_registry_wet_lock();  // "WetLock"
bool set_wet_lock_in_registry(int value);
int extract_data_from_registry_auto_pair_ts();  // "AutoPairTS"
bool set_auto_pair_ts_in_registry(int value);
int extract_data_from_registry_dials_mode();  // "DialsMode"
bool set_dials_mode_in_registry(int value);
int extract_data_from_registry_home_pref();  // "HomePref"
bool set_home_pref_in_registry(int value);

std::string extract_data_from_registry_home_pref_dir();  // "HomePrefDir"
bool set_home_pref_dir_in_registry(std::string const& value);
std::string extract_data_from_registry_initial_presets();  // "InitialPresets"
bool set_initial_presets_in_registry(std::string const& value);
// Indexed folders and files, n = 0..9; these hold at most 999 characters (a longer value fails as unreadable).
std::string extract_data_from_registry_home_browser_dir(int n);  // "BrowserDir%d"
bool set_browser_dir_in_registry(std::string const& value, int n);
std::string extract_data_from_registry_search_dir(int n);  // "SearchDir%d"
bool set_search_dir_in_registry(std::string const& value, int n);
std::string extract_data_from_registry_preset_recent_file(int n);  // "PresetRecent%d"
bool set_browser_preset_recent_in_registry(std::string const& value, int n);
