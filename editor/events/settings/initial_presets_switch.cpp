/*
 * Handles a pick from the preset menu. element passes the menu's value to choose, which writes the
 * setting or puts the menu back on the item that matches what is stored. store turns a failed
 * write into an exception, and element catches it together with those from reading the setting, so
 * both kinds reach the user as one message. install chains element behind the handler the dispatch
 * already held.
 */
#include "editor/events/settings/initial_presets_switch.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "editor/layout/control_tags.h"
#include "platform/file_dialogs.h"
#include "platform/file_paths.h"
#include "platform/typed_settings.h"

namespace halvane_events {
namespace {

constexpr char const* seen_during = ": Seen during default initial preset switch";

enum item : int { factory = 0, empty = 1, user_bank = 2, choose_bank = 3 };

// The item that shows a stored choice.
int item_of(std::string const& stored) {
  if (stored == "0") return factory;
  if (stored == "1") return empty;
  return user_bank;
}

void store(std::string const& value) {
  if (!set_initial_presets_in_registry(value))
    throw std::runtime_error("Preferences file error: the setting \"InitialPresets\" could not be saved");
}

}  // namespace

void initial_presets_switch::element(VSTGUI::CControl* control) {
  // The dispatch offers every control here, so the null and tag tests come before the value is
  // read as an item number.
  if (!control || control->getTag() != halvane_layout::tag::initial_presets_setting) return;
  try {
    choose(*control, static_cast<int>(control->getValue()));
  } catch (std::exception const& e) {
    services_.message((std::string(e.what()) + seen_during).c_str(), 0);
  }
  control->invalid();
}

void initial_presets_switch::choose(VSTGUI::CControl& menu, int item) {
  switch (item) {
    case factory: store("0"); break;
    case empty: store("1"); break;
    case user_bank: {
      std::string const stored = extract_data_from_registry_initial_presets();
      if (item_of(stored) != user_bank) {
        // With "1" stored, picking item 2 moves the menu back to item 1, so it keeps showing the
        // setting in force.
        menu.setValue(static_cast<float>(item_of(stored)));
        services_.message("No user selected presets file is saved (choose set default to set an fxb bank file).", 0);
      } else {
        services_.message(("User selected presets file: " + stored).c_str(), 0);
      }
      break;
    }
    case choose_bank: {
      std::string const path = get_ir_file_name_to_load(nullptr, "VST Bank", nullptr, "", "");
      if (!path.empty() && check_file_path(path.c_str())) {
        store(path);
        // The menu rests on item 2, the one item_of gives for a path. If store throws, this line
        // is skipped.
        menu.setValue(static_cast<float>(user_bank));
      } else {
        // After a cancelled dialog or a rejected path nothing was stored, so the menu leaves item
        // 3 for the stored choice.
        menu.setValue(static_cast<float>(item_of(extract_data_from_registry_initial_presets())));
      }
      break;
    }
    default: break;
  }
}

void initial_presets_switch::install(event_dispatch& dispatch) {
  // The earlier handler may be empty, hence the test before its call. The lambda keeps this, so
  // the switch must outlive the handler it installs.
  auto before = std::move(dispatch.other_elements);
  dispatch.other_elements = [this, before](VSTGUI::CControl* c) {
    if (before) before(c);
    element(c);
  };
}

}  // namespace halvane_events
