/*
 * Carries out the presets page's controls and menus against a program bank held by the parameters
 * object. Control events select or rename a program by sending a small data block, while menu
 * items go through one switch to a command. Commands that edit records share one read, change and
 * send-back routine, and file commands hand a link over the parameter port to the bank functions.
 * After a change the shown texts are read again from the parameters object or the settings, so a
 * refresh has to follow the send. The clipboard belongs to the caller and outlasts a single
 * command.
 */
#include "editor/events/presets/presets_tab.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "editor/display/files/editor_link.h"
#include "editor/display/presets/preset_banks.h"
#include "editor/display/tfx/tfx_file.h"
#include "editor/events/dispatch/event_dispatch.h"
#include "editor/layout/build/preset_menus.h"
#include "editor/layout/pages/presets_page.h"
#include "editor/shell/controls/clickable_controls.h"
#include "platform/file_dialogs.h"
#include "platform/file_paths.h"
#include "platform/message_box.h"
#include "platform/message_title.h"
#include "platform/typed_settings.h"

using namespace halvane_layout;
using VSTGUI::CControl;
using VSTGUI::COptionMenu;

namespace halvane_events {
namespace {

constexpr uint32_t name_block_bytes = 1000;  // data block 2 always travels in this buffer
constexpr char const* wet_question = "Over-ride the dry/wet setting to 100% wet?";
constexpr char const* fxb_open_message = "Select FXB Presets File (.fxb extension)";
constexpr char const* seen_during_menu = ": Seen during presets menu command";

// A setting the command could not store ends it with the settings store's kind of error.
void stored(bool ok, std::string const& name) {
  // Thrown through the command and caught in menu(), which shows the text; the steps after the
  // failed store, such as refilling a menu, are skipped.
  if (!ok) throw std::runtime_error("Preferences file error: the setting \"" + name + "\" could not be saved");
}

// The bank files and exports speak to the parameters object through the editor link.
class port_link final : public editor_link {
 public:
  // Holds only a reference, so the port must outlive the link; the commands here make one on the
  // stack for a single call.
  explicit port_link(parameter_port& port) : port_(port) {}
  float get_parameter(int index) override { return port_.get_parameter(index); }
  void set_parameter(int index, float value) override {
    // An index without a parameter id is dropped silently.
    if (char const* id = parameter_id(index)) port_.send(id, value);
  }
  uint32_t get_block(int block, uint32_t size, void* data) override { return port_.get_block(block, size, data); }
  bool set_block(int block, uint32_t size, void const* data) override { return port_.set_block(block, size, data); }

