/*
 * Turns each chooser call into a file_dialog_request and passes it to the installed provider,
 * whose answer goes back to the caller unchanged. The default provider looks for zenity first and
 * kdialog second, builds that program's argument vector from the request and runs it through
 * run_tool. The provider and its context are the state shared between threads, and both are read
 * and written as a pair under one mutex.
 */
#include "platform/file_dialogs.h"

#include <cstdlib>
#include <mutex>

#include "platform/desktop_tools.h"
#include "platform/message_box.h"
#include "platform/message_title.h"

namespace {

char const ir_file_message[] = "Select Impulse Response File (Wav, Aiff, SDIR)";
char const no_chooser_message[] =
    "Files cannot be chosen here: no file chooser is installed. Please install zenity (or kdialog) and try again.";

// Constructing a std::string from a null pointer is undefined, so null arguments and an unset
// environment variable become "" here.
std::string text(char const* s) { return s ? s : ""; }

std::string desktop_provider(void*, file_dialog_request const& request) { return run_desktop_file_chooser(request); }

std::mutex provider_mutex;  // guards the pair below, never held while a dialog runs
file_dialog_provider current_provider = desktop_provider;
void* current_context = nullptr;

// The pair is copied under the lock and called after its release, so a provider may install
// another one or open a further dialog without deadlock. A dialog already running keeps its old
// provider and context, so that context must stay valid until the dialog returns.
std::string run(file_dialog_request const& request) {
  file_dialog_provider provider;
  void* context;
  {
    std::lock_guard<std::mutex> guard(provider_mutex);
    provider = current_provider;
    context = current_context;
  }
  return provider(context, request);
}

// Only an absolute folder is handed over: a relative one could be read as an option by the chooser.
std::string usable_folder(std::string const& folder) { return !folder.empty() && folder[0] == '/' ? folder : ""; }

std::vector<std::string> zenity_arguments(std::string const& program, file_dialog_request const& r) {
  std::vector<std::string> args = {program, "--file-selection"};
  if (r.kind == file_dialog_kind::save_file) args.push_back("--save");
  if (r.kind == file_dialog_kind::choose_folder) args.push_back("--directory");
  // There is one title option for two texts, so the message is shown as the title when no title
  // was given.
  std::string const title = r.title.empty() ? r.message : r.title;
  if (!title.empty()) args.push_back("--title=" + title);
  std::string const folder = usable_folder(r.start_folder);
  // The closing slash marks the value as a folder to open in: "/home/a" is passed as "/home/a/",
  // since otherwise "a" would be taken for a file name.
  if (!folder.empty()) args.push_back("--filename=" + folder + (folder.back() == '/' ? "" : "/"));
  for (auto const& e : r.extensions) args.push_back("--file-filter=*." + e);
  return args;
}

std::vector<std::string> kdialog_arguments(std::string const& program, file_dialog_request const& r) {
  std::vector<std::string> args = {program};
  std::string const title = r.title.empty() ? r.message : r.title;
  if (!title.empty()) args.insert(args.end(), {"--title", title});
  args.push_back(r.kind == file_dialog_kind::save_file   ? "--getsavefilename"
                 : r.kind == file_dialog_kind::open_file ? "--getopenfilename"
                                                         : "--getexistingdirectory");
  std::string folder = usable_folder(r.start_folder);
  // kdialog takes the start folder by position, with the filter after it. Something must therefore
  // stand here, HOME or else "/", or the filter would be read as the folder.
  if (folder.empty()) folder = usable_folder(text(std::getenv("HOME")));
  args.push_back(folder.empty() ? std::string("/") : folder);
  // All patterns share one argument, separated by spaces: "wav" and "aif" give "*.wav *.aif".
  if (!r.extensions.empty()) {
    std::string filter;
    for (auto const& e : r.extensions) {
      if (!filter.empty()) filter += ' ';
      filter.append("*.").append(e);
    }
    args.push_back(filter);
  }
  return args;
}

}  // namespace

std::string run_desktop_file_chooser(file_dialog_request const& request) {
  if (!desktop_session_present()) return "";
  tool_answer answer;
  if (std::string const zenity = find_program("zenity"); !zenity.empty()) {
    answer = run_tool(zenity_arguments(zenity, request));
  } else if (std::string const kdialog = find_program("kdialog"); !kdialog.empty()) {
    answer = run_tool(kdialog_arguments(kdialog, request));
  } else {
    // Without this the button the user pressed would do nothing at all.
    MessageBoxA(nullptr, no_chooser_message, halvane_message_title, MB_OK);
    return "";
  }
  // A cancelled dialog, a failed tool and one that never started (-1) all end as "", whatever was
  // printed.
  std::string chosen = answer.status == 0 ? answer.output : "";
  // A save panel limited to one type gives a name with that extension, as the system panel does.
  if (!chosen.empty() && request.kind == file_dialog_kind::save_file && request.extensions.size() == 1) {
    std::string const suffix = "." + request.extensions[0];
    // The length is tested first because the subtraction would wrap for a path shorter than the
    // suffix. With "wav", "/a/take" becomes "/a/take.wav", while "/a/take.wav" stays as it is.
    if (chosen.size() < suffix.size() || chosen.compare(chosen.size() - suffix.size(), suffix.size(), suffix) != 0)
      chosen += suffix;
  }
  return chosen;
}

void set_file_dialog_provider(file_dialog_provider provider, void* context) {
  std::lock_guard<std::mutex> guard(provider_mutex);
  // Both fields change under one lock, so run() cannot pair a new provider with the previous
  // context.
  current_provider = provider ? provider : desktop_provider;
  current_context = provider ? context : nullptr;
}

std::string create_cocoa_file_save_dialog(char const* folder, char const* extension, char const* title) {
  file_dialog_request r;
  r.kind = file_dialog_kind::save_file;
  r.start_folder = text(folder);
  r.title = text(title);
  // A null or empty extension leaves the list empty: no filter is offered and no suffix is added
  // to the chosen name.
  if (!text(extension).empty()) r.extensions.push_back(extension);
  return run(r);
}

std::string create_cocoa_file_open_dialog(char const* start_folder, char const*, char const* message) {
  file_dialog_request r;
  r.kind = file_dialog_kind::open_file;
  r.start_folder = text(start_folder);
  r.message = text(message);
  return run(r);
}

std::string create_cocoa_directory_open_dialog(char const* start_folder) {
  file_dialog_request r;
  r.kind = file_dialog_kind::choose_folder;
  r.start_folder = text(start_folder);
  return run(r);
}

std::string get_ir_file_name_to_load(VSTGUI::CFrame*, char const*, void*, char const* start_folder, char const*) {
  // The "wav" has no effect, as the open dialog ignores its extension, so the other types named in
  // the message stay selectable.
  return create_cocoa_file_open_dialog(start_folder, "wav", ir_file_message);
}

std::string get_directory_name(void*) { return create_cocoa_directory_open_dialog(""); }
