// Audio in and out of the render program, block by block (libsndfile): memory stays the same whatever the length.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ir/sound_file_faults.h"

namespace render {

// Peak of the samples seen, with the samples that are not finite counted apart.
struct level_meter {
  float peak = 0.0f;            // largest magnitude of the finite samples
  std::uint64_t non_finite = 0; // NaN and infinite samples
  std::uint64_t first_non_finite = 0;  // frame of the first of them
  std::uint64_t frames = 0;     // frames seen

  void add(float const* const* channels, int channel_count, std::size_t n);
};

// Peak as text: "0.501 (-6.0 dBFS)", "0 (silent)", or the count of samples that are not finite.
std::string level_text(level_meter const& m);

// Where the render's input comes from, read in order.
class audio_source {
 public:
  virtual ~audio_source() = default;
  virtual int sample_rate() const = 0;
  virtual int channels() const = 0;
  // Fills up to n frames of each channel; returns the frames given, 0 once the source is exhausted.
  virtual std::size_t read(float* const* channels, std::size_t n) = 0;
  // Frames the source holds, for the progress display; 0 when not known in advance.
  virtual std::uint64_t expected_frames() const = 0;
  // Frames its header promises, which size the output: a stream's may promise what its writer could not know yet
  // (sizes 0xFFFFFFFF, for one); 0 where it tells none.
  virtual std::uint64_t promised_frames() const { return expected_frames(); }
  virtual std::string name() const = 0;
  // Whether the source ended before its header said it would (a copy under way, a damaged file): it gave what it
  // held. Known for certain once it is exhausted.
  virtual bool cut_short() const { return false; }
};

// Refuses a file the render is to read before it is opened, saying why: "File not found: <path>", or "Cannot read
// <path>: " and the reason (a folder, no permission, ...). An impulse response must be a regular file; the input
// may also be a FIFO or a device (`special_files`), such as a pipe from another program.
void check_readable(std::string const& path, bool special_files);

// Why libsndfile refused a file, from its text: in the file's terms where libsndfile speaks of its own workings (a
// header whose sample rate is 0 Hz or below fails its check of the format record, "SF_INFO struct incomplete").
std::string sound_file_refusal(char const* libsndfile_text);

// An audio file, read as the plug-in's loader reads an impulse response file: one of unknown length or without a
// whole frame is refused, one shorter than its header says is read as far as it goes. Samples that are not finite
// numbers read as 0. Through a pipe, a format that libsndfile reads only from a file it can seek in (FLAC, CAF,
// RF64, ...) is refused, saying so.
class file_source final : public audio_source {
 public:
  explicit file_source(std::string const& path);  // throws std::runtime_error naming the file
  ~file_source() override;
  file_source(file_source const&) = delete;
  file_source& operator=(file_source const&) = delete;

  int sample_rate() const override { return info_.samplerate; }
  int channels() const override { return info_.channels; }
  // Throws std::runtime_error naming the file where it holds no whole frame or the system fails to read it.
  std::size_t read(float* const* channels, std::size_t n) override;
  std::uint64_t expected_frames() const override;
  std::uint64_t promised_frames() const override;
  std::string name() const override { return path_; }
  bool cut_short() const override { return reader_ && reader_->cut_short(); }

 private:
  std::string path_;
  SF_INFO info_{};
  sound_file_descriptor source_;  // what a regular file is read through; outlives file_
  SNDFILE* file_ = nullptr;
  std::optional<sound_file_reader> reader_;  // the loader's reading of the file
  std::vector<float> interleaved_;  // one block, reused
};

// Where the rendered audio goes, written in order.
class audio_sink {
 public:
  virtual ~audio_sink() = default;
  virtual void write(float const* const* channels, std::size_t n) = 0;
};

// A file the render reads, which must not be its output.
struct file_read {
  std::string path;  // empty: none
  std::string what;  // "the input file", for the message
};

// The output file: 32-bit float WAV, RF64 where the render outgrows the 4 GiB a WAV file can hold.
//
// The render goes to a temporary file of a unique name, made exclusively (so a link planted in a shared folder is
// never followed); commit() makes it the output. A regular output (or a new one) is replaced by rename, so it is
// either the whole new render or left as it was; a special file given as output (a device, a FIFO, or the
// program's own standard output, such as "/dev/stdout", whatever it is) is written in place at commit, never
// replaced. Without commit the temporary file is removed. A replaced regular file keeps its permission bits and
// POSIX access ACL, as the plug-in's own saves keep them; a new one gets what the umask leaves of 0666.
class output_file final : public audio_sink {
 public:
  // `promised_frames`, the input's (0: none told), chooses the format: a render that may outgrow a WAV file is
  // written as RF64 and ends as a WAV file where it fits. Throws std::runtime_error when the output cannot be
  // written: a folder, one of the files the render reads (the same device and inode as one of `reads`, whatever
  // the names or links), a folder where no file can be made.
  output_file(std::string path, int sample_rate, int channels, std::uint64_t promised_frames,
              std::vector<file_read> const& reads);
  ~output_file() override;
  output_file(output_file const&) = delete;
  output_file& operator=(output_file const&) = delete;

  void write(float const* const* channels, std::size_t n) override;
  // Refuses (throws, the output left as it was) when a sample written is not finite or a write failed; a
  // reader of a pipe or FIFO that stops early is a failed write.
  void commit();
  level_meter const& level() const { return level_; }
  std::string const& path() const { return path_; }
  // The output is written in place (see above): text for the user belongs on standard error, not in it.
  bool special() const { return special_; }

 private:
  void discard();
  void copy_into_special_file();

  std::string path_;
  std::string temp_;            // the temporary file while it exists
  bool special_ = false;        // a device, FIFO or standard output: written in place at commit
  bool standard_output_ = false;  // the output is the file that standard output already has open
  bool replacing_ = false;      // a regular file stands at the output's name: the render takes its permissions
  int channels_ = 0;
  int fd_ = -1;                 // the temporary file, open while rendering
  SNDFILE* file_ = nullptr;
  bool write_failed_ = false;
  bool rf64_ = false;           // written as RF64, a WAV file once closed where it fits
  level_meter level_;
  std::vector<float> interleaved_;  // one block, reused
};

}  // namespace render
