/*
 * Turns clicks and menu picks in the lower pane into changes of the listed folder, the scroll
 * offset, the slots and the saved locations, then brings the controls into line. element() and
 * menu() sort a control by its tag and pass it to a handler. Handlers that move through the list
 * change folder_ or offset_, list again if the folder or filter changed, and finish in
 * browser_ir_update_gui_elements(), which paints the lines. offset_ is an index into listing_, so
 * it is bounded again after a new listing. start() makes the first listing and comes before any
 * event.
 */
#include "editor/events/browser/file_browser.h"

#include <dirent.h>

#include <exception>
#include <memory>

#include "editor/display/tfx/tfx_file.h"
#include "editor/shell/controls/clickable_controls.h"
#include "kits/gui/option_menu.h"
#include "kits/gui/slider.h"
#include "platform/file_dialogs.h"
#include "platform/file_paths.h"
#include "platform/message_box.h"
#include "platform/message_title.h"
#include "platform/typed_settings.h"

using namespace VSTGUI;
using namespace halvane_layout;

namespace halvane_events {
namespace {

constexpr int folder_text_characters = 55;
constexpr int yes = 1;

// Settings of the menu commands: a failed write ends the command without a word, as a failed read does.
template <typename Write>
bool stored(Write write) {
  // An exception from the write counts as a failure, like a false return, and does not escape into
  // the GUI callback.
  try {
    return write();
  } catch (std::exception const&) {
    return false;
  }
}

// Only the answer 1 counts as yes; after any other the caller leaves the stored location as it
// was.
bool ask(char const* question) { return MessageBoxA(nullptr, question, halvane_message_title, 1) == yes; }

void tell(std::string const& text) { MessageBoxA(nullptr, text.c_str(), halvane_message_title, 0); }

// A folder that exists but cannot be listed (no permission, gone meanwhile) would show as an empty list.
bool readable_folder(std::string const& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  return dir != nullptr;
}

void redraw(CView* v) {
  if (v) v->invalid();
}

}  // namespace

// The link, host, folder and offset are held by reference and must outlive this object.
file_browser::file_browser(browser_page_controls controls, CViewContainer* page, editor_link& link,
                           browser_host& host, std::string& folder, int32_t& offset)
    : c_(controls), page_(page), link_(link), host_(host), folder_(folder), offset_(offset) {}

void file_browser::start() {
  // The label names the folder listed from the first moment; its build text stays only while nothing is.
  if (c_.folder_text && !folder_.empty())
    c_.folder_text->setText(crop_file_name(folder_, folder_text_characters).c_str());
  // The listing comes first because the slider position depends on its entry count and on the
  // offset it has just bounded. A kept offset survives here, whereas folder_change_refresh() would
  // go back to the top.
  populate_filenames_vector_from_current_path();
  set_slider(browser_slider_from_offset(offset_, listing_.entries()));
  browser_update_favouries_menus();
  browser_ir_update_gui_elements();
}

// ---- Events ----

bool file_browser::element(CControl* control) {
  long const tag = control->getTag();
  switch (tag) {
    case tag::file_filter_field: filter_entered(); return true;
    case tag::browser_folder: browser_back_clicked(); return true;
    case tag::browser_scroll_slider: slider_moved(); return true;
    case tag::browser_scroll_up: scroll_to(browser_scroll_up(offset_)); return true;
    case tag::browser_scroll_down: scroll_to(browser_scroll_down(offset_, listing_.entries())); return true;
    default: break;
  }
  // Line tags run without gaps from browser_line, so the difference is the line number. A tag in
  // the range counts as handled even when the controls are missing.
  if (tag >= tag::browser_line && tag < tag::browser_line + browser_lines) {
    if (c_.has_lines()) browser_line_clicked(static_cast<int>(tag - tag::browser_line));
    return true;
  }
  if (tag >= tag::browser_load_button && tag < tag::browser_load_button + browser_lines * browser_slots) {
    if (c_.has_radios()) browser_radio_clicked(static_cast<int>(tag - tag::browser_load_button));
    return true;
  }
  return false;
}

bool file_browser::menu(CControl* control) {
  long const tag = control->getTag();
  int const item = static_cast<int>(control->getValue());
  // A menu value below 0 or past the last location makes the commands that test this do nothing,
  // yet the event still counts as handled.
  bool const location = item >= 0 && item < browser_locations;
  switch (tag) {
    case tag::show_lower_pane:
      host_.show_lower_pane(true);
      stored([] { return set_data_in_registry_int("HideLowerPane", 0); });
      return true;
    case tag::browser_menu:
      if (c_.menu) browser_menu(item);
      return true;
    case browser_menu_tag::load:
      if (c_.load && location) load_location(item);
      return true;
    case browser_menu_tag::save:
      if (c_.save && c_.load && location && !folder_.empty()) save_location(item);
      return true;
    case browser_menu_tag::remove:
      if (c_.remove && location) delete_location(item);
      return true;
    case browser_menu_tag::search:
      if (c_.search && item >= 0) choose_search_location(item);
      return true;
    case browser_menu_tag::search_remove:
      if (c_.search_remove && location) delete_search_location(item);
      return true;
    case browser_menu_tag::tfx:
      // The export numbers slots from 1 and press_next() from 0: slot 1 becomes press_next(0),
      // which is IR1.
      if (c_.tfx && item == 0)
        create_tfxs_from_current_ir_in_dir(
            link_, [this](int slot) { host_.press_next(slot - 1); }, [this] { host_.update_all_elements(); });
      return true;
    default: return false;
  }
}

void file_browser::filter_entered() {
  if (c_.filter && filter_text().empty()) {
    c_.filter->setText(browser_filter_placeholder);
    c_.filter->invalid();
  }
  // The old offset belonged to another set of entries, so the list returns to its top; slider
  // value 1.0 goes with offset 0.
  offset_ = 0;
  set_slider(1.0f);
  populate_filenames_vector_from_current_path();
  browser_ir_update_gui_elements();
}

// Bounds the offset before anything uses it, so callers may pass an unchecked one. Writing the
// slider back moves a dragged handle to the position of a whole entry.
void file_browser::scroll_to(int offset) {
  offset_ = bound_browser_offset(offset, listing_.entries());
  set_slider(browser_slider_from_offset(offset_, listing_.entries()));
  browser_ir_update_gui_elements();
}

void file_browser::slider_moved() {
  if (!c_.slider) return;
  scroll_to(browser_offset_from_slider(c_.slider->getValue(), listing_.entries()));
}

void file_browser::set_slider(float value) {
  if (!c_.slider) return;
  c_.slider->setValue(value);
  c_.slider->invalid();
}

std::string file_browser::filter_text() const { return c_.filter ? c_.filter->getText() : ""; }

// ---- Listing and lines ----

void file_browser::populate_filenames_vector_from_current_path() {
  // The leading :: picks the browser model's function; the plain name would find this member
  // first.
  listing_ = ::populate_filenames_vector_from_current_path(folder_, filter_text());
  // An offset kept from another folder or an earlier opening never points past the list.
  offset_ = bound_browser_offset(offset_, listing_.entries());
}

void file_browser::browser_turn_off_all_ir_radios() {
  if (!c_.has_radios()) return;
  for (CControl* r : c_.radios) {
    r->setValue(0.0f);
    r->invalid();
  }
}

void file_browser::browser_ir_update_gui_elements() {
  auto bank = std::make_unique<program_bank>();
  VST_Plugin_Program const* program = &(*bank)[0];
  // If the bank cannot be read, the first program of the local bank is used, so the lines still
  // get drawn.
  if (read_bank(link_, *bank)) program = &(*bank)[static_cast<size_t>(read_program_index(link_))];
  browser_turn_off_all_ir_radios();
  if (!c_.has_lines()) return;
  bool const radios = c_.has_radios();
  auto const lines = browser_line_views(listing_, offset_, *program);
  for (int line = 0; line < browser_lines; ++line) {
    auto const l = static_cast<size_t>(line);
    browser_line const& view = lines[l];
    std::string const* texts[5] = {&view.name, &view.khz, &view.bits, &view.seconds, &view.channels};
    for (size_t col = 0; col < 5; ++col) {
      c_.columns[l][col]->setText(texts[col]->c_str());
      c_.columns[l][col]->invalid();
    }
    CMovieBitmapClickable* icon = c_.icons[l];
    icon->setVisible(view.kind != browser_line::kind::empty);
    icon->setValue(view.icon);
    icon->invalid();
    if (!radios) continue;
    for (int s = 0; s < browser_slots; ++s) {
      CControl* r = c_.radios[static_cast<size_t>(browser_slots * line + s)];
      r->setVisible(view.kind == browser_line::kind::file);
      r->setValue(view.radio_on[static_cast<size_t>(s)] ? 1.0f : 0.0f);
      r->invalid();
    }
  }
  redraw(page_);
}

// Expects folder_ to be set already. Listing again merely bounds the old offset, so it is set to 0
// here and the lines are drawn once more from the first entry.
void file_browser::folder_change_refresh() {
  if (c_.folder_text) {
    c_.folder_text->setText(crop_file_name(folder_, folder_text_characters).c_str());
    c_.folder_text->invalid();
  }
  populate_filenames_vector_from_current_path();
  browser_ir_update_gui_elements();
  browser_turn_off_all_ir_radios();
  offset_ = 0;
  set_slider(1.0f);
  browser_ir_update_gui_elements();
}

// ---- Going places ----

void file_browser::go_to_folder(std::string const& folder) {
  folder_ = folder;
  folder_change_refresh();
}

void file_browser::browser_back_clicked() { go_to_folder(browser_folder_above(folder_)); }

void file_browser::browser_line_clicked(int line) {
  if (line < 0 || line >= browser_lines) return;
  int const e = offset_ + line;
  if (e < listing_.folders()) {
    std::string const target = listing_.line_paths[static_cast<size_t>(e)];
    // A folder removed or locked since the listing: said, and the browser stays where it was.
    if (!readable_folder(target)) {
      tell("The folder cannot be read:\n" + target);
      return;
    }
    go_to_folder(target);
    return;
  }
  if (e >= listing_.entries()) return;
  // A negative result means that the click selects no radio. Otherwise the radio is set to 1
  // first, because browser_radio_clicked() takes the control's value as the wanted state.
  int const n = browser_line_click_radio(listing_, offset_, line, host_.display_mode());
  if (n >= 0) {
    CControl* r = c_.radios[static_cast<size_t>(n)];
    r->setValue(1.0f);
    r->invalid();
    browser_radio_clicked(n);
  }
  browser_ir_update_gui_elements();
}

void file_browser::browser_radio_clicked(int n) {
  if (n < 0 || n >= browser_lines * browser_slots || !c_.has_radios()) return;
  int const slot = n % browser_slots;
  int const line = n / browser_slots;
  CControl* radio = c_.radios[static_cast<size_t>(n)];
  for (int other = 0; other < browser_lines; ++other) {
    CControl* r = c_.radios[static_cast<size_t>(browser_slots * other + slot)];
    if (other == line || r->getValue() == 0.0f) continue;
    r->setValue(0.0f);
    r->invalid();
  }
  // The model's answer, not the click, sets the radio: if it returns false, a radio just switched
  // on goes off again.
  bool const on = ::browser_radio_clicked(link_, listing_, offset_, n, radio->getValue() > 0.5f, host_.auto_pair());
  radio->setValue(on ? 1.0f : 0.0f);
  radio->invalid();
  browser_ir_update_gui_elements();
}

// Items 5 to 8 go to the folder of the file in slots 0 to 3, so item 6 reads slot 1; an empty
// folder name leaves folder_ alone. Every item ends in a refresh that returns the list to its top.
void file_browser::browser_menu(int item) {
  constexpr int local_drives = 4, first_slot_folder = 5, last_slot_folder = 8, hide_browser = 12;
  if (item == local_drives) folder_ = browser_local_drives_folder();
  if (item >= first_slot_folder && item <= last_slot_folder) {
    std::string const folder = browser_folder_of(read_slot_path(link_, item - first_slot_folder));
    if (!folder.empty()) folder_ = folder;
  }
  if (item == hide_browser) {
    host_.show_lower_pane(false);
    stored([] { return set_data_in_registry_int("HideLowerPane", 1); });
  }
  folder_change_refresh();
}

// A location that cannot be read, is empty or fails the folder check leaves the browser where it
// is, without a message.
void file_browser::load_location(int n) {
  std::string folder;
  try {
    folder = extract_data_from_registry_home_browser_dir(n);
  } catch (std::exception const&) {
    return;
  }
  if (folder.empty() || !check_dir_path(folder.c_str())) return;
  go_to_folder(folder);
}

void file_browser::save_location(int n) {
  std::string held;
  try {
    held = extract_data_from_registry_home_browser_dir(n);
  } catch (std::exception const&) {
    // An unreadable location is treated as free, so the save goes ahead without the overwrite
    // question.
    held.clear();
  }
  if (!held.empty() && !ask("Are you sure you wish to overwrite this location?")) return;
  // Unlike the other location commands, a save the user asked for and that did not happen is said.
  if (!stored([&] { return set_browser_dir_in_registry(folder_, n); })) {
    tell("The browser location could not be saved in the preferences file.");
    return;
  }
  browser_update_favouries_menus();
}

// Deleting stores an empty string, which load_location() and save_location() take as a free
// location.
void file_browser::delete_location(int n) {
  if (!ask("Are you sure you wish to delete this location?")) return;
  stored([n] { return set_browser_dir_in_registry("", n); });
  browser_update_favouries_menus();
}

void file_browser::choose_search_location(int n) {
  std::string const folder = get_directory_name(nullptr);
  if (n >= browser_locations || folder.empty()) return;
  stored([&] { return set_search_dir_in_registry(folder, n); });
  browser_update_favouries_menus();
}

void file_browser::delete_search_location(int n) {
  stored([n] { return set_search_dir_in_registry("", n); });
  browser_update_favouries_menus();
}

void file_browser::browser_update_favouries_menus() {
  if (!c_.load || !c_.save || !c_.remove || !c_.search || !c_.search_remove) return;
  // The save menu's present entries go to the model as input, a null entry as an empty string. The
  // array size limits browser_locations to 10.
  std::array<std::string, 10> before;
  for (int n = 0; n < browser_locations; ++n)
    if (char const* e = c_.save->getEntry(n)) before[static_cast<size_t>(n)] = e;
  browser_menu_texts const t = ::browser_update_favouries_menus(before);
  for (int n = 0; n < browser_locations; ++n) {
    auto const i = static_cast<size_t>(n);
    c_.load->setEntry(n, t.load[i].c_str());
    c_.save->setEntry(n, t.save[i].c_str());
    c_.remove->setEntry(n, t.remove[i].c_str());
    c_.search->setEntry(n, t.search[i].c_str());
    c_.search_remove->setEntry(n, t.search_remove[i].c_str());
  }
  for (COptionMenu* m : {c_.load, c_.save, c_.remove, c_.search, c_.search_remove}) m->invalid();
}

}  // namespace halvane_events
