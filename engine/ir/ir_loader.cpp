#include "engine/ir/ir_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/ir/ir_edit.h"
#include "engine/ir/regular_sound_file.h"
#include "engine/ir/sound_file_faults.h"
#include "kits/dsp/vector.h"
#include "platform/regular_file.h"

bool check_filename_extension(char const* name, char const* extension) {
  if (!name || !extension) return false;
  std::size_t const n = std::strlen(name);
  auto tail_is = [&](std::size_t k) {
    if (n < k || std::strlen(extension) != k) return false;
    for (std::size_t i = 0; i < k; ++i)
      if (static_cast<char>(std::tolower(static_cast<unsigned char>(name[n - k + i]))) != extension[i]) return false;
    return true;
  };
  return tail_is(4) || tail_is(5);
}

// ---- virtual I/O over an image in memory ----

sf_count_t virtual_file_get_length(void* user_data) { return static_cast<virtual_file*>(user_data)->length; }

sf_count_t virtual_file_seek(sf_count_t offset, int whence, void* user_data) {
  auto* f = static_cast<virtual_file*>(user_data);
  // Offsets come from header fields: the sum saturates instead of wrapping round to the other end.
  auto offset_from = [offset](int64_t base) {
    int64_t sum;
    return __builtin_add_overflow(base, offset, &sum) ? (offset < 0 ? INT64_MIN : INT64_MAX) : sum;
  };
  int64_t position = f->position;
  switch (whence) {
    case SEEK_SET:
      position = offset;
      break;
    case SEEK_CUR:
      position = offset_from(f->position);
      break;
    case SEEK_END:
      position = offset_from(f->length);
      break;
    default:
      break;
  }
  f->position = std::clamp<int64_t>(position, 0, f->length);
  return f->position;
}

sf_count_t virtual_file_read(void* destination, sf_count_t count, void* user_data) {
  auto* f = static_cast<virtual_file*>(user_data);
  // The reported length may exceed what is held (statistics keep the header only): nothing past it is read.
  int64_t const available = std::max<int64_t>(f->held - f->position, 0);
  int64_t const n = std::clamp<int64_t>(count, 0, available);
  if (n > 0) std::memcpy(destination, f->data + f->position, static_cast<std::size_t>(n));
  f->position += n;
  return n;
}

sf_count_t virtual_file_write(void const*, sf_count_t, void*) { return 0; }

sf_count_t virtual_file_tell(void* user_data) { return static_cast<virtual_file*>(user_data)->position; }

namespace {

SF_VIRTUAL_IO virtual_io = {virtual_file_get_length, virtual_file_seek, virtual_file_read, virtual_file_write,
                            virtual_file_tell};

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads a ".wir" file (or only its 44-byte header) into the record, rewrites the header and opens it.
constexpr int64_t wir_header_bytes = 44;

int open_wir(char const* path, SF_INFO* info, SNDFILE*& handle, virtual_file* file, bool header_only) {
  handle = nullptr;
  if (!path || !file || !info || !check_filename_extension(path, ".wir")) return wir_unrecognised;
  std::unique_ptr<std::FILE, file_closer> in(fopen_regular_file(path));
  struct stat st {};
  if (!in) {
    if (stat(path, &st) != 0) return wir_unrecognised;
    return S_ISREG(st.st_mode) ? wir_cannot_open : wir_not_regular_file;
  }
  // The size of the file as opened: the name may have been given to another file since.
  if (fstat(fileno(in.get()), &st) != 0 || st.st_size < 1) return wir_unrecognised;
  int64_t const size = st.st_size;
  // The statistics read a whole header or nothing: a shorter file is a short read.
  int64_t const wanted = header_only ? wir_header_bytes : size;
  std::vector<unsigned char> image;
  try {
    image.resize(static_cast<std::size_t>(wanted));
  } catch (std::exception const&) {
    return wir_cannot_open;
  }
  if (static_cast<int64_t>(std::fread(image.data(), 1, image.size(), in.get())) != wanted) return wir_short_read;
  in.reset();
  if (wanted >= 35) {
    std::memcpy(&image[0], "RIFF", 4);
    std::memcpy(&image[8], "WAVE", 4);
    image[34] = 32;
  }
  file->image = std::move(image);
  file->data = file->image.data();
  file->held = wanted;
  file->length = size;
  file->position = 0;
  info->format = 0;
  handle = sf_open_virtual(&virtual_io, SFM_READ, info, file);
  if (!handle) {
    file->image.clear();
    file->data = nullptr;
    file->held = file->length = 0;
    return wir_not_parsed;
  }
  return wir_ok;
}

}  // namespace

