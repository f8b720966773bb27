// The check every control event passes before the editor acts on it: a control's value is taken in only when
// it is a value the control can carry. Hosts, scripts and kit bugs can leave anything in a control; nothing
// out of range may reach a program.
#pragma once

#include "kits/gui/control.h"

// False for a non-finite value: the event is then ignored. A finite value is clamped, in the control itself,
// to an entry of an option menu or to the range of any other control (the range of the parameter it edits).
// Menus without entries have no value to take. Text views pass untouched: a typed box is read by its text,
// a label or value display carries no input.
bool admit_entering_value(VSTGUI::CControl& control);
