/*
 * Everything here is worked out from the text of a path, with no state kept between calls. One
 * split into folder, stem and extension serves both the partner lookup and the suffix tests, which
 * differ only in the tables they walk. The stem keeps its final dot, so a table entry such as "L."
 * can match only at the very end of the name.
 */
#include "editor/display/files/ir_file_names.h"

#include <algorithm>
#include <array>

#include "engine/ir/ir_loader.h"
#include "engine/ir/tir_file.h"
#include "platform/file_paths.h"
#include "platform/regular_file.h"

namespace {

struct name_parts {
  std::string folder;     // up to and including the last "/"
  std::string stem;       // file name up to and including its last "."; "" when it has none
  std::string extension;  // after that "."
};

name_parts split(std::string const& path) {
  name_parts p;
  std::size_t const slash = path.rfind('/');
  std::size_t const start = slash == std::string::npos ? 0 : slash + 1;
  p.folder = path.substr(0, start);
  // A dot in a folder name does not count: in "/irs.v2/Hall" the last dot lies before `start`, so
  // stem and extension stay empty.
  std::size_t const dot = path.rfind('.');
  if (dot != std::string::npos && dot >= start) {
    p.stem = path.substr(start, dot + 1 - start);
    p.extension = path.substr(dot + 1);
  }
  return p;
}

bool ends_with(std::string const& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// `min_stem` counts the dot and asks for at least one character before the ending: "L.wav" has the
// stem "L." of 2 characters and gets no partner.
struct partner_rule {
  std::size_t min_stem;
  std::string_view ends;
  std::string_view becomes;
};

// Tried in order; the first match wins. Only these letter cases count.
constexpr std::array<partner_rule, 10> partner_rules{{
    {3, "L.", "R."}, {3, "l.", "r."}, {3, "R.", "L."}, {3, "r.", "l."},
    {6, "Left.", "Right."}, {6, "left.", "right."}, {6, "LEFT.", "RIGHT."},
    {7, "Right.", "Left."}, {7, "right.", "left."}, {7, "RIGHT.", "LEFT."},
}};

struct suffix_test {
  std::array<std::string_view, 2> short_forms;  // with a stem of at least 4 characters
  std::size_t long_min;
  std::array<std::string_view, 6> long_forms;   // "" entries unused
};

constexpr suffix_test left_test{{"l.", "L."}, 6, {"left.", "Left.", "LEFT."}};
constexpr suffix_test right_test{{"r.", "R."}, 7, {"right.", "Right.", "RIGHT."}};
constexpr suffix_test centre_test{
    {"c.", "C."}, 8, {"centre.", "Centre.", "center.", "Center.", "CENTRE.", "CENTER."}};

bool passes(std::string const& path, suffix_test const& test) {
  std::string const stem = split(path).stem;
  if (stem.size() < 4) return false;
  for (std::string_view s : test.short_forms)
    if (ends_with(stem, s)) return true;
  if (stem.size() < test.long_min) return false;
  // Every text ends with "", so the unused entries must be skipped or any long enough stem would
  // pass.
  for (std::string_view s : test.long_forms)
    if (!s.empty() && ends_with(stem, s)) return true;
  return false;
}

int folded(char c) {
  // The cast gives bytes from 0x80 up a negative value whether or not plain char is signed, so
  // accented UTF-8 letters sort before ASCII on every platform.
  int const v = static_cast<signed char>(c);
  return v >= 'A' && v <= 'Z' ? v + ('a' - 'A') : v;
}

}  // namespace

std::string check_for_file_pair_file(std::string const& path) {
  if (path.empty()) return "";
  name_parts const p = split(path);
  for (partner_rule const& r : partner_rules) {
    if (p.stem.size() < r.min_stem || !ends_with(p.stem, r.ends)) continue;
    // "/irs/Hall Left.wav" has the stem "Hall Left."; its last 5 characters go and "Right." is
    // added, giving "/irs/Hall Right.wav".
    std::string const partner =
        p.folder + p.stem.substr(0, p.stem.size() - r.ends.size()) + std::string(r.becomes) + p.extension;
    return is_regular_file(partner) ? partner : "";  // as the listing: a FIFO so named is no partner to load
  }
  return "";
}

bool check_for_file_this_is_left_file(std::string const& path) { return passes(path, left_test); }
bool check_for_file_this_is_right_file(std::string const& path) { return passes(path, right_test); }
bool check_for_file_this_is_centre_file(std::string const& path) { return passes(path, centre_test); }

bool stringCompare(std::string const& a, std::string const& b) {
  std::size_t const n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int const x = folded(a[i]), y = folded(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // "Hall" comes before "hall", and two identical names give false, as std::sort requires of its
  // comparison.
  return a < b;  // equal but for letter case: byte order decides
}

bool is_ir_file_name(std::string const& path) {
  static constexpr std::array<char const*, 7> kinds{".wav", ".aif", ".sd2", ".wir", ".flac", ".aiff", ".sdir"};
  if (is_stacked_ir_file(path)) return true;
  return std::any_of(kinds.begin(), kinds.end(),
                     [&](char const* kind) { return check_filename_extension(path.c_str(), kind); });
}