int allocate_memory_load_wir_sndfile(char const* path, void*, SF_INFO* info, SNDFILE*& handle, virtual_file* file) {
  return open_wir(path, info, handle, file, false);
}

int populate_wir_sndfile_stats(char const* path, SF_INFO* info, SNDFILE*& handle, virtual_file* file) {
  return open_wir(path, info, handle, file, true);
}

// ---- the loader ----

ir_file::~ir_file() {
  if (handle) sf_close(handle);
}

namespace {

constexpr int64_t longest_ir_frames = 10584000;

char const* pair_name(bool second_pair) { return second_pair ? "IRx-B" : "IRx-A"; }

// The pairs a failure is about, of a slot's two files: its message names them, and only they give way when it
// is a refusal (a true-stereo slot keeps its other file).
constexpr unsigned pair_a = 1, pair_b = 2, both_pairs = pair_a | pair_b;
unsigned pair_bit(bool second_pair) { return second_pair ? pair_b : pair_a; }

// A failure of the files of `pairs`: a refusal, unless it is a not_read_error.
struct load_error : std::runtime_error {
  load_error(std::string const& text, unsigned p) : std::runtime_error(text), pairs(p) {}
  unsigned pairs;
};

// A failure that another load may get past: the file keeps its place in the program.
struct not_read_error : load_error {
  not_read_error(std::string const& text, unsigned p, std::string plays_on = {})
      : load_error(text, p), plays_on_text(std::move(plays_on)) {}
  std::string plays_on_text;  // the message where the slot plays on what it last loaded from the file
};

// What plays is said where the failure is caught: silence in a refused file's place, or meanwhile.
load_error loading_error(bool second_pair, char const* what) {
  return load_error(std::string("File loading error (") + pair_name(second_pair) + "), " + what,
                    pair_bit(second_pair));
}

not_read_error not_read(bool second_pair, std::string const& why) {
  return not_read_error(ir_file_not_read_text(pair_name(second_pair), why), pair_bit(second_pair),
                        ir_file_not_read_text(pair_name(second_pair), why, true));
}

not_read_error lost(std::string const& path, bool second_pair) {
  return not_read_error(ir_file_lost_text(path), pair_bit(second_pair), ir_file_lost_text(path, true));
}

// A regular file of no bytes: a copy or a recording that has only just begun.
bool empty_regular_file(char const* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

load_error libsndfile_error(bool second_pair, int code) {
  switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT:
      return loading_error(second_pair, "unrecognised format.");
    case SF_ERR_SYSTEM:
      return loading_error(second_pair, "file could not be found or a more general file system error occurred.");
    case SF_ERR_MALFORMED_FILE:
      return loading_error(second_pair, "malformed or corrupt file.");
    case SF_ERR_UNSUPPORTED_ENCODING:
      return loading_error(second_pair, "unsupported encoding.");
    default: {
      // libsndfile has many more refusals (a sample rate of 0, say); its own words say which.
      std::string text = sf_error_number(code);
      if (text.empty() || text.back() != '.') text += '.';
      return loading_error(second_pair, text.c_str());
    }
  }
}

load_error not_regular_error(bool second_pair, char const* path) {
  return loading_error(second_pair, (std::string(path) + " is not a regular file.").c_str());
}

// A file that is not there (or a folder in its place) is lost: looked for by its name, never refused.
void check_exists(std::string const& path, bool second_pair) {
  struct stat st {};
  if (access(path.c_str(), F_OK) != 0 || stat(path.c_str(), &st) != 0) {
    if (errno == EACCES) throw not_read(second_pair, "no permission to reach the file's folder");
    throw lost(path, second_pair);
  }
  if (S_ISDIR(st.st_mode)) throw lost(path, second_pair);
}

int bit_depth_of(int subtype, int so_far, bool second) {
  if (subtype == SF_FORMAT_PCM_16) return 16;
  if (subtype == SF_FORMAT_PCM_32 || subtype == SF_FORMAT_FLOAT) return second ? std::max(so_far, 32) : 32;
  if (subtype == SF_FORMAT_PCM_24 && second) return std::max(so_far, 24);
  return 24;
}

// libsndfile's system error: the file could not be read as it was opened or read.
not_read_error read_failure(bool second_pair, char const* path, char const* libsndfile_text) {
  std::string why = why_file_not_opened(path);
  if (why.empty()) why = std::string("a read error occurred (") + libsndfile_text + ")";
  return not_read(second_pair, why);
}

// The same for a file the loader holds open, or a ".wir" file's image.
sound_file_extent audio_extent(char const* path, ir_file const& file) {
  return file.wir ? sound_image_extent_of(file.image.data, file.image.held, file.info)
                  : sound_file_extent_of(path, file.info);
}

void install_default_ir(IrBufferSet& set, int target_rate, int& buffer_frames, int& frames) {
  // A set whose allocation broke off part way has missing channels: it is made again, never handed on.
  bool const whole = !set.empty() && std::none_of(set.channels(), set.channels() + IrBufferSet::channel_count,
                                                  [](float* c) { return c == nullptr; });
  if (!set.empty() && (!whole || set.buffer_frames() < 2 * target_rate)) set.release();
  set.clear();
  int bits_unchanged = 0, rate_unchanged = 0;
  create_silence_ir(target_rate, set, target_rate, buffer_frames, frames, bits_unchanged, rate_unchanged);
}

}  // namespace

