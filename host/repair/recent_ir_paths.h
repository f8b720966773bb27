// The folders where impulse-response files were last seen: the factory folders and saved browser folders seeded
// at start-up, then the folder of every IR file the user assigns. The lost-file repair looks there first.
// Only the folder part of an entry matters, so a folder enters once, at its first place; entries added after the
// seeding are bounded, the oldest of them giving way, so a long session keeps a list of fixed size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class recent_ir_paths {
 public:
  static constexpr std::size_t assigned_capacity = 128;  // entries kept beyond the seeded ones

  // A start-up entry: kept for the instance's life.
  void seed(std::string const& path);
  // An assigned file: appended unless its folder is listed already.
  void append(std::string const& path);

  std::vector<std::string> const& entries() const { return entries_; }  // seeded first, then in order of arrival
  std::size_t size() const { return entries_.size(); }

 private:
  bool holds_folder_of(std::string const& path) const;

  std::vector<std::string> entries_;  // full paths; the first seeded_ are the seeded ones
  std::size_t seeded_ = 0;            // number of seeded entries at the front
};
