// The typed-entry table against the tag list and the page tables, and the road of every box from a typed
// text through the stored value back to the text the box shows.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "editor/events/dispatch/event_dispatch.h"
#include "editor/events/entry/typed_value.h"
#include "editor/layout/build/converters.h"
#include "editor/layout/build/page_builder.h"
#include "editor/layout/control_tags.h"
#include "editor/layout/page_layout.h"
#include "host/parameter_table.h"

namespace halvane_events {
namespace {

using namespace halvane_layout;

TEST(typed_boxes, one_box_for_every_typed_entry_tag_and_no_other) {
  std::set<int> listed;
  for (tag_entry const& e : tag_table)
    if (e.handler == tag_handler::typed_entry)
      for (int t = e.first; t <= e.last(); ++t) listed.insert(t);
  std::set<int> boxes;
  for (typed_box const& b : typed_boxes) boxes.insert(b.tag);
  EXPECT_EQ(boxes, listed);
  EXPECT_EQ(find_typed_box(599), nullptr);
  EXPECT_EQ(find_typed_box(600), nullptr);
  EXPECT_EQ(find_typed_box(571), nullptr);  // a delay tempo field
  EXPECT_EQ(find_typed_box(842), nullptr);  // the preset name
  EXPECT_EQ(find_typed_box(-1), nullptr);
}

// Each box is the value box the page builds with its tag, showing the parameter the box sets; its slot is
// the slot of its page; the parameter is a host parameter.
TEST(typed_boxes, agree_with_the_page_tables) {
  for (typed_box const& b : typed_boxes) {
    std::vector<row_ref> const rows = rows_with_tag(b.tag);
    ASSERT_EQ(rows.size(), 1u) << b.tag;
    control_row const& row = page_controls(rows[0].on)[static_cast<size_t>(rows[0].index)];
    EXPECT_EQ(row.kind, control_class::CTextEdit) << b.tag;
    EXPECT_EQ(row.shows, b.parameter) << b.tag << " " << row.role;
    if (b.slot >= 0 && rows[0].on != page::mixer) {
      EXPECT_EQ(slot_of(rows[0].on), b.slot) << b.tag;
    }
    parameter_row const* p = parameter_at_index(b.parameter);
    ASSERT_NE(p, nullptr) << b.tag;
    EXPECT_GE(p->position, 0) << b.tag << ": the host knows the parameter";
  }
  EXPECT_EQ(find_typed_box(594)->slot, 0);
  EXPECT_EQ(find_typed_box(595)->slot, 1);
}

// What an editor shows for one stored program, with an IR loaded in both slots.
class shown_values : public program_values {
 public:
  explicit shown_values(VST_Plugin_Program const& p) : program_values(p) {}
  int full_length_ms(int slot) const override { return slot == 0 ? 2000 : 3000; }
  int edited_length_ms(int slot) const override { return slot == 0 ? 1000 : 1500; }
  gain_range master_gain_range() const override { return {-30.0f, 30.0f}; }
};

entry_context context_of(layout_values const& v) { return make_entry_context(v, eq_engine_state{}); }

// A number each kind takes inside its range, in the unit the box shows; times fit every slot's lengths.
char const* probe_text(typed_box const& b) {
  switch (b.rule.kind) {
    case entry_kind::linear: return b.rule.full_scale == 360.0f ? "90" : b.rule.full_scale == 50.0f ? "12" : "50";
    case entry_kind::linear_clamped: return b.rule.full_scale == 3.0f ? "1.5" : "2.5";
    case entry_kind::level_db: return "-6";
    case entry_kind::modulation_rate: return "2";
    case entry_kind::lfo_rate: return "1";
    case entry_kind::ir_time: return "0.25";
    case entry_kind::pre_delay: return "0.25";
    case entry_kind::resampling: return "80";
    case entry_kind::width: return "50";
    case entry_kind::sustain_db: return "-6";
    case entry_kind::ir_gain_db: return "12";
    case entry_kind::master_gain_db: return "10";
    case entry_kind::noise_db: return "-12";
    case entry_kind::eq_frequency: return "1.5";
    case entry_kind::eq_gain: return "6";
    case entry_kind::eq_q: return "2";
    case entry_kind::eq_frequency_mod: return "200";
    case entry_kind::eq_gain_mod: return "6";
    case entry_kind::balance: return "20L";
  }
  return "";
}

// The number of a shown text without the decoration a few converters put before it.
std::string undecorated(std::string text) {
  for (char const* prefix : {"Q = ", "±"})
    if (text.rfind(prefix, 0) == 0) text.erase(0, std::strlen(prefix));
  return text;
}

TEST(typed_boxes, typed_text_comes_back_as_the_text_the_box_shows) {
  for (typed_box const& b : typed_boxes) {
    SCOPED_TRACE(b.tag);
    VST_Plugin_Program program{};
    shown_values before(program);
    std::optional<float> const v = typed_value(b, probe_text(b), context_of(before));
    ASSERT_TRUE(v.has_value()) << probe_text(b);

    // Store it, and let the page row make its box's text from the stored program.
    parameter_row const* p = parameter_at_index(b.parameter);
    std::memcpy(reinterpret_cast<unsigned char*>(&program) + 4 * p->word, &*v, sizeof *v);
    shown_values after(program);
    row_ref const r = rows_with_tag(b.tag).at(0);
    control_row const& row = page_controls(r.on)[static_cast<size_t>(r.index)];
    std::optional<float> const shown = starting_value(row, slot_of(r.on), after);
    ASSERT_TRUE(shown.has_value());
    char text[256] = {};
    converter_function(row.convert)(*shown, text);

    // Typed again, the shown text sets the same value, as near as the text's digits tell it.
    std::optional<float> const again = typed_value(b, undecorated(text), context_of(after));
    EXPECT_TRUE(again.has_value()) << probe_text(b) << " shown as " << text;
    if (again) {
      EXPECT_NEAR(*again, *v, 1e-3) << probe_text(b) << " shown as " << text;
    }
  }
}

TEST(typed_boxes, shown_texts_of_a_few_boxes) {
  struct row {
    int tag;
    char const* typed;
    char const* shown;
  };
  row const rows[] = {
      {572, "0.25", "0.250s"}, {573, "0.5", "0.500s"}, {575, "80", "80%"},  {581, "50", "+50%"},
      {582, "12", "12.0 dB"},  {596, "10", "10.0 dB"}, {597, "90", "90°"},  {601, "1", "1.00 Hz"},
      {602, "20L", "20L"},     {603, "12", "±12 L/R"}, {611, "1.5", "1.5 kHz"}, {616, "2", "Q = 2.0"},
      {744, "6", "±6.0 dB"},   {747, "200", "±200 Hz"}, {779, "-6", "-6.0 dB"}, {786, "2", "2.00Hz"},
      {636, "-12", "-12.0 dB"}, {815, "5", "5.0ms"},   {834, "1.5", "1.500ms"},
  };
  for (row const& r : rows) {
    typed_box const& b = *find_typed_box(r.tag);
    VST_Plugin_Program program{};
    shown_values before(program);
    float const v = typed_value(b, r.typed, context_of(before)).value();
    std::memcpy(reinterpret_cast<unsigned char*>(&program) + 4 * parameter_at_index(b.parameter)->word, &v, 4);
    shown_values after(program);
    row_ref const ref = rows_with_tag(r.tag).at(0);
    control_row const& c = page_controls(ref.on)[static_cast<size_t>(ref.index)];
    char text[256] = {};
    converter_function(c.convert)(starting_value(c, slot_of(ref.on), after).value(), text);
    EXPECT_STREQ(text, r.shown) << r.tag << " \"" << r.typed << "\"";
  }
}

}  // namespace
}  // namespace halvane_events
