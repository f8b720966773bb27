// Modal file and folder choosers. There is no system panel service here: every dialog goes through a replaceable
// provider. The default provider runs a desktop chooser (zenity, else kdialog) where a desktop session is
// present and answers "cancelled" otherwise. Every function returns a UTF-8 POSIX path, or "" when cancelled.
#pragma once

#include <string>
#include <vector>

namespace VSTGUI {
class CFrame;
}

enum class file_dialog_kind { save_file, open_file, choose_folder };

// One dialog as the provider sees it.
struct file_dialog_request {
  file_dialog_kind kind = file_dialog_kind::open_file;
  std::string start_folder;             // "" : the chooser's own choice
  std::string title;                    // window title
  std::string message;                  // text shown with the chooser
  std::vector<std::string> extensions;  // file types offered, without the dot; empty: any type
};

// Answers one dialog: the chosen path, or "" for cancel.
using file_dialog_provider = std::string (*)(void* context, file_dialog_request const& request);

// Installs a provider (null restores the default); takes effect for the next dialog.
void set_file_dialog_provider(file_dialog_provider provider, void* context);

// Save panel offering only the extension's file type, titled with the title text; opens in the folder.
std::string create_cocoa_file_save_dialog(char const* folder, char const* extension, char const* title);
// Open panel for one file of any type (the extension plays no part) with the message shown.
std::string create_cocoa_file_open_dialog(char const* start_folder, char const* extension, char const* message);
// Folder chooser for one folder.
std::string create_cocoa_directory_open_dialog(char const* start_folder);
// Open panel with the fixed message "Select Impulse Response File (Wav, Aiff, SDIR)"; only the start folder counts.
std::string get_ir_file_name_to_load(VSTGUI::CFrame* frame, char const* file_kind, void* window,
                                     char const* start_folder, char const* message);
// Folder chooser with no start folder.
std::string get_directory_name(void* window);

// The default provider: "" without a desktop session (neither DISPLAY nor WAYLAND_DISPLAY); "" and a message saying
// what to install when there is no chooser on PATH; otherwise runs the chooser directly (no shell, arguments as a
// vector) and returns its answer.
std::string run_desktop_file_chooser(file_dialog_request const& request);
