// Modal message box. There is no alert service here: the box goes through a replaceable provider.
// The default provider never blocks: it prints caption and text on stderr and answers the default button.
#pragma once

constexpr int MB_OK = 0;
constexpr int MB_YESNO_QUESTION = 1;  // buttons "No" (default) and "Yes"

// Shows caption and text; returns 1 only when type is 1 and the answer is "Yes", else 0. Safe from any thread.
int MessageBoxA(void* owner, char const* text, char const* caption, int type);

// A provider answers one box: the button chosen, 1 for "Yes", 0 for anything else.
using message_box_provider = int (*)(void* context, char const* text, char const* caption, int type);

// Installs a provider (null restores the default); returns nothing, takes effect for the next box.
void set_message_box_provider(message_box_provider provider, void* context);
