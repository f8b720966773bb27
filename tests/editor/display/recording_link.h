// An editor link over a bank of its own that records what the editor sends: parameter changes by index and
// data blocks by number. Blocks 1 (index), 2 (name), 3 (bank) and 14-17 (paths) act on the bank as the
// parameters object does; every other block is only recorded.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/display/files/editor_link.h"
#include "host/state/fxb_file.h"

struct recording_link : editor_link {
  struct block_sent {
    int block;
    std::string bytes;
  };
  struct parameter_set {
    int index;
    float value;
  };

  std::unique_ptr<program_bank> bank = std::make_unique<program_bank>();
  int32_t index = 0;
  std::vector<block_sent> blocks;
  std::vector<parameter_set> parameters;

  VST_Plugin_Program& current() { return (*bank)[static_cast<std::size_t>(index)]; }
  char* path_field(int half) {
    VST_Plugin_Program& p = current();
    char* fields[4] = {p.ir1a_path, p.ir1b_path, p.ir2a_path, p.ir2b_path};
    return fields[half];
  }
  void set_path(int half, std::string const& path) {
    std::memset(path_field(half), 0, program_path_bytes);
    std::memcpy(path_field(half), path.data(), std::min<std::size_t>(path.size(), program_path_bytes - 1));
  }
  std::string path(int half) { return std::string(path_field(half), strnlen(path_field(half), program_path_bytes)); }
  // Blocks of one number, in the order sent.
  std::vector<std::string> sent(int block) const {
    std::vector<std::string> r;
    for (auto const& b : blocks)
      if (b.block == block) r.push_back(b.bytes);
    return r;
  }

  float get_parameter(int i) override {
    float const* v = parameter_value(current(), i);
    return v ? *v : 0.0f;
  }
  void set_parameter(int i, float value) override {
    parameters.push_back({i, value});
    if (float* v = parameter_value(current(), i)) *v = value;
  }
  uint32_t get_block(int block, uint32_t size, void* data) override {
    if (block == 1 && size >= 4) {
      std::memcpy(data, &index, 4);
      return 4;
    }
    if (block == 3 && size >= sizeof(program_bank)) {
      std::memcpy(data, bank->data(), sizeof(program_bank));
      return sizeof(program_bank);
    }
    if (block >= 14 && block <= 17) {
      uint32_t const n = std::min<uint32_t>(size, program_path_bytes);
      std::memcpy(data, path_field(block - 14), n);
      return n;
    }
    return 0;
  }
  bool set_block(int block, uint32_t size, void const* data) override {
    blocks.push_back({block, std::string(static_cast<char const*>(data), size)});
    if (block == 1 && size == 4) std::memcpy(&index, data, 4);
    if (block == 2) set_program_name(current(), std::string(static_cast<char const*>(data), strnlen(static_cast<char const*>(data), size)));
    if (block == 3 && size == sizeof(program_bank)) std::memcpy(bank->data(), data, size);
    if (block >= 14 && block <= 17)
      set_path(block - 14, std::string(static_cast<char const*>(data), strnlen(static_cast<char const*>(data), size)));
    // Block 8 loads an FXB bank file as the parameters object does, and is refused when that fails.
    if (block == 8) {
      std::string const path(static_cast<char const*>(data), strnlen(static_cast<char const*>(data), size));
      if (read_fxb_bank(path.c_str(), *bank) != fxb_read_status::ok) return false;
      index = 0;
    }
    return true;
  }
};
