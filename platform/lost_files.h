// Finding impulse-response files whose stored paths no longer exist: the same path on another mounted volume,
// a file of the same name in a folder tree, and the user's list of folders where lost files were found before.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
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

// The search of recursive_file_search over one folder tree, for any number of lost paths: the tree is walked
// once, in the search's order and only as far as the lost paths so far needed, each folder listed once; a name is
// then looked up among the files the walk has met. A whole bank's lost paths cost one walk instead of one each.
class folder_tree_walk {
 public:
  folder_tree_walk(std::string folder, int depth);
  // What recursive_file_search(lost_path, folder, depth, match_parent) finds.
  std::string find(std::string lost_path, bool match_parent);

 private:
  struct open_folder {
    std::string path;                     // the folder, without a final "/"
    int depth;                            // levels still to descend below it
    std::vector<std::string> subfolders;  // in byte order
    std::size_t next = 0;                 // the first subfolder not yet walked
  };
  bool walk_on();  // lists the next folder of the walk; false when the walk is over
  void enter(std::string const& folder, int depth);

  std::string root_;                                  // the folder searched
  int depth_;                                         // levels below it that are searched
  bool started_ = false;                              // the root has been entered
  std::set<std::pair<dev_t, ino_t>> visited_;         // folders entered, however reached
  std::vector<open_folder> open_;                     // folders whose subfolders are not all walked, innermost last
  std::unordered_map<std::string, std::vector<std::string>> files_;  // regular files met, by name, in walk order
};

// The user's folders (settings "UserSpecifiedLostLocation0".."49"), most recent first, existing ones only.
std::vector<std::string> extract_all_user_specified_lost_locations();
// Puts the folder first unless the list holds it already; the list keeps at most 50. False when a write failed.
bool add_user_specified_lost_locations(std::string const& folder);
