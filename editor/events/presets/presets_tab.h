// The presets tab at work: the program buttons, lines and name field, and the commands of the presets menu's
// sub-menus (copy, paste, clear and swap of the current program; loading, saving, clearing and exporting the
// bank; the recent, favourite and factory banks).
//
// The bank belongs to the parameters object: every command reads it whole (data block 3), changes one or two
// records of that copy and sends it back whole, and does nothing at all when the bank cannot be read, so a
// command never sends a half-made bank. Bank files are written whole through a temporary file. Questions and
// notices go through the message-box provider, dialogs through the file-dialog provider.
//
// GUI thread only. A settings error ends a menu command with a message naming it; what the command had done by then
// (a bank loaded and its first program selected) stays done.
#pragma once

#include <functional>
#include <string>

#include "editor/events/dispatch/editor_ports.h"
#include "editor/layout/build/built_editor.h"
#include "host/engine_state_block.h"

namespace halvane_events {

class presets_tab {
 public:
  // `engine_state` refreshes the editor's copy of the engine state block and answers it; `clipboard` is the
  // view's preset clipboard, a default program until the first "Copy".
  presets_tab(halvane_layout::built_editor& editor, parameter_port& parameters, editor_services& services,
              std::function<EngineStateBlock const&()> engine_state, VST_Plugin_Program& clipboard)
      : editor_(editor),
        parameters_(parameters),
        services_(services),
        engine_state_(std::move(engine_state)),
        clipboard_(clipboard) {}

  // After the page is built: drops recent banks that have gone, fills the recent and favourite menus from the
  // settings and shows the bank's names and the current program.
  void set_up_presets_browser();
  // The 48 program lines and the swap menu from the bank.
  void browser_update_preset_names();
  // The current program's radio on, every other off, and its name in the name field.
  void browser_update_update_all_presets_radios();
  // The ten favourite entries from the settings.
  void populate_coptionmenu_preset_banks_user_defined();

  // The element dispatcher's presets tags: name field, previous and next program, program radios and lines.
  void element(VSTGUI::CControl* control);
  // The menu dispatcher's presets tags: 861 to 869.
  void menu(VSTGUI::CControl* control);

  // Load failures are reported only while the editor has a window.
  bool has_window = true;

 private:
  void select_program(int index);
  void current_preset_command(int item);
  void swap_with(int program);
  void bank_command(int item);
  void recent_command(int item);
  void clear_recent_item(int item);
  void favourite_command(int item);
  void set_favourite_command(int item);
  void clear_favourite_command(int item);
  void load_bank_file(std::string const& path);
  void load_factory_bank(int item);  // a menu item of "Factory Presets"
  void load_bank_with_dialog();
  void refresh_recent_menus();
  void rename_current_program(VSTGUI::CControl* field);
  // Reads the bank and current index, lets `change` edit the bank copy and sends it back; nothing when the
  // bank cannot be read. The bank's current-program word (in program 0) stays what it was.
  template <typename Change>
  bool change_bank(Change change);
  bool ask(char const* question);
  bool built(VSTGUI::CControl* control) const;

  halvane_layout::built_editor& editor_;
  parameter_port& parameters_;
  editor_services& services_;
  std::function<EngineStateBlock const&()> engine_state_;
  VST_Plugin_Program& clipboard_;
};

}  // namespace halvane_events
