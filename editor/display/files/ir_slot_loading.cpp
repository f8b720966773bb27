/*
 * The file dialog and a drop both end in the same steps: check the path, send it to a half, then
 * look for a partner for B. They differ in where the topology comes from: the dialog's road asks
 * the link after A was sent, the drop uses the value its caller passes in.
 */
#include "editor/display/files/ir_slot_loading.h"

#include "editor/display/files/ir_file_names.h"
#include "editor/display/files/ir_folder_steps.h"
#include "engine/program/switch_words.h"
#include "platform/file_dialogs.h"
#include "platform/file_paths.h"
#include "platform/message_box.h"
#include "platform/message_title.h"

bool confirm_ir_file_exists(std::string const& path) {
  if (check_file_path(path.c_str())) return true;
  std::string const text = "The impulse response file could not be found:\n" + path;
  MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_OK);
  return false;
}

void reload_ir_from_editor(editor_link& link, int half, std::string const& start_folder, bool auto_pair) {
  std::string const path = get_ir_file_name_to_load(nullptr, "", nullptr, start_folder.c_str(),
                                                    "Select Impulse Response File (Wav, Aiff, SDIR)");
  if (path.empty() || !slot_path_fits(path)) return;
  bool const a_half = half == ir1_a || half == ir2_a;
  int const slot = half < ir2_a ? 1 : 2;
  if (!send_slot_path(link, half, path) || !a_half) return;
  // Asked only after A was sent, because taking A can change the topology this answer depends on.
  if (!ir_pairing_applies(link, slot, auto_pair)) return;
  std::string const partner = check_for_file_pair_file(path);
  // Without a partner B keeps its file, unlike a paired step, which unloads it.
  if (!partner.empty()) send_slot_path(link, half + 1, partner);
}

bool load_dropped_ir_file(editor_link& link, int slot, std::string const& path, bool auto_pair,
                          float engine_topology_value) {
  if (!is_ir_file_name(path)) return false;
  // Checked before the slot is switched on, so that a refused path changes nothing.
  if (!slot_path_fits(path)) return false;
  if (!switches::slot_on.is_on(link.get_parameter(ir_toggle_index(slot))))
    link.set_parameter(ir_toggle_index(slot), 1.0f);
  int const a = slot == 1 ? ir1_a : ir2_a;
  send_slot_path(link, a, path);
  if (auto_pair && ir_b_active(engine_topology_value)) {
    std::string const partner = check_for_file_pair_file(path);
    if (!partner.empty()) send_slot_path(link, a + 1, partner);
  }
  return true;
}
