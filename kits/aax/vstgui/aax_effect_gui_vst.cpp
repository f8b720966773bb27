/*
 * Runs an editor's kit frame on the host's calls: timer wake-ups idle it, size queries read it,
 * and teardown forgets it. A missing frame is a normal state in all three.
 */
#include "kits/aax/vstgui/aax_effect_gui_vst.h"

// A virtual call from a destructor stays in this class; if the view is already gone, it does
// nothing.
AAX_CEffectGUI_VST::~AAX_CEffectGUI_VST() { DeleteViewContents(); }

AAX_Result AAX_CEffectGUI_VST::TimerWakeup() {
  if (frame) frame->idle();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_VST::GetViewSize(float* width, float* height) const {
  if (!width || !height) return AAX_ERROR_NULL_OBJECT;
  VSTGUI::CRect size;
  if (frame) frame->getSize(size);
  *width = float(size.width());
  *height = float(size.height());
  return AAX_SUCCESS;
}

void AAX_CEffectGUI_VST::DeleteViewContents() {
  VSTGUI::CFrame* const view = frame;
  frame = nullptr;  // a parameter echo during the view's destruction finds no view
  if (view) view->forget();
}

VSTGUI_ContentView::VSTGUI_ContentView(void* window, AAX_IEffectParameters* parameters,
                                       VSTGUI::VSTGUIEditorInterface* editor)
    : CFrame(VSTGUI::CRect(0, 0, 0, 0), window, editor), parameters_(parameters) {}

VSTGUI_ContentView::~VSTGUI_ContentView() = default;