std::string why_file_not_opened(char const* path) {
  if (!path) return "";
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  if (access(path, R_OK) == 0) return "";
  if (errno == EACCES || errno == EPERM) return "no permission to read the file";
  return std::string("the file cannot be opened (") + std::strerror(errno) + ")";
}

std::string ir_file_not_read_text(char const* pair, std::string const& why, bool plays_on) {
  return std::string("File loading error (") + pair + "), " + why +
         (plays_on ? ". The slot plays on what it last loaded from the file until it can be read"
                   : ". The slot plays silence until it can be read") +
         ": the preset keeps the file.";
}

std::string ir_file_short_text(std::string const& path) {
  return "File " + path + " " + ir_file_holds_less +
         ": the slot plays it as far as it goes, and whole once it is whole and chosen again or the session is "
         "opened again.";
}

std::string ir_file_lost_text(std::string const& path, bool plays_on) {
  struct stat st {};
  bool const folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return "File " + path + " could not be loaded. " +
         (folder ? "A folder is in its place" : "It is not there (moved, renamed, or on a drive not connected)") +
         (plays_on ? ": the slot plays on what it last loaded from it until it is found"
                   : ": the slot plays silence until it is found") +
         ", and the preset keeps the file.";
}

void open_ir_file(char const* path, bool second_pair, ir_file& file) {
  if (empty_regular_file(path)) throw not_read(second_pair, ir_file_no_audio_yet);
  if (check_filename_extension(path, ".wir")) {
    file.wir = true;
    switch (allocate_memory_load_wir_sndfile(path, nullptr, &file.info, file.handle, &file.image)) {
      case wir_ok:
        file.extent = audio_extent(path, file);
        return;
      case wir_short_read:
        throw not_read(second_pair, "WIR import failed to read entire file");
      case wir_cannot_open: {
        std::string const why = why_file_not_opened(path);
        throw not_read(second_pair, why.empty() ? "WIR import could not open file" : why);
      }
      case wir_not_regular_file:
        throw not_regular_error(second_pair, path);
      case wir_not_parsed:
        throw libsndfile_error(second_pair, sf_error(nullptr));
      default:
        // Gone since it was found, or emptied since: it is looked for, or waited for, again.
        if (!is_regular_file(path)) throw lost(path, second_pair);
        if (empty_regular_file(path)) throw not_read(second_pair, ir_file_no_audio_yet);
        throw loading_error(second_pair, "WIR import found an unrecognised file.");
    }
  }
  int error = 0;
  file.handle = open_regular_sound_file(path, file.info, error, file.source);
  if (file.handle) {
    file.extent = audio_extent(path, file);
    return;
  }
  if (error == sound_file_not_regular) throw not_regular_error(second_pair, path);
  if (error == SF_ERR_SYSTEM)
    throw read_failure(second_pair, path,
                       file.source.read_error != 0 ? std::strerror(file.source.read_error) : sf_strerror(nullptr));
  throw libsndfile_error(second_pair, error);
}

