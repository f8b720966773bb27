// Sound files the user names, opened for libsndfile without ever blocking. libsndfile opens by name with a
// plain blocking open, so a FIFO named like an IR file would hold the caller until a writer appears, and a
// device would be read for ever: the file is opened here first, kept only when the opened descriptor is a
// regular file, and handed to libsndfile as that descriptor.
#pragma once

#include <sndfile.h>

// Error code for a path that names a FIFO, a device, a socket or a folder; libsndfile's own codes are >= 0.
constexpr int sound_file_not_regular = -1;

// A read handle on the regular file `path` names, or null with libsndfile's error code (SF_ERR_SYSTEM when the
// file cannot be opened at all) or sound_file_not_regular in `error`. `info` is cleared first. The caller
// closes the handle with sf_close.
SNDFILE* open_regular_sound_file(char const* path, SF_INFO& info, int& error);
