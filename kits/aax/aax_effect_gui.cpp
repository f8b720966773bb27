/*
 * Turns the host's SetWindow calls into building and deleting the editor view, and holds the host
 * pointers a derived view needs.
 */
#include "kits/aax/aax_effect_gui.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) {
  controller_ = controller;
  parameters_ = parameters;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
  // Comes first so that DeleteViewContents can still reach the controller and parameters.
  SetWindow(nullptr);
  controller_ = nullptr;
  parameters_ = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
  view_container_ = container;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetWindow(void* window) {
  if (window == window_) return AAX_SUCCESS;
  // A switch straight from one window to another deletes the old view before building the new one.
  if (window_) {
    DeleteViewContents();
    window_ = nullptr;
  }
  if (window) {
    if (!contents_created_) {
      CreateViewContents();
      contents_created_ = true;
    }
    window_ = window;
    CreateEffectView(window);
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::ParameterUpdated(AAX_CParamID) { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::TimerWakeup() { return AAX_SUCCESS; }
