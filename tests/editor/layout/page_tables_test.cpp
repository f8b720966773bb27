// Page tables: which kit classes each page holds, which parameters it carries, and the rectangles the
// layout works out for the standard knob size.
#include <gtest/gtest.h>

#include <map>

#include "editor/layout/pages/eq_band_pages.h"
#include "editor/layout/pages/eq_overview_pages.h"
#include "editor/layout/pages/ir_file_page.h"
#include "layout_test_support.h"

namespace halvane_layout {
namespace {

using namespace halvane_layout::testing;
using cc = control_class;

// One page and the number of controls it must hold of each kit class. A class left out of counts
// is expected not to appear at all, because the comparison starts from a tally of zeros.
struct class_count_case {
  page p;
  std::map<cc, int> counts;
};

// Compares a page's whole tally at once, so a control of an unlisted class fails the case just as
// a missing one does. The counts tie up with the parameter ranges checked further down: an IR EQ
// band page has 9 knobs, 1 switch and 3 buttons, 13 controls for its 13 parameters, and a post-EQ
// band page has 7 + 1 + 1 for its 9.
TEST(PageTables, CountOfControlsByClass) {
  class_count_case const cases[] = {
      {page::frame, {{cc::CMovieBitmap, 9}, {cc::CMovieBitmapClickable, 1}}},
      {page::ir1_eq, {{cc::COnOffButton, 1}, {cc::CAnimKnob, 1}, {cc::CTextLabel, 1}, {cc::CMovieBitmap, 1}}},
      {page::splitmod, {{cc::CMovieBitmap, 1}}},
      {page::chorus, {{cc::COptionMenu, 1}, {cc::CMovieBitmap, 1}}},
      {page::delay, {{cc::COptionMenu, 1}, {cc::CMovieBitmap, 1}}},
      {page::post_eq,
       {{cc::CAnimKnob, 2}, {cc::CParamDisplay, 2}, {cc::COnOffButton, 1}, {cc::COptionMenu, 1}, {cc::CMovieBitmap, 1}}},
      {page::ir1_edit,
       {{cc::CAnimKnob, 11}, {cc::COnOffButton, 6}, {cc::CHorizontalSlider, 3}, {cc::CMovieBitmap, 2},
        {cc::CTextEdit, 11}, {cc::CParamDisplay, 1}, {cc::COptionMenu, 3}}},
      {page::ir1_file,
       {{cc::COnOffButton, 10}, {cc::CTextLabel, 3}, {cc::COptionMenu, 1}, {cc::CHorizontalSlider, 5},
        {cc::CTextEdit, 5}}},
      {page::ir1_eq_band3,
       {{cc::CAnimKnob, 9}, {cc::CVerticalSwitch, 1}, {cc::COnOffButton, 3}, {cc::CTextEdit, 9}, {cc::CTextLabel, 1}}},
      {page::post_eq_band5,
       {{cc::CAnimKnob, 7}, {cc::CVerticalSwitch, 1}, {cc::COnOffButton, 1}, {cc::CTextEdit, 7}, {cc::CTextLabel, 1}}},
      {page::ir1_er, {{cc::CHorizontalSlider, 6}, {cc::CTextEdit, 6}, {cc::COptionMenu, 1}}},
      {page::ir2_tail, {{cc::CHorizontalSlider, 4}, {cc::CTextEdit, 4}, {cc::COptionMenu, 2}}},
      {page::mixer,
       {{cc::CAnimKnob, 13}, {cc::COnOffButton, 4}, {cc::CTextLabel, 2}, {cc::CTextEdit, 10}, {cc::CParamDisplay, 7},
        {cc::CVuMeter, 6}, {cc::COptionMenu, 2}, {cc::CMovieBitmap, 1}}},
      {page::chorus_ir2, {{cc::CAnimKnob, 7}, {cc::COnOffButton, 1}, {cc::CTextEdit, 7}}},
      {page::splitmod_ir1, {{cc::CAnimKnob, 5}, {cc::COnOffButton, 2}, {cc::CTextEdit, 5}}},
      {page::delay_ir1, {{cc::COptionMenu, 2}, {cc::COnOffButton, 4}, {cc::CTextEdit, 13}, {cc::CAnimKnob, 11}}},
      {page::post_eq_overview,
       {{cc::COnOffButton, 5}, {cc::CHorizontalSlider, 15}, {cc::CTextEdit, 15}, {cc::COptionMenu, 10}}},
      {page::ir2_eq_overview,
       {{cc::COnOffButton, 5}, {cc::CHorizontalSlider, 15}, {cc::CTextEdit, 16}, {cc::COptionMenu, 10},
        {cc::CAnimKnob, 1}}},
  };
  for (class_count_case const& c : cases) {
    class_counts expected{};
    // The enumerator's own value is the index into the tally, so the order of control_class may
    // change freely as long as count_by_class indexes the same way.
    for (auto [kind, n] : c.counts) expected[static_cast<size_t>(kind)] = n;
    // A mismatch does not end the loop, so the page number in the message is what tells which case
    // failed.
    EXPECT_EQ(count_by_class(page_controls(c.p)), expected) << "page " << static_cast<int>(c.p);
  }
  // Twins hold the same classes.
  EXPECT_EQ(count_by_class(page_controls(page::ir2_edit)), count_by_class(page_controls(page::ir1_edit)));
  EXPECT_EQ(count_by_class(page_controls(page::ir2_file)), count_by_class(page_controls(page::ir1_file)));
  EXPECT_EQ(count_by_class(page_controls(page::ir2_eq)), count_by_class(page_controls(page::ir1_eq)));
}

// Compares the set of parameter numbers on a page with the expected set, so a stray parameter
// fails as well as a lost one. Being sets, they do not show a parameter that two controls of one
// page carry, nor the order of the controls. Value boxes and other controls with element tags stay
// out of the comparison.
TEST(PageTables, PagesCarryTheParametersOfTheirRange) {
  struct parameters_case {
    page p;
    std::set<int> expected;
  };
  // The IR2 numbers of the Edit, ER and tail pages lie 36 above those of IR1, for example 7 to 10
  // against 43 to 46. The file pages differ: their first run moves by 5, and the last three
  // numbers alternate between the slots, 360 for IR1 and 361 for IR2. The overview pages carry
  // copies of band parameters under other tags, which leaves an empty set for post EQ and one
  // number each for the IR pages.
  parameters_case const cases[] = {
      {page::ir1_edit, joined({range(7, 10), range(16, 31)})},
      {page::ir2_edit, joined({range(43, 46), range(52, 67)})},
      {page::ir1_file, joined({range(332, 336), {360, 362, 364}})},
      {page::ir2_file, joined({range(337, 341), {361, 363, 365}})},
      {page::ir1_eq, {79}},
      {page::ir2_eq, {105}},
      {page::post_eq, {211, 212, 214}},
      {page::ir1_er, range(32, 37)},
      {page::ir1_tail, range(38, 41)},
      {page::ir2_er, range(68, 73)},
      {page::ir2_tail, range(74, 77)},
      {page::mixer, joined({{0, 1, 3, 4, 6}, range(11, 14), range(47, 50), {213, 284, 330, 331, 345}})},
      {page::chorus_post, range(260, 267)},
      {page::chorus_ir1, range(268, 275)},
      {page::chorus_ir2, range(276, 283)},
      {page::splitmod_ir1, range(346, 352)},
      {page::splitmod_ir2, range(353, 359)},
      {page::delay_post, range(285, 299)},
      {page::delay_ir1, range(300, 314)},
      {page::delay_ir2, range(315, 329)},
      {page::post_eq_overview, {}},
      {page::ir1_eq_overview, {343}},
      {page::ir2_eq_overview, {344}},
  };
  for (parameters_case const& c : cases)
    EXPECT_EQ(parameter_tags(page_controls(c.p)), c.expected) << "page " << static_cast<int>(c.p);

  // s is the IR slot and b the band, both from 0, while the page names count from 1.
  for (int s = 0; s < 2; ++s)
    for (int b = 0; b < 5; ++b) {
      // A slot takes 26 numbers in the first block, 5 bands of 5 plus the one parameter of the EQ
      // page itself (79 or 105), and 30 in the second, 5 bands of 6. For s = 1, b = 3 this gives P
      // = 121 and M = 179, so the page carries 121 to 125, 179 to 184, 199 and 209.
      int const P = 80 + 26 * s + 5 * b, M = 131 + 30 * s + 6 * b;
      EXPECT_EQ(parameter_tags(page_controls(ir_eq_band_page(s, b))),
                joined({range(P, P + 4), range(M, M + 5), {191 + 5 * s + b, 201 + 5 * s + b}}));
    }
  // Nine consecutive numbers per band: band 0 has 215 to 223 and band 4 has 251 to 259, which ends
  // just below the first chorus parameter, 260.
  for (int b = 0; b < 5; ++b)
    EXPECT_EQ(parameter_tags(page_controls(post_eq_band_page(b))), range(215 + 9 * b, 223 + 9 * b));
}

// Keeps the tags in row order in a vector instead of a set, so two swapped boxes fail even though
// the page still holds the same numbers. Inserting a box shifts the later runs: the ten IR EQ band
// pages take 9 tags each from 653, 90 in total, and the post-EQ bands follow at 743.
TEST(PageTables, ValueBoxTagsRunInBuildingOrder) {
  struct box_run {
    page p;
    int first, last;
  };
  // The order of the runs is not that of the parameters. Chorus and Delay number their boxes IR1,
  // IR2, post, whereas their parameters run post, IR1, IR2.
  box_run const runs[] = {{page::ir1_edit, 572, 582}, {page::ir2_edit, 583, 593}, {page::ir1_eq_band1, 653, 661},
                          {page::ir2_eq_band5, 734, 742}, {page::post_eq_band1, 743, 749},
                          {page::post_eq_band5, 771, 777}, {page::chorus_post, 825, 831},
                          {page::chorus_ir1, 811, 817}, {page::chorus_ir2, 818, 824},
                          {page::splitmod_ir1, 832, 836}, {page::splitmod_ir2, 837, 841},
                          {page::delay_post, 800, 810}, {page::delay_ir1, 778, 788},
                          {page::delay_ir2, 789, 799}, {page::post_eq_overview, 606, 620},
                          {page::ir1_eq_overview, 621, 636}, {page::ir2_eq_overview, 637, 652}};
  for (box_run const& r : runs) {
    std::vector<int> tags;
    // Leaves out typed-entry boxes whose tag block starts before the Edit page's boxes. A delay
    // sub-page has 13 text boxes but a run of 11, because tempo boxes such as 571 lie below the
    // limit. The class is tested first, so only text boxes are looked up, and each of them needs
    // an entry in the tag table.
    for (control_row const& c : page_controls(r.p))
      if (c.kind == control_class::CTextEdit && find_tag(c.tag)->first >= tag::ir1_edit_box) tags.push_back(c.tag);
    std::vector<int> expected;
    // Both ends belong to the run: 572 to 582 is 11 tags, one for each text box of the IR1 Edit
    // page.
    for (int t = r.first; t <= r.last; ++t) expected.push_back(t);
    EXPECT_EQ(tags, expected) << "page " << static_cast<int>(r.p);
  }
}

// Joins the parameters of all pages and compares them with the full range in both directions. A
// new parameter without a control fails, and so does one of the seven exceptions that gains a
// control on a page.
TEST(PageTables, EveryParameterHasAControlOnSomePage) {
  std::set<int> carried;
  // The casts need the page values to run without gaps from 0 to page_count - 1.
  for (int p = 0; p < page_count; ++p) {
    std::set<int> const tags = parameter_tags(page_controls(static_cast<page>(p)));
    carried.insert(tags.begin(), tags.end());
  }
  // Not on the pages: 2 and 342 have no control, 5, 15, 42, 51 and 78 sit in the display area.
  std::set<int> expected = range(0, 365);
  // 366 numbers less these 7 leave 359 that must be found on the pages.
  for (int none : {2, 342, 5, 15, 42, 51, 78}) expected.erase(none);
  EXPECT_EQ(carried, expected);
}

// An element tag on a control of the wrong kind (a value box with a menu's tag, say) is a slip of
// transcription: each class may only carry tags of the dispatchers that act on it.
TEST(PageTables, ElementTagsSuitTheirControls) {
  using th = tag_handler;
  // The dispatchers each class may meet. A class without an entry here, such as CParamDisplay or
  // CVuMeter, may carry a parameter tag or none; an element tag on it fails the test.
  std::map<cc, std::set<th>> const allowed = {
      {cc::CTextEdit, {th::typed_entry, th::delay_note, th::browser}},
      {cc::COptionMenu, {th::page_menu, th::element, th::delay_note, th::copies, th::none}},
      {cc::CMovieBitmap, {th::none}},
      {cc::CMovieBitmapClickable, {th::browser_menu}},
      {cc::COnOffButton, {th::element, th::copies, th::browser}},
      {cc::CTextClickableLabel, {th::browser}},
      {cc::CHorizontalSlider, {th::copies}},
      {cc::CAnimKnob, {th::copies, th::browser}},
  };
  // Counts the rows that get past the filter, so that the test cannot pass by having checked
  // nothing.
  int element_rows = 0;
  for (int p = 0; p < page_count; ++p)
    for (control_row const& c : page_controls(static_cast<page>(p))) {
      // Parameters do not go through the element dispatchers compared here, and untagged controls
      // have nothing to look up.
      if (c.tag == tag::none || is_parameter_tag(c.tag)) continue;
      ++element_rows;
      tag_entry const* e = find_tag(c.tag);
      // ASSERT ends the test at this row, which is needed because e is dereferenced below; the
      // same holds for the class lookup. The handler check is an EXPECT, so one wrong handler does
      // not hide the next.
      ASSERT_NE(e, nullptr) << c.role;
      auto it = allowed.find(c.kind);
      ASSERT_NE(it, allowed.end()) << c.role << " " << name_of(c.kind);
      EXPECT_TRUE(it->second.contains(e->handler)) << c.role << " " << c.tag << " " << e->name;
    }
  EXPECT_GT(element_rows, 0);
}

// The Mixer's ten boxes draw on two blocks, 594 to 598 and 601 to 605, mixed in row order. They
// form no single run, so the exact sequence is written out here instead of joining the runs above.
TEST(PageTables, MixerTypedEntryTags) {
  std::vector<int> tags;
  for (control_row const& c : page_controls(page::mixer))
    if (c.kind == control_class::CTextEdit) tags.push_back(c.tag);
  EXPECT_EQ(tags, (std::vector<int>{601, 594, 602, 603, 597, 595, 604, 605, 598, 596}));
}

// ---- Worked rectangles for K = 38, small knobs 32 ----

std::vector<int> lefts_of(placed_page const& pg, control_class kind) {
  std::vector<int> lefts;
  // rows() and rects() are parallel, so one index gives a control and its rectangle. The result
  // follows row order, not position from left to right, as the delay pages show.
  for (size_t i = 0; i < pg.rows().size(); ++i)
    if (pg.rows()[i].kind == kind) lefts.push_back(pg.rects()[i].left);
  return lefts;
}

// The columns start at 14 and step by 46. A knob of 38 fills its column's square; a small one of
// 32 is centred in it, 3 further in on each side. Column 1 starts at 60, so frequency_target has
// its left at 63 and its top at 43 instead of 40.
TEST(PageRectangles, IrEqBandKnobsBoxesAndLabel) {
  // One page from each slot, with different bands: the same numbers must hold for both, so the
  // layout may not depend on slot or band.
  for (page p : {page::ir1_eq_band1, page::ir2_eq_band4}) {
    placed_page pg(p, 540);
    EXPECT_EQ(lefts_of(pg, control_class::CAnimKnob), (std::vector<int>{14, 63, 109, 155, 198, 247, 293, 339, 382}));
    // The boxes step by 46 as well, except that the fourth and eighth stand one pixel further
    // left: 149 instead of 150 and 333 instead of 334.
    EXPECT_EQ(lefts_of(pg, control_class::CTextEdit), (std::vector<int>{12, 58, 104, 149, 196, 242, 288, 333, 380}));
    EXPECT_EQ(pg["type_label"].where, (rect{426, 78, 471, 94}));
    EXPECT_EQ(pg["frequency"].where, (rect{14, 40, 52, 78}));
    EXPECT_EQ(pg["frequency_target"].where, (rect{63, 43, 95, 75}));
    EXPECT_EQ(pg["q_box"].where, (rect{380, 78, 425, 94}));
    EXPECT_EQ(pg["type"].where, (rect{428, 42, 468, 74}));
    // Centred on the square of column 10 by the button's width: 474 + 19 - 8, 38 + 19 - 8.
    EXPECT_EQ(pg["band_on"].where, (rect{485, 49, 502, 66}));
    EXPECT_EQ(pg["gain_sweep_shape"].where, (rect{327, 26, 343, 42}));
  }
}

// Same grid as the IR bands with the first column at 16: column 1 starts at 62, which puts its
// small knob at 65. The type label continues the row of boxes, 13 + 7 * 46 = 335. Here the third
// and sixth boxes are the ones standing a pixel to the left.
TEST(PageRectangles, PostEqBandKnobsBoxesAndButton) {
  placed_page pg(page::post_eq_band2, 520);
  EXPECT_EQ(lefts_of(pg, control_class::CAnimKnob), (std::vector<int>{16, 65, 111, 154, 203, 249, 292}));
  EXPECT_EQ(lefts_of(pg, control_class::CTextEdit), (std::vector<int>{13, 59, 104, 151, 197, 242, 289}));
  EXPECT_EQ(pg["type_label"].where, (rect{335, 78, 380, 94}));
  // L = 384 + 19 - 8, T = 40 + 19 - 8 - 2 (half the width, not half a frame).
  EXPECT_EQ(pg["band_on"].where, (rect{395, 49, 412, 66}));
}

TEST(PageRectangles, IrEditPage) {
  // The second argument is the page width. Right-aligned controls depend on it: with 616 the IR
  // type menu ends exactly at the page edge.
  placed_page pg(page::ir2_edit, 616);
  // Ten knobs step by 46 from 4 to 418. The last one stands at 4 + 12 * 46 = 556, because the
  // topology picture takes up the two columns between, from 464 to 552.
  EXPECT_EQ(lefts_of(pg, control_class::CAnimKnob),
            (std::vector<int>{4, 50, 96, 142, 188, 234, 280, 326, 372, 418, 556}));
  EXPECT_EQ(pg["pre_delay_box"].where, (rect{3, 98, 46, 114}));
  EXPECT_EQ(pg["attack_box"].where, (rect{186, 96, 229, 112}));
  EXPECT_EQ(pg["gain_box"].where, (rect{555, 96, 598, 112}));
  EXPECT_EQ(pg["normalisation_gain"].where, (rect{555, 106, 598, 122}));  // 10 below the gain box
  EXPECT_EQ(pg["topology_picture"].where, (rect{464, 65, 552, 98}));
  // The menu hangs directly under the picture: its top is the picture's bottom, 98, and both end
  // at 552.
  EXPECT_EQ(pg["topology_menu"].where, (rect{462, 98, 552, 114}));
  EXPECT_EQ(pg["release_shape"].where, (rect{371, 109, 411, 119}));
  // Starts where release_shape ends, at 411, so a change in the width of the first moves the
  // second.
  EXPECT_EQ(pg["release_shape_inverted"].where, (rect{411, 109, 421, 119}));
  EXPECT_EQ(pg["slot_on"].where, (rect{595, 4, 615, 24}));  // page width - 1 - w(143)
  EXPECT_EQ(pg["busy_lamp"].where, (rect{568, 4, 580, 16}));
  EXPECT_EQ(pg["ir_type_menu"].where, (rect{556, 134, 616, 151}));
  EXPECT_EQ(pg["page_menu"].where, (rect{2, 5, 26, 23}));
}

// Controls of the second row take their left from the right edge of a neighbour plus a small gap.
// The high-pass label ends at 211, its button runs from 213 to 227, the slider from 231 to 311 and
// the next box starts at 312. Changing one width therefore shifts those after it.
TEST(PageRectangles, IrFilePageChainsOnTheRightEdges) {
  placed_page pg(page::ir1_file, 600);
  // Two rows of four file buttons, 12 apart and with the same lefts, followed by the high-pass and
  // head permit buttons.
  EXPECT_EQ(lefts_of(pg, control_class::COnOffButton), (std::vector<int>{2, 14, 26, 38, 2, 14, 26, 38, 213, 435}));
  EXPECT_EQ(pg["ir_b_next"].where, (rect{38, 15, 50, 27}));
  // Begins 4 after the last file button, 50 + 4, and reaches to the page width of 600.
  EXPECT_EQ(pg["ir_b_file_name"].where, (rect{54, 15, 600, 32}));
  EXPECT_EQ(pg["sim_ts_mode_menu"].where, (rect{463, 17, 553, 33}));
  EXPECT_EQ(pg["sim_ts_gain"].where, (rect{54, 18, 134, 28}));
  EXPECT_EQ(pg["high_pass_label"].where, (rect{135, 17, 211, 29}));
  EXPECT_EQ(pg["high_pass_on"].where, (rect{213, 16, 227, 30}));
  EXPECT_EQ(pg["high_pass_frequency"].where, (rect{231, 18, 311, 28}));
  EXPECT_EQ(pg["sim_ts_pre_delay_box"].where, (rect{312, 17, 358, 29}));
  EXPECT_EQ(pg["sim_ts_pre_delay"].where, (rect{362, 18, 442, 28}));
  EXPECT_EQ(pg["head_permit"].where, (rect{435, 16, 449, 30}));
}

TEST(PageRectangles, FrameLampsAndLowerPaneButton) {
  placed_page pg(page::frame, 640);
  std::vector<int> lefts = lefts_of(pg, control_class::CMovieBitmap);
  // The loop indexes nine entries, so a wrong count has to stop the test first.
  ASSERT_EQ(lefts.size(), 9u);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(lefts[static_cast<size_t>(k)], 18 + k * (46 + 17));
  // The first lamp is also row 0 of the frame page. It is 46 wide, and with the gap of 17 the next
  // one starts at 18 + 63 = 81.
  EXPECT_EQ(pg.rects()[0], (rect{18, 4, 64, 11}));
  EXPECT_EQ(pg["show_lower_pane"].where, (rect{286, 401, 336, 421}));
}

TEST(PageRectangles, PageFrames) {
  placed_page eq(page::ir1_eq, 616);
  EXPECT_EQ(eq["eq_preview"].where, (rect{6, 64, 38, 96}));
  // The left of -1 is intended: the label is 46 wide and centred on the small knob, whose middle
  // is at 22, and 22 - 23 = -1.
  EXPECT_EQ(eq["eq_preview_label"].where, (rect{-1, 98, 45, 114}));
  placed_page post(page::post_eq, 616);
  EXPECT_EQ(post["lfo1_rate_display"].where, (rect{1, 98, 47, 114}));
  // Starts at 47, where the first rate display ends, so the two touch without overlapping.
  EXPECT_EQ(post["lfo2_rate_display"].where, (rect{47, 98, 93, 114}));
  EXPECT_EQ(post["eq_on"].where, (rect{595, 4, 615, 24}));
}

// The widths of the views agree with the page widths used in the other tests: top is 628 - 12 =
// 616, chorus 430, post EQ 520 and IR EQ 540. A view that changes width calls for new page widths
// there too.
TEST(PageRectangles, TabViews) {
  bitmap_sizes const sizes = standard_sizes();
  auto at = [&](tab_view v, int page_width) { return evaluate(find_tab_view(v)->rect, sizes, {page_width}); };
  EXPECT_EQ(at(tab_view::top, 0), (rect{12, 7, 628, 327}));
  EXPECT_EQ(at(tab_view::chorus, 616), (rect{93, 25, 523, 140}));  // 308 - 215
  EXPECT_EQ(at(tab_view::post_eq, 616), (rect{92, 24, 612, 189}));  // right-aligned, clear of the page frame
  EXPECT_EQ(at(tab_view::ir1_eq, 616), (rect{50, 24, 590, 189}));
  EXPECT_EQ(at(tab_view::lower, 0), (rect{12, 407, 628, 677}));
}

TEST(PageRectangles, GeneratorSubPages) {
  placed_page er(page::ir2_er, 600);
  EXPECT_EQ(er["er_size"].where, (rect{95, 1, 175, 11}));
  EXPECT_EQ(er["er_depth"].where, (rect{511, 1, 571, 11}));  // its own background, 195
  EXPECT_EQ(er["er_separation_box"].where, (rect{427, 1, 459, 13}));
  EXPECT_EQ(er["room_design_menu"].where, (rect{463, 16, 553, 34}));  // H147 + 2 high
  placed_page tail(page::ir1_tail, 600);
  EXPECT_EQ(tail["tail_character_menu"].where, (rect{94, 16, 184, 34}));
  // The second row lies 16 below the first: this slider's top is 17, against 1 for er_size.
  EXPECT_EQ(tail["tail_variant"].where, (rect{371, 17, 451, 27}));
}

TEST(PageRectangles, MixerPage) {
  placed_page pg(page::mixer, 616);
  EXPECT_EQ(lefts_of(pg, control_class::CAnimKnob),
            (std::vector<int>{5, 51, 97, 144, 190, 237, 283, 328, 374, 421, 468, 511, 557}));
  // Three pairs, each meter 8 wide and its partner starting where it ends, as with 88 and 96.
  EXPECT_EQ(lefts_of(pg, control_class::CVuMeter), (std::vector<int>{88, 96, 277, 285, 554, 562}));
  EXPECT_EQ(pg["meter_ir1_left"].where, (rect{88, 68, 96, 98}));  // standing on the knob row's bottom line
  EXPECT_EQ(pg["chain_label"].where, (rect{248, 111, 348, 125}));
  EXPECT_EQ(pg["modulation_order_label"].where, (rect{43, 116, 143, 128}));
  EXPECT_EQ(pg["ir1_balance_mod_box"].where, (rect{138, 98, 183, 114}));
  EXPECT_EQ(pg["ir1_balance_live"].where, (rect{138, 110, 183, 126}));  // second line, 12 lower
  EXPECT_EQ(pg["dry_wet_box"].where, (rect{552, 98, 597, 114}));
  EXPECT_EQ(pg["mix_law_menu"].where, (rect{416, 124, 506, 140}));
  EXPECT_EQ(pg["dry_wet_lock"].where, (rect{573, 110, 585, 122}));
  // A hidden control still gets its rectangle, so showing it needs no new layout.
  EXPECT_TRUE(pg["dry_wet_lock"].row->hidden);
}

TEST(PageRectangles, ChorusAndSplitModSubPages) {
  placed_page chorus(page::chorus_post, 430);
  // The step of 46 skips two places after the second box, 105 and 151. The on button stands in the
  // first of these columns, centred on its square: 108 + 19 - 8 = 119.
  EXPECT_EQ(lefts_of(chorus, control_class::CTextEdit), (std::vector<int>{13, 59, 197, 242, 289, 335, 381}));
  EXPECT_EQ(chorus["on"].where, (rect{119, 49, 136, 66}));
  EXPECT_EQ(chorus["rate"].where, (rect{387, 43, 419, 75}));
  placed_page split(page::splitmod_ir2, 450);
  EXPECT_EQ(split["split_point_box"].where, (rect{0, 78, 71, 94}));
  EXPECT_EQ(split["section2_on"].where, (rect{257, 49, 274, 66}));
  // The button has its place on the page like the others, but its row is marked as not bound to
  // the host.
  EXPECT_FALSE(split["section2_on"].row->host_bound);
  EXPECT_EQ(lefts_of(split, control_class::CTextEdit), (std::vector<int>{0, 151, 197, 289, 335}));
}

TEST(PageRectangles, DelaySubPages) {
  // The knobs below come in row order, which is not their order on screen: the first row, at 280,
  // stands in the middle of the page.
  placed_page pg(page::delay_ir2, 616);
  EXPECT_EQ(lefts_of(pg, control_class::CAnimKnob),
            (std::vector<int>{280, 142, 188, 464, 510, 234, 556, 50, 99, 372, 421}));
  EXPECT_EQ(pg["right_note"].where, (rect{324, 40, 384, 57}));
  EXPECT_EQ(pg["right_tempo_lock"].where, (rect{355, 61, 367, 73}));
  EXPECT_EQ(pg["right_tempo"].where, (rect{327, 76, 367, 94}));
  // This tag lies below the run of delay boxes, which is why the test of the runs filters the
  // tempo boxes out.
  EXPECT_EQ(pg["right_tempo"].row->tag, 571);
  EXPECT_EQ(pg["left_rate"].where, (rect{99, 43, 131, 75}));
  EXPECT_EQ(pg["right_on"].where, (rect{366, 8, 386, 18}));
  EXPECT_EQ(pg["dry_box"].where, (rect{277, 78, 321, 94}));  // K + 6 wide, as the left wet box
  EXPECT_EQ(pg["left_wet_box"].where, (rect{231, 78, 275, 94}));
  EXPECT_EQ(pg["right_wet_box"].where, (rect{553, 78, 598, 94}));
}

// A role occurs once per band here, so the rows are gathered by role in band order. For band index
// 4 the gain slider's top is 28 + 16 * 4 = 92. The lookups by name further down give the first
// band's row, with its tops near 24.
TEST(PageRectangles, EqOverviewRowsStep16PerBand) {
  placed_page pg(page::ir1_eq_overview, 540);
  std::vector<rect> gain_sliders, type_menus;
  for (size_t i = 0; i < pg.rows().size(); ++i) {
    // Comparing through string_view compares the text of the role and not the address of a
    // literal.
    if (std::string_view(pg.rows()[i].role) == "gain") gain_sliders.push_back(pg.rects()[i]);
    if (std::string_view(pg.rows()[i].role) == "type") type_menus.push_back(pg.rects()[i]);
  }
  ASSERT_EQ(gain_sliders.size(), 5u);
  for (int b = 0; b < 5; ++b) {
    EXPECT_EQ(gain_sliders[static_cast<size_t>(b)], (rect{65, 28 + 16 * b, 145, 38 + 16 * b}));
    EXPECT_EQ(type_menus[static_cast<size_t>(b)], (rect{436, 26 + 16 * b, 506, 40 + 16 * b}));
  }
  EXPECT_EQ(pg["band_on"].where, (rect{45, 24, 59, 38}));
  EXPECT_EQ(pg["gain_box"].where, (rect{153, 24, 195, 40}));
  EXPECT_EQ(pg["frequency_box"].where, (rect{289, 24, 334, 40}));
  EXPECT_EQ(pg["q_box"].where, (rect{390, 24, 434, 40}));
  EXPECT_EQ(pg["note_menu"].where, (rect{336, 26, 348, 38}));
  EXPECT_EQ(pg["additive_noise"].where, (rect{505, 42, 543, 80}));
  EXPECT_EQ(pg["additive_noise_box"].where, (rect{501, 88, 545, 106}));
}

// An overview control has a tag of its own and names the mirrored band parameter in shows. The
// tags go by page (post, IR1, IR2) in steps of 25, then by role (band_on, gain, frequency, q,
// type) in steps of 5, then by band: the IR1 gain of band index 1 is 432 + 25 + 5 + 1 = 463, and
// it shows 88.
TEST(EqOverview, CopiesMirrorTheirBandParameters) {
  struct mirror_case {
    page p;
    int band;
    std::string_view role;
    int tag, shows;
    float default_value;
  };
  mirror_case const cases[] = {
      {page::post_eq_overview, 0, "band_on", 432, 215, 0.0f}, {page::post_eq_overview, 4, "q", 451, 259, 0.5f},
      {page::post_eq_overview, 2, "type", 454, 234, no_default}, {page::ir1_eq_overview, 1, "gain", 463, 88, 0.5f},
      {page::ir1_eq_overview, 4, "frequency", 471, 102, 0.95f}, {page::ir2_eq_overview, 3, "band_on", 485, 121, 0.0f},
      {page::ir2_eq_overview, 3, "type", 505, 122, no_default},
  };
  for (mirror_case const& c : cases) {
    int seen = 0;
    for (control_row const& r : page_controls(c.p)) {
      // seen goes up only when the role matches, because the first test cuts the second off. For
      // band 2 the first two rows of that role are passed over and the third is checked.
      if (c.role != r.role || seen++ != c.band) continue;
      EXPECT_EQ(r.tag, c.tag) << c.role;
      EXPECT_EQ(r.shows, c.shows) << c.role;
      // NaN is the one value unequal to itself, so this skips the cases marked no_default, for
      // which an equality check could never succeed.
      if (c.default_value == c.default_value) {
        EXPECT_EQ(r.default_value, c.default_value) << c.role;
      }
    }
    // Without this, a page with too few rows of the role would pass unchecked.
    EXPECT_GT(seen, c.band) << c.role;
  }
  // Band 3's type menu offers Peak alone; the value is still twice the type parameter.
  EXPECT_EQ(band_type_entries(2).size(), 1u);
  EXPECT_STREQ(band_type_entries(4)[1], "H. Cut     ");
  EXPECT_EQ(octave_menu_tag(1, 1, 4), 1115);
}

// Octaves start at A and not at C, so C4 is three semitones above A4: 440 * 2^(3/12) = 523.3 Hz.
// Each octave doubles the one before, which takes A0 at 27.5 Hz to A8 at 7040 Hz. The last two
// checks use the first values out of range, note 12 and octave 9.
TEST(EqOverview, NoteMenuTexts) {
  EXPECT_EQ(octave_menu_title(0), "A0 (27.5Hz) to G#0 (51.9Hz)");
  EXPECT_EQ(octave_menu_title(8), "A8 (7040.0Hz) to G#8 (13289.8Hz)");
  EXPECT_EQ(note_item_text(3, 4), "C4 (523.3Hz)");
  EXPECT_EQ(note_item_text(0, 4), "A4 (440.0Hz)");
  EXPECT_THROW(note_item_text(12, 4), std::out_of_range);
  EXPECT_THROW(octave_menu_title(9), std::out_of_range);
}

// ---- Second row of the IR file sub-page ----

TEST(IrFileVisibility, GroupsHoldTheControlsTheSwitchesAct) {
  // Collects the roles by visibility group in row order. The second row stacks alternatives on the
  // same strip: the file name and the Sim-TS gain slider both start at 54, so a control in the
  // wrong group would turn up over another. The four groups hold 5 + 1 + 7 + 6 = 19 of the page's
  // 24 controls.
  std::map<visibility_group, std::vector<std::string_view>> members;
  for (control_row const& c : page_controls(page::ir2_file)) members[c.group].push_back(c.role);
  EXPECT_EQ(members[visibility_group::ir_b_file],
            (std::vector<std::string_view>{"ir_b_unload", "ir_b_previous", "ir_b_eject", "ir_b_next", "ir_b_file_name"}));
  EXPECT_EQ(members[visibility_group::sim_ts_menu].size(), 1u);
  EXPECT_EQ(members[visibility_group::sim_ts_detail].size(), 7u);
  EXPECT_EQ(members[visibility_group::stacked_ir].size(), 6u);
}

}  // namespace
}  // namespace halvane_layout
