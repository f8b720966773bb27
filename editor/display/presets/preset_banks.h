// The presets tab's bank files: the recent and favourite lists kept in the settings, loading an FXB bank
// through the parameters object (data block 8), the factory banks, clearing the bank and saving it as an FXB
// file (written whole through a temporary file, so a failed save never damages a good bank file).
// GUI thread only; messages use the editor's message boxes.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "editor/display/files/editor_link.h"

inline constexpr int preset_list_entries = 10;
inline constexpr char factory_banks_subpath[] = "Audio/Impulse Responses/Quellwave/Halvane/Banks/";
// The factory banks by menu item, each with the view's name of its loader (browser_presets_load_fxb on its path).
struct factory_bank {
  char const* loader;
  char const* file;
};
inline constexpr std::array<factory_bank, 4> factory_bank_files = {{
    {"browser_presets_load_factory_fxb", "Halvane_Initial_presets.fxb"},
    {"browser_presets_load_factory2_modulated", "Halvane Presets Modulated using Factory 2 44k.fxb"},
    {"browser_presets_load_factory2_er_enhanced", "Halvane Presets ER Enhanced using Factory 2 44k.fxb"},
    {"browser_presets_load_factory2_tails_enhanced", "Halvane Presets Tails Enhanced.fxb"},
}};

// Recent bank files ("PresetRecent0".."9", most recent first).
// Drops entries that are not existing files, keeping the order; an unreadable entry is reset to "".
void check_recent_list();
// Removes entry i (0..9), moving the later ones up; any other i does nothing.
void browser_presets_remove_recent(int i);
// Moves the path to the front: an entry equal to it is taken out, a new one pushes the tenth off.
// Throws the settings store's error when an entry cannot be read or written.
void move_to_front_of_recent(std::string const& path);
// Empties all ten entries.
void clear_recent_list();
// The file name of each entry naming an existing file, else "Empty".
std::array<std::string, preset_list_entries> recent_menu_texts();
// Entry i's path when it names an existing file, else "".
std::string recent_entry(int i);

// True when the name ends in ".fxb" in any case.
bool is_fxb_file_name(std::string const& path);

// Favourite bank files ("UserFXB0".."9"): valid when the file exists and its name ends in ".fxb" in any case.
std::string favourite_entry(int i);
std::array<std::string, preset_list_entries> favourite_menu_texts();  // "%d: %s" or "%d: Empty"
// Stores a chosen file as favourite i when its name ends in ".fxb"; false otherwise.
bool set_favourite(int i, std::string const& path);

// Loads an FXB bank file: a missing file gives the load failure message; a path that does not fit data block 8
// is refused with a message; otherwise block 8, then `refresh`; when the parameters object took the bank,
// program 0 becomes current and the path moves to the front of the recent list (a settings error there is
// thrown to the caller). A file it refused is said and stays out of the list. A bank that did not load leaves
// the current program where it was. `has_window`: messages are shown only while the editor has a window.
void browser_presets_load_fxb(editor_link& link, std::string const& path, bool has_window,
                              std::function<void()> const& refresh);
// The factory bank of menu item `item` (0..3) in the system Library folder.
std::string factory_bank_path(int item);
// Loads the factory bank of menu item `item` as browser_presets_load_fxb does; a bank that is not installed is
// said to be missing, not to have failed to load. Any other item does nothing.
void browser_presets_load_factory_fxb(editor_link& link, int item, bool has_window,
                                      std::function<void()> const& refresh);
// Replaces the bank with 48 default programs after the question; program 0 becomes current.
void browser_presets_clear_fxb(editor_link& link, std::function<void()> const& refresh);
// The user's Desktop folder ("~/Desktop", else the home folder), where the bank dialogs start.
std::string user_desktop_folder();
// The path a typed save name is written to: ".fxb" appended unless it already ends so in any case.
std::string fxb_save_path(std::string const& typed);
// Saves the bank as an FXB file chosen in the save dialog; true when saved or cancelled, false when the user
// refused to overwrite, the path is one the load road refuses (too long for data block 8) or the write failed
// (both said in a message; a file already there is left as it was).
bool browser_presets_export_fxb(editor_link& link);

// The 48 program lines: "%d: %s" with the number and the name.
std::array<std::string, programs_per_bank> preset_line_texts(program_bank const& bank);
// The program index after the previous (-1) or next (+1) button: unchanged at either end.
int step_program_index(int index, int step);
