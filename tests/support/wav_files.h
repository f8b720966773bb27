// WAV files for tests, written through libsndfile (for the test binaries that link it).
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// A sound file of the channels, all of one length, in a format libsndfile writes (SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
// ...).
inline void write_sound_file(std::string const& path, std::vector<std::vector<float>> const& channels, int rate,
                             int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = static_cast<int>(channels.size());
  info.format = format;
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

// A WAV file of the channels, all of one length, in the given sample format (SF_FORMAT_FLOAT, SF_FORMAT_PCM_16, ...).
inline void write_wav(std::string const& path, std::vector<std::vector<float>> const& channels, int rate,
                      int subtype = SF_FORMAT_FLOAT) {
  write_sound_file(path, channels, rate, SF_FORMAT_WAV | subtype);
}

// Makes the header of a FLAC file that libsndfile wrote claim `frames`, whatever audio follows: the 36-bit total of
// its STREAMINFO block, which comes first, at bytes 21 (low 4 bits) to 25.
inline void claim_flac_frames(std::string const& path, std::uint64_t frames) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char h[26] = {};
  ASSERT_TRUE(f.read(reinterpret_cast<char*>(h), sizeof h)) << path;
  ASSERT_EQ(std::string(reinterpret_cast<char*>(h), 4), "fLaC") << path;
  h[21] = static_cast<unsigned char>((h[21] & 0xf0) | ((frames >> 32) & 0x0f));
  for (int k = 0; k < 4; ++k) h[22 + k] = static_cast<unsigned char>(frames >> (24 - 8 * k));
  f.seekp(0);
  f.write(reinterpret_cast<char*>(h), sizeof h);
}

// A silent WAV file of `frames` frames.
inline void write_silent_wav(std::string const& path, int rate, int channels, int frames, int subtype) {
  write_wav(path, std::vector<std::vector<float>>(channels, std::vector<float>(frames, 0.0f)), rate, subtype);
}

}  // namespace testing_support
