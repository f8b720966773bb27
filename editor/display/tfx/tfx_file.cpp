/*
 * Each export reads the bank through the link, builds a complete file image in memory and writes
 * it in one go. The image always carries a header and a full bank of records; a single preset is
 * sent as record 0 followed by defaults. The batch functions each do one part of the job, namely
 * the question with the folder choice, one file for the current program, and the closing message,
 * and the caller moves from one IR to the next.
 */
#include "editor/display/tfx/tfx_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/file_dialogs.h"
#include "platform/file_paths.h"
#include "platform/message_box.h"
#include "platform/message_title.h"

namespace {

void write_tfx(std::string const& path, program_bank const& records, bool wet) {
  std::vector<unsigned char> const file = make_tfx_file(records, wet);
  write_file_replacing(path, file.data(), file.size());  // a failed file is skipped without a message
}

// Written out rather than using isspace, which depends on the locale and is undefined for negative
// characters such as UTF-8 bytes.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::vector<unsigned char> make_tfx_file(program_bank const& records, bool wet) {
  // Starts as zeros, so every header byte not set below is 0.
  std::vector<unsigned char> file(tfx_file_bytes, 0);
  put_be32(&file[0], static_cast<uint32_t>(tfx_file_bytes));
  put_be32(&file[4], 1);
  std::memcpy(&file[8], "QlWvVI1dVI1dAll ", 16);
  // The length of the text that follows: its 11 characters fill bytes 25 to 35 and have no
  // terminator of their own.
  file[24] = 11;
  std::memcpy(&file[25], "VST Plug-In", 11);
  auto copy = std::make_unique<program_bank>();
  // The wet setting is made on a copy, so the caller's records keep their own mix.
  copy_bank(*copy, records);
  if (wet)
    for (VST_Plugin_Program& p : *copy) p.master_mix = 1.0f;
  // The records go out as they lie in memory, so any change to the layout of VST_Plugin_Program
  // changes the file format too.
  std::memcpy(&file[tfx_header_bytes], copy->data(), sizeof(program_bank));
  return file;
}

void make_tfx_single_program(program_bank const& bank, int index, program_bank& records) {
  VST_Plugin_Program const defaults;
  // All records are overwritten before the source is read, so `records` must not be the same
  // object as `bank`.
  for (VST_Plugin_Program& p : records) copy_program(p, defaults);
  copy_program(records[0], bank[static_cast<std::size_t>(std::clamp(index, 0, programs_per_bank - 1))]);
  // The copied program carries its old place, say 7, but now stands first.
  records[0].program_index = 0;
}

std::string tfx_file_name(VST_Plugin_Program const& program) {
  std::string name = program_name_text(program);
  while (!name.empty() && is_blank(name.back())) name.pop_back();
  // A "/" would be taken as a folder separator: "Hall 1/2 " becomes "Hall 1_2.tfx".
  for (char& c : name)
    if (c == '/') c = '_';
  return name + ".tfx";
}

void export_preset_tfx_all(editor_link& link, std::string const& folder, bool wet) {
  if (!check_dir_path(folder.c_str())) return;
  auto bank = std::make_unique<program_bank>();
  if (!read_bank(link, *bank)) return;
  write_tfx(folder + "/Complete Bank.tfx", *bank, wet);
}

void export_preset_tfx_individual(editor_link& link, int index, std::string const& folder, bool wet) {
  if (!check_dir_path(folder.c_str()) || index < 0 || index >= programs_per_bank) return;
  auto bank = std::make_unique<program_bank>();
  auto records = std::make_unique<program_bank>();
  if (!read_bank(link, *bank)) return;
  make_tfx_single_program(*bank, index, *records);
  // Only record 0 takes the wet override; the default records after it stay as they are.
  if (wet) (*records)[0].master_mix = 1.0f;
  // Passes false because the wet mix is already set in record 0; true would set it in all 48
  // records.
  write_tfx(folder + "/" + tfx_file_name((*bank)[static_cast<std::size_t>(index)]), *records, false);
}

void export_preset_tfx_individual_all(editor_link& link, std::string const& folder, bool wet) {
  // Each turn reads the bank again and checks the folder again, so a folder that disappears midway
  // ends the writing without a message.
  for (int i = 0; i < programs_per_bank; ++i) export_preset_tfx_individual(link, i, folder, wet);
}

bool tfx_batch_confirmed(std::string& folder) {
  char const* question =
      "This function automates the process of generating Pro Tools preset files (*.tfx). \n\nIt uses the current "
      "preset as a template and creates new preset files based on it for each IR encountered starting on the "
      "current IR, advancing the IR in the current directory saving a preset file for each. It is recommended to "
      "select the first IR in a folder if you wish to convert all the IRs in a folder. \n\nYou will be prompted for "
      "a folder to place these preset files in. Do you wish to continue?";
  if (MessageBoxA(nullptr, question, halvane_message_title, MB_YESNO_QUESTION) != 1) return false;
  // `folder` is overwritten even when the result is false; only a refused question leaves it as it
  // was.
  folder = get_directory_name(nullptr);
  return check_dir_path(folder.c_str());
}

void tfx_batch_write_one(editor_link& link, std::string const& ir_path, std::string const& folder) {
  char name[program_name_bytes] = {};
  std::string const tidy = get_filename_from_path_no_ext_lr_tidy(ir_path);
  // A longer name is cut to the field, and a shorter one is followed by zeros.
  std::memcpy(name, tidy.data(), std::min<std::size_t>(tidy.size(), sizeof name));
  // The name must be sent before the export, which reads the bank back and takes the file name
  // from the program in it.
  link.set_block(2, sizeof name, name);
  export_preset_tfx_individual(link, read_program_index(link), folder, false);
}

void tfx_batch_report(int count, std::string const& folder) {
  std::string const text = "Written " + std::to_string(count) + " files to " + folder +
                           "\n\nThe most recently written preset is now loaded. You may wish to copy these files to "
                           "your Pro Tools plug-in settings folder or manually import them.";
  MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_OK);
}
