// The plug-in's GUI object: one per instance; it builds the editor view when the host opens the window and
// forwards the host's parameter changes to it.
#pragma once

#include "kits/aax/vstgui/aax_effect_gui_vst.h"

class RodaZavo_View;

class RodaZavo_GUI : public AAX_CEffectGUI_VST {
 public:
  static AAX_IEffectGUI* Create();
  ~RodaZavo_GUI() override;

  // Redraws the controls of a parameter the host changed; always success, also without a view.
  AAX_Result ParameterUpdated(AAX_CParamID id) override;
  RodaZavo_View* view() const;

 protected:
  void CreateViewContents() override;
  void CreateEffectView(void* window) override;
};

// Makes RodaZavo_GUI the factory the plug-in's description hands to hosts.
void register_rodazavo_gui();
