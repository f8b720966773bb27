// What a sound file libsndfile has opened holds, by one set of rules for every road that reads one (an IR file
// into a slot, the render's input and impulse): how far it plays, whether it is cut short, and what keeps it from
// playing at all.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

#include "engine/ir/regular_sound_file.h"

// Why a file holds nothing to play yet: a copy or a recording under way.
inline constexpr char const* ir_file_no_audio_yet = "the file holds no audio yet, as while it is still being written";

// Whether a WAV (WAVEX) or AIFF file's audio chunk promises at least one frame more than the file holds, as when a
// copy or a recording has written its header with the final sizes and only part of the audio, or the file was cut:
// libsndfile reads such a file as far as it goes. `info` is the file's as libsndfile opened it. A compressed WAV
// file decodes by blocks: it lacks a frame only where it lacks a whole block.
bool sound_file_cut_short(char const* path, SF_INFO const& info);
// The same of a file's image in memory, of which `held` bytes exist.
bool sound_image_cut_short(unsigned char const* data, int64_t held, SF_INFO const& info);

// What keeps a sound file libsndfile has opened from playing, as the loader takes an IR file and the render its
// input: one verdict for both.
enum class sound_file_fault {
  none,
  length_unknown,  // a file that seeks, whose length libsndfile cannot tell (an OGG file without its end); a stream
                   // through a pipe tells its length only as it ends, and is read as far as it goes
  no_audio,        // not one whole frame: a header without its audio, a FLAC file cut before its first frame
  read_error,      // the system failed to read it
};

// The fault a file shows as opened, before anything is read: length_unknown, or no_audio where its header gives
// no frame.
sound_file_fault sound_file_opened_fault(SF_INFO const& info);

// The cause of a fault in words, after "Cannot read <path>: "; a read error's is the system's text for
// `system_error` where one is given, else libsndfile's own.
std::string sound_file_fault_text(sound_file_fault fault, SNDFILE* handle = nullptr, int system_error = 0);

// A sound file read from where it stands (its start, once opened) block by block, as the loader reads an IR file
// and the render its input. It ends where libsndfile stops giving frames: a decoder that stops short of the
// header's length (a FLAC file cut) has read what the file holds. The handle stays the caller's.
class sound_file_reader {
 public:
  // `header_cut_short`: what the file's header tells (sound_file_cut_short). `source`: the descriptor the handle
  // reads through, where open_regular_sound_file opened it.
  sound_file_reader(SNDFILE* handle, SF_INFO const& info, bool header_cut_short,
                    sound_file_descriptor const* source = nullptr);
  // Up to n frames into `interleaved` (room for n frames of the file's channels); fewer once it ends, then 0.
  int64_t read(float* interleaved, int64_t n);
  bool ended() const { return ended_; }
  // Once it has ended: no_audio where it gave no frame, read_error where the system failed it, else none.
  sound_file_fault fault() const { return fault_; }
  // The fault in words (sound_file_fault_text).
  std::string fault_text() const;
  // It holds fewer frames than its header promises: its header tells so, or (a file that seeks) its end.
  bool cut_short() const { return cut_short_; }

 private:
  SNDFILE* handle_;
  SF_INFO info_;
  sound_file_descriptor const* source_;
  int64_t frames_read_ = 0;  // from where it stood
  bool cut_short_;
  bool ended_ = false;
  sound_file_fault fault_ = sound_file_fault::none;
};
