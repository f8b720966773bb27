// Whole-file writes that never leave a partial file behind: the bytes go to a temporary file in the same folder,
// which is renamed over the target only when every byte is on disk. A failed write leaves the old file, if any,
// exactly as it was.
//
// Only a regular file is ever replaced. A symbolic link stays a link: the write goes through it to the file at
// the end of its chain of links, as an editor saving a file behind a link does. Anything else at the name (a
// folder, a FIFO, a device, a socket, a link to one of those or a link that leads nowhere) is refused, never
// deleted and never written into. So is a link that another user may have planted: one in a folder anyone may
// write to with the sticky bit set (/tmp) that belongs neither to the user nor to the folder's owner, which the
// system itself refuses to follow (fs.protected_symlinks).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// What replacement_target() makes of a chain of links that ends at a name where nothing is.
enum class dangling_links {
  refuse,  // the link leads to no file
  follow,  // the name at the end of the chain is where a new file goes
};

// Where a whole-file replacement of `path` must go: `path` itself when it names a regular file or nothing yet,
// the regular file a link at `path` leads to (folders of relative links taken from the link's own folder). ""
// when the name is refused; `why` then says why ("not a regular file", "the link leads to no file", a sentence
// naming a link another user may have planted, or the system's text) and errno tells the failure (EISDIR for a
// folder, EINVAL for another kind of file, EACCES for such a link).
std::string replacement_target(std::string const& path, std::string* why = nullptr,
                               dangling_links dangling = dangling_links::refuse);

// Writes `size` bytes to replacement_target(path), replacing an existing file; false when any step failed
// (nothing changed then), with errno telling the first failure (ENOSPC for a full disk, EACCES or EROFS for a
// folder that cannot be written) and `why` (may be null) its text.
// A replaced file keeps its permission bits and its POSIX access ACL exactly (one without an ACL gains none from
// the folder's default ACL); a new one gets what the umask (or the folder's default ACL) leaves of 0666, as other
// programs' new files do.
bool write_file_replacing(std::string const& path, void const* data, std::size_t size, std::string* why = nullptr);

// Gives the open file `fd`, which is to replace the regular file `replaced` of mode `mode`, that file's permission
// bits and POSIX access ACL exactly: none when it has none, whatever ACL the folder's default gave the new file.
// Called once every byte is written, since a write by anyone but root clears the set-user-ID and set-group-ID bits.
// false (errno set) when the ACL cannot be read or copied: the file must not replace it then.
bool take_permissions_of(std::string const& replaced, int fd, mode_t mode);
