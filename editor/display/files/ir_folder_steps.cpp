/*
 * A button press becomes one or two path blocks here: the half's current path is read, its
 * neighbour is looked up in the folder, and the result is sent. Single steps move by one file,
 * while paired steps chain several lookups, each with its own listing, before anything is sent. In
 * a paired step B is written only after A's path was accepted, so a refused A leaves both halves
 * alone.
 */
#include "editor/display/files/ir_folder_steps.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "editor/display/files/ir_file_names.h"
#include "platform/file_paths.h"
#include "platform/regular_file.h"

std::vector<std::string> list_ir_folder(std::string const& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return names;
  // Entries come without their folder; without this prefix the file check would look in the
  // working directory.
  std::string const prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (dirent const* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (is_hidden_file_name(name) || !is_ir_file_name(name) || !is_regular_file(prefix + name)) continue;
    names.push_back(std::move(name));  // a folder holds each name once
  }
  std::sort(names.begin(), names.end(), stringCompare);
  return names;
}

// For a listed file `after` is one past `at`; for a hidden one both mark the place where it would
// be inserted. With "A.wav" and "C.wav" listed, "._B.wav" sorts first, so next gives "A.wav" and
// previous gives "".
std::string get_next_prev_file(std::string const& path, bool next) {
  if (path.empty()) return "";
  std::size_t const slash = path.rfind('/');
  std::string const folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string const name = path.substr(folder.size());
  std::vector<std::string> const names = list_ir_folder(folder);
  // [at, after): the file's place in the listing; empty for a hidden file, which is never listed.
  auto at = std::find(names.begin(), names.end(), name);
  auto after = at;
  if (at != names.end())
    ++after;
  else if (is_hidden_file_name(name))
    at = after = std::upper_bound(names.begin(), names.end(), name, stringCompare);
  else
    return "";
  if (next) return after == names.end() ? "" : folder + *after;
  return at == names.begin() ? "" : folder + *(at - 1);
}

bool ir_pairing_applies(editor_link& link, int slot, bool auto_pair) {
  return auto_pair && ir_b_active(link.get_parameter(ir_topology_index(slot)));
}

namespace {

void paired_next(editor_link& link, int a_half) {
  std::string const a = read_slot_path(link, a_half);
  // A's partner is the file after it, but a hidden A's partner is hidden too and not listed.
  int steps = check_for_file_pair_file(a).empty() || is_hidden_file_name(a) ? 1 : 2;
  std::string target = get_next_prev_file(a, true);
  if (check_for_file_this_is_centre_file(target)) steps = 3;
  // `target` is already one step on, so the count starts at 1. From "Hall L" with "Hall R", "Room
  // L" and "Room R" after it, one more step reaches "Room L". Running off the end leaves `target`
  // empty and both halves unchanged.
  for (int s = 1; s < steps && !target.empty(); ++s) target = get_next_prev_file(target, true);
  if (target.empty()) return;
  // Without a partner the empty path goes to B and unloads it, so the old B does not stay beside a
  // new A.
  if (send_slot_path(link, a_half, target)) send_slot_path(link, a_half + 1, check_for_file_pair_file(target));
}

void paired_previous(editor_link& link, int a_half) {
  std::string const a = read_slot_path(link, a_half);
  std::string const p1 = get_next_prev_file(a, false);
  if (p1.empty()) return;
  // An empty path has no neighbour and fails every suffix test, so p2 and p3 need no checks at the
  // start of the folder.
  std::string const p2 = get_next_prev_file(p1, false);
  std::string const p3 = get_next_prev_file(p2, false);
  std::string new_a = p1, new_b;
  bool const right = check_for_file_this_is_right_file(p1);
  if (right && check_for_file_this_is_centre_file(p2) && check_for_file_this_is_centre_file(p3)) {
    new_a = p3;
    new_b = p1;
  }
  // From "Room L", p1 is "Hall R" and p2 "Hall L", so they become B and A. When neither case
  // applies, p1 goes into A alone and B is unloaded.
  if (right && check_for_file_this_is_left_file(p2)) {
    new_a = p2;
    new_b = p1;
  }
  if (send_slot_path(link, a_half, new_a)) send_slot_path(link, a_half + 1, new_b);
}

}  // namespace

void step_ir_slot_half(editor_link& link, int half, bool next, bool auto_pair) {
  bool const a_half = half == ir1_a || half == ir2_a;
  if (a_half && ir_pairing_applies(link, half == ir1_a ? 1 : 2, auto_pair)) {
    next ? paired_next(link, half) : paired_previous(link, half);
    return;
  }
  std::string const neighbour = get_next_prev_file(read_slot_path(link, half), next);
  // Sending the empty result found at the end of a folder would unload the half.
  if (!neighbour.empty()) send_slot_path(link, half, neighbour);
}
