// Every text the editor draws can be read: as drawn, its strongest glyph pixel stands out from what lay behind it
// by a contrast of at least 4.5 to 1 (relative luminance, as the web content guidelines measure it), every
// character comes from the text's own font and no box or edge cuts it, in every colour scheme, on every page and
// sub-page, the display's views, the lower pane's pages with a folder listed and an unnamed program, an open menu
// and the splash. The kit reports each text with the pixels under it before and after its glyphs, so the check
// sees what thin anti-aliased strokes over the drawn bitmaps give, not the colour they were asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/display/vis/vis_panel.h"
#include "editor/events/binding/view_binding.h"
#include "editor/layout/control_tags.h"
#include "editor/shell/view/tab_views.h"
#include "editor/shell/view_tree/view_tree.h"
#include "kits/gui/draw_context.h"
#include "kits/gui/option_menu.h"
#include "kits/gui/text_contrast.h"
#include "kits/gui/text_views.h"
#include "platform/typed_settings.h"
#include "tests/editor/shell/view/view_fixture.h"
#include "tests/support/wav_files.h"

namespace {

using namespace VSTGUI;

constexpr double least_contrast = 4.5;

// A text where it was drawn: how far its glyphs stand out, and whether all of it reached the surface.
struct seen_text {
  std::string where, text;
  CColor ink;
  double ratio;
  bool whole;
  int foreign_glyphs;
};

class text_watch {
 public:
  text_watch() {
    CDrawContext::setTextObserver([this](drawn_text const& t) {
      seen.push_back({where, t.text, t.colour, drawn_contrast(t.behind, t.drawn), t.shown == t.ink, t.foreign_glyphs});
    });
  }
  ~text_watch() { CDrawContext::setTextObserver(nullptr); }
  text_watch(text_watch const&) = delete;
  text_watch& operator=(text_watch const&) = delete;

  std::string where;
  std::vector<seen_text> seen;
};

class legibility : public view_test {
 protected:
  void SetUp() override {
    halvane_events::install_editor_binding();  // the pages, as the shipped plug-in has them
    ASSERT_TRUE(set_data_in_registry_int("HideLowerPane", 0));
    ASSERT_TRUE(set_data_in_registry_int("HidePresets", 0));
    ASSERT_TRUE(set_data_in_registry_int("IRVisSelectionMode", 0));  // the display's channel legend
    // A folder for the browser: IR files with details, one with a name far longer than its column.
    testing_support::write_silent_wav(folder.path() + "/Hall.wav", 44100, 2, 4410, SF_FORMAT_PCM_24);
    testing_support::write_silent_wav(
        folder.path() + "/A very long impulse response name from a large sample library, stereo, 48 kHz.wav",
        48000, 1, 480, SF_FORMAT_PCM_16);
  }

  void draw(RodaZavo_View& view, std::string const& where) {
    watch.where = where;
    if (view.vis_panel) view.vis_panel->set_oc_dirty();
    view.renderOffscreen()->forget();
  }

  // Every page of the top tab view with each sub-page of its tab views in turn, both lower pages (the Presets
  // page again for a program without a name), an open menu and the splash.
  void draw_everything(RodaZavo_View& view, std::string const& scheme) {
    view.update_all_elements();  // the refresh the plug-in asks of a new editor: the Presets page's name field
    view.binding->browser_go_to_folder(folder.path());
    for (long page = 0; page < view.top_tab_view->getNbTabs(); ++page) {
      view.top_tab_view->selectTab(page);
      std::vector<CTabView*> inner;
      view_tree::for_each_view(dynamic_cast<CViewContainer*>(view.top_tab_view->getTabView(page)), [&](CView* v) {
        if (auto* tabs = dynamic_cast<CTabView*>(v)) inner.push_back(tabs);
      });
      std::string const at = scheme + ", page " + std::to_string(page);
      draw(view, at);
      for (CTabView* tabs : inner)
        for (long sub = 0; sub < tabs->getNbTabs(); ++sub) {
          tabs->selectTab(sub);
          draw(view, at + ", sub-page " + std::to_string(sub));
        }
    }
    for (long lower = 0; lower < view.lower_tab_view->getNbTabs(); ++lower) {
      view.lower_tab_view->selectTab(lower);
      draw(view, scheme + ", lower page " + std::to_string(lower));
    }
    // A program without a name: its name field shows the placeholder.
    view_tree::for_each_control(&view, halvane_layout::tag::preset_name_field, [](CControl* c) {
      if (auto* field = dynamic_cast<CTextEdit*>(c)) field->setText("");
    });
    draw(view, scheme + ", lower page " + std::to_string(view.lower_tab_view->getNbTabs() - 1) + ", unnamed program");
    view.top_tab_view->selectTab(0);
    COptionMenu* menu = nullptr;
    view_tree::for_each_control(&view, halvane_layout::tag::ir1_type_menu,
                                [&](CControl* c) { menu = dynamic_cast<COptionMenu*>(c); });
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->popup());
    draw(view, scheme + ", open menu");
    CKeyCode escape;
    escape.virt = kKeyEscape;
    view.onKeyDown(escape);
    CPoint hot(540, 185);  // the splash's hot area
    view.onMouseDown(hot, kLButton);
    view.onMouseUp(hot, kLButton);
    ASSERT_NE(view.getModalView(), nullptr);
    draw(view, scheme + ", splash");
  }

  testing_support::temp_folder folder;
  text_watch watch;
};

TEST_F(legibility, every_text_stands_out_from_what_lies_behind_it_whole_in_every_scheme) {
  for (int scheme = 0; scheme < 9; ++scheme) {
    ASSERT_TRUE(set_data_in_registry_int("ColourScheme", scheme));
    auto view = open();
    ASSERT_EQ(view->bitmap_base, scheme * 200);
    draw_everything(*view, "scheme " + std::to_string(scheme));
  }
  ASSERT_GT(watch.seen.size(), 10000u);
  auto seen = [&](char const* text) {
    return std::any_of(watch.seen.begin(), watch.seen.end(), [&](seen_text const& s) { return s.text == text; });
  };
  for (char const* text :
       {"Hall.wav", "-16 dB", "IR1: All", "1-5", "Post", "Preset name", "Version 2.101 (64-bit AAX, Build 066)"})
    EXPECT_TRUE(seen(text)) << text;
  int faults = 0;
  for (seen_text const& s : watch.seen) {
    if (s.ratio >= least_contrast && s.whole && s.foreign_glyphs == 0) continue;
    if (++faults > 40) continue;  // enough to see the pattern
    ADD_FAILURE() << s.where << ": \"" << s.text << "\" in " << int(s.ink.red) << "," << int(s.ink.green) << ","
                  << int(s.ink.blue) << "," << int(s.ink.alpha) << (s.whole ? "" : " is cut by its box or an edge")
                  << (s.foreign_glyphs == 0 ? "" : " has characters its font lacks") << ", contrast " << s.ratio
                  << ":1 as drawn";
  }
  EXPECT_EQ(faults, 0);
}

}  // namespace
