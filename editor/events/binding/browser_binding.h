// The file browser, the lower pane's show and hide and the IR EQ preview knobs, bound to the editor view: the
// view's folder and scroll offset, its parameters object, its display and its window.
#pragma once

#include <memory>

#include "editor/events/browser/file_browser.h"
#include "editor/layout/build/built_editor.h"

class RodaZavo_View;

namespace halvane_events {

class view_browser final : public browser_host, public editor_link {
 public:
  view_browser(RodaZavo_View& view, halvane_layout::built_editor const& built);

  // Builds the "Browser" page into its container and lists the folder (nothing when the page is missing), and
  // sets the EQ preview labels.
  void set_up_file_browser(halvane_layout::build_context const& ctx);

  // Element and menu events of the browser, the show-pane button and the EQ preview knobs; false for others.
  bool element(VSTGUI::CControl* control);
  bool menu(VSTGUI::CControl* control);
  // Every load radio off, then the lines from the current program.
  void reset_load_buttons();
  file_browser* browser() { return browser_.get(); }

  // ---- browser_host ----
  int display_mode() override;
  bool auto_pair() override;
  void show_lower_pane(bool shown) override;
  void press_next(int slot) override;
  void update_all_elements() override;

  // ---- editor_link ----
  float get_parameter(int index) override;
  void set_parameter(int index, float value) override;
  uint32_t get_block(int block, uint32_t size, void* data) override;
  bool set_block(int block, uint32_t size, void const* data) override;

 private:
  void eq_preview_changed(int slot, VSTGUI::CControl* knob);

  RodaZavo_View& view_;
  halvane_layout::built_editor const& built_;
  std::unique_ptr<file_browser> browser_;
};

}  // namespace halvane_events
