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

// How far a WAV (WAVEX) or AIFF file's audio goes by its header and its size. `info` is the file's as libsndfile
// opened it.
struct sound_file_extent {
  // Its audio chunk promises at least one frame more than the file holds, as when a copy or a recording has written
  // its header with the final sizes and only part of the audio, or the file was cut: libsndfile reads such a file as
  // far as it goes. A size that a writer to a pipe leaves (0xffffffff, sox's 0x7ffff000) promises nothing: the audio
  // runs to the file's end. A block-coded WAV file (IMA or MS ADPCM, GSM 6.10) that its header promises more of is
  // cut where the bytes it holds end inside a block or a whole block is missing; a header that counts a byte or two
  // more than a file of whole blocks holds loses nothing.
  bool cut_short = false;
  // The most frames it plays: a block-coded file cut inside a block plays its whole blocks alone, since a decoder
  // would make sound of the part block that the file does not hold.
  int64_t frames = INT64_MAX;
};
sound_file_extent sound_file_extent_of(char const* path, SF_INFO const& info);
// The same of a file's image in memory, of which `held` bytes exist.
sound_file_extent sound_image_extent_of(unsigned char const* data, int64_t held, SF_INFO const& info);

// Whether the file's header tells its length. libsndfile gives SF_COUNT_MAX frames to a file whose length it
// cannot tell: an OGG file without its end, or a FLAC file whose header leaves its total at 0 ("unknown", as an
// encoder writing to a pipe leaves it), which is read as far as it decodes.
bool sound_file_length_told(SF_INFO const& info);

// What keeps a sound file libsndfile has opened from playing, as the loader takes an IR file and the render its
// input: one verdict for both.
enum class sound_file_fault {
  none,
  length_unknown,  // a file that seeks, whose length libsndfile cannot tell (an OGG file without its end); a stream
                   // through a pipe tells its length only as it ends, and is read as far as it goes
  no_audio,        // not one whole frame: a header without its audio, a FLAC file cut before its first frame
  undecodable,     // a FLAC file of untold length whose first frame the decoder cannot read: its cause is the
                   // decoder's
  read_error,      // the system failed to read it
};

// The fault a file shows as opened, before anything is read: length_unknown (but of a FLAC file, which decodes to
// its end), or no_audio where its header gives no frame.
sound_file_fault sound_file_opened_fault(SF_INFO const& info);

// The cause of a fault in words, after "Cannot read <path>: "; a read error's is the system's text for
// `system_error` where one is given, else libsndfile's own, and an undecodable file's is libsndfile's own.
std::string sound_file_fault_text(sound_file_fault fault, SNDFILE* handle = nullptr, int system_error = 0);

// A sound file read from where it stands (its start, once opened) block by block, as the loader reads an IR file
// and the render its input. It ends where libsndfile stops giving frames: a decoder that stops short of the
// header's length (a FLAC file cut) has read what the file holds, and one of untold length has read it all. The
// handle stays the caller's.
class sound_file_reader {
 public:
  // `extent`: what the file's header and size tell (sound_file_extent_of). `source`: the descriptor the handle
  // reads through, where open_regular_sound_file opened it.
  sound_file_reader(SNDFILE* handle, SF_INFO const& info, sound_file_extent const& extent,
                    sound_file_descriptor const* source = nullptr);
  // Up to n frames into `interleaved` (room for n frames of the file's channels); fewer once it ends, then 0.
  int64_t read(float* interleaved, int64_t n);
  bool ended() const { return ended_; }
  // Once it has ended: no_audio where it gave no frame, undecodable where (of untold length) the decoder failed at
  // its first, read_error where the system failed it, else none.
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
  int64_t most_;             // the most frames it plays
  bool cut_short_;
  bool ended_ = false;
  sound_file_fault fault_ = sound_file_fault::none;
};
