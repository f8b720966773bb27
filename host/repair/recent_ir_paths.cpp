/*
 * Keeps one list in two runs that meet at seeded_, the seeded entries in front and the assigned
 * ones behind; both ways in first scan the whole list for the folder.
 */
#include "host/repair/recent_ir_paths.h"

#include <algorithm>

#include "platform/file_paths.h"

bool recent_ir_paths::holds_folder_of(std::string const& path) const {
  std::string const folder = get_file_path(path);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](std::string const& entry) { return get_file_path(entry) == folder; });
}

void recent_ir_paths::seed(std::string const& path) {
  if (holds_folder_of(path)) return;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(seeded_), path);
  ++seeded_;
}

void recent_ir_paths::append(std::string const& path) {
  if (holds_folder_of(path)) return;
  // With 128 assigned entries present, the one at index seeded_ goes before the new one enters.
  if (entries_.size() - seeded_ >= assigned_capacity)
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(seeded_));
  entries_.push_back(path);
}
