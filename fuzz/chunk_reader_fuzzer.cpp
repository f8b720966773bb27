// libFuzzer target for the host state chunk: arbitrary bytes as a chunk of exactly their length, restored into
// a bank (sanitised, upgraded, repaired) and compared with it. Mode bit 0 repeats the input to a whole chunk;
// bit 1 keeps the size field claiming a whole bank whatever the length, so a lying header is exercised too.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/bank_fuzz_input.h"
#include "host/state/bank_entry.h"
#include "host/state/host_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  fuzz_files::isolate_once();
  static std::vector<unsigned char> chunk;
  static auto const bank = std::make_unique<program_bank>();
  uint8_t const mode = data[0];
  fuzz_files::shape_input(data, size, mode & 1, chunk_bytes, chunk);
  fuzz_files::keep_paths_of_first_program(chunk, chunk_header_bytes);
  if ((mode & 2) && chunk.size() >= 4) std::memcpy(chunk.data(), &chunk_data_bytes, 4);

  uint8_t ir_assigned = 1;
  lost_file_state lost;
  recent_ir_paths recent;
  lost_file_places places{&recent, {}, fuzz_files::search_locations()};
  bank_entry_target target{*bank, ir_assigned, lost, places, (mode & 4) != 0};
  bool const restored = restore_bank_from_chunk(target, chunk.data(), chunk.size());
  if (restored != chunk_holds_a_bank(chunk.data(), chunk.size())) __builtin_trap();
  if (!restored && ir_assigned != 1) __builtin_trap();  // a refusal changes nothing
  if (restored) {
    if (static_cast<uint32_t>((*bank)[0].program_index) >= programs_per_bank) __builtin_trap();
    for (VST_Plugin_Program const& p : *bank)
      if (p.ir1a_path[299] || p.ir1b_path[299] || p.ir2a_path[299] || p.ir2b_path[299]) __builtin_trap();
  }
  chunk_matches_bank(chunk.data(), chunk.size(), *bank);
  return 0;
}
