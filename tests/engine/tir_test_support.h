// Builds ".tir" images for the stacked-file tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/ir/tir_file.h"

namespace tir_testing {

// Header fields and blocks; block k of the heads (then tails) is filled by `value(k, frame)`.
struct tir_layout {
  int32_t magic = tir_magic;
  int32_t version = tir_version;
  int32_t rate = 48000;
  int32_t head_count = 4, tail_count = 8, head_length = 16, tail_length = 32;
  float head_db = 0.0f, tail_db = 0.0f, overall_db = 0.0f;
  bool header_only = false;  // for headers that claim more than a test should write
  // Sample of head (tail) block k at a frame; the constant values below when not given.
  std::function<float(int, int)> head_sample, tail_sample;
};

// Head block i holds 0.01 (i + 1) on every frame, tail block j holds 0.001 (j + 1).
inline float head_value(int i) { return 0.01f * static_cast<float>(i + 1); }
inline float tail_value(int j) { return 0.001f * static_cast<float>(j + 1); }

inline std::vector<unsigned char> tir_image(tir_layout const& s) {
  std::vector<unsigned char> b(tir_header_bytes, 0);
  auto put = [&b](int at, auto v) { std::memcpy(&b[at], &v, 4); };
  put(0, s.magic);
  put(4, s.version);
  put(8, s.rate);
  put(16, s.head_count);
  put(20, s.tail_count);
  put(24, s.head_length);
  put(28, s.tail_length);
  put(1024, s.head_db);
  put(1028, s.tail_db);
  put(1032, s.overall_db);
  auto block = [&b](std::function<float(int, int)> const& sample, int k, float constant, int frames) {
    for (int i = 0; i < frames; ++i) {
      float const v = sample ? sample(k, i) : constant;
      unsigned char bytes[4];
      std::memcpy(bytes, &v, 4);
      b.insert(b.end(), bytes, bytes + 4);
    }
  };
  if (s.header_only) return b;
  if (s.head_count > 0 && s.head_length > 0)
    for (int i = 0; i < s.head_count; ++i) block(s.head_sample, i, head_value(i), s.head_length);
  if (s.tail_count > 0 && s.tail_length > 0)
    for (int j = 0; j < s.tail_count; ++j) block(s.tail_sample, j, tail_value(j), s.tail_length);
  return b;
}

inline void write_file(std::string const& path, std::vector<unsigned char> const& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Three sets in `folder` whose headers claim lengths no block of theirs has, beside one that claims none: "true.tir",
// one 4,096-frame head block (`head` scaled by 0.5) under a tail length of 4,096; "claiming.tir", the same block
// under the longest tail length; "bare.tir", its header alone under that tail length.
inline void write_sets_claiming_lengths(std::string const& folder, std::vector<float> const& head) {
  tir_layout set;
  set.head_count = 1, set.tail_count = 0, set.head_length = 4096;
  set.head_sample = [&](int, int i) { return 0.5f * head[std::size_t(i)]; };
  set.tail_length = 4096;
  write_file(folder + "/true.tir", tir_image(set));
  set.tail_length = tir_max_block_frames;
  write_file(folder + "/claiming.tir", tir_image(set));
  set.head_count = 0, set.head_length = 0;
  write_file(folder + "/bare.tir", tir_image(set));
}

}  // namespace tir_testing
