/*
 * Ties the host's GUI calls to the editor view: CreateEffectView builds the view for the window it
 * is given, and a host parameter change is turned into an editor index and redrawn there.
 */
#include "editor/shell/view/rodazavo_gui.h"

#include "editor/shell/view/rodazavo_view.h"
#include "host/rodazavo_describe.h"
#include "kits/gui/bitmap.h"
#include "platform/settings_store.h"

AAX_IEffectGUI* RodaZavo_GUI::Create() { return new RodaZavo_GUI; }

RodaZavo_GUI::~RodaZavo_GUI() { DeleteViewContents(); }

// Null until CreateEffectView has set a frame; the cast holds because the frame is made there, as
// a RodaZavo_View.
RodaZavo_View* RodaZavo_GUI::view() const { return static_cast<RodaZavo_View*>(frame); }

AAX_Result RodaZavo_GUI::ParameterUpdated(AAX_CParamID id) {
  if (RodaZavo_View* v = view()) {
    int const index = RodaZavo_View::redrawn_index_of(id);
    if (index >= 0) v->redraw_parameter(index);
  }
  return AAX_SUCCESS;
}

void RodaZavo_GUI::CreateViewContents() {
  // Bitmaps come from the plug-in's own bundle; a folder set already (by a test or a tool) is kept.
  if (VSTGUI::getBitmapResourceFolder().empty())
    VSTGUI::setBitmapResourceFolder(GetCurrentBundlePathName() + "Resources");
}

void RodaZavo_GUI::CreateEffectView(void* window) {
  setFrame(new RodaZavo_View(window, GetEffectParameters(), this, GetViewContainer()));
}

void register_rodazavo_gui() { set_effect_gui_factory(&RodaZavo_GUI::Create); }
