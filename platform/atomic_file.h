// Whole-file writes that never leave a partial file behind: the bytes go to a temporary file in the same folder,
// which is renamed over the target only when every byte is on disk. A failed write leaves the old file, if any,
// exactly as it was.
#pragma once

#include <cstddef>
#include <string>

// Writes `size` bytes to `path`, replacing an existing file; false when any step failed (nothing changed then), with
// errno telling the first failure (ENOSPC for a full disk, EACCES or EROFS for a folder that cannot be written).
// A replaced file keeps its permission bits; a new one is readable by everyone and writable by its owner.
bool write_file_replacing(std::string const& path, void const* data, std::size_t size);
