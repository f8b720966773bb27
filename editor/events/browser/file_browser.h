// The file browser of the lower pane at work: its list, filter, parent, line and load-radio events, the scroll
// buttons and slider, and the browser menu with its saved locations, search locations, batch TFX export and the
// command that hides the pane (and the button that shows it again). The folder listing and the file loading
// are the browser model's; this keeps the controls in step with it.
//
// The folder and the scroll offset are the editor view's members (kept across openings), held here by
// reference. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "editor/display/browser/browser_model.h"
#include "editor/display/files/editor_link.h"
#include "editor/layout/build/browser_page.h"

namespace halvane_events {

// What the browser needs of the editor beyond the parameters object.
class browser_host {
 public:
  virtual ~browser_host() = default;
  virtual int display_mode() = 0;  // the IR display's mode 1..10; 0 without a display
  virtual bool auto_pair() = 0;    // the editor's true-stereo auto-pairing switch
  // Hides (false) or shows the lower pane: window size, the lower tab view and the show-pane button.
  virtual void show_lower_pane(bool shown) = 0;
  // Presses the IR-A next button of a slot (0 IR1, 1 IR2), for the batch TFX export.
  virtual void press_next(int slot) = 0;
  virtual void update_all_elements() = 0;
};

class file_browser {
 public:
  file_browser(halvane_layout::browser_page_controls controls, VSTGUI::CViewContainer* page, editor_link& link,
               browser_host& host, std::string& folder, int32_t& offset);

  // Lists the folder, shows it, sets the slider from the offset and fills the location menus; once, after the
  // page is built.
  void start();

  // The element and menu dispatchers' share: true when the control was one of the browser's.
  bool element(VSTGUI::CControl* control);
  bool menu(VSTGUI::CControl* control);

  void populate_filenames_vector_from_current_path();
  void browser_ir_update_gui_elements();
  void browser_turn_off_all_ir_radios();
  void browser_update_favouries_menus();
  void browser_back_clicked();
  void browser_line_clicked(int line);
  void browser_radio_clicked(int n);
  // Lists another folder from its top, as a folder line, the back command or a saved location does.
  void go_to_folder(std::string const& folder);

  browser_listing const& listing() const { return listing_; }

 private:
  void folder_change_refresh();
  void filter_entered();
  void scroll_to(int offset);
  void slider_moved();
  void browser_menu(int item);
  void load_location(int n);
  void save_location(int n);
  void delete_location(int n);
  void choose_search_location(int n);
  void delete_search_location(int n);
  std::string filter_text() const;
  void set_slider(float value);

  halvane_layout::browser_page_controls c_;
  VSTGUI::CViewContainer* page_;  // redrawn after the lines; may be null
  editor_link& link_;
  browser_host& host_;
  std::string& folder_;  // listed folder, no trailing "/"
  int32_t& offset_;      // entry shown on line 0
  browser_listing listing_;
};

}  // namespace halvane_events
