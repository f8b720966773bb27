// The system's processes as /proc shows them: for tests that follow what a test started, and its children.
#pragma once

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct process_status {
  long pid = 0;
  char state = 0;   // 'R', 'S', 'Z' ...
  long parent = 0;
  long group = 0;   // process group
};

// One process's status, or nothing when it has gone. The name in parentheses may hold anything, so the fields
// are read after its last ')'.
inline std::optional<process_status> read_process_status(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::size_t const name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return std::nullopt;
  process_status s;
  s.pid = pid;
  std::istringstream fields(line.substr(name_end + 2));
  if (!(fields >> s.state >> s.parent >> s.group)) return std::nullopt;
  return s;
}

// Every process there is now.
inline std::vector<process_status> all_processes() {
  std::vector<process_status> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent const* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    if (auto s = read_process_status(std::atol(e->d_name))) found.push_back(*s);
  }
  closedir(proc);
  return found;
}

}  // namespace testing_support
