// Makes the default impulse response of a new instance, "LongPlate-01-44100Hz.wav": a dense stereo tail of
// 2.4 s at 44.1 kHz from the engine's own tail generator, peak at -1 dBFS, 24-bit WAV.
// Usage: halvane_factory_ir OUTPUT.wav (folders are made as needed).
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "engine/ir/tail.h"

namespace {

constexpr double length_s = 2.4;
constexpr float peak = 0.891f;  // -1 dBFS

int write_wav(char const* path, std::vector<float> const& left, std::vector<float> const& right) {
  SF_INFO info{};
  info.samplerate = tail::generation_rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "halvane_factory_ir: cannot write %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  std::vector<float> frames(2 * left.size());
  for (std::size_t i = 0; i < left.size(); ++i) frames[2 * i] = left[i], frames[2 * i + 1] = right[i];
  sf_count_t const wanted = static_cast<sf_count_t>(left.size());
  bool const ok = sf_writef_float(file, frames.data(), wanted) == wanted;
  return sf_close(file) == 0 && ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: halvane_factory_ir OUTPUT.wav\n");
    return 2;
  }
  try {
    std::filesystem::path const out = argv[1];
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());

    tail generator(2, tail::generation_rate);
    generator.set_length_unity(static_cast<float>(std::cbrt((length_s - 0.05) / 29.95)));
    generator.set_diffusion_unity(1.0f);  // no gaps: a plate is dense from the start
    generator.set_diffuse_length_unity(0.0f);
    int const frames = generator.get_length_samples_44k();
    std::vector<float> left(frames), right(frames);
    float* channels[2] = {left.data(), right.data()};
    generator.multichannel_tails(channels, 2, frames);

    float top = 0.0f;
    for (auto const* c : {&left, &right})
      for (float x : *c) top = std::max(top, std::fabs(x));
    if (!(top > 0.0f)) throw std::runtime_error("the generator gave silence");
    for (auto* c : {&left, &right})
      for (float& x : *c) x *= peak / top;
    return write_wav(argv[1], left, right);
  } catch (std::exception const& e) {
    std::fprintf(stderr, "halvane_factory_ir: %s\n", e.what());
    return 1;
  }
}
