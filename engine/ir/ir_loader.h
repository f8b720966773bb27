// Reads one IR slot's files (pair A, pair B, or both for true stereo) into an IrBufferSet at the engine's rate,
// with libsndfile for every format it opens and an in-memory header rewrite for ".wir" files.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ir/ir_buffer_set.h"
#include "engine/ir/sound_file_faults.h"

// The sample rates an IR file may have; the loader resamples any of them to the engine's rate.
inline constexpr int ir_file_lowest_rate = 8000, ir_file_highest_rate = 200000;

// True when the name ends in the lower-case extension (".wav", ".flac"), compared case-insensitively on the
// name's side. A file name that is nothing but the extension matches too, bare (".tir") or at the end of a path
// ("/x/.tir"): it is a hidden file of that kind, which listings leave out (is_hidden_file_name) but which plays
// as that kind when chosen.
bool check_filename_extension(char const* name, char const* extension);

// The in-memory file behind libsndfile's virtual I/O. `length` is what libsndfile is told the file holds;
// reads are served from the bytes actually held, which may be fewer (the statistics keep only the header).
struct virtual_file {
  unsigned char* data = nullptr;     // the image: points into `image`
  int64_t length = 0;                // reported file length, bytes
  int64_t position = 0;              // read position, 0..length
  int64_t held = 0;                  // bytes of `data` that exist
  std::vector<unsigned char> image;  // owns the bytes
};

sf_count_t virtual_file_get_length(void* user_data);
sf_count_t virtual_file_seek(sf_count_t offset, int whence, void* user_data);
sf_count_t virtual_file_read(void* destination, sf_count_t count, void* user_data);
sf_count_t virtual_file_write(void const* source, sf_count_t count, void* user_data);
sf_count_t virtual_file_tell(void* user_data);

// Result codes of the ".wir" functions.
enum : int {
  wir_ok = 0,
  wir_unrecognised = -1,  // not a ".wir" name, or an empty file
  wir_not_parsed = -2,    // libsndfile refused the rewritten image; sf_error(nullptr) tells why
  wir_cannot_open = -3,
  wir_short_read = -4,
  wir_not_regular_file = -5,  // a FIFO, a device or a folder: never opened for reading
};

// Reads a ".wir" file into `file`, rewrites its header as RIFF/WAVE with 32-bit samples and opens it through
// virtual I/O. `file` must outlive `handle`. On any failure nothing stays open and `handle` is null.
int allocate_memory_load_wir_sndfile(char const* path, void* unused, SF_INFO* info, SNDFILE*& handle,
                                     virtual_file* file);

// As above, from the first 44 bytes only, so that the caller can read rate, frames and channels from `info`
// cheaply. The caller closes `handle` before `file` goes.
int populate_wir_sndfile_stats(char const* path, SF_INFO* info, SNDFILE*& handle, virtual_file* file);

// One IR file as the loader holds it open; closes itself.
struct ir_file {
  SNDFILE* handle = nullptr;
  SF_INFO info{};
  sound_file_descriptor source;  // what any other file is read through
  virtual_file image;  // a ".wir" file's rewritten image, read through virtual I/O
  bool wir = false;
  sound_file_extent extent;  // how far its audio goes by its header and its size
  ir_file() = default;
  ir_file(ir_file const&) = delete;
  ir_file& operator=(ir_file const&) = delete;
  ~ir_file();
  bool open() const { return handle != nullptr; }
};

// One pair of channels as read from a file, in blocks: it takes the memory of the frames the file holds, whatever
// its header claims.
struct ir_pair_audio {
  static constexpr int64_t block_frames = 1 << 16;
  std::vector<std::vector<float>> blocks;  // each block_frames of left, then block_frames of right
  int64_t frames = 0;                      // frames held, the last block filled to here
  // Copies the frames held into `left` and `right` (room for `frames` each).
  void copy_into(float* left, float* right) const;
};

