// Finding impulse-response files whose stored paths no longer exist: the same path on another mounted volume,
// a file of the same name in a folder tree, and the user's list of folders where lost files were found before.
#pragma once

#include <string>
#include <vector>

// Folders whose entries are mounted volumes, most specific first: /media/<user>, /run/media/<user>, /media, /mnt,
// and /Volumes (paths stored on another system keep that form).
std::vector<std::string> volume_roots();

// The lost path moved onto another volume where that names a regular file (following links), else the lost path
// unchanged. A path counts as on a volume when it lies inside <root>/<volume>/ for one of the roots.
std::string check_other_mac_volumes(std::string const& lost_path);
std::string check_other_volumes(std::string const& lost_path, std::vector<std::string> const& roots);

// Depth-first search of the folder tree (files of a folder before its subfolders, names in byte order) for a
// regular file (a link to one counts; a FIFO or a device, which the loader refuses, does not) named like the lost
// path's file, optionally only in a folder named like the lost file's folder. Only that exact name is looked for,
// so a hidden file is found only for a path that named one; hidden and system folders are not entered
// (is_skipped_folder_name).
// Depth 0 examines the folder alone. Symbolic links to folders below the start are not followed and no folder is
// visited twice. Returns the found path or "".
std::string recursive_file_search(std::string lost_path, std::string const& folder, int depth, bool match_parent);

// The user's folders (settings "UserSpecifiedLostLocation0".."49"), most recent first, existing ones only.
std::vector<std::string> extract_all_user_specified_lost_locations();
// Puts the folder first unless the list holds it already; the list keeps at most 50. False when a write failed.
bool add_user_specified_lost_locations(std::string const& folder);
