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

// Sizes that writers to a pipe leave in a header they cannot go back to: the audio runs to the file's end. sox
// leaves 0x7ffff000 in a WAV file's data chunk and 0x7f000008 in an AIFF or AIFF-C file's SSND chunk; other stream
// writers all ones, or the largest positive 32-bit size.
bool stream_size(uint32_t n) { return n == 0xffffffffu || n == 0x7fffffffu || n == 0x7ffff000u || n == 0x7f000008u; }

// Where a RIFF/WAVE or AIFF image's audio chunk ends against the image's: `read(offset, bytes, n)` reads from the
// image of `size` bytes.
struct audio_chunk_end {
  int64_t shortfall = 0;     // bytes its size claims past the image's end
  int64_t held = 0;          // bytes of it the image holds
  int64_t block_align = 0;   // a RIFF image's "fmt " block align, 0 where none comes first
  int64_t block_frames = 0;  // the frames of one block, where the "fmt " chunk's extension gives them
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
      int64_t const rest = size - (at + 8);
      bool const stream = stream_size(n);
      end.held = stream ? rest : std::min<int64_t>(n, rest);
      end.shortfall = stream ? 0 : std::max<int64_t>(int64_t{n} - rest, 0);
      return end;
    }
    // Block align, bits per sample, extension size, frames per block.
    unsigned char fmt[8];
    if (riff && std::memcmp(c, "fmt ", 4) == 0 && n >= 14 && read(at + 8 + 12, fmt, n >= 20 ? 8 : 2)) {
      end.block_align = int64_t{fmt[0]} | int64_t{fmt[1]} << 8;
      end.block_frames = n >= 20 ? int64_t{fmt[6]} | int64_t{fmt[7]} << 8 : 0;
    }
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

// How far the audio chunk plays. Of an encoding whose every byte may hold part of a frame, a shortfall of less
// than a frame (a size miscounted by a byte or two) loses nothing that plays. libsndfile decodes a block-coded WAV
// file by blocks: the file is whole where the bytes it holds end on a block (or on the pad byte after a chunk of
// odd size), and where they do not, it plays its whole blocks alone.
sound_file_extent extent_of(audio_chunk_end const& end, SF_INFO const& info) {
  sound_file_extent extent;
  int64_t const frame = frame_bytes(info), align = end.block_align;
  if (frame > 0 || align < 1) {
    extent.cut_short = end.shortfall >= std::max<int64_t>(frame, 1);
    return extent;
  }
  int64_t const part = end.held % align;
  bool const on_block = part == 0 || (part == 1 && end.held % 2 == 0);
  extent.cut_short = end.shortfall >= align || (end.shortfall > 0 && !on_block);
  if (!on_block && end.block_frames > 0) extent.frames = end.held / align * end.block_frames;
  return extent;
}

}  // namespace

sound_file_extent sound_file_extent_of(char const* path, SF_INFO const& info) {
  if (!path) return {};
  std::unique_ptr<std::FILE, file_closer> f(fopen_regular_file(path));
  struct stat st {};
  if (!f || fstat(fileno(f.get()), &st) != 0) return {};
  return extent_of(audio_chunk_shortfall(
                       [&](int64_t at, unsigned char* out, std::size_t n) {
                         return fseeko(f.get(), static_cast<off_t>(at), SEEK_SET) == 0 &&
                                std::fread(out, 1, n, f.get()) == n;
                       },
                       static_cast<int64_t>(st.st_size)),
                   info);
}

sound_file_extent sound_image_extent_of(unsigned char const* data, int64_t held, SF_INFO const& info) {
  return extent_of(audio_chunk_shortfall(
                       [&](int64_t at, unsigned char* out, std::size_t n) {
                         if (at + static_cast<int64_t>(n) > held) return false;
                         std::memcpy(out, data + at, n);
                         return true;
                       },
                       held),
                   info);
}

bool sound_file_length_told(SF_INFO const& info) { return info.frames != SF_COUNT_MAX; }

sound_file_fault sound_file_opened_fault(SF_INFO const& info) {
  // No length at all, not a long one; a FLAC file decodes as far as it goes all the same.
  if (info.seekable && !sound_file_length_told(info) && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC)
    return sound_file_fault::length_unknown;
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
    case sound_file_fault::undecodable: {
      // libsndfile's "Error : flac decoder lost sync." as "flac decoder lost sync".
      std::string cause = sf_strerror(handle);
      if (cause.rfind("Error : ", 0) == 0) cause.erase(0, 8);
      if (!cause.empty() && cause.back() == '.') cause.pop_back();
      return "malformed or corrupt file (" + cause + ")";
    }
    case sound_file_fault::none:
      break;
  }
  return "";
}

sound_file_reader::sound_file_reader(SNDFILE* handle, SF_INFO const& info, sound_file_extent const& extent,
                                     sound_file_descriptor const* source)
    : handle_(handle), info_(info), source_(source), most_(extent.frames), cut_short_(extent.cut_short) {}

std::string sound_file_reader::fault_text() const {
  return sound_file_fault_text(fault_, handle_, source_ ? source_->read_error : 0);
}

int64_t sound_file_reader::read(float* interleaved, int64_t n) {
  if (ended_ || n < 1) return 0;
  // A block-coded file cut inside a block ends at its whole blocks.
  int64_t const wanted = std::min(n, most_ - frames_read_);
  int64_t const got = wanted < 1 ? 0 : std::max<sf_count_t>(sf_readf_float(handle_, interleaved, wanted), 0);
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
    // A FLAC file of untold length whose first frame does not decode is refused for the decoder's cause; one whose
    // header tells frames it does not hold yet is taken for a copy under way.
    fault_ = info_.seekable && !known && sf_error(handle_) != SF_ERR_NO_ERROR ? sound_file_fault::undecodable
                                                                              : sound_file_fault::no_audio;
  else if (known && !whole)
    cut_short_ = true;
  return got;
}
