// The IR file browser's folder model: one folder listed as its sub-folders then its IR files, each file with its
// sample rate, bit depth, length and channel count; fifteen lines seen at a scroll offset; four load radios per
// file line that put the file into IR1-A, IR1-B, IR2-A or IR2-B. Everything here is independent of the controls
// that show it; the editor view draws from it. GUI thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editor/display/files/editor_link.h"

inline constexpr int browser_lines = 15;
inline constexpr int browser_slots = 4;
inline constexpr char browser_filter_placeholder[] = "File Filter Text";

// The details of one line; "---" where they cannot be read or do not apply (folders).
struct browser_file_details {
  std::string khz = "---", bits = "---", seconds = "---", channels = "---";
};

// The eight lists of the browser: entries 0..F-1 the folders, F..F+N-1 the files, each list F+N long but the
// two name lists.
struct browser_listing {
  std::vector<std::string> folder_names;
  std::vector<std::string> file_names;
  std::vector<std::string> line_names;
  std::vector<std::string> line_paths;
  std::vector<std::string> line_khz;
  std::vector<std::string> line_bits;
  std::vector<std::string> line_seconds;
  std::vector<std::string> line_channels;

  int entries() const { return static_cast<int>(line_names.size()); }
  int folders() const { return static_cast<int>(folder_names.size()); }
};

// Lists `folder` (no trailing "/"); the filter is "*"-separated words that file names must all hold, the
// placeholder counting as none. A folder under 2 characters, missing or unreadable lists nothing.
browser_listing populate_filenames_vector_from_current_path(std::string const& folder, std::string const& filter);
// Details of one IR file by its extension: the ".tir" header, the ".wir" header, or libsndfile's header for the
// other kinds.
browser_file_details read_ir_file_details(std::string const& path);

// Scrolling over E entries: the offset never leaves 0..max(E - 15, 0).
int browser_max_offset(int entries);
int bound_browser_offset(int offset, int entries);
int browser_offset_from_slider(float value, int entries);
float browser_slider_from_offset(int offset, int entries);
int browser_scroll_up(int offset);
int browser_scroll_down(int offset, int entries);

// What line L shows at an offset, with the radios of the current program's four paths on.
struct browser_line {
  enum class kind { empty, folder, file } kind = kind::empty;
  std::string name, khz, bits, seconds, channels;
  float icon = 0.0f;                          // frame: 0.0 folder, 0.5 file
  std::array<bool, browser_slots> radio_on{};  // file lines only
};
std::array<browser_line, browser_lines> browser_line_views(browser_listing const& listing, int offset,
                                                           VST_Plugin_Program const& program);

// The browser's folder changes: the folder above ("/" becomes the local drives folder) and the folder of the
// mounted volumes (the first existing of the platform's volume roots, else "/").
std::string browser_folder_above(std::string const& folder);
std::string browser_local_drives_folder();
// Folder of a slot path without its file name and trailing "/"; "" for an empty path.
std::string browser_folder_of(std::string const& path);

// A click on load radio n = 4 L + S, after the radio toggled itself to `radio_on`: loads or unloads the line's
// file in slot half S. Returns the radio's state afterwards (a B radio of an inactive B half, a vanished file
// and a path too long for a preset switch it back off).
bool browser_radio_clicked(editor_link& link, browser_listing const& listing, int offset, int n, bool radio_on,
                           bool auto_pair);
// The radio a click on a file line presses for the display mode (IR1 views: slot 0, IR2 views: slot 2), or -1.
int browser_line_click_radio(browser_listing const& listing, int offset, int line, int display_mode);

// The menu entry texts of the saved locations (854 load, 855 save, 856 delete) and the lost-file search
// locations (858, 859), from the settings.
struct browser_menu_texts {
  std::array<std::string, 10> load, save, remove, search, search_remove;
};
// `save` starts from the texts the menu held, which a setting that cannot be read leaves as they were.
browser_menu_texts browser_update_favouries_menus(std::array<std::string, 10> const& save_before);
