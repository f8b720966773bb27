// Plug-in SDK stand-in: GUI side for editors drawn with the GUI kit.
//
// AAX_CEffectGUI_VST is a GUI object that keeps one kit frame (the editor view) while the host window is open:
// the host's timer wake-up runs the frame's idle handler, the window closing forgets the frame. VSTGUI_ContentView
// is the frame class such an editor derives from: it keeps the instance's effect parameters for the view.
#pragma once

#include "kits/aax/aax_effect_gui.h"
#include "kits/gui/frame.h"

class AAX_CEffectGUI_VST : public AAX_CEffectGUI, public VSTGUI::VSTGUIEditorInterface {
 public:
  AAX_CEffectGUI_VST() = default;
  ~AAX_CEffectGUI_VST() override;

  // Runs the frame's idle handler (its doIdleStuff, then painting); nothing while no view exists.
  AAX_Result TimerWakeup() override;
  // The frame's size, zero without a view.
  AAX_Result GetViewSize(float* width, float* height) const;

 protected:
  // Forgets the frame: the view is destroyed here, while the host window still exists.
  void DeleteViewContents() override;
  // A derived class's CreateEffectView hands its new view over here.
  void setFrame(VSTGUI::CFrame* view) { frame = view; }
};

// The editor view's base: a kit frame inside the host's window that knows the instance's parameters object.
class VSTGUI_ContentView : public VSTGUI::CFrame {
 public:
  VSTGUI_ContentView(void* window, AAX_IEffectParameters* parameters, VSTGUI::VSTGUIEditorInterface* editor = nullptr);
  ~VSTGUI_ContentView() override;

  AAX_IEffectParameters* getParameters() const { return parameters_; }

 private:
  AAX_IEffectParameters* parameters_;  // not owned; lives as long as the instance
};
