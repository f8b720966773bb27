#include "engine/ir/sound_file_faults.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/regular_file.h"

namespace {

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// How many bytes a RIFF/WAVE or AIFF image's audio chunk says it holds beyond the image's end, as when a copy or a
// recording has written the header with its final sizes and only part of the audio: libsndfile plays such a file
// cut where it ends. `read(offset, bytes, n)` reads from the image of `size` bytes. A size of 0xffffffff is a
// stream's, which says nothing. Also the block align of a RIFF image's "fmt " chunk, 0 where none comes first.
struct audio_chunk_end {
  int64_t shortfall = 0;
  int64_t block_align = 0;
};

template <class Read>
audio_chunk_end audio_chunk_shortfall(Read const& read, int64_t size) {
  audio_chunk_end end;
  unsigned char h[12];
  if (size < 12 || !read(0, h, 12)) return end;
  bool const riff = std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0;
  bool const aiff = std::memcmp(h, "FORM", 4) == 0 &&
                    (std::memcmp(h + 8, "AIFF", 4) == 0 || std::memcmp(h + 8, "AIFC", 4) == 0);
  if (!riff && !aiff) return end;
  char const* const audio = riff ? "data" : "SSND";
  int64_t at = 12;
  for (int chunk = 0; chunk < 1000 && at + 8 <= size; ++chunk) {
    unsigned char c[8];
    if (!read(at, c, 8)) return {};
    uint32_t const n = riff ? uint32_t(c[4]) | uint32_t(c[5]) << 8 | uint32_t(c[6]) << 16 | uint32_t(c[7]) << 24
                            : uint32_t(c[7]) | uint32_t(c[6]) << 8 | uint32_t(c[5]) << 16 | uint32_t(c[4]) << 24;
    if (std::memcmp(c, audio, 4) == 0) {
      end.shortfall = n == 0xffffffffu ? 0 : std::max<int64_t>(at + 8 + int64_t{n} - size, 0);
      return end;
    }
    unsigned char align[2];
    if (riff && std::memcmp(c, "fmt ", 4) == 0 && n >= 14 && read(at + 8 + 12, align, 2))
      end.block_align = int64_t{align[0]} | int64_t{align[1]} << 8;
    at += 8 + int64_t{n} + (n & 1);
  }
  return {};
}

// Bytes of one frame of an encoding whose frames are all of one size; 0 for a compressed one.
int64_t frame_bytes(SF_INFO const& info) {
  int64_t sample = 1;
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: sample = 2; break;
    case SF_FORMAT_PCM_24: sample = 3; break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: sample = 4; break;
    case SF_FORMAT_DOUBLE: sample = 8; break;
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: break;
    default: return 0;
  }
  return sample * std::max(info.channels, 1);
}

// Whether the audio chunk lacks at least one frame. libsndfile decodes a compressed WAV file by blocks, whatever
// part of its last one is there: it lacks a frame only where it lacks a whole block. Of any other compressed
// encoding every byte may hold part of a frame. Less (a size miscounted by a byte or two) loses nothing that plays.
bool lacks_a_frame(audio_chunk_end const& end, SF_INFO const& info) {
  int64_t const frame = frame_bytes(info);
  return end.shortfall >= (frame > 0 ? frame : std::max<int64_t>(end.block_align, 1));
}

}  // namespace

bool sound_file_cut_short(char const* path, SF_INFO const& info) {
  if (!path) return false;
  std::unique_ptr<std::FILE, file_closer> f(fopen_regular_file(path));
  struct stat st {};
  if (!f || fstat(fileno(f.get()), &st) != 0) return false;
  return lacks_a_frame(audio_chunk_shortfall(
                           [&](int64_t at, unsigned char* out, std::size_t n) {
                             return fseeko(f.get(), static_cast<off_t>(at), SEEK_SET) == 0 &&
                                    std::fread(out, 1, n, f.get()) == n;
                           },
                           static_cast<int64_t>(st.st_size)),
                       info);
}

bool sound_image_cut_short(unsigned char const* data, int64_t held, SF_INFO const& info) {
  return lacks_a_frame(audio_chunk_shortfall(
                           [&](int64_t at, unsigned char* out, std::size_t n) {
                             if (at + static_cast<int64_t>(n) > held) return false;
                             std::memcpy(out, data + at, n);
                             return true;
                           },
                           held),
                       info);
}

sound_file_fault sound_file_opened_fault(SF_INFO const& info) {
  // libsndfile gives a file whose length it cannot tell SF_COUNT_MAX frames: no length at all, not a long one.
  if (info.seekable && info.frames == SF_COUNT_MAX) return sound_file_fault::length_unknown;
  if (info.frames < 1) return sound_file_fault::no_audio;
  return sound_file_fault::none;
}

std::string sound_file_fault_text(sound_file_fault fault, SNDFILE* handle, int system_error) {
  switch (fault) {
    case sound_file_fault::length_unknown:
      return "malformed or corrupt file (its length cannot be told, as of an OGG file without its end)";
    case sound_file_fault::no_audio:
      return ir_file_no_audio_yet;
    case sound_file_fault::read_error:
      return std::string("a read error occurred (") +
             (system_error != 0 ? std::strerror(system_error) : sf_strerror(handle)) + ")";
    case sound_file_fault::none:
      break;
  }
  return "";
}

sound_file_reader::sound_file_reader(SNDFILE* handle, SF_INFO const& info, bool header_cut_short,
                                     sound_file_descriptor const* source)
    : handle_(handle), info_(info), source_(source), cut_short_(header_cut_short) {}

std::string sound_file_reader::fault_text() const {
  return sound_file_fault_text(fault_, handle_, source_ ? source_->read_error : 0);
}

int64_t sound_file_reader::read(float* interleaved, int64_t n) {
  if (ended_ || n < 1) return 0;
  int64_t const got = std::max<sf_count_t>(sf_readf_float(handle_, interleaved, n), 0);
  frames_read_ += got;
  // Only a file that seeks has a length to hold it to: a stream's header may promise what its writer could not
  // know yet.
  bool const known = info_.seekable && info_.frames < SF_COUNT_MAX;
  bool const whole = known && frames_read_ >= info_.frames;
  if (got == n && !whole) return got;
  // A short read is the file's end (a copy under way, a damaged file: it plays as far as it goes), or a read the
  // system failed: libsndfile's own I/O says so, a descriptor read through our virtual I/O keeps it.
  ended_ = true;
  if (!whole && (sf_error(handle_) == SF_ERR_SYSTEM || (source_ && source_->read_error != 0)))
    fault_ = sound_file_fault::read_error;
  else if (frames_read_ == 0)
    fault_ = sound_file_fault::no_audio;
  else if (known && !whole)
    cut_short_ = true;
  return got;
}
