#include "editor/layout/build/preset_menus.h"

#include <string>

#include "editor/layout/pages/presets_page.h"

using namespace VSTGUI;

namespace halvane_layout {
namespace {

// Command menus: nothing of theirs is "current", so no check mark.
constexpr long submenu_style = style::page_menu & ~kCheckStyle;

std::string numbered_text(char const* pattern, int n) {
  std::string text = pattern;
  std::size_t const at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(n));
  return text;
}

}  // namespace

void build_preset_menus(built_editor& out, build_context const& ctx) {
  auto* top = dynamic_cast<COptionMenu*>(out.find(page::presets, "presets_menu"));
  if (!top) return;
  std::array<COptionMenu*, preset_menus.size()> menus{};
  for (std::size_t m = 0; m < preset_menus.size(); ++m)
    menus[m] = preset_menus[m].parent == tag::none
                   ? top
                   : new COptionMenu(top->getViewSize(), ctx.listener, preset_menus[m].tag, nullptr, nullptr,
                                     submenu_style);
  // Every menu exists before any entry is made, so a parent can take its sub-menus in its own entry order.
  for (std::size_t m = 0; m < preset_menus.size(); ++m) {
    preset_menu_row const& row = preset_menus[m];
    COptionMenu* const menu = menus[m];
    for (int n = 1; n <= row.count; ++n) menu->addEntry(numbered_text(row.numbered, n).c_str());
    for (std::size_t e = 0; e < row.entries.size(); ++e) {
      long const position = row.count + static_cast<long>(e);
      COptionMenu* sub = nullptr;
      for (std::size_t s = 0; s < preset_menus.size(); ++s)
        if (preset_menus[s].parent == row.tag && preset_menus[s].position == position) sub = menus[s];
      if (sub)
        menu->addEntry(sub, row.entries[e]);
      else
        menu->addEntry(row.entries[e]);
    }
  }
  for (std::size_t m = 0; m < preset_menus.size(); ++m)
    if (menus[m] != top) menus[m]->forget();  // each parent entry keeps its own reference
}

COptionMenu* find_preset_menu(built_editor const& built, int tag) {
  return find_menu_by_tag(dynamic_cast<COptionMenu*>(built.find(page::presets, "presets_menu")), tag);
}

}  // namespace halvane_layout
