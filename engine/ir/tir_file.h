// Stacked ".tir" files: a family of true-stereo IRs for the blended convolver, as head blocks (early parts)
// followed by tail blocks (late parts), one channel per block and four channels per group.
//
// The reader validates the whole header against the file before it allocates anything, reads the blocks into a
// fresh set sized for the later rate conversion and pre-delay, and either hands back a complete set or rejects
// the file with nothing left allocated or open. A set costs what its blocks hold: a length the header gives to no
// block sizes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kits/dsp/memory.h"

// Whether a path names a stacked set: a file name ending in ".tir" in any letter case (check_filename_extension;
// a set saved as ".tir" is one, hidden). Every road that decides how a file plays (the loader, the topology
// switch, the render program, the editor's listings and drop) asks this.
bool is_stacked_ir_file(char const* path);
inline bool is_stacked_ir_file(std::string const& path) { return is_stacked_ir_file(path.c_str()); }

constexpr int tir_header_bytes = 2048;
constexpr int32_t tir_magic = 0x54495278;  // "TIRx" as a little-endian integer: bytes 'x' 'R' 'I' 'T'
constexpr int32_t tir_version = 2;
// Block rates the IR loader accepts for any file.
constexpr int32_t tir_min_rate = 8000;
constexpr int32_t tir_max_rate = 200000;
// Longest block (about 22 s at 48 kHz) and longest channel of the set after the rate conversion room.
constexpr int32_t tir_max_block_frames = 1 << 20;
constexpr int64_t tir_max_set_frames = 1 << 23;
// A level of exactly this many dB silences its blocks.
constexpr float tir_silent_level_db = -20.0f;

struct tir_header {
  int32_t sample_rate = 0;   // Hz
  int32_t head_count = 0;    // nA
  int32_t tail_count = 0;    // nB
  int32_t head_length = 0;   // lenA, frames
  int32_t tail_length = 0;   // lenB, frames
  float head_level_db = 0.0f;
  float tail_level_db = 0.0f;
  float overall_level_db = 0.0f;
};

enum class tir_result {
  ok,
  missing_or_small,  // no file, or under 2048 bytes that begin as a set's header does (a set being written)
  cannot_open,
  not_regular_file,  // a FIFO, a device or a folder: never opened for reading
  bad_magic,
  bad_version,
  bad_layout,        // negative count or length, longer than the header says, lenA > lenB, block or set too long,
                     // level not finite
  bad_rate,          // block rate outside the loader's range
  bad_request,       // no blended convolver to feed (channel count not a positive multiple of 4) or a bad ratio
  no_memory,
  short_read,        // shorter than the header says: a set still being written
  read_error,
  bad_sample,        // a sample that is not a finite number
  no_audio,          // whole, and no block of one sample or more: nothing to play
};

// What a result means, for messages ("" for ok).
char const* tir_result_text(tir_result result);

// Reads and checks the 2048-byte header against the file's size in bytes. Never reads past `bytes`. `header` is
// written for ok and for bad_rate (so that the rate can be named), and left as it was otherwise.
tir_result parse_tir_header(unsigned char const (&bytes)[tir_header_bytes], int64_t file_size, tir_header& header);

// What the engine asks of the reader: the blended convolver's channel count and the slot's rate settings.
struct stacked_ir_request {
  int channels = 36;                   // C: the set holds C + 4 channels
  int sample_rate = 48000;             // engine rate
  float user_resample_factor = 0.5f;   // the slot's length control; 0.5 keeps the length
  float head_weight = 1.0f;            // from the head/tail mix
  float tail_weight = 1.0f;
  bool permit_mod = false;             // the slot's head permit-mod control is exactly 1.0
};

// The blended IR set as read: channels 0-3 group 0 (fixed), channels 4k..4k+3 group k.
class stacked_ir_set {
 public:
  stacked_ir_set() = default;
  stacked_ir_set(stacked_ir_set const&) = delete;
  stacked_ir_set& operator=(stacked_ir_set const&) = delete;
  stacked_ir_set(stacked_ir_set&&) = default;
  stacked_ir_set& operator=(stacked_ir_set&&) = default;

  // Zeroed channels of buffer_frames samples; false (and empty) when memory is short.
  bool allocate(int channels, int buffer_frames);
  void release();
  float** channels() { return pointers_.data(); }
  int channel_count() const { return static_cast<int>(pointers_.size()); }

  int buffer_frames = 0;       // B
  int frames = 0;              // L0: the longest block the file holds (lenA, lenB of a group with blocks)
  float file_rate = 0.0f;      // Rf
  float ratio = 1.0f;          // (engine rate / Rf) x (length control + 0.5)
  float overall_gain = 1.0f;   // Ho
  bool heads_into_tails = false;

 private:
  std::vector<dspkit::aligned_float_buffer> buffers_;
  std::vector<float*> pointers_;
};

// Reads the file at `path` into `set` (emptied first). On any result but ok the set is empty and the file closed.
tir_result read_stacked_ir_file(char const* path, stacked_ir_request const& request, stacked_ir_set& set);
