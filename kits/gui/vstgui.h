// The GUI kit in one include, namespace VSTGUI. What lives where:
//   gui_types.h      CPoint, CRect, CColor, fonts (kNormalFont ...), alignment, button bits, mouse results,
//                    knob modes, style bits, CKeyCode
//   base_object.h    CBaseObject: remember / forget reference counting of bitmaps and views
//   bitmap.h         CBitmap: "bmp%05d.png" by resource number from setBitmapResourceFolder(), or a path
//   draw_context.h   CDrawContext over cairo, COffscreenContext (an image: pixels, PNG), sanitize_utf8
//   view.h           CView, CViewContainer, CDragContainer
//   frame.h          CFrame (modal view, focus, idle, ticks), IPlatformFrame, VSTGUIEditorInterface
//   control.h        CControlListener, CControl, IMultiBitmapControl
//   knob.h           CKnob, CAnimKnob          slider.h    CSlider, CHorizontalSlider, CVerticalSlider
//   switches.h       COnOffButton, CVerticalSwitch, CMovieBitmap
//   text_views.h     CParamDisplay, CTextLabel, CTextEdit
//   option_menu.h    COptionMenu               tab_view.h  CTabView
//   splash_screen.h  CSplashScreen, CDefaultSplashScreenView
//   vu_meter.h       CVuMeter
// The X11 window is kits/gui/x11/x11_window.h, in the halvane_kits_gui_x11 library.
#pragma once

#include "kits/gui/bitmap.h"
#include "kits/gui/control.h"
#include "kits/gui/draw_context.h"
#include "kits/gui/frame.h"
#include "kits/gui/gui_types.h"
#include "kits/gui/knob.h"
#include "kits/gui/option_menu.h"
#include "kits/gui/slider.h"
#include "kits/gui/splash_screen.h"
#include "kits/gui/switches.h"
#include "kits/gui/tab_view.h"
#include "kits/gui/text_views.h"
#include "kits/gui/view.h"
#include "kits/gui/vu_meter.h"
