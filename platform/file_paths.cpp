/*
 * Splits, filters and shortens path strings without keeping any state; only the two existence
 * tests touch the file system. The file-name functions are layered, each working on the result of
 * a simpler one, so a "" from the lowest layer passes up through the rest.
 */
#include "platform/file_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

namespace {

// Only the directory bit counts, so block devices and sockets (whose type codes contain it) read as folders.
int directory_bit(char const* path) {
  struct stat st;
  // The third result, -1, keeps a null or missing path from counting as a file: both tests below
  // are then false.
  if (!path || access(path, F_OK) != 0 || stat(path, &st) != 0) return -1;
  return (st.st_mode & 040000) ? 1 : 0;
}

std::string lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool check_dir_path(char const* path) { return directory_bit(path) == 1; }

bool check_file_path(char const* path) { return directory_bit(path) == 0; }

std::vector<std::string> Tokenize(std::string const& text, std::string const& delimiters) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t const at = text.find_first_of(delimiters, start);
    // When no delimiter is left, the count is huge and substr stops at the end of the text. "a**b"
    // split at "*" gives "a", "" and "b"; "a*" gives "a" and "".
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool check_text_filter(std::string name, std::string filter) {
  name = lower(std::move(name));
  // Each part is searched from the start of the name, so order does not matter: "b*a" accepts
  // "ab.wav". Empty parts match everywhere, so "*" accepts any name.
  for (auto const& part : Tokenize(lower(std::move(filter)), "*"))
    if (name.find(part) == std::string::npos) return false;
  return true;
}

bool is_hidden_file_name(std::string const& path) {
  std::size_t const slash = path.rfind('/');
  std::size_t const start = slash == std::string::npos ? 0 : slash + 1;
  return start < path.size() && path[start] == '.';
}

bool is_skipped_folder_name(std::string const& name) {
  // The empty test must come before name[0] and makes an empty name a skipped one. 8 and 25 are
  // the lengths of the two literals, so longer names that begin with them are skipped too.
  return name.empty() || is_hidden_file_name(name) || name[0] == '$' || name.compare(0, 8, "RECYCLER") == 0 ||
         name.compare(0, 25, "System Volume Information") == 0;
}

std::string swap_backslash_for_forwardslash(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::string directory_above(std::string const& path) {
  std::size_t const i = path.rfind('/');
  // "/a/b" has its last slash at 2 and gives "/a"; "/a" has it at 0, where cutting would leave "".
  if (i == std::string::npos || i < 2) return "/";
  return path.substr(0, i);
}

std::string crop_file_name(std::string const& name, int maximum) {
  if (name.size() < 6) return "";
  // The sign is tested before the cast, which would turn a negative maximum into a huge one.
  if (maximum >= 0 && name.size() <= static_cast<std::size_t>(maximum)) return name;
  // A maximum below 3 keeps no tail rather than asking for a negative length.
  std::size_t const tail = maximum > 3 ? static_cast<std::size_t>(maximum - 3) : 0;
  // The name is longer than the maximum here, so the subtraction cannot wrap. "abcdefghijkl" with
  // maximum 8 gives "abc...hijkl".
  return name.substr(0, 3) + "..." + name.substr(name.size() - tail);
}

std::string get_file_path(std::string const& path) {
  std::size_t i = path.rfind('/');
  if (i == std::string::npos) i = path.rfind('\\');
  return i == std::string::npos ? "" : path.substr(0, i + 1);
}

std::string get_file_path_no_slash(std::string const& path) {
  std::size_t const i = path.rfind('/');
  return i == std::string::npos ? "" : path.substr(0, i);
}

std::string get_filename_from_path_mac(std::string const& path) {
  std::size_t const i = path.rfind('/');
  return i == std::string::npos ? "" : path.substr(i + 1);
}

std::string get_filename_from_path(std::string const& path) {
  std::string name = get_filename_from_path_mac(path);
  if (!name.empty()) return name;
  std::size_t const i = path.rfind('\\');
  return i == std::string::npos ? "" : path.substr(i + 1);
}

std::string get_filename_from_path_no_ext(std::string const& path) {
  std::string const name = get_filename_from_path(path);
  std::size_t const dot = name.rfind('.');
  // A bare "a.wav" also ends here, because get_filename_from_path gives "" without a separator.
  // "/x/a.b.wav" gives "a.b".
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(0, dot);
}

std::string get_filename_from_path_no_ext_lr_tidy(std::string const& path) {
  std::string name = get_filename_from_path_no_ext(path);
  // The length is counted without the extension: "/ir/HallL.wav" gives "Hall", while "/ir/HaL.wav"
  // keeps "HaL".
  if (name.size() >= 4 && (name.back() == 'L' || name.back() == 'R')) name.pop_back();
  return name;
}

std::string get_filename_extension(std::string const& path) {
  // A folder's dot counts when the file name has none: "/a.b/c" gives "b/c".
  std::size_t const dot = path.rfind('.');
  return dot == std::string::npos ? "" : path.substr(dot + 1);
}
