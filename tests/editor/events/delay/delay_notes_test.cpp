// The delays' note menus and tempo fields: what each sends, what each field shows afterwards, and a locked
// field following the host.
#include "editor/events/delay/delay_notes.h"

#include <cmath>
#include <limits>

#include "editor/shell/format/delay_note_menu.h"
#include "tests/editor/events/recording_editor.h"

namespace halvane_events::testing {
namespace {

using lines = std::vector<std::string>;

class delay_road : public dispatch_fixture {
 protected:
  void build_notes() {
    build();
    dispatch->other_elements = [this](VSTGUI::CControl* c) { notes.element(c); };
  }
  // The user types into a field and leaves it: the kit commits the text inside an edit gesture.
  void type(int tag, char const* text) {
    auto* field = with_tag<VSTGUI::CTextEdit>(tag);
    field->setText(text);
    field->beginEdit();
    listener.valueChanged(field);
    field->endEdit();
  }

  delay_notes notes{host, host};
};

TEST(delay_channels, blocks_agree_with_the_note_menu_reader) {
  delay_line const lines_in_order[] = {delay_line::master_l, delay_line::master_r, delay_line::ir1_l,
                                       delay_line::ir1_r,    delay_line::ir2_l,    delay_line::ir2_r};
  for (size_t k = 0; k < delay_channels.size(); ++k) {
    EXPECT_EQ(delay_channels[k].numerator, delay_note_blocks(lines_in_order[k]).numerator) << k;
    EXPECT_EQ(delay_channels[k].tempo_field, 566 + static_cast<int>(k));
    EXPECT_EQ(delay_channels[k].tempo, block::first_tempo + static_cast<int>(k));
  }
}

// Values a menu never offers send 1/1; none of them may reach a conversion outside the table.
TEST(delay_channels, note_lengths_of_menu_values) {
  struct row {
    float value;
    note_length sent;
  };
  float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (row const r : {row{0, {1, 64}}, row{1, {1, 32}}, row{2, {1, 16}}, row{3, {2, 16}}, row{7, {6, 16}},
                      row{12.9f, {14, 16}}, row{13, {16, 16}}, row{-0.5f, {1, 64}}, row{14, {1, 1}}, row{-1, {1, 1}},
                      row{nan, {1, 1}}, row{inf, {1, 1}}, row{-inf, {1, 1}}, row{1e30f, {1, 1}}}) {
    note_length const n = note_length_of_item(r.value);
    EXPECT_EQ(n.numerator, r.sent.numerator) << r.value;
    EXPECT_EQ(n.denominator, r.sent.denominator) << r.value;
  }
  // What each item sends selects that item again when the menu is redrawn.
  for (int item = 0; item < delay_note_item_count; ++item) {
    note_length const n = note_length_of_item(static_cast<float>(item));
    EXPECT_EQ(delay_note_menu_index({n.numerator, n.denominator}), item) << item;
  }
}

TEST(delay_channels, typed_tempos) {
  struct row {
    char const* text;
    float tempo;  // 0: refused
  };
  for (row const r : {row{"140", 140}, row{"  +95.5 bpm", 95.5f}, row{"30", 30}, row{"200", 200}, row{"1.2e2", 120},
                      row{"abc", 0}, row{"", 0}, row{"0", 0}, row{"-90", 0}, row{"29.99", 0}, row{"200.01", 0},
                      row{"1e9", 0}, row{"1e39", 0}, row{"nan", 0}, row{"inf", 0}, row{"-inf", 0}, row{"0x8C", 0},
                      row{"bpm 140", 0}}) {
    std::optional<float> const t = typed_tempo(r.text);
    EXPECT_EQ(t.value_or(0.0f), r.tempo) << '"' << r.text << '"';
  }
  // Only what the field's buffer holds is read: a number beyond it is not there.
  EXPECT_FALSE(typed_tempo(std::string(999, ' ') + "140").has_value());
  EXPECT_EQ(typed_tempo(std::string(996, ' ') + "140"), 140.0f);
}

TEST_F(delay_road, note_menus_send_their_pair) {
  struct row {
    int tag;
    long item;
    lines sends;
  };
  row const table[] = {
      {555, 7, {"set 30 size 4 6", "set 31 size 4 16"}},  // "3/8" in the IR1 left menu
      {554, 0, {"set 26 size 4 1", "set 27 size 4 64"}},
      {560, 13, {"set 28 size 4 16", "set 29 size 4 16"}},
      {561, 1, {"set 32 size 4 1", "set 33 size 4 32"}},
      {556, 3, {"set 34 size 4 2", "set 35 size 4 16"}},
      {562, 11, {"set 36 size 4 12", "set 37 size 4 16"}},
  };
  for (row const& r : table) {
    host.reset();
    build_notes();
    auto* menu = with_tag<VSTGUI::COptionMenu>(r.tag);
    ASSERT_TRUE(menu->chooseEntry(r.item));
    EXPECT_EQ(host.sends_and_blocks(), r.sends) << r.tag;
    // The menu's own text names the fraction sent.
    note_length const n = note_length_of_item(static_cast<float>(r.item));
    int a = 0, b = 0;
    ASSERT_EQ(std::sscanf(menu->getEntry(r.item), "%d/%d", &a, &b), 2);
    EXPECT_EQ(static_cast<long long>(a) * n.denominator, static_cast<long long>(b) * n.numerator) << r.tag;
  }
}

TEST_F(delay_road, tempo_fields) {
  struct row {
    int tag;
    bool locked;
    float stored;
    float host_tempo;
    char const* typed;
    lines sends;
    char const* shown;
  };
  row const table[] = {
      {566, false, 120, 120, "140", {"get 38", "set 38 size 4 140"}, "140.00"},
      {566, false, 120, 120, "letters", {"get 38"}, "120.00"},
      {566, false, 99.5f, 120, "0", {"get 38"}, "99.50"},
      {566, false, 120, 120, "-90", {"get 38"}, "120.00"},
      {571, false, 120, 120, "250", {"get 43"}, "120.00"},  // beyond what the delays run at
      {571, false, 120, 120, "inf", {"get 43"}, "120.00"},
      {567, false, 120, 120, "75", {"get 39", "set 39 size 4 75"}, "75.00"},
      {568, false, 120, 120, "140", {"get 40", "set 40 size 4 140"}, "140.00"},
      {569, false, 120, 120, " 87.126", {"get 41", "set 41 size 4 87.126"}, "87.13"},
      {570, false, 120, 120, "30", {"get 42", "set 42 size 4 30"}, "30.00"},
      {571, false, 120, 120, "200", {"get 43", "set 43 size 4 200"}, "200.00"},
      // Locked: the host tempo shows and nothing is sent, whatever was typed.
      {566, true, 120, 97.5f, "140", {"get 38"}, "97.50"},
      {570, true, 100, 97.5f, "97.50", {"get 42"}, "97.50"},
  };
  int const locks[] = {298, 299, 313, 314, 328, 329};
  for (row const& r : table) {
    host.reset();
    int const k = r.tag - 566;
    std::memcpy(reinterpret_cast<unsigned char*>(&host.program) + 4 * recording::word_of_block(38 + k), &r.stored, 4);
    host.store(locks[k], r.locked ? 1.0f : 0.0f);
    host.tempo = r.host_tempo;
    build_notes();
    host.log.clear();
    type(r.tag, r.typed);
    EXPECT_EQ(host.sends_and_blocks(), r.sends) << r.tag << " " << r.typed;
    EXPECT_STREQ(with_tag<VSTGUI::CTextEdit>(r.tag)->getText(), r.shown) << r.tag << " " << r.typed;
  }
}

// The idle cycle passes the fields through the element dispatcher: a locked one shows the host's new tempo.
TEST_F(delay_road, a_locked_field_follows_the_host_on_the_idle_pass) {
  host.store(313, 1.0f);
  build_notes();
  host.tempo = 97.5f;
  auto* field = with_tag<VSTGUI::CTextEdit>(568);
  dispatch->element(field);
  EXPECT_STREQ(field->getText(), "97.50");
  host.has_parameters = false;  // without a parameters object the dispatcher passes
  host.tempo = 140.0f;
  dispatch->element(field);
  EXPECT_STREQ(field->getText(), "97.50");
}

// Switching a lock redraws it and hands the channel's field to the element handler, which shows the tempo in
// force and sends nothing.
TEST_F(delay_road, switching_a_lock_shows_the_tempo_in_force) {
  host.store(313, 0.0f);
  host.program.ir1_delay_l_tempo = 90.0f;
  host.tempo = 97.5f;
  build_notes();
  host.on_element = [this](VSTGUI::CControl* c) { dispatch->element(c); };
  auto* field = with_tag<VSTGUI::CTextEdit>(568);
  EXPECT_STREQ(field->getText(), "90.00");
  user_sets(with_tag<VSTGUI::CControl>(313), 1.0f);
  EXPECT_STREQ(field->getText(), "97.50");
  user_sets(with_tag<VSTGUI::CControl>(313), 0.0f);
  EXPECT_STREQ(field->getText(), "90.00");
  EXPECT_EQ(host.sends_and_blocks(), (lines{"send ir1_delay_l_tempo_lock 1", "get 40", "send ir1_delay_l_tempo_lock 0",
                                            "get 40"}));
}

// The idle and refresh passes run over the editor's own texts and send none of them back: a newly selected
// program keeps its tempo, and a channel whose lock goes off keeps its own tempo rather than the host's.
TEST_F(delay_road, passes_outside_an_edit_send_nothing) {
  host.store(298, 0.0f);  // every channel starts locked
  build_notes();
  auto* field = with_tag<VSTGUI::CTextEdit>(566);
  EXPECT_STREQ(field->getText(), "120.00");
  host.program.master_delay_l_tempo = 90.0f;  // another program under the field
  host.log.clear();
  dispatch->element(field);
  EXPECT_EQ(host.sends_and_blocks(), (lines{"get 38"}));
  EXPECT_STREQ(field->getText(), "90.00");

  host.store(298, 1.0f);
  host.tempo = 97.5f;
  dispatch->element(field);
  EXPECT_STREQ(field->getText(), "97.50");
  host.store(298, 0.0f);
  host.log.clear();
  dispatch->element(field);
  EXPECT_EQ(host.sends_and_blocks(), (lines{"get 38"}));
  EXPECT_STREQ(field->getText(), "90.00");
}

}  // namespace
}  // namespace halvane_events::testing