// The loader's two steps for one file of pair A, or pair B when `second_pair`; both throw with the loader's
// message ("File loading error (IRx-A), ...") on any failure.
// Opens the file: ".wir" through the header rewrite, anything else through libsndfile, only regular files; notes
// how far a WAV or AIFF file's audio goes by its header and its size (sound_file_extent_of).
void open_ir_file(char const* path, bool second_pair, ir_file& file);
// Reads the first `most` frames of an open mono, stereo or quad file into `pair`; a quad file gives its first two
// channels as pair A, its last two as pair B. Returns the frames read: fewer than the file says where it ends before
// its header says (a FLAC file tells so only as it is read), all it decodes of a FLAC file of untold length; none is
// a file not read now, as one with no audio yet. A FLAC file of untold length whose first frame does not decode is
// refused.
int64_t read_ir_file_into_pair(ir_file& file, int64_t most, ir_pair_audio& pair, bool second_pair);

// How a load ended. A file is refused only for what it is: read, it is nothing the engine can ever play (not a
// sound file, a rate outside the range, too long, a pair of two rates). A file that cannot be read now (not there,
// no permission, a read error, no audio yet as while it is still being written, memory short) is not refused:
// it keeps its place in the program, as a lost file does, and loads once it can be read.
enum class ir_load_result { loaded, refused, not_read };

// Why a set holds only part of what its header says: a copy or a recording under way.
inline constexpr char const* ir_file_cut_short =
    "the file is shorter than its header says, as while it is still being written";

// A sound file that ends before its header says plays what it holds; its message, which says this, names it.
inline constexpr char const* ir_file_holds_less =
    "is shorter than its header says (a copy under way, or a damaged file)";
std::string ir_file_short_text(std::string const& path);

// How the loader's messages begin to say what plays in place of a file that does not play: a caller that plays
// nothing in its place (a render, which stops) leaves that part out.
inline constexpr char const* ir_file_what_plays[] = {" Silence plays in", " The slot plays"};

// Why a file that is there could not be opened now, for the messages: "no permission to read the file", or the
// system's reason; "" when nothing stands in the way any more.
std::string why_file_not_opened(char const* path);

// The loader's message for a file of pair `pair` ("IRx-A") that could not be read now, for `why`: silence plays
// meanwhile (or, `plays_on`, what the slot last loaded from the file) and the program keeps the file.
std::string ir_file_not_read_text(char const* pair, std::string const& why, bool plays_on = false);

// The loader's message for a file that is not there, or has a folder in its place: it says which, what plays
// meanwhile as above, and that the program keeps the file, by which it is looked for.
std::string ir_file_lost_text(std::string const& path, bool plays_on = false);

// A failed load as the loader words it, for its caller to say: the message, which names the files it is about,
// and which of the slot's two files were refused for what they are (those alone give way). A load that plays a
// file shorter than its header says is no failure, but has its message all the same.
struct ir_load_failure {
  std::string text;
  std::string plays_on_text;  // for a file not read now, the message where the slot plays on what it last loaded
  bool refused_a = false, refused_b = false;
};

// Loads path_a into channels 0-1 and path_b into channels 2-3 of a new set at target_rate, each file as far as it
// goes. Every failure is handed back in `failure` for the caller to say, and replaced by one second of silence
// (buffer_frames = 2 * target_rate, frames = target_rate); only a failure to allocate that silence is thrown. With a
// set that is not empty on entry only the lengths are worked out. `owner` is ignored. Only regular files are
// opened: a FIFO or a device is refused without blocking.
ir_load_result load_libsndfile_into_unallocated_memory(char const* path_a, char const* path_b, IrBufferSet& set,
                                                       int target_rate, int& buffer_frames, int& frames,
                                                       int& bit_depth, int& file_rate, void* owner, bool dense,
                                                       float noise_seconds, float noise_level, bool noise_on,
                                                       float noise_amount, float noise_dry, int seed_offset,
                                                       float noise_decay, ir_load_failure& failure);
