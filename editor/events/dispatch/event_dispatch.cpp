/*
 * Turns control events into parameter sends, data block writes and service calls, then has the
 * affected controls redrawn. Constant tables map button and menu tags to a slot, file or block, so
 * element mostly looks up and delegates, and a tag found in no table falls through. Parameter
 * values leave through send, which finds the identifier and limits the range. IR type and topology
 * restrict each other, so ir_type_menu and topology_menu both keep a generated type and the
 * Tressel topology apart. value_changed tests for a null control; the dispatchers it calls rely on
 * that.
 */
#include "editor/events/dispatch/event_dispatch.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "editor/display/files/editor_link.h"
#include "editor/layout/control_tags.h"
#include "editor/shell/controls/entering_value.h"
#include "engine/core/engine_slot_layout.h"
#include "engine/program/plugin_programs.h"
#include "engine/program/switch_words.h"
#include "host/parameter_table.h"
#include "platform/file_paths.h"

using namespace halvane_layout;

namespace halvane_events {
namespace {

constexpr char const* caption = "Quellwave: Halvane";
constexpr char const* tressel_refused =
    "Tressel IR processing is not supported for algorithmically generated early reflection and tail reverb modes.";

// The file buttons of both slots by tag: slot, file (0 A, 1 B) and what the button does. The eject, previous
// and next rows are the slot halves' file operations, named as the view's: each runs load_file with its half.
enum class button : uint8_t { unload, eject, previous, next };
struct file_button_row {
  int tag;
  int slot;
  int file;
  button kind;
  char const* failure;    // suffix of the message when the operation throws
  char const* operation;  // the view's name of what the button runs; none for unload (a block sent directly)
};
// The unload rows need no failure suffix, because their branch in file_button runs outside the try
// block.
constexpr file_button_row file_buttons[] = {
    {tag::ir1a_unload, 0, 0, button::unload, "", nullptr},
    {tag::ir1a_eject, 0, 0, button::eject, ": Seen during eject", "reload_ir1a_from_editor"},
    {tag::ir1a_previous, 0, 0, button::previous, ": Seen during ir1a arrow left", "reload_ir1a_from_editor_prev_file"},
    {tag::ir1a_next, 0, 0, button::next, ": Seen during ir1a arrow right", "reload_ir1a_from_editor_next_file"},
    {tag::ir1b_unload, 0, 1, button::unload, "", nullptr},
    {tag::ir1b_eject, 0, 1, button::eject, ": Seen during eject", "reload_ir1b_from_editor"},
    {tag::ir1b_previous, 0, 1, button::previous, ": Seen during ir1b arrow left", "reload_ir1b_from_editor_prev_file"},
    {tag::ir1b_next, 0, 1, button::next, ": Seen during ir1b arrow right", "reload_ir1b_from_editor_next_file"},
    {tag::ir2a_unload, 1, 0, button::unload, "", nullptr},
    {tag::ir2a_eject, 1, 0, button::eject, ": Seen during eject", "reload_ir2a_from_editor"},
    {tag::ir2a_previous, 1, 0, button::previous, ": Seen during ir2a arrow left", "reload_ir2a_from_editor_prev_file"},
    {tag::ir2a_next, 1, 0, button::next, ": Seen during ir2a arrow right", "reload_ir2a_from_editor_next_file"},
    {tag::ir2b_unload, 1, 1, button::unload, "", nullptr},
    {tag::ir2b_eject, 1, 1, button::eject, ": Seen during eject", "reload_ir2b_from_editor"},
    {tag::ir2b_previous, 1, 1, button::previous, ": Seen during ir2b arrow left", "reload_ir2b_from_editor_prev_file"},
    {tag::ir2b_next, 1, 1, button::next, ": Seen during ir2b arrow right", "reload_ir2b_from_editor_next_file"},
};

struct generator_menu_row {
  int tag;
  int block;
};
// Menus whose item number is simply stored as a program word. The IR type menus are left out
// because they also change files, topology and the visible tab.
constexpr generator_menu_row generator_menus[] = {
    {tag::ir1_room_menu, block::ir1_room},
    {tag::ir2_room_menu, block::ir2_room},
    {tag::ir1_tail_character_menu, block::ir1_tail_character},
    {tag::ir1_tail_density_menu, block::ir1_tail_density},
    {tag::ir2_tail_character_menu, block::ir2_tail_character},
    {tag::ir2_tail_density_menu, block::ir2_tail_density},
};

// Editor indices of a slot's switch and topology. IR2's lie 36 above IR1's, as with the gains 11
// and 47; any slot other than 0 counts as IR2.
int slot_on_index(int slot) { return slot == 0 ? 7 : 43; }
int topology_index(int slot) { return slot == 0 ? 8 : 44; }

}  // namespace

char const* parameter_id(int index) {
  parameter_row const* row = parameter_at_index(index);
  return row ? row->id : nullptr;
}

void event_dispatch::value_changed(VSTGUI::CControl* control) {
  if (!control) return;
  // An event whose value no control can carry changes nothing; the redraws below show the stored values again.
  if (admit_entering_value(*control)) {
    // The hook replaces the call to element() and has to run it itself; calling both here would
    // handle the event twice.
    if (view_elements)
      view_elements(control);
    else
      element(control);
    valueChanged_tag_menu(control);
    valueChanged_parameter_element(control);
  }
  valueChanged_tag_copies(control);
  long const tag = control->getTag();
  if (tag >= 0 && tag <= tag::last_parameter) redraw_.redraw(static_cast<int>(tag));
  services_.reset_cursor();
}

void event_dispatch::send(int index, double value) {
  // Every parameter is normalised: what is sent stays within 0..1, and no value is sent for a non-number.
  if (!std::isfinite(value)) return;
  // 1.3 is sent as 1 and -0.2 as 0. The finite test must come first, since clamp passes NaN
  // through unchanged. An index without an identifier sends nothing.
  if (char const* id = parameter_id(index)) parameters_.send(id, std::clamp(value, 0.0, 1.0));
}

// The source is a single zero byte, so size may only be 0 or 1; a larger one would let the block
// be read past the array.
void event_dispatch::send_empty_path(int block_id, uint32_t size) {
  char const empty[1] = {0};
  parameters_.set_block(block_id, size, empty);
}

// ---- 1: element dispatcher ----

void event_dispatch::element(VSTGUI::CControl* control) {
  if (!parameters_.present()) return;
  long const tag = control->getTag();
  for (file_button_row const& b : file_buttons)
    if (b.tag == tag) file_button(b.tag);
  if (tag == tag::ir1_type_menu || tag == tag::ir2_type_menu) ir_type_menu(tag == tag::ir1_type_menu ? 0 : 1, control);
  for (generator_menu_row const& g : generator_menus)
    if (g.tag == tag) {
      // The control holds its item as a float, while word_block in the refresh reads the block as
      // an int32, so item 2.0 is stored as the integer 2.
      int32_t const item = static_cast<int32_t>(control->getValue());
      parameters_.set_block(g.block, sizeof item, &item);
      control->invalid();
    }
  if (tag == tag::ir1_gain_copy || tag == tag::ir2_gain_copy)
    send(tag == tag::ir1_gain_copy ? 11 : 47, control->getValue());
  if (other_elements) other_elements(control);
  if (eq_elements) eq_elements(control);
}

void event_dispatch::file_button(int tag) {
  file_button_row const* b = nullptr;
  for (file_button_row const& row : file_buttons)
    if (row.tag == tag) b = &row;
  if (!b) return;
  auto slot_on = [&] {
    // Sent only when the stored value is not already on, so loading into an active slot causes no
    // extra parameter change.
    if (!switches::slot_on.is_on(parameters_.get_parameter(slot_on_index(b->slot)))) send(slot_on_index(b->slot), 1.0);
  };
  // Only file B depends on the topology. Where the topology does not use it, eject, previous and
  // next are skipped without a message, while unload is tested first and still works.
  bool const b_inactive = b->file == 1 && !ir_b_active(parameters_.get_parameter(topology_index(b->slot)));

  if (b->kind == button::unload) {
    send_empty_path(block::file_path(b->slot, b->file), 1);
  } else if (!b_inactive) {
    try {
      if (b->kind == button::eject) {
        int home = 0;
        // home_pref can throw, so the order decides what a failure leaves behind: for file A the
        // slot has not been switched on yet, for file B it has.
        if (b->file == 0) {
          home = services_.home_pref();
          slot_on();
        } else {
          slot_on();
          home = services_.home_pref();
        }
        char path[program_path_bytes] = {};
        parameters_.get_block(block::file_path(b->slot, b->file), sizeof path, path);
        // Ends the string inside the buffer even if the block filled it completely, before
        // get_file_path reads it.
        path[sizeof path - 1] = 0;
        if (home == 0 || home == 1) services_.set_dialog_start_folder(get_file_path(path));
        services_.load_file(b->slot, b->file, file_step::dialog);
      } else {
        slot_on();
        services_.load_file(b->slot, b->file, b->kind == button::next ? file_step::next : file_step::previous);
      }
    } catch (std::exception const& e) {
      // Failures of home_pref and load_file both end here, shown as the exception text plus the
      // row's suffix, such as "...: Seen during eject". A slot already switched on is not switched
      // back.
      services_.message((std::string(e.what()) + b->failure).c_str(), 0);
    }
  }
  // Reached on every path for a known button, including a skipped file B and a failed load.
  services_.browser_reset_load_buttons();
}

// Items 1 and 2 choose generated IRs and clear both file paths; item 0 only turns to the first tab
// and keeps the paths. Any other value leaves files, topology and tab as they are.
void event_dispatch::ir_type_menu(int slot, VSTGUI::CControl* control) {
  float const v = control->getValue();
  auto store = [&] { parameters_.set_block(block::ir_type(slot), sizeof v, &v); };
  if (slot == 1) store();
  VSTGUI::CTabView* types = editor_.tabs(slot == 0 ? tab_view::ir1_type : tab_view::ir2_type);
  if (v == 1.0f || v == 2.0f) {
    // Generated IRs hold no files; a stacked topology falls back to True Stereo.
    send_empty_path(block::file_path(slot, 0), 1);
    send_empty_path(block::file_path(slot, 1), 1);
    // The counterpart of the check in topology_menu: there a generated type refuses Tressel, here
    // choosing a generated type moves the slot out of it.
    if (slot_topology_of(parameters_.get_parameter(topology_index(slot))) == topology_tressel)
      send(topology_index(slot), VST_Plugin_Program::get_topology_as_unity(topology_true_stereo, false));
    if (types) types->selectTab(static_cast<long>(v));
  } else if (v == 0.0f) {
    if (types) types->selectTab(0);
  }
  if (slot == 0) {
    control->invalid();
    store();
  } else {
    control->invalid();
  }
}

// ---- 2: menus ----

void event_dispatch::valueChanged_tag_menu(VSTGUI::CControl* control) {
  if (!parameters_.present()) return;
  if (menus) menus(control);
}

// ---- 3: parameter dispatcher ----

void event_dispatch::valueChanged_parameter_element(VSTGUI::CControl* control) {
  if (!parameters_.present()) return;
  long const tag = control->getTag();
  if (tag < 0 || tag > tag::last_parameter) return;
  int const index = static_cast<int>(tag);
  float const value = control->getValue();
  switch (index) {
    case 8:
    case 44: topology_menu(index, value); break;
    case 332:
    case 337: send(index, std::floor(value) * 0.5); break;  // items 0, 1, 2 store 0, 0.5, 1
    case 347:
    case 354:
      send(index, value);
      // Only switching on clears 364 (for 347) or 365 (for 354); switching off leaves them as they
      // are.
      if (parameter_on(index, value)) send(index == 347 ? 364 : 365, 0.0);  // the section excludes the head permit
      break;
    default: send(index, value);
  }
}

void event_dispatch::topology_menu(int index, float item) {
  int const slot = index == 8 ? 0 : 1;
  // Must be read before the send below, which replaces the stored topology this is later compared
  // with.
  slot_topology const old_code = slot_topology_of(parameters_.get_parameter(index));
  // Item 3.0 gives entry 3; -1, 4.5 or NaN gives -1 and sends 0. The range is tested before the
  // cast, so no value outside it is converted.
  int const entry = item >= 0.0f && item <= 4.0f ? static_cast<int>(item) : -1;
  float value = entry >= 0 ? VST_Plugin_Program::get_topology_as_unity(entry, true) : 0.0f;
  int32_t type = 0;
  parameters_.get_block(block::ir_type(slot), sizeof type, &type);
  // With any type but 0, a Tressel choice is replaced by True Stereo before anything is sent, and
  // the user is told.
  if (type != 0 && slot_topology_of(value) == topology_tressel) {
    value = VST_Plugin_Program::get_topology_as_unity(topology_true_stereo, false);
    services_.message(tressel_refused, 0);
  }
  send(index, value);
  // Read back from the parameters, so the comparison uses what is stored and not what was picked.
  // A Tressel choice refused while in True Stereo is outside Tressel before and after, so the file
  // paths stay.
  slot_topology const new_code = slot_topology_of(parameters_.get_parameter(index));
  // A stacked file belongs to the Tressel IR topology only, an ordinary file only outside it.
  if ((old_code == topology_tressel) != (new_code == topology_tressel)) {
    send_empty_path(block::file_path(slot, 0), 0);
    send_empty_path(block::file_path(slot, 1), 0);
  }
  services_.browser_reset_load_buttons();
  redraw_.redraw(index);
}

// ---- 4: copies ----

void event_dispatch::valueChanged_tag_copies(VSTGUI::CControl* control) {
  long const tag = control->getTag();
  if (copy_redraws) copy_redraws(control);
  // The IR gains have copies on the IR Edit pages and the mixer: redrawn after every event.
  redraw_.redraw(11);
  redraw_.redraw(47);
  // Tag 596 lies above the parameter tags, so the redraw at the end of value_changed does not
  // cover it; parameter 0 is redrawn here instead.
  if (tag == 596) redraw_.redraw(0);
}

}  // namespace halvane_events
