// Modal message box, through a replaceable provider (tests script the answers).
// The default provider prints caption and text on stderr and, where a desktop session is there, also shows the box
// with the desktop's dialog tool (zenity, else kdialog):
// - a notice (type 0) never holds up its caller, whichever thread it is (an error seen on a worker, or under a
//   lock the audio thread takes): it is shown by a thread of its own, one box at a time, and answers "OK" at once;
// - a question (type 1) is asked on the calling thread, which waits for the user's answer.
// A real-time thread (an audio thread) never shows a box and never waits for a user. Without a desktop session, a
// tool, or on such a thread, every box answers its default button; with a display but no tool, a notice waits
// for the editor to show it in its window (take_unshown_notice). When the plug-in is unloaded (or the host
// exits), every box still open is closed: the host never waits for the user.
#pragma once

#include <string>

constexpr int MB_OK = 0;
constexpr int MB_YESNO_QUESTION = 1;  // buttons "No" (default) and "Yes"

// Shows caption and text; returns 1 only when type is 1 and the answer is "Yes", else 0. Safe from any thread.
int MessageBoxA(void* owner, char const* text, char const* caption, int type);

// A provider answers one box: the button chosen, 1 for "Yes", 0 for anything else.
using message_box_provider = int (*)(void* context, char const* text, char const* caption, int type);

// Installs a provider (null restores the default); returns nothing, takes effect for the next box.
void set_message_box_provider(message_box_provider provider, void* context);

// Waits until every notice handed to the desktop has been closed by the user.
void wait_for_desktop_notices();

// A notice no desktop tool could show: a display is there, but neither zenity nor kdialog. Such notices wait (the
// first few) for an open editor to show them in its window.
struct unshown_notice {
  std::string caption, text;
};
// The oldest notice waiting, taken from the list; false when none waits.
bool take_unshown_notice(unshown_notice& notice);
