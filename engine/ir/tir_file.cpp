#include "engine/ir/tir_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "engine/ir/ir_loader.h"
#include "engine/program/display_levels.h"
#include "kits/dsp/vector.h"
#include "platform/regular_file.h"

static_assert(std::endian::native == std::endian::little, "TIR blocks are read straight into float buffers");

bool is_stacked_ir_file(char const* path) { return check_filename_extension(path, ".tir"); }

namespace {

int32_t int_at(unsigned char const* bytes, int offset) {
  int32_t v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

float float_at(unsigned char const* bytes, int offset) {
  float v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// Reads one block of `frames` samples into the front of `scratch`.
tir_result read_block(std::FILE* f, float* scratch, int frames) {
  if (std::fread(scratch, sizeof(float), static_cast<std::size_t>(frames), f) != static_cast<std::size_t>(frames))
    return std::ferror(f) ? tir_result::read_error : tir_result::short_read;
  for (int i = 0; i < frames; ++i)
    if (!std::isfinite(scratch[i])) return tir_result::bad_sample;
  return tir_result::ok;
}

// Heads and tails into the zeroed set, each block through `scratch` (the set's L0 samples). A block only ever
// covers the front of its channel, the rest of which stays zero. Blocks of no samples change nothing and are
// skipped: a 2 kB header may claim billions of them.
tir_result read_blocks(std::FILE* f, tir_header const& h, stacked_ir_request const& request, stacked_ir_set& set,
                       float* scratch) {
  int const total = set.channel_count();  // C + 4
  float const head_gain = (h.head_level_db == tir_silent_level_db ? 0.0f : convert_db_to_power(h.head_level_db)) *
                          request.head_weight;
  float const tail_gain = (h.tail_level_db == tir_silent_level_db ? 0.0f : convert_db_to_power(h.tail_level_db)) *
                          request.tail_weight;
  for (int i = 0; h.head_length > 0 && i < h.head_count; ++i) {
    if (tir_result r = read_block(f, scratch, h.head_length); r != tir_result::ok) return r;
    dspkit::vec_scale(head_gain, scratch, h.head_length);
    int const target = set.heads_into_tails ? i + 4 : i;
    bool const kept = set.heads_into_tails ? target < total : i <= 3;
    if (kept) dspkit::vec_copy(scratch, set.channels()[target], h.head_length);
  }
  for (int j = 0; h.tail_length > 0 && j < h.tail_count; ++j) {
    if (tir_result r = read_block(f, scratch, h.tail_length); r != tir_result::ok) return r;
    dspkit::vec_scale(tail_gain, scratch, h.tail_length);
    if (j < total - 4) dspkit::vec_add(scratch, set.channels()[4 + j], h.tail_length);
  }
  return tir_result::ok;
}

}  // namespace

char const* tir_result_text(tir_result result) {
  switch (result) {
    case tir_result::ok: return "";
    case tir_result::missing_or_small: return "missing, or shorter than a stacked IR header";
    case tir_result::cannot_open: return "cannot be opened";
    case tir_result::not_regular_file: return "not a regular file";
    case tir_result::bad_magic: return "not a stacked IR file";
    case tir_result::bad_version: return "unsupported stacked IR version";
    case tir_result::bad_layout: return "block counts, lengths, levels or size do not fit together";
    case tir_result::bad_rate: return "sample rate outside 8000 .. 200000 Hz";
    case tir_result::bad_request: return "no blended convolver to load it into";
    case tir_result::no_memory: return "not enough memory";
    case tir_result::short_read: return "shorter than its header says";
    case tir_result::read_error: return "a read error occurred";
    case tir_result::bad_sample: return "holds samples that are not finite numbers";
    case tir_result::no_audio: return "holds no audio (no head or tail block of samples)";
  }
  return "unknown error";
}

tir_result parse_tir_header(unsigned char const (&bytes)[tir_header_bytes], int64_t file_size, tir_header& header) {
  if (file_size < tir_header_bytes) return tir_result::missing_or_small;
  if (int_at(bytes, 0) != tir_magic) return tir_result::bad_magic;
  if (int_at(bytes, 4) != tir_version) return tir_result::bad_version;
  tir_header h;
  h.sample_rate = int_at(bytes, 8);
  h.head_count = int_at(bytes, 16);
  h.tail_count = int_at(bytes, 20);
  h.head_length = int_at(bytes, 24);
  h.tail_length = int_at(bytes, 28);
  h.head_level_db = float_at(bytes, 1024);
  h.tail_level_db = float_at(bytes, 1028);
  h.overall_level_db = float_at(bytes, 1032);
  if (h.head_count < 0 || h.tail_count < 0 || h.head_length < 0 || h.tail_length < 0) return tir_result::bad_layout;
  if (h.head_length > h.tail_length || h.tail_length > tir_max_block_frames) return tir_result::bad_layout;
  // A level whose factor is not finite would fill the convolver with infinities or NaN for good.
  for (float db : {h.head_level_db, h.tail_level_db, h.overall_level_db})
    if (!std::isfinite(convert_db_to_power(db))) return tir_result::bad_layout;
  // Counts below 2^31 of blocks of at most 2^20 samples: the size the header gives stays far below 2^63. A file
  // shorter than that is one still being written (a copy under way); only a longer one is no set.
  int64_t const samples = int64_t{h.head_count} * h.head_length + int64_t{h.tail_count} * h.tail_length;
  int64_t const size = tir_header_bytes + 4 * samples;
  if (size > file_size) return tir_result::short_read;
  if (size < file_size) return tir_result::bad_layout;
  // Whole and without a sample: a set that can never play, not one still being written.
  if (samples == 0) return tir_result::no_audio;
  header = h;  // also for a rate outside the range, which a message then names
  if (h.sample_rate < tir_min_rate || h.sample_rate > tir_max_rate) return tir_result::bad_rate;
  return tir_result::ok;
}

bool stacked_ir_set::allocate(int channels, int frames) {
  release();
  buffers_.reserve(static_cast<std::size_t>(channels));
  for (int c = 0; c < channels; ++c) {
    buffers_.emplace_back(dspkit::aligned_zeroed_floats(static_cast<std::size_t>(frames)));
    if (!buffers_.back()) {
      release();
      return false;
    }
    pointers_.push_back(buffers_.back().get());
  }
  buffer_frames = frames;
  return true;
}

void stacked_ir_set::release() {
  pointers_.clear();
  buffers_.clear();
  buffer_frames = 0;
  frames = 0;
}

tir_result read_stacked_ir_file(char const* path, stacked_ir_request const& request, stacked_ir_set& set) {
  set.release();
  if (request.channels < 4 || request.channels % 4 != 0 || request.sample_rate < 1) return tir_result::bad_request;
  file_handle f(path ? fopen_regular_file(path) : nullptr);
  struct stat st;
  if (!f) {
    if (!path || stat(path, &st) != 0) return tir_result::missing_or_small;
    return S_ISREG(st.st_mode) ? tir_result::cannot_open : tir_result::not_regular_file;
  }
  // The size of the file as opened: the name may have been given to another file since.
  if (fstat(fileno(f.get()), &st) != 0) return tir_result::cannot_open;
  int64_t const size = st.st_size;
  unsigned char bytes[tir_header_bytes];
  if (size < tir_header_bytes) {
    // A header not yet whole is a set still being written, unless what there is of it says it is none.
    std::size_t const got = std::fread(bytes, 1, static_cast<std::size_t>(size), f.get());
    unsigned char start[8];
    std::memcpy(start, &tir_magic, 4);
    std::memcpy(start + 4, &tir_version, 4);
    if (std::memcmp(bytes, start, std::min<std::size_t>(got, 4)) != 0) return tir_result::bad_magic;
    if (got > 4 && std::memcmp(bytes + 4, start + 4, std::min<std::size_t>(got, 8) - 4) != 0)
      return tir_result::bad_version;
    return tir_result::missing_or_small;
  }
  if (std::fread(bytes, 1, tir_header_bytes, f.get()) != tir_header_bytes)
    return std::ferror(f.get()) ? tir_result::read_error : tir_result::short_read;
  tir_header h;
  if (tir_result r = parse_tir_header(bytes, size, h); r != tir_result::ok) return r;

  float const rf = static_cast<float>(h.sample_rate);
  float const ratio = static_cast<float>(static_cast<double>(static_cast<float>(request.sample_rate) / rf) *
                                         (static_cast<double>(request.user_resample_factor) + 0.5));
  if (!(ratio > 0.0f) || !std::isfinite(ratio)) return tir_result::bad_request;
  // The longest block the file holds: a length the header gives a group of no blocks costs nothing.
  int const longest = std::max(h.head_count > 0 ? h.head_length : 0, h.tail_count > 0 ? h.tail_length : 0);
  // Room for the length change, plus half a second at each rate.
  int const half_engine = static_cast<int>(static_cast<float>(request.sample_rate) * 0.5f);
  float const grown = static_cast<float>(half_engine) + static_cast<float>(longest) * std::max(ratio, 1.0f);
  int64_t const B = static_cast<int64_t>(grown) + static_cast<int64_t>(rf * 0.5f);
  if (B < 1 || B > tir_max_set_frames) return tir_result::bad_layout;

  stacked_ir_set fresh;
  dspkit::aligned_float_buffer scratch(dspkit::aligned_floats(static_cast<std::size_t>(longest)));
  if (!scratch || !fresh.allocate(request.channels + 4, static_cast<int>(B))) return tir_result::no_memory;
  fresh.frames = longest;
  fresh.file_rate = rf;
  fresh.ratio = ratio;
  fresh.overall_gain = convert_db_to_power(h.overall_level_db);
  fresh.heads_into_tails = h.head_count != 4 && request.permit_mod;
  if (tir_result r = read_blocks(f.get(), h, request, fresh, scratch.get()); r != tir_result::ok) return r;
  set = std::move(fresh);
  return tir_result::ok;
}
