// TFX preset files: written, never read. 142,714 bytes: a 56-byte big-endian header with the fields of the host
// chunk record, the 48 program records as stored (little-endian words), two zero bytes.
//   0 size 142,714   4 version 1   8 "QlWv"   12 "VI1d"   16 "VI1d"   20 "All "   24 name length 11
//   25 "VST Plug-In"   36 twenty zero bytes   56 records, 2,972 bytes each   142,712 two zero bytes
// Files are written through a temporary file and renamed into place, so a failed write never replaces a good
// preset with a partial one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "editor/display/files/editor_link.h"
#include "engine/program/switch_words.h"

inline constexpr std::size_t tfx_header_bytes = 56;
inline constexpr std::size_t tfx_file_bytes = tfx_header_bytes + sizeof(program_bank) + 2;  // 142,714

// The file for these 48 records; with `wet` every record's master_mix is 1.0 (100 % wet).
std::vector<unsigned char> make_tfx_file(program_bank const& records, bool wet);
// The records of a one-program file: program `index` (0..47) as record 0 with program index 0, default records
// after it.
void make_tfx_single_program(program_bank const& bank, int index, program_bank& records);
// The file name of a program: its name (at most 24 characters, trailing white space removed, "/" written as "_")
// with ".tfx".
std::string tfx_file_name(VST_Plugin_Program const& program);

// The menu commands. `folder` is a folder without trailing "/"; nothing is written when it is not an existing
// folder (the chooser was cancelled). A file that cannot be written is skipped; the others are still attempted.
void export_preset_tfx_all(editor_link& link, std::string const& folder, bool wet);
void export_preset_tfx_individual(editor_link& link, int index, std::string const& folder, bool wet);
void export_preset_tfx_individual_all(editor_link& link, std::string const& folder, bool wet);
// The batch over a folder of IRs: asks, chooses a folder, then names the current program after IR1-A, exports
// it and presses the IR next buttons (press_next(slot)) until IR1-A stops changing; `refresh` redraws the editor
// before the closing message. At most 1,001 files.
template <typename PressNext, typename Refresh>
void create_tfxs_from_current_ir_in_dir(editor_link& link, PressNext press_next, Refresh refresh);

// The batch's pieces, shared by the template above.
bool tfx_batch_confirmed(std::string& folder);
void tfx_batch_write_one(editor_link& link, std::string const& ir_path, std::string const& folder);
void tfx_batch_report(int count, std::string const& folder);

inline constexpr int tfx_batch_limit = 1001;

template <typename PressNext, typename Refresh>
void create_tfxs_from_current_ir_in_dir(editor_link& link, PressNext press_next, Refresh refresh) {
  std::string folder;
  if (!tfx_batch_confirmed(folder)) return;
  int count = 0;
  std::string previous;
  for (;;) {
    std::string const a = read_slot_path(link, ir1_a);
    bool const last = a.empty() || a == previous || count >= tfx_batch_limit;
    if (!last) {
      tfx_batch_write_one(link, a, folder);
      ++count;
    }
    previous = a;
    if (switches::slot_on.is_on(link.get_parameter(ir_toggle_index(1)))) press_next(1);
    if (switches::slot_on.is_on(link.get_parameter(ir_toggle_index(2)))) press_next(2);
    if (last) break;
  }
  refresh();
  tfx_batch_report(count, folder);
}
