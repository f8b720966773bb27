/*
 * Converts between audio files, whose samples are interleaved frame by frame, and the audio
 * struct, which holds one float buffer per channel. Each direction passes through an interleaved
 * buffer for the whole file, so the samples are briefly in memory twice. Failures reported by
 * libsndfile become std::runtime_error.
 */
#include "tools/render/wav_io.h"

#include <cmath>
#include <cstdio>
#include <sndfile.h>
#include <stdexcept>
#include <unistd.h>

namespace render {

audio read_audio(std::string const& path) {
  if (access(path.c_str(), F_OK) != 0) throw std::runtime_error("File not found: " + path);
  // libsndfile expects the format field to be zero when opening for reading, hence the empty
  // braces.
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) throw std::runtime_error("Cannot read " + path + ": " + sf_strerror(nullptr));
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
    sf_close(f);
    throw std::runtime_error("Unsupported audio file " + path);
  }
  constexpr sf_count_t max_frames = sf_count_t(1) << 31;
  // The limit covers samples across all channels: stereo may have up to 2^30 frames. Dividing the
  // limit avoids overflow in frames * channels.
  if (info.frames > max_frames / info.channels) {
    sf_close(f);
    throw std::runtime_error("Audio file too long: " + path);
  }
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
  sf_count_t got = sf_readf_float(f, interleaved.data(), info.frames);
  sf_close(f);
  if (got < 0) throw std::runtime_error("Cannot read samples of " + path);
  audio a;
  a.sample_rate = info.samplerate;
  // Sized by the frames actually read, so a short read gives shorter channels, not a tail of
  // zeros.
  a.channels.assign(info.channels, std::vector<float>(static_cast<std::size_t>(got)));
  for (sf_count_t i = 0; i < got; ++i)
    for (int c = 0; c < info.channels; ++c) {
      // In stereo, frame 3 of channel 1 sits at 3 * 2 + 1 = 7.
      float v = interleaved[static_cast<std::size_t>(i) * info.channels + c];
      // NaN and infinity become silence, so callers get only finite samples.
      a.channels[c][i] = std::isfinite(v) ? v : 0.0f;
    }
  return a;
}

void write_audio(std::string const& path, audio const& a) {
  if (a.channels.empty()) throw std::runtime_error("Nothing to write to " + path);
  std::string const temp = path + ".part";
  SF_INFO info{};
  info.samplerate = a.sample_rate;
  info.channels = static_cast<int>(a.channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(temp.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error("Cannot write " + path + ": " + sf_strerror(nullptr));
  // The peak chunk carries a time stamp: without it the same render writes the same bytes.
  sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // The length comes from channel 0, and the loop indexes every other channel up to it.
  std::size_t const frames = a.frames(), channels = a.channels.size();
  std::vector<float> interleaved(frames * channels);
  for (std::size_t i = 0; i < frames; ++i)
    for (std::size_t c = 0; c < channels; ++c) interleaved[i * channels + c] = a.channels[c][i];
  sf_count_t written = sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(frames));
  int closed = sf_close(f);
  // Evaluated left to right, so the rename runs only after a full write and a clean close.
  if (written != static_cast<sf_count_t>(frames) || closed != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    throw std::runtime_error("Cannot write " + path);
  }
}

}  // namespace render
