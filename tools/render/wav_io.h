// Reading and writing audio files for the render program (libsndfile).
#pragma once

#include <string>
#include <vector>

namespace render {

struct audio {
  int sample_rate = 0;
  std::vector<std::vector<float>> channels;  // one buffer per channel, all the same length
  std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Reads a whole file; throws std::runtime_error with a message naming the file on failure.
audio read_audio(std::string const& path);

// Writes 32-bit float WAV through a temporary file renamed over `path`, so a failed write never
// leaves a half-written file in place of an existing one. Throws std::runtime_error on failure.
void write_audio(std::string const& path, audio const& a);

}  // namespace render
