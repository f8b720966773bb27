#include "platform/lost_files.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include "platform/file_paths.h"
#include "platform/regular_file.h"
#include "platform/typed_settings.h"

namespace {

constexpr int lost_location_slots = 50;

// The names inside a folder (a link given as the folder is followed), in byte order for a fixed search order.
std::vector<std::string> list_folder(std::string const& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string user_name() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  char const* user = std::getenv("USER");
  return user ? user : "";
}

std::string parent_folder_name(std::string const& path) {
  return get_filename_from_path(get_file_path_no_slash(path));
}

std::optional<std::string> lost_location(int n) {
  try {
    return extract_data_from_registry_string("UserSpecifiedLostLocation" + std::to_string(n));
  } catch (std::exception const&) {
    return std::nullopt;
  }
}

bool set_lost_location(int n, std::string const& folder) {
  return set_data_in_registry_string("UserSpecifiedLostLocation" + std::to_string(n), folder);
}

}  // namespace

std::vector<std::string> volume_roots() {
  std::vector<std::string> roots;
  std::string const user = user_name();
  if (!user.empty()) roots = {"/media/" + user, "/run/media/" + user};
  roots.insert(roots.end(), {"/media", "/mnt", "/Volumes"});
  return roots;
}

std::string check_other_mac_volumes(std::string const& lost_path) {
  return check_other_volumes(lost_path, volume_roots());
}

std::string check_other_volumes(std::string const& lost_path, std::vector<std::string> const& roots) {
  // Every mounted volume: each folder entry of each root, except the roots themselves (/media/<user>).
  std::vector<std::string> volumes;
  for (auto const& root : roots) {
    for (auto const& name : list_folder(root)) {
      std::string const volume = root + "/" + name;
      if (is_skipped_folder_name(name) || name == "Volumes" || !check_dir_path(volume.c_str())) continue;
      if (std::find(roots.begin(), roots.end(), volume) != roots.end()) continue;
      if (std::find(volumes.begin(), volumes.end(), volume) == volumes.end()) volumes.push_back(volume);
    }
  }
  if (lost_path.size() < 11) return lost_path;

  // The part after <root>/<volume>, under the most specific root that holds the path ("/Volumes" always counts).
  std::string rest;
  std::size_t best = 0;
  std::vector<std::string> recognised = roots;
  recognised.push_back("/Volumes");
  for (auto const& root : recognised) {
    std::string const prefix = root + "/";
    if (prefix.size() <= best || lost_path.compare(0, prefix.size(), prefix) != 0) continue;
    std::size_t const slash = lost_path.find('/', prefix.size());
    if (slash == std::string::npos) continue;
    best = prefix.size();
    rest = lost_path.substr(slash);
  }
  if (rest.empty()) return lost_path;
  for (auto const& volume : volumes) {
    std::string const candidate = volume + rest;
    if (is_regular_file(candidate)) return candidate;
  }
  return lost_path;
}

folder_tree_walk::folder_tree_walk(std::string folder, int depth) : root_(std::move(folder)), depth_(depth) {}

std::string folder_tree_walk::find(std::string lost_path, bool match_parent) {
  lost_path = swap_backslash_for_forwardslash(std::move(lost_path));
  std::string const target = get_filename_from_path(lost_path);
  // The files seen so far come before any the walk has yet to reach: the first of them that qualifies is the
  // first a search from the top would meet.
  std::size_t looked_at = 0;
  do {
    auto const named = files_.find(target);
    if (named == files_.end()) continue;
    for (; looked_at < named->second.size(); ++looked_at) {
      std::string const& candidate = named->second[looked_at];
      if (!is_regular_file(candidate)) continue;  // gone or replaced since it was listed
      if (!match_parent || parent_folder_name(lost_path) == parent_folder_name(candidate)) return candidate;
    }
  } while (walk_on());
  return "";
}

bool folder_tree_walk::walk_on() {
  if (!started_) {
    started_ = true;
    enter(root_, depth_);
    return true;
  }
  while (!open_.empty()) {
    open_folder& last = open_.back();
    if (last.next < last.subfolders.size()) {
      std::string const folder = last.path + "/" + last.subfolders[last.next++];
      enter(folder, last.depth - 1);  // may add to open_: `last` is not used after this
      return true;
    }
    open_.pop_back();
  }
  return false;
}

void folder_tree_walk::enter(std::string const& folder, int depth) {
  if (folder.size() < 2) return;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (!visited_.insert({st.st_dev, st.st_ino}).second) return;  // reached again through a mount or link

  std::vector<std::string> subfolders;
  for (auto const& name : list_folder(folder)) {
    std::string candidate = folder + "/" + name;
    struct stat own;
    if (lstat(candidate.c_str(), &own) != 0) continue;
    bool const link = S_ISLNK(own.st_mode);
    if (check_dir_path(candidate.c_str())) {
      if (!link && !is_skipped_folder_name(name)) subfolders.push_back(name);  // links to folders are not followed
    } else if (is_regular_file(candidate)) {  // what the loader takes: a FIFO or a device so named is no IR
      files_[name].push_back(std::move(candidate));
    }
  }
  if (depth >= 1 && !subfolders.empty()) open_.push_back({folder, depth, std::move(subfolders)});
}

std::string recursive_file_search(std::string lost_path, std::string const& folder, int depth, bool match_parent) {
  return folder_tree_walk(folder, depth).find(std::move(lost_path), match_parent);
}

std::vector<std::string> extract_all_user_specified_lost_locations() {
  std::vector<std::string> folders;
  for (int n = 0; n < lost_location_slots; ++n) {
    std::optional<std::string> const folder = lost_location(n);
    if (!folder || folder->size() < 2) break;
    if (check_dir_path(folder->c_str())) folders.push_back(*folder);
  }
  return folders;
}

bool add_user_specified_lost_locations(std::string const& folder) {
  for (int n = 0; n < lost_location_slots - 1; ++n)
    if (lost_location(n) == folder) return true;
  bool ok = true;
  for (int n = lost_location_slots - 2; n >= 0; --n) {
    std::optional<std::string> const moved = lost_location(n);
    if (moved && moved->size() >= 3) ok = set_lost_location(n + 1, *moved) && ok;
  }
  return set_lost_location(0, folder) && ok;
}
