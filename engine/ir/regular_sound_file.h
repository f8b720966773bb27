// Sound files the user names, opened for libsndfile without ever blocking. libsndfile opens by name with a
// plain blocking open, so a FIFO named like an IR file would hold the caller until a writer appears, and a
// device would be read for ever: the file is opened here first, kept only when the opened descriptor is a
// regular file, and read by libsndfile through that descriptor.
#pragma once

#include <sndfile.h>

// Error code for a path that names a FIFO, a device, a socket or a folder; libsndfile's own codes are >= 0.
constexpr int sound_file_not_regular = -1;

// The descriptor libsndfile reads an opened file through, and what the system said of those reads. libsndfile
// takes a read that fails inside a header for a fault of the format, and one in the audio for its end: only the
// reads themselves tell a file that cannot be read now from a malformed one.
struct sound_file_descriptor {
  int fd = -1;         // closed with this, after the handle read through it
  int read_error = 0;  // errno of the first read the system failed; 0 while none has
  sound_file_descriptor() = default;
  sound_file_descriptor(sound_file_descriptor const&) = delete;
  sound_file_descriptor& operator=(sound_file_descriptor const&) = delete;
  ~sound_file_descriptor();
};

// A read handle on the regular file `path` names, or null with libsndfile's error code (SF_ERR_SYSTEM when the
// file cannot be opened at all, or a read of it failed: then `source.read_error` tells why) or
// sound_file_not_regular in `error`. `info` is cleared first. `source` must outlive the handle: the caller closes
// the handle with sf_close first.
SNDFILE* open_regular_sound_file(char const* path, SF_INFO& info, int& error, sound_file_descriptor& source);
