#include "host/state/bank_entry.h"

#include <exception>
#include <memory>

#include "host/state/bank_sanitiser.h"
#include "host/state/host_chunk.h"
#include "platform/typed_settings.h"

void admit_bank(bank_entry_target const& target) {
  sanitise_bank(target.bank);
  // The settings are read once for the bank, not again for each of its records and lost paths.
  int const wet_lock = read_wet_lock_setting();
  for (VST_Plugin_Program& p : target.bank) {
    p.check_and_upgrade_program(program_build_number, wet_lock);
    p.program_build = program_build_number;  // upgraded once: a later road must not apply the steps again
  }
  check_and_repair_lost_files_in_bank(target.bank, target.places, target.lost_files, target.editor_open);
}

float master_mix_as_read(program_bank const& bank) {
  VST_Plugin_Program const& p0 = bank[0];
  uint32_t const index = static_cast<uint32_t>(p0.program_index);
  VST_Plugin_Program const& current = bank[index < programs_per_bank ? index : 0];
  float const lock = p0.master_mix_lock_status;
  float const locked = lock * p0.master_mix_locked_value;  // this product in single precision, the rest in double
  return static_cast<float>(static_cast<double>(locked) + (1.0 - lock) * static_cast<double>(current.master_mix));
}

void apply_wet_lock_rule(program_bank& bank) {
  try {
    // A lock already released leaves the words as they are: the mix heard is the program's own, and a reopened
    // session saves what it was saved with.
    int const rule = extract_data_from_registry_wet_lock();
    if (rule == 0 && bank[0].master_mix_lock_status != 0.0f) {
      bank[0].master_mix_locked_value = master_mix_as_read(bank);
      bank[0].master_mix_lock_status = 0.0f;
    }
    if (rule == 1) {
      bank[0].master_mix_lock_status = 1.0f;
      bank[0].master_mix_locked_value = 1.0f;
    }
  } catch (std::exception const&) {
    // an unreadable setting leaves the lock words as loaded
  }
}

bool restore_bank_from_chunk(bank_entry_target const& target, unsigned char const* chunk, std::size_t size) {
  if (!chunk_holds_a_bank(chunk, size)) return false;
  target.ir_assigned_since_chunk = 0;
  read_chunk_bank(chunk, size, target.bank);
  admit_bank(target);
  apply_wet_lock_rule(target.bank);
  return true;
}

fxb_read_status load_bank_from_fxb_file(bank_entry_target const& target, char const* path) {
  fxb_read_status const status = read_fxb_bank(path, target.bank);
  if (status != fxb_read_status::ok) return status;
  admit_bank(target);
  apply_wet_lock_rule(target.bank);
  target.ir_assigned_since_chunk = 0;
  return status;
}
