// IR file names: the left/right partner of a true-stereo half, the suffix tests that group files into pairs and
// centre files, and the name order of every folder listing in the editor. Only the partner lookup looks at the
// disk. A name's stem is the file name up to and including its last "."; a name without "." has none and fails
// every test.
#pragma once

#include <string>

// Full path of the existing left/right partner of `path` ("Hall L.wav" <-> "Hall R.wav", "Left"/"Right" in
// three letter cases), or "" when there is none or it is not a regular file (the files list_ir_folder lists).
std::string check_for_file_pair_file(std::string const& path);
bool check_for_file_this_is_left_file(std::string const& path);
bool check_for_file_this_is_right_file(std::string const& path);
bool check_for_file_this_is_centre_file(std::string const& path);

// Name order: byte by byte as signed characters with A-Z taken as a-z, a text before its own extensions. Names
// that differ only in letter case are ordered by their bytes, so the order is total and every sort of a folder
// gives the same sequence.
bool stringCompare(std::string const& a, std::string const& b);

// True for a name or path of one of the IR kinds: ".wav", ".aif", ".sd2", ".wir", ".flac", ".aiff", ".sdir" and a
// stacked ".tir" set, in any letter case, a hidden name such as ".tir" included (a name and a path ending in that
// name get one answer). The drop target takes these; folder listings take them unless hidden (list_ir_folder).
bool is_ir_file_name(std::string const& path);
