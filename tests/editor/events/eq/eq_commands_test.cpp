// EQ automatic enabling and the band note menus, through the event entry of a built editor.
#include <cmath>

#include "dsp/biquad_filter_upsampling.h"
#include "editor/events/eq/eq_commands.h"
#include "tests/editor/events/recording_editor.h"

namespace halvane_events::testing {
namespace {

constexpr int post_master = 214, ir1_master = 79, ir2_master = 105;

class eq_enabling_test : public dispatch_fixture {
 protected:
  void build_with_eq() {
    build();
    dispatch->eq_elements = [this](VSTGUI::CControl* c) { eq.element(c); };
  }
  // Every section and band switch of the three equalisers at `value`.
  void all_switches(float value) {
    for (eq_enabling const& e : eq_enablings) {
      host.store(e.master, value);
      for (int b = 0; b < 5; ++b) host.store(e.band_switch + e.band_switch_step * b, value);
    }
  }
  std::vector<std::string> sends() const {
    std::vector<std::string> out;
    for (std::string const& l : host.log)
      if (l.rfind("send", 0) == 0) out.push_back(l);
    return out;
  }

  eq_commands eq{host, host};
};

// Every switch off: which switches each tag turns on, at the edges of every trigger run.
TEST_F(eq_enabling_test, trigger_runs_at_their_edges) {
  struct row {
    int tag;
    std::vector<std::string> sends;
  };
  std::string const post = "send flt_master_toggle 1", ir1 = "send ir1_flt_master_toggle 1",
                    ir2 = "send ir2_flt_master_toggle 1";
  auto band = [](char const* id) { return std::string("send ") + id + " 1"; };
  row const table[] = {
      // post: parameters, overview copies, overview boxes
      {214, {}},
      {215, {post}},  // a band switch triggers its section only
      {216, {post, band("flt1_toggle")}},
      {223, {post, band("flt1_toggle")}},
      {224, {post}},
      {259, {post, band("flt5_toggle")}},
      {260, {}},
      {431, {}},
      {432, {post}},  // the copies of the band switches too
      {436, {post}},
      {437, {post, band("flt1_toggle")}},
      {456, {post, band("flt5_toggle")}},
      {605, {}},
      {606, {post, band("flt1_toggle")}},
      {620, {post, band("flt5_toggle")}},
      // IR1: band triggers send the band, then the section again
      {79, {}},
      {80, {ir1}},
      {81, {ir1, band("ir1_flt1_toggle"), ir1}},
      {104, {ir1, band("ir1_flt5_toggle"), ir1}},
      {131, {band("ir1_flt1_toggle"), ir1}},  // first sweep parameter: no section trigger of its own
      {132, {ir1, band("ir1_flt1_toggle"), ir1}},
      {159, {ir1, band("ir1_flt5_toggle"), ir1}},
      {160, {band("ir1_flt5_toggle"), ir1}},
      {191, {}},  // sweep shapes
      {343, {ir1}},
      {457, {ir1}},
      {481, {ir1, band("ir1_flt5_toggle"), ir1}},
      {621, {ir1, band("ir1_flt1_toggle"), ir1}},
      {635, {ir1, band("ir1_flt5_toggle"), ir1}},
      {636, {}},  // additive-noise box
      // IR2
      {105, {}},
      {106, {ir2}},
      {130, {ir2, band("ir2_flt5_toggle"), ir2}},
      {161, {band("ir2_flt1_toggle"), ir2}},
      {162, {ir2, band("ir2_flt1_toggle"), ir2}},
      {189, {ir2, band("ir2_flt5_toggle"), ir2}},
      {190, {band("ir2_flt5_toggle"), ir2}},
      {210, {}},
      {344, {ir2}},
      {482, {ir2}},
      {506, {ir2, band("ir2_flt5_toggle"), ir2}},
      {637, {ir2, band("ir2_flt1_toggle"), ir2}},
      {651, {ir2, band("ir2_flt5_toggle"), ir2}},
      {652, {}},
      // band pages' boxes, modulation shapes, LFO rates, note menus: never
      {653, {}},
      {716, {}},
      {777, {}},
      {211, {}},
      {1061, {}},
  };
  build_with_eq();
  for (row const& r : table) {
    all_switches(0.0f);
    host.log.clear();
    eq.enable_for(r.tag);
    EXPECT_EQ(sends(), r.sends) << "tag " << r.tag;
  }
}

TEST_F(eq_enabling_test, switches_already_on_stay_untouched) {
  struct row {
    int tag;
    std::vector<std::pair<int, float>> state;  // parameters set before the event
    std::vector<std::string> sends;
  };
  row const table[] = {
      {229, {{post_master, 1.0f}}, {"send flt2_toggle 1"}},
      {229, {{post_master, 1.0f}, {224, 0.5f}}, {}},  // any value but exactly 0 counts as on
      {233, {{242, 1.0f}}, {"send flt_master_toggle 1"}},
      {475, {{ir1_master, 1.0f}}, {"send ir1_flt4_toggle 1", "send ir1_flt_master_toggle 1"}},
      {131, {{80, 1.0f}}, {"send ir1_flt1_toggle 1", "send ir1_flt_master_toggle 1"}},
      {131, {{80, 1.0f}, {ir1_master, 1.0f}}, {}},
      {642, {{ir2_master, 1.0f}, {106, 1.0f}}, {}},
  };
  build_with_eq();
  for (row const& r : table) {
    all_switches(0.0f);
    for (auto [index, value] : r.state) host.store(index, value);
    host.log.clear();
    eq.enable_for(r.tag);
    EXPECT_EQ(sends(), r.sends) << "tag " << r.tag;
  }
}

// The user's road: the switches reach the parameters object before the edited value itself.
TEST_F(eq_enabling_test, the_switches_go_before_the_edited_value) {
  build_with_eq();
  all_switches(0.0f);
  host.log.clear();
  user_sets(at(page::post_eq_band2, "gain"), 0.75f);
  EXPECT_EQ(sends(), (std::vector<std::string>{"send flt_master_toggle 1", "send flt2_toggle 1",
                                                "send flt2_gain 0.75"}));

  all_switches(0.0f);
  host.store(233, 1.0f);
  host.log.clear();
  user_sets(at(page::post_eq_band3, "band_on"), 0.0f);  // switching band 3 off switches the post EQ on
  EXPECT_EQ(sends(), (std::vector<std::string>{"send flt_master_toggle 1", "send flt3_toggle 0"}));

  host.log.clear();
  user_sets(at(page::mixer, "ir1_gain"), 0.3f);
  EXPECT_EQ(sends(), std::vector<std::string>{"send ir1_gain 0.3"});

  host.has_parameters = false;  // without a parameters object nothing is switched
  all_switches(0.0f);
  host.log.clear();
  user_sets(at(page::post_eq_band2, "gain"), 0.5f);
  EXPECT_TRUE(sends().empty());
}

TEST_F(eq_enabling_test, note_menus_set_the_band_frequency_to_the_note) {
  struct row {
    page on;
    int band;    // 0..4
    int octave;
    int note;    // 0 = A
    double hz;   // 440 · 2^((note + 12·octave − 48) / 12)
    int frequency;
    int eq;
  };
  row const table[] = {
      {page::post_eq_overview, 0, 4, 0, 440.0, 217, 0},
      {page::ir2_eq_overview, 4, 4, 3, 523.2511, 128, 2},  // tag 1187
      {page::ir1_eq_overview, 2, 0, 0, 27.5, 92, 1},
      {page::post_eq_overview, 4, 8, 11, 13289.75, 253, 0},
  };
  build_with_eq();
  for (row const& r : table) {
    all_switches(1.0f);
    host.store(r.frequency, 0.0f);
    VSTGUI::CControl* menu_control = nullptr;
    int n = 0;
    for (built_control const& c : editor->built().controls)
      if (c.on == r.on && std::string_view(c.row->role) == "note_menu" && n++ == r.band) menu_control = c.control;
    auto* menu = dynamic_cast<VSTGUI::COptionMenu*>(menu_control);
    ASSERT_NE(menu, nullptr);
    VSTGUI::COptionMenu* octave = menu->getSubMenu(r.octave);
    ASSERT_NE(octave, nullptr);
    EXPECT_EQ(octave->getTag(), eq_note_menus[static_cast<size_t>(r.eq)].first_tag + 9 * r.band + r.octave);
    host.log.clear();
    ASSERT_TRUE(octave->chooseEntry(r.note));

    ASSERT_EQ(sends().size(), 1u) << "a note switches nothing on";
    float const v = host.get_parameter(r.frequency);
    // Back to hertz on the equaliser's own frequency scale.
    halvane_dsp::biquad_filter_upsampling scale;
    scale.freq_max_f0 = host.display_biquad(r.eq, 0)->freq_max_f0;
    EXPECT_NEAR(scale.passive_convert_unity_range_freq_f0(v), r.hz, r.hz * 1e-4) << r.frequency;
  }
}

TEST_F(eq_enabling_test, note_items_outside_the_octave_change_nothing) {
  build_with_eq();
  for (float item : {-1.0f, 12.0f, std::nanf("")}) {
    host.log.clear();
    eq.note_chosen(1057, item);
    EXPECT_TRUE(sends().empty()) << item;
  }
  for (int tag : {1056, 1192}) {
    host.log.clear();
    eq.note_chosen(tag, 0.0f);
    EXPECT_TRUE(sends().empty()) << tag;
  }
}

}  // namespace
}  // namespace halvane_events::testing
