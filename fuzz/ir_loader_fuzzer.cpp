// libFuzzer target for the IR file loader: arbitrary bytes as an IR file (".wir" through the header rewrite,
// anything else through libsndfile's own detection), as pair A or pair B, with or without the treatments.
#include <sndfile.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ir/ir_loader.h"
#include "fuzz/fuzz_files.h"
#include "platform/message_box.h"

namespace {

int silent_box(void*, char const*, char const*, int) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  set_message_box_provider(&silent_box, nullptr);
  uint8_t const mode = data[0];
  bool const wir = (mode & 1) != 0;
  bool const as_b = (mode & 2) != 0;
  bool const dense = (mode & 4) != 0;
  bool const noise = (mode & 8) != 0;
  int const rates[4] = {44100, 48000, 96000, 22050};
  int const target_rate = rates[(mode >> 4) & 3];

  std::string const path = fuzz_files::scratch_folder() + (wir ? "/input.wir" : "/input.wav");
  if (!fuzz_files::write_file(path, data + 1, size - 1)) return 0;

  IrBufferSet set;
  int buffer_frames = 0, frames = 0, bits = 0, file_rate = 0;
  load_libsndfile_into_unallocated_memory(as_b ? "" : path.c_str(), as_b ? path.c_str() : "", set, target_rate,
                                          buffer_frames, frames, bits, file_rate, nullptr, dense, 0.01f, 1.0f, noise,
                                          0.5f, 1.0f, 0, 0.5f);
  // Every outcome is a usable set: touch both ends of every channel.
  volatile float sink = 0.0f;
  for (int c = 0; c < IrBufferSet::channel_count; ++c) sink = sink + set[c][0] + set[c][set.buffer_frames() - 1];

  if (wir) {
    SF_INFO info{};
    SNDFILE* handle = nullptr;
    virtual_file header;
    if (populate_wir_sndfile_stats(path.c_str(), &info, handle, &header) == wir_ok && handle) {
      // One frame holds every channel; reading past the 44 bytes held must come back short, never wild.
      std::vector<float> frame(static_cast<std::size_t>(info.channels > 0 ? info.channels : 1));
      sf_readf_float(handle, frame.data(), 1);
      sf_close(handle);
    }
  }
  return 0;
}
