// libFuzzer target for the FXB bank loader: arbitrary bytes as a bank file, loaded into a bank (sanitised,
// upgraded, repaired). Mode bit 0 repeats the input to an accepted length, 142,816 bytes or, with bit 1,
// 142,818; a file of any other length must be refused with the bank untouched.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/bank_fuzz_input.h"
#include "host/state/bank_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  fuzz_files::isolate_once();
  static std::vector<unsigned char> file;
  static auto const bank = std::make_unique<program_bank>();
  static auto const before = std::make_unique<program_bank>();
  uint8_t const mode = data[0];
  fuzz_files::shape_input(data, size, mode & 1, (mode & 2) ? fxb_padded_file_bytes : fxb_file_bytes, file);
  fuzz_files::keep_paths_of_first_program(file, fxb_header_bytes);
  static std::string const path = fuzz_files::scratch_folder() + "/input.fxb";
  if (!fuzz_files::write_file(path, file.data(), file.size())) return 0;

  std::memcpy(static_cast<void*>(before->data()), bank->data(), sizeof(program_bank));
  uint8_t ir_assigned = 1;
  lost_file_state lost;
  recent_ir_paths recent;
  lost_file_places places{&recent, {}, fuzz_files::search_locations()};
  bank_entry_target target{*bank, ir_assigned, lost, places, false};
  fxb_read_status const status = load_bank_from_fxb_file(target, path.c_str());
  bool const right_size = file.size() == fxb_file_bytes || file.size() == fxb_padded_file_bytes;
  if ((status == fxb_read_status::ok) != right_size) __builtin_trap();
  if (status != fxb_read_status::ok &&
      (ir_assigned != 1 || std::memcmp(bank->data(), before->data(), sizeof(program_bank)) != 0))
    __builtin_trap();
  if (status == fxb_read_status::ok && static_cast<uint32_t>((*bank)[0].program_index) >= programs_per_bank)
    __builtin_trap();
  return 0;
}
