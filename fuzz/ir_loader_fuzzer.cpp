// libFuzzer target for the IR file loader: arbitrary bytes as an IR file (".wir" through the header rewrite,
// anything else through libsndfile's own detection), as pair A or pair B.
//
// Every input goes through the loader's opening and reading steps, and what they read is copied out as the loader
// copies it into the IR set (read only with the channel counts the loader reads: it refuses the others first). One
// input in thirty-two (chosen by its size and last byte, so that a saved input replays the same way) then goes
// through the whole loader, with or without the treatments: that allocates the IR set afresh, room for edits included, which under
// AddressSanitizer costs milliseconds of fresh pages and would otherwise starve the reader of inputs.
//
// The engine rate is the file's own or, with mode bits 4-5 both set, twice it (bit 6 clear) or half of it (bit 6
// set), so the loader's conversion runs up and down at ratios whose filters are quick to make: at an arbitrary
// ratio, making the filter (up to a million kernel points) took far longer than reading the file, and the pass
// tested the filter maker rather than the reader. A file no rate can be read from, or one at a rate no host runs,
// gets a low one, so the default IR the loader falls back on is small.
#include <sndfile.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/ir/ir_loader.h"
#include "fuzz/fuzz_files.h"
#include "platform/message_box.h"

namespace {

int silent_box(void*, char const*, char const*, int) { return 0; }

int engine_rate(int file_rate, uint8_t mode) {
  if (file_rate < 8000 || file_rate > 192000) return 8000;
  if ((mode & 0x30) != 0x30) return file_rate;
  if (!(mode & 0x40)) return 2 * file_rate;
  return file_rate % 2 == 0 ? file_rate / 2 : file_rate;
}

// The file's rate as libsndfile reads it (".wir": from the rewritten header), 0 when it cannot be read. For a
// ".wir" file it also reads one frame past the 44 header bytes held: that must come back short, never wild.
int file_rate_of(std::string const& path, bool wir) {
  SF_INFO info{};
  SNDFILE* handle = nullptr;
  virtual_file header;
  if (wir) {
    if (populate_wir_sndfile_stats(path.c_str(), &info, handle, &header) != wir_ok) handle = nullptr;
    if (handle) {
      std::vector<float> frame(static_cast<std::size_t>(info.channels > 0 ? info.channels : 1));
      sf_readf_float(handle, frame.data(), 1);
    }
  } else {
    handle = sf_open(path.c_str(), SFM_READ, &info);
  }
  if (!handle) return 0;
  sf_close(handle);
  return info.samplerate;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  set_message_box_provider(&silent_box, nullptr);
  uint8_t const mode = data[0];
  bool const wir = (mode & 1) != 0;
  bool const as_b = (mode & 2) != 0;
  bool const dense = (mode & 4) != 0;
  bool const noise = (mode & 8) != 0;

  static std::string const wir_path = fuzz_files::scratch_folder() + "/input.wir";
  static std::string const wav_path = fuzz_files::scratch_folder() + "/input.wav";
  std::string const& path = wir ? wir_path : wav_path;
  if (!fuzz_files::write_file(path, data + 1, size - 1)) return 0;

  constexpr int64_t most = 1 << 16;  // the most frames the reading step reads; the rest is left unread
  static std::vector<float> left(most), right(most);
  try {
    ir_file file;
    open_ir_file(path.c_str(), as_b, file);
    int const channels = file.info.channels;
    if (channels == 1 || channels == 2 || channels == 4) {
      ir_pair_audio pair;
      int64_t const frames = read_ir_file_into_pair(file, most, pair, as_b);
      pair.copy_into(left.data(), right.data());
      volatile float sink = 0.0f;
      if (frames > 0) sink = sink + left[static_cast<std::size_t>(frames - 1)] + right[0];
    }
  } catch (std::exception const&) {
    // a refusal is an outcome like any other
  }
  if ((size + data[size - 1]) % 32 != 0) return 0;

  int const target_rate = engine_rate(file_rate_of(path, wir), mode);
  IrBufferSet set;
  int buffer_frames = 0, frames = 0, bits = 0, file_rate = 0;
  ir_load_failure failure;
  load_libsndfile_into_unallocated_memory(as_b ? "" : path.c_str(), as_b ? path.c_str() : "", set, target_rate,
                                          buffer_frames, frames, bits, file_rate, nullptr, dense, 0.01f, 1.0f, noise,
                                          0.5f, 1.0f, 0, 0.5f, failure);
  // Every outcome is a usable set: touch both ends of every channel.
  volatile float sink = 0.0f;
  for (int c = 0; c < IrBufferSet::channel_count; ++c) sink = sink + set[c][0] + set[c][set.buffer_frames() - 1];
  return 0;
}
