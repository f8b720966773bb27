// The whole editor brought up to date at once, after anything that may change many values together (page
// menus, program selection, preset and bank commands, the refresh request of the parameters object): every
// parameter's controls, the file names, the browsers, the display, and the controls that show words of the
// current program read as data blocks (IR type and generator menus, delay note menus, tempo fields).
//
// GUI thread only; keeps no state. A control that the editor did not build is skipped on its own.
#pragma once

#include "editor/events/dispatch/editor_ports.h"
#include "editor/events/dispatch/parameter_redraw.h"

namespace halvane_events {

class editor_refresh {
 public:
  editor_refresh(halvane_layout::built_editor& editor, parameter_port& parameters, editor_services& services,
               parameter_redraw& redraw)
      : editor_(editor), parameters_(parameters), services_(services), redraw_(redraw) {}

  // In this order: state block copy, parameters 0..365, the element handlers' idle pass, the IR1 and IR2
  // file names, the presets and file browsers, the display, the IR type and room menus, the tail menus, the
  // note menus, the tempo fields, the idle pass once more.
  void update_all_elements();

  // 388/389: the slot's IR type menu and type sub-page (both needed); 390/391: the room menu; 566..571:
  // the tempo field's "%.2f" text. Any other tag does nothing.
  void redraw_tagged_parameter(int tag);

  // The slot's IR-A and IR-B file names and the second-row controls its topology allows.
  void redraw_filename_text(int slot);

 private:
  int32_t word_block(int block);  // 0 when the block is not delivered

  halvane_layout::built_editor& editor_;
  parameter_port& parameters_;
  editor_services& services_;
  parameter_redraw& redraw_;
};

}  // namespace halvane_events
