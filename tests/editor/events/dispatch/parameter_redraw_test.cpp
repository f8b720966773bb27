// The parameter redraw of the IR Edit and IR file rows and the glow lamps.
#include "tests/editor/events/recording_editor.h"

namespace halvane_events::testing {
namespace {

class redraw : public dispatch_fixture {
 protected:
  std::string text_of(page p, char const* role) {
    auto* c = at(p, role);
    if (auto* l = dynamic_cast<VSTGUI::CTextLabel*>(c)) return l->getText();
    if (auto* m = dynamic_cast<VSTGUI::COptionMenu*>(c)) return m->getEntry(m->getCurrentIndex());
    return dynamic_cast<VSTGUI::CParamDisplay*>(c)->valueText();
  }
};

TEST_F(redraw, values_and_texts_follow_the_stored_parameter) {
  build();
  struct row {
    int index;
    float value;
    page p;
    char const* role;
    char const* text;
  };
  row const table[] = {
      {9, 0.2f, page::ir1_edit, "stereo_width_box", "-60%"},
      {52, 0.5f, page::ir2_edit, "resample_factor_box", "100%"},
      {20, 0.5f, page::ir1_edit, "pre_delay_box", "0.250s"},
      {10, 0.0f, page::ir1_edit, "normalisation_gain", ""},
      {10, 1.0f, page::ir1_edit, "normalisation_gain", "+0.0 dB"},
      {44, 0.1f, page::ir2_edit, "topology_menu", "Tressel IR     "},
      {333, 0.0f, page::ir1_file, "sim_ts_gain_box", "-12.0 dB"},
      {341, 1.0f, page::ir2_file, "sim_ts_pre_delay_box", "80 ms"},
      {364, 1.0f, page::ir1_file, "head_permit_box", "Early Tressel On"},
      {335, 0.0f, page::ir1_file, "high_pass_label", "HPF: Off"},
      {6, 1.0f, page::mixer, "modulation_order_label", "Mod Pre-IR"},  // the texts the page is built with
      {6, 0.0f, page::mixer, "modulation_order_label", "Mod Post-IR"},
      {284, 1.0f, page::mixer, "chain_label", "Chain IR1/IR2"},
      {284, 0.0f, page::mixer, "chain_label", "Chain inactive"},
  };
  for (row const& r : table) {
    host.store(r.index, r.value);
    dispatch->redraw().redraw(r.index);
    EXPECT_EQ(text_of(r.p, r.role), r.text) << r.index;
  }
}

TEST_F(redraw, high_pass_text_from_the_engine_frequency) {
  build();
  host.store(335, 1.0f);
  struct row {
    float hz;
    char const* text;
  };
  row const table[] = {{0.0f, "HPF: 20 Hz"}, {12.5f, "HPF: 20 Hz"}, {999.9f, "HPF: 999 Hz"}, {1000.0f, "HPF: 1000 Hz"},
                       {1234.5f, "HPF: 1.2 kHz"}};
  for (row const& r : table) {
    host.hz = r.hz;
    dispatch->redraw().redraw(334);
    EXPECT_EQ(text_of(page::ir1_file, "high_pass_label"), r.text) << r.hz;
  }
}

TEST_F(redraw, sim_ts_mode_switches_details_only_in_parallel_stereo) {
  host.store(8, 0.0f);
  host.store(44, 1.0f / 3.0f);
  build();
  host.store(332, 1.0f);
  dispatch->redraw().redraw(332);
  EXPECT_TRUE(at(page::ir1_file, "sim_ts_gain")->isVisible());
  host.store(332, 0.0f);
  dispatch->redraw().redraw(332);
  EXPECT_FALSE(at(page::ir1_file, "sim_ts_gain")->isVisible());

  host.store(337, 1.0f);
  dispatch->redraw().redraw(337);
  EXPECT_FALSE(at(page::ir2_file, "sim_ts_gain")->isVisible()) << "True Stereo keeps the details hidden";
  EXPECT_EQ(text_of(page::ir2_file, "sim_ts_mode_menu"), "Sim-TS Dense     ");
}

TEST_F(redraw, glow_lamps) {
  for (int i : {3, 12, 48}) host.store(i, 0.5f);
  for (int i : {4, 13, 49, 7, 43, 79, 105, 214, 267, 275, 283, 286, 292, 301, 307, 316, 322, 347, 350, 354, 357})
    host.store(i, 0.0f);
  build();
  auto lamps = [&] {
    std::string s;
    for (int t : glow_lamp_tags) s += editor->built().with_tag(t).front()->getValue() > 0.5f ? '1' : '0';
    return s;
  };
  dispatch->redraw().redraw(7);
  EXPECT_EQ(lamps(), "000000000");
  struct row {
    int index;
    float value;
    char const* lit;
  };
  row const table[] = {{7, 1.0f, "100000000"},  {105, 1.0f, "000100000"}, {350, 1.0f, "000010000"},
                       {283, 1.0f, "000001000"}, {316, 1.0f, "000000100"}, {214, 1.0f, "000000010"},
                       {48, 0.5000001f, "000000001"}, {3, 0.25f, "000000001"}};
  for (row const& r : table) {
    float const before = host.get_parameter(r.index);
    host.store(r.index, r.value);
    dispatch->redraw().redraw(r.index);
    EXPECT_EQ(lamps(), r.lit) << r.index;
    host.store(r.index, before);
    dispatch->redraw().redraw(r.index);
  }
}

}  // namespace
}  // namespace halvane_events::testing
