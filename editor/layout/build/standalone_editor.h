// A whole editor built into a frame of its own, without the editor view: what the manifest tool, the
// page pictures and the tests look at. The frame is the size of the scheme's background bitmap.
#pragma once

#include <string>

#include "editor/layout/build/page_builder.h"

namespace halvane_layout {

inline constexpr int collapsed_height = 421;  // window height while the lower pane is hidden

class standalone_editor {
 public:
  standalone_editor(int scheme, layout_values const& values, tab_tree_options const& options,
                    VSTGUI::CControlListener* listener);
  ~standalone_editor();
  standalone_editor(standalone_editor const&) = delete;
  standalone_editor& operator=(standalone_editor const&) = delete;

  VSTGUI::CFrame& frame() { return *frame_; }
  built_editor& built() { return built_; }
  bitmap_sizes const& sizes() const { return sizes_; }

  // Shows the top page (and, for an IR Edit page, its type sub-page index) and writes the frame as PNG.
  bool render(page top, std::string const& path, long type_tab = -1);

 private:
  scheme_bitmaps bitmaps_;
  bitmap_sizes sizes_;
  VSTGUI::CFrame* frame_ = nullptr;
  built_editor built_;
  bool presets_hidden_;
};

}  // namespace halvane_layout
