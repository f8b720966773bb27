// The EQ band pages' type labels follow the type switch through the band's display biquad (its mode
// restriction decides the text); the overview type menus show the same choice.
#include "tests/editor/events/recording_editor.h"

namespace halvane_events::testing {
namespace {

class type_label_redraw : public dispatch_fixture {
 protected:
  std::string label(page p, char const* role) {
    auto* l = dynamic_cast<VSTGUI::CTextLabel*>(at(p, role));
    return l ? l->getText() : "(none)";
  }
};

TEST_F(type_label_redraw, type_labels_follow_the_type_switch) {
  build();
  struct row {
    int index;  // a band's type parameter
    float value;
    page band_page;
    int overview_menu;
    char const* text;
  };
  row const table[] = {
      {81, 0.0f, page::ir1_eq_band1, 477, "Peak"},      {81, 0.5f, page::ir1_eq_band1, 477, "L. Cut"},
      {86, 1.0f, page::ir1_eq_band2, 478, "L. Shelf"},  {117, 0.5f, page::ir2_eq_band3, 504, "Peak"},
      {117, 1.0f, page::ir2_eq_band3, 504, "Peak"},     {122, 0.5f, page::ir2_eq_band4, 505, "H. Cut"},
      {101, 1.0f, page::ir1_eq_band5, 481, "H. Shelf"}, {225, 0.5f, page::post_eq_band2, 453, "L. Cut"},
      {252, 1.0f, page::post_eq_band5, 456, "H. Shelf"}, {252, 0.0f, page::post_eq_band5, 456, "Peak"},
  };
  for (row const& r : table) {
    host.store(r.index, r.value);
    dispatch->redraw().redraw(r.index);
    EXPECT_EQ(label(r.band_page, "type_label"), r.text) << r.index << " at " << r.value;
    if (r.index != 117) {  // band 3's menu holds one item: a value beyond it is not taken
      std::vector<VSTGUI::CControl*> const menu = editor->built().with_tag(r.overview_menu);
      ASSERT_EQ(menu.size(), 1u);
      EXPECT_EQ(menu.front()->getValue(), 2.0f * r.value) << r.overview_menu;
    }
  }
}

}  // namespace
}  // namespace halvane_events::testing
