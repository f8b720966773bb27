// WAV files for tests, written through libsndfile (for the test binaries that link it).
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// A WAV file of the channels, all of one length, in the given sample format (SF_FORMAT_FLOAT, SF_FORMAT_PCM_16, ...).
inline void write_wav(std::string const& path, std::vector<std::vector<float>> const& channels, int rate,
                      int subtype = SF_FORMAT_FLOAT) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = static_cast<int>(channels.size());
  info.format = SF_FORMAT_WAV | subtype;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::size_t const frames = channels[0].size();
  std::vector<float> interleaved;
  interleaved.reserve(frames * channels.size());
  for (std::size_t i = 0; i < frames; ++i)
    for (auto const& ch : channels) interleaved.push_back(ch[i]);
  sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(frames));
  sf_close(f);
}

// A silent WAV file of `frames` frames.
inline void write_silent_wav(std::string const& path, int rate, int channels, int frames, int subtype) {
  write_wav(path, std::vector<std::vector<float>>(channels, std::vector<float>(frames, 0.0f)), rate, subtype);
}

}  // namespace testing_support
