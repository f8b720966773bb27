// Plug-in SDK stand-in: the base class of a plug-in's GUI object. The host creates it with the instance and
// opens and closes the editor view through SetWindow; a derived class builds the view in CreateEffectView.
#pragma once

#include "kits/aax/aax_interfaces.h"

class AAX_CEffectGUI : public AAX_IEffectGUI {
 public:
  AAX_CEffectGUI() = default;
  ~AAX_CEffectGUI() override = default;
  AAX_CEffectGUI(AAX_CEffectGUI const&) = delete;
  AAX_CEffectGUI& operator=(AAX_CEffectGUI const&) = delete;

  AAX_Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) override;
  AAX_Result Uninitialize() override;
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result SetWindow(void* window) override;
  AAX_Result ParameterUpdated(AAX_CParamID id) override;
  AAX_Result TimerWakeup() override;

 protected:
  // Once, before the first view: prepares what every view needs (resources).
  virtual void CreateViewContents() {}
  // Builds the view inside the host's window.
  virtual void CreateEffectView(void* window) { (void)window; }
  // Destroys the view; the window is about to close.
  virtual void DeleteViewContents() {}

  AAX_IController* GetController() const { return controller_; }
  AAX_IEffectParameters* GetEffectParameters() const { return parameters_; }
  AAX_IViewContainer* GetViewContainer() const { return view_container_; }
  void* GetWindow() const { return window_; }

 private:
  AAX_IController* controller_ = nullptr;
  AAX_IEffectParameters* parameters_ = nullptr;
  AAX_IViewContainer* view_container_ = nullptr;  // the host's, while the editor is open
  void* window_ = nullptr;                        // the host's native window, while the editor is open
  bool contents_created_ = false;                 // CreateViewContents has run
};
