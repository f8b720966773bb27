// Opening files the user names. A path may name a FIFO, a device or a socket as easily as a file; opening one of
// those for reading blocks until a writer appears, or reads for ever. Files are therefore opened without blocking
// and kept only when the opened descriptor is a regular file, so a swap of the name between a check and the open
// cannot slip through.
#pragma once

#include <cstdio>
#include <string>

// A read-only descriptor for `path`, or -1 with a short reason in `why` ("it is a folder", "not a regular file", or
// the system's text). The descriptor is blocking again once it is known to be a regular file; the caller closes it.
int open_regular_file(std::string const& path, std::string* why = nullptr);

// Why `path` cannot be read, in the words open_regular_file gives, or "" when it looks readable. With
// `special_files` a FIFO or a device counts as readable. Only looks (stat, access) and never opens: a FIFO's
// writer is neither let through nor kept waiting.
std::string why_unreadable(std::string const& path, bool special_files);

// The same as a stdio stream opened "rb"; null with a reason when the path is not a readable regular file.
std::FILE* fopen_regular_file(std::string const& path, std::string* why = nullptr);

// True when `path` names a regular file now (following links); never opens it.
bool is_regular_file(std::string const& path);
