// The manifest of a built editor: one line per tab view and per control, in building order, with what the
// builders set (class, tag, rectangle, bitmap id, range, default, value, text, visibility), then one line per
// caption (its text, the control it names, whether the background draws it or a label shows it, its rectangle).
// A golden copy for the default program and scheme 0 is checked in; a layout change shows as a diff of it.
#pragma once

#include <string>

#include "editor/layout/build/built_editor.h"

namespace halvane_layout {

std::string manifest(built_editor const& e);

// The name the manifest gives a page ("ir1_edit", "chorus_post", ...).
char const* page_name(page p);

// The kit class a control was made as (the host-bound forms end in "_aax_ext").
std::string class_name(control_row const& row);

}  // namespace halvane_layout
