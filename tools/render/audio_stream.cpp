#include "tools/render/audio_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/ir/sound_file_faults.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "tools/render/interrupts.h"

namespace render {

namespace {

std::string system_error(int error) { return std::strerror(error); }

std::string folder_of(std::string const& path) {
  std::size_t const slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string temporary_folder() {
  char const* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// What the umask leaves of 0666, as any program's new file gets.
void give_new_file_mode(int fd) {
  mode_t const mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

// Writes all of `n` bytes, going on after a partial write; false on failure (errno set).
bool write_all(int fd, char const* data, std::size_t n) {
  while (n > 0) {
    ssize_t const done = ::write(fd, data, n);
    if (done < 0) {
      if (errno == EINTR && !interrupt_requested()) continue;
      return false;
    }
    data += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

// libsndfile gives an RF64 file (and one it turns into a WAV file as it closes) a PEAK chunk whatever it is told,
// stamped with the time of writing: the stamp is cleared, so that the same render writes the same bytes. The
// chunks before the audio are walked in what was read of the header; false where the file fails a read or write.
bool clear_peak_time_stamp(int fd) {
  unsigned char header[4096];
  ssize_t const got = pread(fd, header, sizeof header, 0);
  if (got < 0) return false;
  auto const size_at = [&](ssize_t at) {
    return static_cast<ssize_t>(header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                                static_cast<std::uint32_t>(header[at + 3]) << 24);
  };
  for (ssize_t at = 12; at + 16 <= got && std::memcmp(header + at, "data", 4) != 0;) {
    if (std::memcmp(header + at, "PEAK", 4) == 0) {
      static constexpr unsigned char zero[4] = {};
      return pwrite(fd, zero, sizeof zero, at + 12) == static_cast<ssize_t>(sizeof zero);  // after the version
    }
    ssize_t const size = size_at(at + 4);
    at += 8 + size + (size & 1);
  }
  return true;
}

}  // namespace

void level_meter::add(float const* const* channels, int channel_count, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < channel_count; ++c) {
      float const v = channels[c][i];
      if (std::isfinite(v)) {
        peak = std::max(peak, std::fabs(v));
      } else if (non_finite++ == 0) {
        first_non_finite = frames + i;
      }
    }
  frames += n;
}

std::string level_text(level_meter const& m) {
  char text[96];
  if (m.non_finite > 0)
    std::snprintf(text, sizeof text, "not finite (%llu samples NaN or infinite)",
                  static_cast<unsigned long long>(m.non_finite));
  else if (m.peak > 0.0f)
    std::snprintf(text, sizeof text, "%.3f (%.1f dBFS)", m.peak, 20.0 * std::log10(m.peak));
  else
    std::snprintf(text, sizeof text, "0 (silent)");
  return text;
}

// ---- input ----

std::string sound_file_refusal(char const* libsndfile_text) {
  std::string const text = libsndfile_text ? libsndfile_text : "";
  if (text.find("SF_INFO struct incomplete") == std::string::npos) return text;
  return "its header gives no sample rate above 0 Hz (libsndfile: " + text + ")";
}

void check_readable(std::string const& path, bool special_files) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
    throw std::runtime_error("File not found: " + path);
  if (std::string const why = why_unreadable(path, special_files); !why.empty())
    throw std::runtime_error("Cannot read " + path + ": " + why);
}

namespace {

// libsndfile reads some formats only from a file it can seek in (FLAC, CAF, RF64, VOC, a GSM 6.10 WAV, ...):
// through a pipe it refuses them (a GSM 6.10 WAV as an internal error, for want of the length a pipe cannot tell),
// or its seek back fails and it reads from the wrong place (an RF64 file loses its first frames). Its log and its
// error tell: `handle` is the file it opened, null for the open that failed.
bool needs_seeking(SNDFILE* handle) {
  char log[4096] = {};
  sf_command(handle, SFC_GET_LOG_INFO, log, sizeof log);
  if (std::strstr(log, "pipe seek")) return true;
  if (handle) return false;
  char const* const why = sf_strerror(nullptr);
  return std::strstr(why, "over a pipe") || std::strstr(why, "internal error");
}

// "FLAC (Free Lossless Audio Codec)": the format libsndfile opened a file as.
std::string format_name(SF_INFO const& info) {
  SF_FORMAT_INFO format{};
  format.format = info.format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &format, sizeof format) != 0 || !format.name) return "its format";
  return format.name;
}

// `why`: libsndfile's text, as "Error : flac decoder lost sync.", or "".
std::runtime_error not_through_a_pipe(std::string const& path, std::string const& format, std::string why) {
  if (why.rfind("Error : ", 0) == 0) why.erase(0, 8);
  if (!why.empty() && why.back() == '.') why.pop_back();
  return std::runtime_error("Cannot read " + path + ": " + format + " cannot be read through a pipe" +
                            (why.empty() ? "" : " (libsndfile: " + why + ")") +
                            "; give the file itself as the input, or send WAV through the pipe");
}

}  // namespace

file_source::file_source(std::string const& path) : path_(path) {
  check_readable(path, true);
  int error = 0;
  file_ = open_regular_sound_file(path.c_str(), info_, error, source_);
  // A pipe or a device is libsndfile's to read as a stream, which it tells from a file only by its own opening.
  bool const piped = error == sound_file_not_regular;
  if (piped) file_ = sf_open(path.c_str(), SFM_READ, &info_);
  if (!file_ && source_.read_error != 0)
    throw std::runtime_error("Cannot read " + path + ": " +
                             sound_file_fault_text(sound_file_fault::read_error, nullptr, source_.read_error));
  if (!file_) {
    std::string const why = sound_file_refusal(sf_strerror(nullptr));
    if (piped && needs_seeking(nullptr)) throw not_through_a_pipe(path, "its format", why);
    throw std::runtime_error("Cannot read " + path + ": " + why);
  }
  if (piped && needs_seeking(file_)) {
    std::string const format = format_name(info_);
    sf_close(file_);
    throw not_through_a_pipe(path, format, "");
  }
  if (info_.channels < 1 || info_.samplerate < 1) {
    sf_close(file_);
    throw std::runtime_error("Unsupported audio file " + path);
  }
  if (sound_file_fault const fault = sound_file_opened_fault(info_); fault != sound_file_fault::none) {
    sf_close(file_);
    throw std::runtime_error("Cannot read " + path + ": " + sound_file_fault_text(fault));
  }
  reader_.emplace(file_, info_, sound_file_extent_of(path.c_str(), info_), &source_);
}

file_source::~file_source() { sf_close(file_); }

std::size_t file_source::read(float* const* channels, std::size_t n) {
  std::size_t const count = static_cast<std::size_t>(info_.channels);
  interleaved_.resize(n * count);
  std::size_t const frames = static_cast<std::size_t>(reader_->read(interleaved_.data(), static_cast<int64_t>(n)));
  if (sound_file_fault const fault = reader_->fault(); fault != sound_file_fault::none)
    throw std::runtime_error("Cannot read " + path_ + ": " + reader_->fault_text());
  for (std::size_t i = 0; i < frames; ++i)
    for (std::size_t c = 0; c < count; ++c) {
      float const v = interleaved_[i * count + c];
      channels[c][i] = std::isfinite(v) ? v : 0.0f;
    }
  return frames;
}

std::uint64_t file_source::expected_frames() const {
  // Only a file that seeks has a length to hold its header to, as the reader does.
  return info_.seekable ? promised_frames() : 0;
}

std::uint64_t file_source::promised_frames() const {
  return info_.frames > 0 && info_.frames < SF_COUNT_MAX ? static_cast<std::uint64_t>(info_.frames) : 0;
}

// ---- output ----

output_file::output_file(std::string path, int sample_rate, int channels, std::uint64_t promised_frames,
                         std::vector<file_read> const& reads)
    : path_(std::move(path)), channels_(channels) {
  struct stat out{};
  if (stat(path_.c_str(), &out) == 0) {
    if (S_ISDIR(out.st_mode)) throw std::runtime_error("The output is a folder: " + path_);
    for (file_read const& read : reads) {
      struct stat in{};
      if (!read.path.empty() && stat(read.path.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
          in.st_ino == out.st_ino)
        throw std::runtime_error("The output is " + read.what + ": " + path_ + " (give another output name)");
    }
    // "/dev/stdout" and the like: written through the descriptor the program was given, so a file opened for
    // appending is appended to and the name (a link in /dev) is never replaced.
    struct stat standard{};
    standard_output_ = fstat(STDOUT_FILENO, &standard) == 0 && standard.st_dev == out.st_dev &&
                       standard.st_ino == out.st_ino;
    special_ = standard_output_ || !S_ISREG(out.st_mode);
    // A link at the name is replaced by a new file (its target is left alone).
    struct stat at_name{};
    replacing_ = !special_ && lstat(path_.c_str(), &at_name) == 0 && S_ISREG(at_name.st_mode);
  } else if (errno != ENOENT) {
    throw std::runtime_error("Cannot write " + path_ + ": " + system_error(errno));
  }

  // mkstemp makes the file with O_CREAT | O_EXCL under a name nobody else holds.
  std::string const folder = special_ ? temporary_folder() : folder_of(path_);
  std::string pattern = special_ ? folder + "/halvane-render-XXXXXX.part" : path_ + ".XXXXXX.part";
  int const fd = mkstemps(pattern.data(), 5);
  if (fd < 0) {
    int const error = errno;
    throw std::runtime_error("Cannot write " + path_ + ": no file can be made in the folder " + folder + ": " +
                             system_error(error));
  }
  temp_ = pattern;
  fd_ = fd;
  // A new file gets the permissions any program's new file gets; mkstemp's are private, and stay so for a render
  // that is to take a replaced file's until it holds every byte.
  if (!replacing_) give_new_file_mode(fd);

  // A WAV file holds at most 4 GiB. A render that may outgrow it (the input and up to a minute of tail), or of an
  // input that tells no length, is written as RF64, which libsndfile turns into a WAV file as it closes where the
  // render fits after all (a stream's header, a FLAC file's, may promise far more than comes).
  double const most_bytes = (static_cast<double>(promised_frames) + 60.0 * sample_rate) * channels * sizeof(float);
  bool const fits = promised_frames > 0 && most_bytes < 4294967295.0 - 65536.0;
  SF_INFO info{};
  info.samplerate = sample_rate;
  info.channels = channels;
  info.format = (fits ? SF_FORMAT_WAV : SF_FORMAT_RF64) | SF_FORMAT_FLOAT;
  file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (!file_) {
    std::string const why = sf_strerror(nullptr);
    discard();
    throw std::runtime_error("Cannot write " + path_ + ": " + why);
  }
  rf64_ = !fits;
  if (rf64_) sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  // The peak chunk carries a time stamp: without it the same render writes the same bytes (an RF64 file keeps it,
  // see clear_peak_time_stamp).
  sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

output_file::~output_file() { discard(); }

void output_file::discard() {
  if (file_) sf_close(file_);
  file_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void output_file::write(float const* const* channels, std::size_t n) {
  level_.add(channels, channels_, n);
  if (write_failed_) return;
  std::size_t const count = static_cast<std::size_t>(channels_);
  interleaved_.resize(n * count);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t c = 0; c < count; ++c) interleaved_[i * count + c] = channels[c][i];
  if (sf_writef_float(file_, interleaved_.data(), static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
    write_failed_ = true;  // reported by commit, with libsndfile's reason
}

void output_file::commit() {
  if (level_.non_finite > 0) {
    discard();
    throw std::runtime_error("The render went wrong: " + std::to_string(level_.non_finite) +
                             " output samples are not finite numbers (NaN or infinity), the first at frame " +
                             std::to_string(level_.first_non_finite) + "; " + path_ + " was left as it was");
  }
  std::string const why = write_failed_ ? sf_strerror(file_) : std::string();
  // sf_close writes the header's final sizes; all of it must be on disk before the rename makes it the output.
  int closed = sf_close(file_);
  file_ = nullptr;
  if (closed == 0 && rf64_ && !clear_peak_time_stamp(fd_)) closed = -1;
  int permissions_error = 0;
  if (closed == 0 && replacing_) {
    // Taken as the file is now: it may have changed while the render ran.
    struct stat old{};
    if (lstat(path_.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
      give_new_file_mode(fd_);  // it went meanwhile: the render is a new file
    else if (!take_permissions_of(path_, fd_, old.st_mode))
      permissions_error = errno;
  }
  if (closed == 0 && fsync(fd_) != 0) closed = -1;
  if (close(fd_) != 0) closed = -1;
  fd_ = -1;
  if (write_failed_ || closed != 0) {
    discard();
    throw std::runtime_error("Cannot write " + path_ + (why.empty() ? std::string() : ": " + why));
  }
  if (permissions_error != 0) {
    discard();
    throw std::runtime_error("Cannot write " + path_ + ": its permissions cannot be carried over (" +
                             system_error(permissions_error) + "); it was left as it was");
  }
  if (special_) {
    copy_into_special_file();
    discard();
    return;
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    int const error = errno;
    discard();
    throw std::runtime_error("Cannot write " + path_ + ": " + system_error(error));
  }
  temp_.clear();
}

void output_file::copy_into_special_file() {
  int const from = open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  // No O_CREAT: the special file is written as it is, never replaced. A FIFO waits here for its reader.
  int to = standard_output_ ? STDOUT_FILENO : -1;
  while (from >= 0 && to < 0 && (to = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR &&
         !interrupt_requested()) {
  }
  int error = from < 0 || to < 0 ? errno : 0;
  std::vector<char> buffer(1 << 16);
  while (error == 0) {
    ssize_t const got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR && !interrupt_requested()) continue;
      error = errno;
    } else if (!write_all(to, buffer.data(), static_cast<std::size_t>(got))) {
      error = errno;
    }
  }
  if (from >= 0) close(from);
  if (to >= 0 && to != STDOUT_FILENO && close(to) != 0 && error == 0) error = errno;
  throw_if_interrupted();
  if (error == EPIPE)
    throw std::runtime_error("Cannot write " + path_ + ": its reader stopped reading before the end (broken pipe)");
  if (error != 0) throw std::runtime_error("Cannot write " + path_ + ": " + system_error(error));
}

}  // namespace render
