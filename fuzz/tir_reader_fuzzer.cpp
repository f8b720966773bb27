// libFuzzer target for the stacked ".tir" reader: arbitrary bytes as a file, read for a blended convolver of 4,
// 8, 12 or 36 channels at one of four engine rates, with or without heads in the tail groups and a length change.
// The set the reader makes holds half a second at the engine's rate and at the file's in every channel: with
// real engine rates and the 68-channel convolver, zeroing it dwarfed the reading. The engine rates are low ones
// (their ratio to the file's, below and above 1, is what the reader's arithmetic sees) and the channel counts
// small ones (tail groups both kept and dropped).
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/ir/tir_file.h"
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  uint8_t const mode = data[0];
  int const channels[4] = {36, 8, 4, 12};
  int const rates[4] = {11025, 8000, 16000, 12000};
  float const factors[4] = {0.5f, 0.0f, 1.0f, 0.73f};
  stacked_ir_request request;
  request.channels = channels[mode & 3];
  request.sample_rate = rates[(mode >> 2) & 3];
  request.user_resample_factor = factors[(mode >> 4) & 3];
  request.permit_mod = (mode & 0x40) != 0;
  request.head_weight = (mode & 0x80) ? 0.25f : 1.0f;

  static std::string const path = fuzz_files::scratch_folder() + "/input.tir";
  if (!fuzz_files::write_file(path, data + 1, size - 1)) return 0;
  stacked_ir_set set;
  if (read_stacked_ir_file(path.c_str(), request, set) != tir_result::ok) {
    if (set.channel_count() != 0) __builtin_trap();  // a rejection hands nothing back
    return 0;
  }
  if (set.channel_count() != request.channels + 4 || set.frames > set.buffer_frames) __builtin_trap();
  // Touch both ends of every channel.
  volatile float sink = 0.0f;
  for (int c = 0; c < set.channel_count(); ++c)
    sink = sink + set.channels()[c][0] + set.channels()[c][set.buffer_frames - 1];
  return 0;
}
