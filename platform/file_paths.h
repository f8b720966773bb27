// Small path and file-name helpers: existence tests, splitting, the browser's text filter and display cropping.
// Paths are byte strings in POSIX form; a few helpers also take the backslash of Windows paths as a separator.
// None reports an error: each case has a defined result ("", "/" or false).
#pragma once

#include <string>
#include <vector>

// An existing folder (only the directory bit of the mode is tested; links are followed).
bool check_dir_path(char const* path);
// Something existing that is not a folder by the same test.
bool check_file_path(char const* path);

// Splits at every delimiter character, keeping empty parts (k delimiters give k + 1 parts; "" gives none).
std::vector<std::string> Tokenize(std::string const& text, std::string const& delimiters);
// Case-insensitive: every "*"-separated part of the filter occurs in the name.
bool check_text_filter(std::string name, std::string filter);

// The file name of `path` (all of it without a "/") starts with ".": a hidden file, such as the "._" files other
// systems leave beside copied ones. Folder listings leave these out; a path chosen explicitly is taken as it is.
bool is_hidden_file_name(std::string const& path);
// Folder names that listings neither show nor enter: hidden ones, and the system and recycle-bin folders of
// other systems ("$RECYCLE.BIN", "RECYCLER", "System Volume Information").
bool is_skipped_folder_name(std::string const& name);

std::string swap_backslash_for_forwardslash(std::string text);
// The folder holding the last component, without trailing "/"; "/" at the top or with no "/".
std::string directory_above(std::string const& path);
// First 3 characters, "...", last (maximum - 3); "" for names under 6 characters.
std::string crop_file_name(std::string const& name, int maximum);
// Up to and including the last "/" (else the last backslash).
std::string get_file_path(std::string const& path);
// Up to, not including, the last "/".
std::string get_file_path_no_slash(std::string const& path);
std::string get_filename_from_path_mac(std::string const& path);
// After the last "/", else after the last backslash; "" for a bare name.
std::string get_filename_from_path(std::string const& path);
// The file name cut before its last "."; "" when it has none or only a leading one.
std::string get_filename_from_path_no_ext(std::string const& path);
// As above, without one trailing "L" or "R" on names of 4 or more characters.
std::string get_filename_from_path_no_ext_lr_tidy(std::string const& path);
// After the last "." of the whole path.
std::string get_filename_extension(std::string const& path);
