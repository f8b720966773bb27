// The page builders: each row of a page table becomes one kit control by the recipe of its class, with
// the scheme's colours and bitmaps, its converter, starting value, default, tag and listener; the tab tree
// makes the tab views and page containers, calls the page builders in order and selects the saved tabs.
//
// Builders need no editor view: they build into kit containers and report every control to the listener
// they are given. GUI thread only.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "editor/layout/build/built_editor.h"
#include "editor/layout/build/layout_values.h"
#include "editor/layout/colour_schemes.h"

namespace halvane_layout {

// Kit bitmaps of one colour scheme by offset, each loaded on first use. The cache holds one reference per
// bitmap and releases them all when it goes; the controls keep their own.
class scheme_bitmaps {
 public:
  explicit scheme_bitmaps(int scheme) : scheme_(scheme) {}
  ~scheme_bitmaps();
  scheme_bitmaps(scheme_bitmaps const&) = delete;
  scheme_bitmaps& operator=(scheme_bitmaps const&) = delete;

  int scheme() const { return scheme_; }
  // Null for offset 0 (no bitmap) and offsets outside the table; a missing image is a 0 x 0 bitmap.
  VSTGUI::CBitmap* get(int offset);
  // Sizes of every scheme bitmap the layout measures (offsets 130 to 214).
  bitmap_sizes sizes();

 private:
  int scheme_;
  std::array<VSTGUI::CBitmap*, bitmap_sizes::offsets> loaded_{};
};

struct build_context {
  scheme_bitmaps& bitmaps;
  bitmap_sizes const& sizes;
  layout_values const& values;
  VSTGUI::CControlListener* listener;  // every control reports to it
  VSTGUI::CFrame* frame = nullptr;     // given to page containers and tab views
};

// The value a row starts with (what setValue receives), or none for rows that carry no value.
std::optional<float> starting_value(control_row const& row, int slot, layout_values const& values);

// The text a label starts with.
std::string starting_text(control_row const& row, int slot, layout_values const& values);

// The converter a value box shows its value through: the alternative one while the mix law is above 0.
converter starting_converter(control_row const& row, layout_values const& values);

// Makes one row's control at its placed rectangle and adds it to the container.
VSTGUI::CControl* make_control(control_row const& row, rect const& where, int slot, VSTGUI::CViewContainer& container,
                               build_context const& ctx);

// Whether build_page fills this page; Settings and Browser stay empty here.
bool builds_page(page p);

// Builds a page's rows into its container and records them; an IR file sub-page ends with the visibility
// its slot's topology asks for.
void build_page(page p, VSTGUI::CViewContainer& container, build_context const& ctx, built_editor& out);

struct tab_tree_options {
  bool presets_hidden = true;  // "HidePresets" 1: the lower tab view holds only "Browser"
  int hide_lower_pane = 1;     // "HideLowerPane": 1 hides the lower tab view, 0 the show-pane button, others neither
  long main_tab = 0;           // saved tab indices of the editor state
  long lower_tab = 0;
};

// Builds the whole tab tree into the frame container (Settings and Browser stay empty here).
void build_tab_tree(VSTGUI::CViewContainer& frame, build_context const& ctx, tab_tree_options const& options,
                    built_editor& out);

// Scheme colour word as a kit colour.
VSTGUI::CColor kit_colour(uint32_t word);

}  // namespace halvane_layout
