/*
 * Makes a bank's path fields and program index safe to use, in place.
 */
#include "host/state/bank_sanitiser.h"

#include <cstdint>

void sanitise_bank(program_bank& bank) {
  for (VST_Plugin_Program& p : bank)
    for (char* field : {p.ir1a_path, p.ir1b_path, p.ir2a_path, p.ir2b_path}) field[program_path_bytes - 1] = '\0';
  // As unsigned, -1 also fails this test.
  if (static_cast<uint32_t>(bank[0].program_index) >= programs_per_bank) bank[0].program_index = 0;
}
