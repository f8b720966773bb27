// The LV2 shared object: the plug-in's description run through the LV2 front, and the editor as its X11 UI.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "editor/events/binding/view_binding.h"
#include "editor/shell/view/rodazavo_gui.h"
#include "host/lv2/front_config.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/lv2/lv2_plugin.h"
#include "kits/aax/lv2/ui/lv2_ui.h"

extern "C" LV2_SYMBOL_EXPORT LV2_Descriptor const* lv2_descriptor(uint32_t index) {
  register_rodazavo_gui();
  halvane_events::install_editor_binding();
  static aax_lv2::front_config const config = halvane_front_config();
  return aax_lv2::descriptor(config, index);
}

extern "C" LV2_SYMBOL_EXPORT LV2UI_Descriptor const* lv2ui_descriptor(uint32_t index) {
  return aax_lv2::ui_descriptor(kEffectID_RodaZavo, index);
}
