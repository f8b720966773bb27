// What the event dispatch and the parameter redraw reach outside the controls: the parameters object
// (parameter values by editor index, changes under AAX identifiers, data blocks) and the editor's own
// services (engine values, display, file dialogs, browser, message boxes, cursor). The editor view supplies
// both; the tests supply recording fakes.
#pragma once

#include <cstdint>
#include <string>

#include "editor/layout/build/layout_values.h"

namespace VSTGUI {
class CControl;
}

namespace halvane_events {

// Data blocks of the parameters object the IR slot controls use.
namespace block {
inline constexpr int ir1a_path = 14, ir1b_path = 15, ir2a_path = 16, ir2b_path = 17;
inline constexpr int ir1_type = 18, ir2_type = 22;
inline constexpr int ir1_tail_density = 19, ir1_tail_character = 20, ir1_room = 21;
inline constexpr int ir2_tail_density = 23, ir2_tail_character = 24, ir2_room = 25;
inline constexpr int first_tempo = 38;  // tempos of the six delay channels, 38 to 43
constexpr int file_path(int slot, int file) { return ir1a_path + 2 * slot + file; }
constexpr int ir_type(int slot) { return slot == 0 ? ir1_type : ir2_type; }
}  // namespace block

class parameter_port {
 public:
  virtual ~parameter_port() = default;
  // False when the view holds no parameters object: the first three dispatchers then do nothing.
  virtual bool present() const = 0;
  virtual float get_parameter(int index) = 0;  // the stored normalised value; 0 outside 0..365
  // SetParameterNormalizedValue with the identifier of an editor index.
  virtual void send(char const* id, double value) = 0;
  // GetCustomData: the size written (0 when the block was refused).
  virtual uint32_t get_block(int block, uint32_t size, void* data) = 0;
  virtual bool set_block(int block, uint32_t size, void const* data) = 0;  // false: refused
};

// IR file operations of the editor, one per button kind.
enum class file_step : uint8_t { dialog, previous, next };

class editor_services {
 public:
  virtual ~editor_services() = default;
  // Refreshes the copy of the engine state block and answers its values (and the parameters).
  virtual halvane_layout::layout_values const& refreshed_values() = 0;
  virtual void mark_display() = 0;              // re-render the IR display and redraw it
  virtual void reset_channel_row(int slot) = 0;  // the display shows all channels of the slot again
  virtual int home_pref() = 0;                  // "HomePref"; throws std::runtime_error when unreadable
  virtual void set_dialog_start_folder(std::string const& folder) = 0;
  // Opens the file dialog or steps to the neighbouring file; throws std::exception on failure.
  virtual void load_file(int slot, int file, file_step step) = 0;
  virtual void browser_reset_load_buttons() = 0;  // every load radio off, lines redrawn
  virtual int message(char const* text, int type) = 0;
  virtual void reset_cursor() = 0;
  // The whole editor brought up to date at once, after a command that changes many values.
  virtual void update_all_elements() = 0;
  // After a parameter's redraw: the controls outside the built pages that show it (the display area's section
  // overview) follow.
  virtual void show_in_section_overview(int /*index*/) {}
  // Reloads the display biquads of an equaliser (0 post, 1 IR1, 2 IR2) from the current parameters: one band
  // (0..4), or all five for -1. Sources without an EQ model of their own have nothing to reload.
  virtual void update_display_biquads(int /*eq*/, int /*band*/) {}
  // Re-runs the element handlers of the tempo fields and the IR EQ preview knobs (the idle cycle's pass).
  virtual void refresh_tags_idle() = 0;
  // The presets page: labels reread from the bank, the current program's button and name shown.
  virtual void browser_update_preset_names() = 0;
  virtual void browser_update_update_all_presets_radios() = 0;
  virtual float host_tempo() = 0;  // BPM, from the state block copy
  // Runs the element dispatcher on one of the editor's own controls, as the idle cycle does.
  virtual void element(VSTGUI::CControl* control) = 0;
};

}  // namespace halvane_events