 private:
  parameter_port& port_;
};

// The first 24 bytes of a typed name, ending on a whole UTF-8 character so the name never ends in half of one.
std::string program_name_cut(std::string const& typed) {
  std::size_t n = std::min<std::size_t>(typed.size(), program_name_bytes);
  // typed[n] is the first byte cut off. If a two-byte character sits at bytes 23 and 24, typed[24]
  // is a continuation byte, n steps back to 23, and the whole character goes. When the cut already
  // falls between characters the loop does not run.
  if (n < typed.size())
    while (n > 0 && (static_cast<unsigned char>(typed[n]) & 0xC0) == 0x80) --n;
  return typed.substr(0, n);
}

std::string name_text(char const (&field)[program_name_bytes]) {
  // A name that fills the field has no terminating zero, so the length is bounded by the field's
  // size.
  return std::string(field, strnlen(field, program_name_bytes));
}

}  // namespace

bool presets_tab::ask(char const* question) {
  // Only an answer of 1 is consent; every other result counts as no.
  return MessageBoxA(nullptr, question, halvane_message_title, MB_YESNO_QUESTION) == 1;
}

bool presets_tab::built(CControl* control) const { return editor_.entry_of(control) != nullptr; }

// ---- Shown state ----

void presets_tab::set_up_presets_browser() {
  // The list is pruned before the menus are filled from it, so they do not show entries that the
  // check removes.
  check_recent_list();
  refresh_recent_menus();
  populate_coptionmenu_preset_banks_user_defined();
  browser_update_preset_names();
  browser_update_update_all_presets_radios();
}

void presets_tab::browser_update_preset_names() {
  auto bank = std::make_unique<program_bank>();
  port_link link(parameters_);
  if (!read_bank(link, *bank)) return;  // an unanswered bank leaves the lines as they were
  auto const lines = preset_line_texts(*bank);
  COptionMenu* swap = find_preset_menu(editor_, tag::preset_swap_menu);
  // Emptied and refilled in program order, so that item p of the menu is program p, which
  // swap_with() relies on. The menu may be absent; the lines are updated all the same.
  if (swap) swap->removeAllEntry();
  for (int p = 0; p < preset_programs; ++p) {
    std::string const& text = lines[static_cast<std::size_t>(p)];
    for (CControl* c : editor_.with_tag(tag::preset_name_label + p))
      if (auto* line = dynamic_cast<CTextClickableLabel*>(c)) {
        line->setText(text.c_str());
        line->invalid();
      }
    if (swap) swap->addEntry(text.c_str());
  }
  if (swap) swap->invalid();
}

void presets_tab::browser_update_update_all_presets_radios() {
  EngineStateBlock const& state = engine_state_();
  port_link link(parameters_);
  int const index = read_program_index(link);
  for (int p = 0; p < preset_programs; ++p)
    for (CControl* radio : editor_.with_tag(tag::preset_button + p)) {
      // Each radio is set, not just the two that changed, so exactly the radios of program `index`
      // end up on whatever they showed before.
      radio->setValue(p == index ? 1.0f : 0.0f);
      radio->invalid();
    }
  // The name as the program lines show it: the engine's copy of the bank lags a rename, paste or load until
  // the bridge's next pass, and nothing would show the field again after that.
  auto bank = std::make_unique<program_bank>();
  // The engine's own copy of the name serves only when the bank cannot be read.
  std::string const name = read_bank(link, *bank) ? program_name_text((*bank)[static_cast<std::size_t>(index)])
                                                  : name_text(state.program_names[index]);
  for (CControl* c : editor_.with_tag(tag::preset_name_field))
    if (auto* field = dynamic_cast<VSTGUI::CTextEdit*>(c)) {
      field->setText(name.c_str());
      field->setPlaceholder(preset_name_placeholder[0]);
      field->invalid();
    }
}

void presets_tab::populate_coptionmenu_preset_banks_user_defined() {
  COptionMenu* favourites = find_preset_menu(editor_, tag::favourite_bank_menu);
  if (!favourites) return;
  auto const texts = favourite_menu_texts();
  // Entries are overwritten in place, which keeps item i equal to settings slot i and leaves any
  // items after them alone.
  for (int i = 0; i < preset_recent_entries; ++i) favourites->setEntry(i, texts[static_cast<std::size_t>(i)].c_str());
}

void presets_tab::refresh_recent_menus() {
  auto const texts = recent_menu_texts();
  // The loading menu and the clearing menu get the same texts, so item i means the same recent
  // entry in both.
  for (int const t : {int{tag::recent_bank_menu}, tag::recent_bank_menu + 1})
    if (COptionMenu* menu = find_preset_menu(editor_, t))
      for (int i = 0; i < preset_recent_entries; ++i) menu->setEntry(i, texts[static_cast<std::size_t>(i)].c_str());
}

// ---- Element tags ----

void presets_tab::element(CControl* control) {
  // The control must not be null: its tag is read at once.
  long const tag = control->getTag();
  if (tag == tag::preset_name_field) {
    if (built(control)) rename_current_program(control);
    return;
  }
  if (tag == tag::previous_program || tag == tag::next_program) {
    port_link link(parameters_);
    int const index = read_program_index(link);
    int const next = step_program_index(index, tag == tag::next_program ? 1 : -1);
    // An unchanged index means there is no program to step to, and nothing is sent or redrawn.
    if (next != index) select_program(next);
    return;
  }
  bool const radio = tag >= tag::preset_button && tag < tag::preset_button + preset_programs;
  bool const line = tag >= tag::preset_name_label && tag < tag::preset_name_label + preset_programs;
  // A radio and a line of the same program reduce to the same index, each by subtracting its own
  // first tag.
  if ((radio || line) && built(control))
    select_program(static_cast<int>(tag - (radio ? tag::preset_button : tag::preset_name_label)));
}

void presets_tab::select_program(int index) {
  int32_t const program = index;
  // Sent before the refreshes, because the radios read the program index back from the parameters
  // object.
  parameters_.set_block(1, sizeof program, &program);
  browser_update_update_all_presets_radios();
  services_.update_all_elements();
}

void presets_tab::rename_current_program(CControl* control) {
  auto* field = dynamic_cast<VSTGUI::CTextEdit*>(control);
  if (!field) return;
  std::string const name = program_name_cut(field->getText());
  // Zeroed first, so the name, at most 24 bytes, is followed by zeros up to the end of the block.
  char block[name_block_bytes] = {};
  std::memcpy(block, name.data(), name.size());
  // The shortened name goes back into the field, so the user sees what is actually stored.
  field->setText(name.c_str());
  field->invalid();
  parameters_.set_block(2, sizeof block, block);
  browser_update_preset_names();
}

// ---- Menu tags ----

void presets_tab::menu(CControl* control) {
  long const tag = control->getTag();
  if (tag < tag::preset_menu || tag > tag::factory_bank_menu) return;
  // A tag in the range whose menu is not found in this editor does nothing.
  if (!find_preset_menu(editor_, static_cast<int>(tag))) return;
  int const item = static_cast<int>(control->getValue());
  try {
    switch (tag) {
      case tag::preset_menu: current_preset_command(item); break;
      case tag::preset_swap_menu: swap_with(item); break;
      case tag::bank_menu: bank_command(item); break;
      case tag::recent_bank_menu: recent_command(item); break;
      case tag::recent_bank_menu + 1: clear_recent_item(item); break;
      case tag::favourite_bank_menu: favourite_command(item); break;
      case tag::favourite_bank_menu + 1: set_favourite_command(item); break;
      case tag::favourite_bank_menu + 2: clear_favourite_command(item); break;
      case tag::factory_bank_menu: load_factory_bank(item); break;
      default: break;
    }
  } catch (std::exception const& e) {
    // A settings error ends the command; what was done by then (a bank loaded and selected) stays done.
    services_.message((std::string(e.what()) + seen_during_menu).c_str(), MB_OK);
  }
}

// The bank copy lives on the heap for the length of the call. `change` gets the copy and the
// current program's index and must only edit the copy; the sending is done here. False means the
// bank could not be read and nothing was sent.
template <typename Change>
bool presets_tab::change_bank(Change change) {
  auto bank = std::make_unique<program_bank>();
  port_link link(parameters_);
  if (!read_bank(link, *bank)) return false;
  int const index = read_program_index(link);
  // If program 5 is current and is swapped with program 0, record 5's own program_index would land
  // in record 0. Restoring the saved word keeps program 5 selected.
  int32_t const selected = (*bank)[0].program_index;
  change(*bank, index);
  // Program 0 carries the bank's current program; a record moved into it must not change the selection.
  (*bank)[0].program_index = selected;
  parameters_.set_block(3, sizeof *bank, bank->data());
  return true;
}

void presets_tab::current_preset_command(int item) {
  switch (item) {
    // Copy reads from the engine state block, not from the bank, and changes only the clipboard.
    case 0: copy_program(clipboard_, engine_state_().current_program); break;
    case 1:
      // Before the first copy the clipboard is a default program, so pasting then has the effect
      // of clearing.
      change_bank([&](program_bank& bank, int index) { copy_program(bank[static_cast<std::size_t>(index)], clipboard_); });
      services_.update_all_elements();
      break;
    case 2:
      if (ask("Are you sure you wish to clear the current preset?"))
        change_bank([](program_bank& bank, int index) {
          // Clearing overwrites the record with a default one; the other records are sent back as
          // they were read.
          copy_program(bank[static_cast<std::size_t>(index)], VST_Plugin_Program{});
        });
      services_.update_all_elements();
      break;
    case 6: {
      port_link link(parameters_);
      int const index = read_program_index(link);
      bool const wet = ask(wet_question);
      std::string const folder = get_directory_name(nullptr);
      // An empty folder means none was chosen, and the export is dropped although the wet question
      // has been answered.
      if (!folder.empty()) export_preset_tfx_individual(link, index, folder, wet);
      break;
    }
    default: break;
  }
}

void presets_tab::swap_with(int program) {
  // The menu value becomes an array index below, so anything outside the bank is refused here.
  if (program < 0 || program >= preset_programs) return;
  // Exchanged through a record of its own: the clipboard keeps what the user copied.
  change_bank([program](program_bank& bank, int index) {
    auto held = std::make_unique<VST_Plugin_Program>();
    copy_program(*held, bank[static_cast<std::size_t>(index)]);
    copy_program(bank[static_cast<std::size_t>(index)], bank[static_cast<std::size_t>(program)]);
    copy_program(bank[static_cast<std::size_t>(program)], *held);
  });
  services_.update_all_elements();
}

void presets_tab::bank_command(int item) {
  port_link link(parameters_);
  switch (item) {
    case 0: load_bank_with_dialog(); break;
    case 1: browser_presets_export_fxb(link); break;
    // The refresh is handed over as a callback, leaving it to the clearing function to run it.
    case 5: browser_presets_clear_fxb(link, [this] { services_.update_all_elements(); }); break;
    case 7:
    case 8: {
      bool const wet = ask(wet_question);
      std::string const folder = get_directory_name(nullptr);
      if (folder.empty()) break;
      // Both exports share the question and the folder; item 7 uses the individual export and item
      // 8 the combined call.
      if (item == 7)
        export_preset_tfx_individual_all(link, folder, wet);
      else
        export_preset_tfx_all(link, folder, wet);
      break;
    }
    default: break;
  }
}

void presets_tab::load_bank_file(std::string const& path) {
  port_link link(parameters_);
  browser_presets_load_fxb(link, path, has_window, [this] { services_.update_all_elements(); });
  // Read after the load, so that any change it makes to the recent list shows in both menus.
  refresh_recent_menus();
}

void presets_tab::load_factory_bank(int item) {
  port_link link(parameters_);
  browser_presets_load_factory_fxb(link, item, has_window, [this] { services_.update_all_elements(); });
  refresh_recent_menus();
  services_.update_all_elements();
}

void presets_tab::load_bank_with_dialog() {
  std::string const path = create_cocoa_file_open_dialog(user_desktop_folder().c_str(), "", fxb_open_message);
  // A path shorter than two characters is taken as no choice, and one that fails the check is
  // dropped without a message.
  if (path.size() >= 2 && check_file_path(path.c_str())) load_bank_file(path);
}

void presets_tab::recent_command(int item) {
  // With ten entries, items 0 to 9 load a bank, item 10 does nothing but the final refresh, and
  // item 11 clears the list. An empty slot loads nothing.
  if (item >= 0 && item < preset_recent_entries) {
    std::string const path = recent_entry(item);
    if (!path.empty()) load_bank_file(path);
  } else if (item == preset_recent_entries + 1) {  // "Clear List"
    clear_recent_list();
    refresh_recent_menus();
  }
  services_.update_all_elements();
}

void presets_tab::clear_recent_item(int item) {
  // The menus are refilled even for an item outside the list, which removes nothing.
  if (item >= 0 && item < preset_recent_entries) browser_presets_remove_recent(item);
  refresh_recent_menus();
}

void presets_tab::favourite_command(int item) {
  if (item < 0 || item >= preset_recent_entries) return;
  std::string const path = favourite_entry(item);
  if (!path.empty()) load_bank_file(path);
}

void presets_tab::set_favourite_command(int item) {
  if (item < 0 || item >= preset_recent_entries) return;
  std::string const path = create_cocoa_file_open_dialog("", "", fxb_open_message);
  // Only the name is tested here, not the contents; the file is first opened as a bank when the
  // favourite is chosen.
  if (path.empty() || !is_fxb_file_name(path)) return;
  // Item 3 is stored under "UserFXB3". If that fails, the exception skips the refill and the menu
  // keeps its old text.
  stored(set_favourite(item, path), "UserFXB" + std::to_string(item));
  populate_coptionmenu_preset_banks_user_defined();
}

void presets_tab::clear_favourite_command(int item) {
  // The question comes last in the condition, so an item outside the slots is refused without
  // asking.
  if (item < 0 || item >= preset_recent_entries || !ask("Clear entry?")) return;
  // The slot is emptied by storing an empty text, which favourite_command() then passes over.
  stored(set_data_in_registry_string("UserFXB" + std::to_string(item), ""), "UserFXB" + std::to_string(item));
  populate_coptionmenu_preset_banks_user_defined();
}

}  // namespace halvane_events
