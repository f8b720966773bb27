// Stepping an IR slot half to the next or previous IR file of its folder, in stringCompare order. Every step
// lists the folder afresh; nothing is cached. With true-stereo pairing an A step moves from one left/right pair
// (or centre file) to the next and the B half follows with the new file's partner.
#pragma once

#include <string>
#include <vector>

#include "editor/display/files/editor_link.h"

// Names (not paths) of the IR files directly in `folder` ("", "dir" and "dir/" all work), sorted, each once: the
// file browser shows these and next/previous steps through them. Only regular files count, as the loader takes
// them (is_regular_file, so a link to one does): a sub-folder, a FIFO or a device named like an IR file is never
// a file to load. Entries are looked at, never opened, so a FIFO cannot hold the listing. Hidden names are left
// out ("._Hall.wav" beside a copied "Hall.wav" is no IR). An unreadable or missing folder lists nothing.
std::vector<std::string> list_ir_folder(std::string const& folder);

// The path of the entry after (next) or before the file of `path` in its folder's listing; "" for an empty
// path, a listed name at either end (no wrap-around), and a file not in the listing. A hidden file, which
// the listing leaves out but a dialog, a drop or the host may have loaded, steps from where its name sorts.
std::string get_next_prev_file(std::string const& path, bool next);

// The pairing condition of A loads: pairing on and the slot's IR-B half active (ir_b_active).
bool ir_pairing_applies(editor_link& link, int slot, bool auto_pair);

// One press of a previous/next button of a slot half; B halves never pair.
void step_ir_slot_half(editor_link& link, int half, bool next, bool auto_pair);
