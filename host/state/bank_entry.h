// The roads by which a whole bank replaces the master bank: the host chunk and FXB files (the whole-bank data
// block takes the same admission without the wet-lock rule). Each refuses what is not a whole bank without
// touching anything, then sanitises, upgrades every record to this build and repairs lost files program by
// program. Publishing the bank and raising pending flags is the caller's, the parameters object's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/program/plugin_programs.h"
#include "host/repair/lost_file_repair.h"
#include "host/state/fxb_file.h"

// The parts of the parameters object that a bank entry reads and writes.
struct bank_entry_target {
  program_bank& bank;
  uint8_t& ir_assigned_since_chunk;   // cleared by a successful load
  lost_file_state& lost_files;
  lost_file_places const& places;
  bool editor_open;                    // chooses the wording of the lost-files question
};

// Sanitise, upgrade every record to this build (and mark it so), then repair programs 0 to 47 in order.
void admit_bank(bank_entry_target const& target);

// master_mix as the host reads it: locked value and lock from program 0, the current program's own value.
float master_mix_as_read(program_bank const& bank);

// "WetLock" 0: program 0 keeps the mix as heard and the lock is released (a released lock stays as loaded);
// 1: the mix is locked fully wet; any other value or an unreadable setting: the lock words stay as loaded.
void apply_wet_lock_rule(program_bank& bank);

// Restores a host chunk of `size` bytes: false, and nothing changed, when it does not hold a whole bank.
bool restore_bank_from_chunk(bank_entry_target const& target, unsigned char const* chunk, std::size_t size);

// Loads an FXB file; anything but ok leaves the bank and the IR-assigned byte as they were.
fxb_read_status load_bank_from_fxb_file(bank_entry_target const& target, char const* path);