void ir_pair_audio::copy_into(float* left, float* right) const {
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    int64_t const from = static_cast<int64_t>(k) * block_frames;
    std::size_t const n = static_cast<std::size_t>(std::min(block_frames, frames - from));
    std::memcpy(left + from, blocks[k].data(), n * sizeof(float));
    std::memcpy(right + from, blocks[k].data() + block_frames, n * sizeof(float));
  }
}

int64_t read_ir_file_into_pair(ir_file& file, int64_t most, ir_pair_audio& pair, bool second_pair) {
  // A ".wir" file's samples are scaled down, pair B's further than pair A's.
  float const wir_gain = second_pair ? 3.125e-05f : 0.01f;
  // Read from the start. A file just opened is there already; a FLAC file cut before its first whole frame
  // cannot even tell where it is, and its read comes up empty below.
  if (sf_seek(file.handle, 0, SEEK_CUR) > 0 && sf_seek(file.handle, 0, SEEK_SET) == -1)
    throw not_read_error("Audio file processing error, internal seek failed.", pair_bit(second_pair));
  pair = {};
  int const channels = file.info.channels;
  int const offset = channels == 4 && second_pair ? 2 : 0;
  constexpr int64_t block = ir_pair_audio::block_frames;
  std::vector<float> interleaved(static_cast<std::size_t>(block * channels));
  sound_file_reader reader(file.handle, file.info, file.extent, &file.source);
  while (pair.frames < most && !reader.ended()) {
    int64_t const frames = reader.read(interleaved.data(), std::min(block, most - pair.frames));
    if (frames < 1) break;
    int64_t const samples = frames * channels;
    for (int64_t i = 0; i < samples; ++i)
      if (!std::isfinite(interleaved[i]))
        throw loading_error(second_pair, "the file holds samples that are not finite numbers.");
    if (file.wir)
      for (int64_t i = 0; i < samples; ++i) interleaved[i] *= wir_gain;
    std::vector<float>& kept = pair.blocks.emplace_back(static_cast<std::size_t>(2 * block));
    float* const left = kept.data();
    float* const right = left + block;
    for (int64_t i = 0; i < frames; ++i) {
      float const* frame = interleaved.data() + i * channels;
      left[i] = frame[channels == 1 ? 0 : offset];
      right[i] = frame[channels == 1 ? 0 : offset + 1];
    }
    pair.frames += frames;
  }
  if (reader.fault() == sound_file_fault::undecodable)
    throw loading_error(second_pair, (sound_file_fault_text(reader.fault(), file.handle) + ".").c_str());
  if (reader.fault() != sound_file_fault::none)
    throw not_read(second_pair, reader.fault_text());
  file.extent.cut_short = reader.cut_short();
  return pair.frames;
}

