// Typing into the value boxes of a built editor: the text reaches the parameters object under the
// parameter's identifier, and the box shows the stored value in its own format afterwards.
#include <cmath>

#include "editor/events/entry/typed_entry.h"
#include "tests/editor/events/recording_editor.h"

namespace halvane_events::testing {
namespace {

using lines = std::vector<std::string>;

class typing : public dispatch_fixture {
 protected:
  void build() {
    dispatch_fixture::build();
    entry = std::make_unique<typed_entry>(editor->built(), host, host, dispatch->redraw(),
                                          [] { return eq_engine_state{}; });
    dispatch->other_elements = [this](VSTGUI::CControl* c) { entry->element(c); };
  }
  VSTGUI::CTextEdit* box(int tag) {
    for (VSTGUI::CControl* c : editor->built().with_tag(tag))
      if (auto* b = dynamic_cast<VSTGUI::CTextEdit*>(c)) return b;
    ADD_FAILURE() << "no box " << tag;
    return nullptr;
  }
  // As the user does it: click into the box, clear what it shows, type, press Return.
  void type(int tag, std::string const& text) {
    VSTGUI::CTextEdit* b = box(tag);
    if (!b) return;
    editor->frame().setFocusView(nullptr);  // a box on a hidden page leaves the frame's focus where it was
    editor->frame().setFocusView(b);
    ASSERT_TRUE(b->isEditing());
    while (!b->shownText().empty()) b->onKeyDown({0, VSTGUI::kKeyBack});
    for (char c : text) b->onKeyDown({static_cast<uint32_t>(static_cast<unsigned char>(c)), VSTGUI::kKeyNone});
    b->onKeyDown({0, VSTGUI::kKeyReturn});
  }
  lines sends() const {
    lines out;
    for (std::string const& l : host.log)
      if (l.rfind("send", 0) == 0) out.push_back(l);
    return out;
  }

  std::unique_ptr<typed_entry> entry;
};

TEST_F(typing, a_balance_from_box_to_parameter_and_back) {
  build();
  type(602, "20L");
  EXPECT_EQ(host.log, (lines{"send ir1_balance 0.3", "cursor"}));
  EXPECT_FLOAT_EQ(host.get_parameter(12), 0.3f);
  EXPECT_EQ(box(602)->shownText(), "20L");  // redrawn at once from the stored value
}

TEST_F(typing, each_family_sends_under_the_parameters_identifier) {
  struct row {
    int tag;
    char const* text;
    char const* id;
    int index;
    double value;
    char const* shown;  // after the entry's own redraw; null where the box waits for the host's echo or the
                        // EQ model of the editor
  };
  row const rows[] = {
      {572, "0.25", "ir1_pre_delay", 20, 0.5, nullptr},
      {583, "0.1", "ir2_pre_delay", 56, 0.2, nullptr},
      {596, "10", "master_gain", 0, 0.6, nullptr},  // over the master gain range this editor shows, -50..50
      {601, "1", "lfo3_rate", 213, 0.5, "1.00 Hz"},
      {605, "25", "ir2_balance_mod", 49, 0.5, "±25 L/R"},
      {627, "2.5", "ir1_flt2_freq", 87, std::log10(9.0 * std::log10(9.0 * 2500.0 / 22050.0 + 1.0) + 1.0), nullptr},
      {744, "6", "flt1_gain_mod", 221, 0.3, nullptr},
      {790, "-6", "ir2_delay_l_wet", 321, std::pow(10.0, -6.0 / 20.0), "-6.0 dB"},
      {814, "50", "chorus_ir1_width", 269, 0.5, "50"},
      {833, "2", "pitch_mod_ir1_section1_mod_rate", 348, 2.0 / 3.0, "2.00Hz"},
      {636, "0", "ir1_additive_noise_wet", 343, 0.5, nullptr},
  };
  for (row const& r : rows) {
    host.reset();
    build();
    type(r.tag, r.text);
    lines const sent = sends();
    ASSERT_EQ(sent.size(), 1u) << r.tag;
    EXPECT_EQ(sent[0].substr(0, sent[0].rfind(' ')), std::string("send ") + r.id) << r.tag;
    EXPECT_NEAR(host.get_parameter(r.index), r.value, 1e-6) << r.tag;
    if (r.shown) {
      EXPECT_EQ(box(r.tag)->shownText(), r.shown) << r.tag;
    }
  }
}

TEST_F(typing, boxes_left_to_the_echo_show_the_value_once_it_comes) {
  build();
  type(572, "0.25");
  EXPECT_EQ(box(572)->shownText(), "0.000s") << "not redrawn by the entry";
  dispatch->redraw().redraw(20);  // what the host's echo of ir1_pre_delay does
  EXPECT_EQ(box(572)->shownText(), "0.250s");
}

TEST_F(typing, an_ignored_text_sets_nothing_and_the_box_shows_its_value_again) {
  host.store(269, 0.3f);
  build();
  for (char const* text : {"abc", "120", "-1", "nan", "inf", ""}) {
    host.log.clear();
    type(814, text);
    EXPECT_EQ(host.log, (lines{"cursor"})) << text;
    EXPECT_EQ(box(814)->shownText(), "30") << text;
  }
  // No IR loaded in this editor: a time inside the IR has nothing to be relative to.
  host.log.clear();
  type(573, "0.5");
  EXPECT_TRUE(sends().empty());
}

TEST_F(typing, nothing_without_a_parameters_object) {
  build();
  host.has_parameters = false;
  type(602, "20L");
  EXPECT_TRUE(sends().empty());
}

}  // namespace
}  // namespace halvane_events::testing
