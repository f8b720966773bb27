// What the rows ask the builders to show: starting values, defaults, converters and texts, a few rows of
// every page.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "editor/layout/pages/ir_file_page.h"
#include "layout_test_support.h"

namespace halvane_layout {
namespace {

using namespace halvane_layout::testing;
using vs = value_source;
using cv = converter;

// Finds the first row with this role, so on the overview pages, where roles repeat, it gives the
// first band's. The result refers into the page's table, which must outlive the call.
control_row const& row_of(page p, std::string_view role) {
  for (control_row const& c : page_controls(p))
    if (role == c.role) return c;
  ADD_FAILURE() << "no row " << role;
  // ADD_FAILURE marks the test as failed but lets it run on, so there must be something to return.
  // A static row keeps the reference valid after the call.
  static control_row const none{};
  return none;
}

// What one row must display: where the value comes from, the parameter it belongs to, and how it
// is turned into text. A case that leaves out scale and offset still checks them, as 1 and 0.
struct shows_case {
  page p;
  std::string_view role;
  vs source;
  int shows;
  cv convert;
  float scale = 1.0f, offset = 0.0f;
};

// Checks the value a row displays, which is separate from the tag it carries: a text box shows a
// parameter's number while its own tag is an element tag. Rows whose text has no single parameter
// behind it, such as the normalisation gain, expect tag::none in shows.
TEST(PageValues, BoxesShowTheirParameterThroughTheirConverter) {
  // The numbers follow the parameter ranges of the pages. IR2 band 3 has its second block at 131 +
  // 30 + 6 * 2 = 173, which frequency_target_box shows; IR1 band 2 has its own at 137 to 142, and
  // gain_sweep_end_box shows the last of them.
  shows_case const cases[] = {
      {page::ir1_edit, "pre_delay_box", vs::parameter, 20, cv::string_convert_length_ms, 500.0f},
      {page::ir2_edit, "crop_from_end_box", vs::squared_full_length, 54, cv::string_convert_length_ms},
      {page::ir2_edit, "release_box", vs::squared_edited_length, 61, cv::string_convert_length_ms},
      {page::ir1_edit, "resample_factor_box", vs::parameter, 16, cv::percentStringConvert, 1.0f, 0.5f},
      {page::ir2_edit, "gain_box", vs::ir_gain_db, 47, cv::string_show_db_gain},
      {page::ir1_edit, "normalisation_gain", vs::normalisation_gain, tag::none, cv::string_convert_db_zero_is_off_norm},
      {page::ir2_edit, "gain_copy", vs::parameter, 47, cv::none},
      {page::ir2_edit, "topology_menu", vs::topology_entry, 44, cv::none},
      {page::ir2_file, "sim_ts_gain_box", vs::parameter, 338, cv::string_convert_gain, 12.0f, -12.0f},
      {page::ir1_file, "sim_ts_pre_delay_box", vs::parameter, 336, cv::string_convert_length_ms_integer, 80.0f},
      {page::ir1_file, "sim_ts_mode_menu", vs::parameter, 332, cv::none, 2.0f},
      {page::ir2_file, "stacked_rate_box", vs::parameter, 363, cv::get_rate_hz_char},
      {page::ir1_file, "high_pass_label", vs::high_pass_text, tag::none, cv::none},
      {page::ir2_er, "er_size_box", vs::er_size, 68, cv::reflection_square_dimensions},
      {page::ir1_er, "er_depth_box", vs::er_depth, 37, cv::reflection_depth},
      {page::ir2_tail, "tail_variant_box", vs::tail_variant_number, 76, cv::string_convert_digit},
      {page::ir1_tail, "tail_length_box", vs::tail_length, 38, cv::string_convert_length_ms_2dp},
      {page::mixer, "master_gain_box", vs::master_gain_db, 0, cv::string_show_db_gain},
      {page::mixer, "lfo_rate_box", vs::parameter, 213, cv::string_convert_lfo_rate_1_to_10_hz},
      {page::mixer, "ir2_balance_live", vs::live_balance, 49, cv::string_convert_balance_mod_line2},
      {page::mixer, "dry_wet_box", vs::parameter, 1, cv::percentStringConvert_dry_wet_db},
      {page::post_eq, "lfo2_rate_display", vs::lfo_rate_hz, 212, cv::string_convert_lfo_rate},
      {page::chorus_ir1, "width_box", vs::parameter, 269, cv::chorus_width_str},
      {page::chorus_post, "rate_box", vs::parameter, 266, cv::chorus_delay_mod_rate_hz_str},
      {page::splitmod_ir2, "split_point_box", vs::split_point, 353, cv::string_convert_length_ms_inc_air_inactive},
      {page::splitmod_ir1, "section2_depth_box", vs::parameter, 352, cv::pitch_mod_delay_mod_ms_str},
      {page::delay_ir1, "right_rate_box", vs::parameter, 309, cv::chorus_delay_mod_rate_hz_str},
      {page::delay_post, "left_tempo", vs::delay_tempo_text, tag::none, cv::none},
      {page::delay_ir2, "left_note", vs::delay_note_index, tag::none, cv::none},
      {page::ir2_eq_band3, "frequency_target_box", vs::biquad_freq_to, 173, cv::string_convert_freq_to_mod},
      {page::ir1_eq_band2, "gain_sweep_end_box", vs::squared_edited_length, 142, cv::string_convert_length_ms},
      {page::ir1_eq_band1, "type_label", vs::biquad_type_text, 81, cv::none},
      {page::post_eq_band4, "frequency_mod_depth_box", vs::biquad_freq_mod, 245, cv::string_convert_freq_mod},
      {page::post_eq_band1, "gain_mod_phase_box", vs::biquad_gain_mod_phase, 222, cv::string_convert_unity_degrees},
      {page::ir2_eq_overview, "additive_noise_box", vs::parameter, 344, cv::string_convert_db_zero_is_off, 2.0f},
  };
  for (shows_case const& c : cases) {
    control_row const& r = row_of(c.p, c.role);
    EXPECT_EQ(r.source, c.source) << c.role;
    EXPECT_EQ(r.shows, c.shows) << c.role;
    EXPECT_EQ(r.convert, c.convert) << c.role;
    // Exact comparison of floats holds here because scale and offset are plain constants in the
    // rows, not results of arithmetic.
    EXPECT_EQ(r.scale, c.scale) << c.role;
    EXPECT_EQ(r.offset, c.offset) << c.role;
  }
  // The mix law parameter switches the four mix displays to their alternative converters.
  EXPECT_EQ(row_of(page::mixer, "ir2_share_mod").convert_alt, cv::percentStringConvert_ir1_ir2_mod_line2_alt);
}

TEST(PageValues, DefaultsThatDifferFromTheUsual) {
  struct default_case {
    page p;
    std::string_view role;
    float value;
  };
  // Controls for the same parameter have to agree: the gain copy on an Edit page and the gain knob
  // on the Mixer both start at 0.3. The 0.95 of the fifth IR band's frequency likewise returns in
  // the overview's mirrored row.
  default_case const cases[] = {
      {page::ir1_edit, "crop_from_end", 1.0f},   {page::ir1_edit, "sustain", 1.0f},
      {page::ir2_edit, "hold", 1.0f},            {page::ir2_edit, "normalise", 1.0f},
      {page::ir2_edit, "slot_on", 1.0f},         {page::ir1_edit, "gain_copy", 0.3f},
      {page::ir1_tail, "tail_diffuse_length", 1.0f}, {page::ir2_tail, "tail_variant", 0.0f},
      {page::mixer, "ir2_gain", 0.3f},           {page::mixer, "dry_wet", 0.5f},
      {page::chorus_ir2, "wet", 0.8f},           {page::chorus_ir2, "feedback", 0.25f},
      {page::delay_ir1, "left_tempo_lock", 1.0f}, {page::delay_ir1, "right_on", 0.0f},
      {page::ir2_eq_band5, "frequency", 0.95f},  {page::ir1_eq_band1, "frequency_sweep_end", 1.0f},
      {page::post_eq_band3, "frequency", 0.6f},  {page::ir1_eq, "eq_preview", 0.0f},
  };
  for (default_case const& c : cases) EXPECT_EQ(row_of(c.p, c.role).default_value, c.value) << c.role;
  // A row without a default holds NaN, which compares unequal even to itself, so it cannot stand
  // in the table above.
  EXPECT_TRUE(std::isnan(row_of(page::ir1_file, "ir_a_eject").default_value));
}

// EXPECT_STREQ compares the full text, and the blanks at the end of many entries count. The
// positions matter too, as an entry is picked by its index, so adding one in the middle of a menu
// moves those after it.
TEST(PageValues, MenuTexts) {
  auto entries = [](page p, std::string_view role) { return row_of(p, role).texts; };
  EXPECT_EQ(entries(page::ir1_edit, "topology_menu").size(), 5u);
  // The lone dash takes up an index like any other entry, which is why a menu of five has its last
  // text at index 4.
  EXPECT_STREQ(entries(page::ir1_edit, "topology_menu")[3], "-");
  EXPECT_STREQ(entries(page::ir2_edit, "topology_menu")[4], "Tressel IR     ");
  EXPECT_STREQ(entries(page::ir2_edit, "page_menu")[0], "Copy IR2 settings to IR1: everything");
  EXPECT_STREQ(entries(page::ir1_edit, "page_menu")[7], "Reset IR1 settings: everything except EQ, delay chorus and mixer");
  EXPECT_STREQ(entries(page::ir2_edit, "page_menu")[10], "Swap IR1/IR2 settings");
  EXPECT_TRUE(row_of(page::ir2_edit, "page_menu").transparent);
  EXPECT_FALSE(row_of(page::ir1_edit, "page_menu").transparent);
  EXPECT_STREQ(entries(page::delay, "page_menu")[10], "Reset IR2 delay");
  EXPECT_EQ(entries(page::chorus, "page_menu").size(), 13u);
  EXPECT_STREQ(entries(page::ir1_file, "sim_ts_mode_menu")[1], "Sim-TS Clear     ");
  EXPECT_EQ(entries(page::ir2_er, "room_design_menu").size(), 10u);
  EXPECT_STREQ(entries(page::ir2_tail, "tail_character_menu")[12], "Deep Chapel      ");
  EXPECT_STREQ(entries(page::ir1_tail, "tail_density_menu")[6], "Very Sparse      ");
  EXPECT_STREQ(entries(page::delay_post, "right_note")[4], "3/16     ");
  EXPECT_STREQ(entries(page::mixer, "mix_law_menu")[1], "Flat Balance     ");
  EXPECT_STREQ(entries(page::mixer, "chain_label")[1], "Chain IR1/IR2");
  EXPECT_STREQ(entries(page::mixer, "modulation_order_label")[0], "Mod Post-IR");
  // Index 1 is the second slot: file_texts counts the IRs from 0.
  EXPECT_STREQ(file_texts[1].a_empty, "IR2-A: Click eject to load impulse response audio file");
}

// The two searches answer different questions: rows_with_tag looks for the control's own tag,
// rows_showing for the parameter it displays. An overview copy therefore turns up under the
// parameter although it is tagged differently. For 220, which is 215 + 5 in the first post-EQ
// band, that makes four rows on two pages.
TEST(PageValues, RowsFoundByTagAndByParameter) {
  // Turns each reference back into its page and role. index counts within that page's controls, so
  // it means nothing without the page, and the comparison also fixes the order in which the rows
  // are found.
  auto roles = [](std::vector<row_ref> const& refs) {
    std::vector<std::pair<page, std::string_view>> out;
    for (row_ref const& r : refs) out.emplace_back(r.on, page_controls(r.on)[static_cast<size_t>(r.index)].role);
    return out;
  };
  using found = std::vector<std::pair<page, std::string_view>>;
  // Parameter 8: the topology picture and menu of the IR1 Edit page.
  EXPECT_EQ(roles(rows_showing(8)), (found{{page::ir1_edit, "topology_picture"}, {page::ir1_edit, "topology_menu"}}));
  // Parameter 47: the IR2 gain copy and box on its Edit page, the Mixer's knob and box.
  EXPECT_EQ(roles(rows_showing(47)), (found{{page::ir2_edit, "gain_copy"}, {page::ir2_edit, "gain_box"},
                                            {page::mixer, "ir2_gain"}, {page::mixer, "ir2_gain_box"}}));
  // A post-EQ band gain: its knob and box on the band page, its copy and box on the overview.
  EXPECT_EQ(rows_showing(220).size(), 4u);
  EXPECT_EQ(rows_with_tag(tag::busy_lamp).size(), 9u);  // the tenth stands on the Settings page
  EXPECT_EQ(rows_with_tag(tag::mixer_page_menu).size(), 1u);
  // Numbers that belong to no control, below zero, between the blocks and past the end; 366 is the
  // first after the last parameter. Both searches must answer them with an empty list.
  for (int bad : {-1, -365, 366, 407, 599, 1201, 5000}) {
    EXPECT_TRUE(rows_with_tag(bad).empty()) << bad;
    EXPECT_TRUE(rows_showing(bad).empty()) << bad;
  }
}

// The order of the page table is the order in which the tabs are built, so moving a row in it
// moves a tab.
TEST(PageValues, TabTreePagesInBuildingOrder) {
  std::vector<std::string_view> top;
  // Sub-pages stand in the same table under another parent and are passed over here.
  for (page_row const& r : pages)
    if (r.parent == tab_view::top) top.push_back(r.title);
  EXPECT_EQ(top, (std::vector<std::string_view>{"IR1 Edit", "IR1 EQ", "IR2 Edit", "IR2 EQ", "SplitMod", "Chorus",
                                                "Delay", "Post EQ", "Mixer", "Settings"}));
  EXPECT_EQ(find_page(page::ir2_eq_overview)->background, 192);
  EXPECT_STREQ(find_page(page::chorus_post)->builder, "set_up_tab_chorus_subtab_master");
  EXPECT_EQ(find_page(page::frame), nullptr);
  EXPECT_STREQ(find_page(page::presets)->title, "Presets");
  // Starts at 1 because page 0 is the frame, which has no row in the table, as checked above. A
  // page added to the enum without a table row fails here.
  for (int p = 1; p < page_count; ++p) EXPECT_NE(find_page(static_cast<page>(p)), nullptr) << p;
  EXPECT_STREQ(find_tab_view(tab_view::splitmod)->kit_class, "CTabView_ext2");
  // Glow lamps: the Chorus and Delay lamps carry each other's place in the tag order.
  EXPECT_EQ(page_controls(page::frame)[5].tag, 1198);
  // Indices 5 and 6 are also the positions of Chorus and Delay among the top tabs, counted from 0,
  // so the lamps stand in tab order and only their tags are crossed. Sorting the lamps by tag
  // would swap the two.
  EXPECT_EQ(page_controls(page::frame)[6].tag, 1197);
}

}  // namespace
}  // namespace halvane_layout