ir_load_result load_libsndfile_into_unallocated_memory(char const* path_a, char const* path_b, IrBufferSet& set,
                                                       int target_rate, int& buffer_frames, int& frames,
                                                       int& bit_depth, int& file_rate, void* /*owner*/, bool dense,
                                                       float noise_seconds, float noise_level, bool noise_on,
                                                       float noise_amount, float noise_dry, int seed_offset,
                                                       float noise_decay, ir_load_failure& failure) {
  std::string const a = path_a ? path_a : "", b = path_b ? path_b : "";
  failure = {};
  ir_file file_a, file_b;
  try {
    if (a.empty() && b.empty()) throw not_read_error("File loading error, no files selected.", both_pairs);
    if (!a.empty()) check_exists(a, false);
    if (!b.empty()) check_exists(b, true);
    if (!a.empty()) open_ir_file(a.c_str(), false, file_a);
    if (!b.empty()) open_ir_file(b.c_str(), true, file_b);
    if (file_a.open() && file_b.open() && file_a.info.samplerate != file_b.info.samplerate)
      throw load_error("File loading error, IR files must be of the same sample rate for use as true stereo pairs.",
                       both_pairs);
    int const rate = file_a.open() ? file_a.info.samplerate : file_b.info.samplerate;
    file_rate = rate;

    int bits = 32;
    if (file_a.open()) {
      int const subtype = file_a.info.format & SF_FORMAT_SUBMASK;
      if (subtype == 0)
        throw load_error("File loading error (file a). Audio file could not be read (unknown format).", pair_a);
      bits = bit_depth_of(subtype, bits, false);
    }
    if (file_b.open()) {
      int const subtype = file_b.info.format & SF_FORMAT_SUBMASK;
      if (subtype == 0)
        throw load_error("File loading error (file b). Audio file could not be read (unknown format).", pair_b);
      bits = bit_depth_of(subtype, bits, true);
    }
    bit_depth = bits;

    auto check_channels = [](ir_file const& f, char const* which, unsigned pair) {
      int const c = f.info.channels;
      if (f.open() && (c == 3 || c < 1 || c > 4))
        throw load_error(std::string("File loading error (") + which +
                             "). Only mono, stereo and quad files are supported.",
                         pair);
    };
    check_channels(file_a, "file a", pair_a);
    check_channels(file_b, "file b", pair_b);
    // The files open are of one rate by now.
    unsigned const open_pairs = (file_a.open() ? pair_a : 0) | (file_b.open() ? pair_b : 0);
    if (rate < ir_file_lowest_rate || rate > ir_file_highest_rate)
      throw load_error("File loading error, unsupported or invalid sample rate reported.", open_pairs);

    for (ir_file const* f : {&file_a, &file_b}) {
      bool const second = f == &file_b;
      sound_file_fault const fault = f->open() ? sound_file_opened_fault(f->info) : sound_file_fault::none;
      if (fault == sound_file_fault::length_unknown)
        throw loading_error(second, (sound_file_fault_text(fault) + ".").c_str());
      // A header without its audio yet is a file still being written (a copy, a recording): waited for, not
      // refused. One with part of its audio plays that part.
      if (fault == sound_file_fault::no_audio) throw not_read(second, sound_file_fault_text(fault));
    }
    // A file whose header tells its length is judged by it (libsndfile counts a WAV or AIFF file's frames by the
    // file's size); a FLAC file of untold length by the frames it decodes, read to one past the longest that plays.
    auto const told = [](ir_file const& f) { return f.open() && sound_file_length_told(f.info) ? f.info.frames : 0; };
    int64_t const frames_a = told(file_a), frames_b = told(file_b);
    int64_t F = std::max(frames_a, frames_b);
    auto const too_long = [&](int64_t a_frames, int64_t b_frames) {
      return load_error("File load error: impulse response too long.",
                        (a_frames >= longest_ir_frames ? pair_a : 0) | (b_frames >= longest_ir_frames ? pair_b : 0));
    };
    if (F >= longest_ir_frames) throw too_long(frames_a, frames_b);
    bool const untold = (file_a.open() && !sound_file_length_told(file_a.info)) ||
                        (file_b.open() && !sound_file_length_told(file_b.info));

    // Room for 0.58 s of pre-delay, the rate conversion, half again and 65536 frames, so no edit reallocates.
    float const ratio = static_cast<float>(target_rate) / static_cast<float>(rate);
    auto const size_for = [&](int64_t length) {
      int64_t L = length + static_cast<int64_t>(0.58f * static_cast<float>(rate));
      L = std::max<int64_t>(L, static_cast<int64_t>(static_cast<float>(L) * ratio));
      int64_t const capacity = L + L / 2 + 65536;
      if (capacity > INT32_MAX)
        throw not_read_error("malloc error on ir1_multichannel_load_ir_buffer in audio file loader", open_pairs);
      buffer_frames = static_cast<int>(capacity);
    };

    // The files are read before the set is made: the set, kept as the slot's cache, and every rebuild's working
    // copies of it take the room of the frames the files hold, not of what a damaged header claims. Lengths alone
    // need no read but of a file of untold length.
    bool const lengths_only = !set.empty();
    ir_pair_audio audio_a, audio_b;
    if (!lengths_only || untold) {
      int64_t const most = untold ? longest_ir_frames : F;
      int64_t const held_a = file_a.open() ? read_ir_file_into_pair(file_a, most, audio_a, false) : 0;
      int64_t const held_b = file_b.open() ? read_ir_file_into_pair(file_b, most, audio_b, true) : 0;
      F = std::max(held_a, held_b);
      if (F >= longest_ir_frames) throw too_long(held_a, held_b);
    }
    size_for(F);
    if (!lengths_only) {
      switch (set.allocate(buffer_frames)) {
        case IrBufferSet::allocation::done:
          break;
        case IrBufferSet::allocation::no_pointer_array:
          throw not_read_error("malloc error on ir1_multichannel_load_ir_buffer in audio file loader", open_pairs);
        case IrBufferSet::allocation::no_channel:
          throw not_read_error("malloc error on ir1_multichannel_load_ir_buffer[channel_count]", open_pairs);
      }
      audio_a.copy_into(set[0], set[1]);
      audio_b.copy_into(set[2], set[3]);
      audio_a = {};
      audio_b = {};

      int V = static_cast<int>(F);
      if (dense)
        convolve_ir_ch01_with_noise_to_ch23(set.channels(), buffer_frames, V, noise_seconds, rate, 0, noise_level);
      if (noise_on)
        add_shaped_noise(set.channels(), V, 4, 2.0f * noise_amount, noise_dry, (V % 1000) + seed_offset, noise_decay,
                         rate);
      if (rate != target_rate) {
        // A set left at the file's rate would play at the wrong speed: a failed conversion is a failed load.
        bool converted = true;
        if (file_a.open()) {
          int capacity_a = buffer_frames, length_a = V;
          converted &=
              resample_audio_file_into_preallocated_memory(set.channels(), rate, target_rate, capacity_a, length_a, 2);
        }
        if (converted && (file_b.open() || dense)) {
          int capacity_b = buffer_frames, length_b = V;
          converted &= resample_audio_file_into_preallocated_memory(set.channels() + 2, rate, target_rate, capacity_b,
                                                                    length_b, 2);
        }
        if (!converted)
          throw not_read_error(
              "File loading error, the impulse response could not be converted to the processing rate.", open_pairs);
      }
      // Finite samples near the float limit can still overflow in the treatments and the conversion, and an
      // infinity or NaN in the IR would silence or poison the convolver.
      // Pair B's channels are file B's, or made from file A's.
      for (int c = 0; c < IrBufferSet::channel_count; ++c)
        if (!std::all_of(set[c], set[c] + set.buffer_frames(), [](float v) { return std::isfinite(v); }))
          throw load_error("File loading error, the file's sample values are too large to process.",
                           c >= 2 && file_b.open() ? pair_b : pair_a);
    }
    frames = static_cast<int>(ratio * static_cast<float>(F));
    // What was read of a file shorter than its header says plays; the message says so, of each such file.
    for (auto const& [f, path] : {std::pair{&file_a, &a}, std::pair{&file_b, &b}})
      if (f->open() && f->extent.cut_short)
        failure.text += (failure.text.empty() ? "" : "\n\n") + ir_file_short_text(*path);
    return ir_load_result::loaded;
  } catch (std::exception const& e) {
    // Memory short now is no fault of the file's.
    bool const passes = dynamic_cast<not_read_error const*>(&e) || dynamic_cast<std::bad_alloc const*>(&e);
    auto const* about = dynamic_cast<load_error const*>(&e);
    unsigned const pairs = about ? about->pairs : both_pairs;
    // The message names the files it is about that its text does not: a refused file is named nowhere else once it
    // gives way. Of a true-stereo slot's two files only those are, and only a refused one gives way.
    std::string text = e.what();
    std::string names;
    for (unsigned pair : {pair_a, pair_b}) {
      std::string const& path = pair == pair_a ? a : b;
      if ((pairs & pair) && !path.empty() && text.find(path) == std::string::npos) names += "\n" + path;
    }
    if (!names.empty()) names = "\n" + names;
    install_default_ir(set, target_rate, buffer_frames, frames);
    failure = {};
    failure.refused_a = !passes && (pairs & pair_a) && !a.empty();
    failure.refused_b = !passes && (pairs & pair_b) && !b.empty();
    // What plays: silence in a refused file's place; for a file not read now, silence meanwhile or what the slot
    // last loaded from it, in the words of the message that says why where it has its own.
    auto const* waited = dynamic_cast<not_read_error const*>(&e);
    std::string plays_on = waited ? waited->plays_on_text : "";
    if (!text.empty() && text.back() != '.' && (!passes || plays_on.empty())) text += '.';
    if (!passes) {
      text += failure.refused_a && failure.refused_b ? " Silence plays in their place."
                                                     : " Silence plays in its place.";
    } else if (plays_on.empty()) {
      plays_on = text + " The slot plays on what it last loaded meanwhile.";
      text += " The slot plays silence meanwhile.";
    }
    failure.text = text + names;
    failure.plays_on_text = plays_on + names;
    return passes ? ir_load_result::not_read : ir_load_result::refused;
  }
}
