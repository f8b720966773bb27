/*
 * Turns the rows of the layout tables into kit controls and arranges them in a tree of tab views
 * and page containers. build_tab_tree walks the tab view table, makes a container for each page
 * and hands it to build_page, which places the rows, makes a control from each by the recipe of
 * its class and then adds captions, tooltips, visibility and sub-menus. Starting values, texts and
 * converters are worked out from a read-only layout_values. The steps share one built_editor: each
 * records what it made there, and later steps look controls up by page and role, so rows must be
 * built before anything that searches for them.
 */
#include "editor/layout/build/page_builder.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <stdexcept>

#include "editor/layout/build/converters.h"
#include "editor/layout/build/preset_menus.h"
#include "editor/layout/build/slot_texts.h"
#include "editor/layout/build/visibility.h"
#include "editor/layout/pages/eq_overview_pages.h"
#include "editor/layout/pages/mixer_page.h"
#include "editor/shell/format/delay_note_menu.h"
#include "editor/shell/controls/clickable_controls.h"
#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view/mixer_readouts.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view/tab_views.h"
#include "engine/core/engine_slot_layout.h"
#include "engine/program/display_levels.h"
#include "engine/program/plugin_programs.h"
#include "engine/program/switch_words.h"

using namespace VSTGUI;

namespace halvane_layout {

// ---- Bitmaps ----

scheme_bitmaps::~scheme_bitmaps() {
  // Entries still null were never asked for. forget gives back one reference instead of deleting,
  // so a bitmap that a control still holds lives on.
  for (CBitmap*& b : loaded_)
    if (b) b->forget();
}

CBitmap* scheme_bitmaps::get(int offset) {
  // Offset 0 and the table size itself are both refused, so the index below stays within loaded_.
  if (offset <= 0 || offset >= bitmap_sizes::offsets) return nullptr;
  CBitmap*& b = loaded_[static_cast<size_t>(offset)];
  // A second request for an offset gets the same object, so a setting changed on it shows in every
  // control that uses it. The pointer is lent: callers must not forget it.
  if (!b) b = new CBitmap(scheme_bitmap_id(scheme_, offset));
  return b;
}

bitmap_sizes scheme_bitmaps::sizes() {
  bitmap_sizes s;
  // Both ends are included, 85 offsets in all, and measuring loads every one of them. The range
  // must stay inside the table, because get answers null outside it and the result is used
  // unchecked.
  for (int offset = 130; offset <= 214; ++offset) {
    CBitmap* b = get(offset);
    s.set(offset, static_cast<int>(b->getWidth()), static_cast<int>(b->getHeight()));
  }
  return s;
}

CColor kit_colour(uint32_t word) {
  rgba const c = colour_of(word);
  return CColor{c.r, c.g, c.b, c.a};
}

// ---- Values and texts ----

namespace {

// The two slots' topology parameters lie 36 apart, unlike the per-slot parameters elsewhere in
// this file that are found by adding 5 * slot, so they are chosen here by hand.
int topology_parameter(int slot) { return slot == 0 ? 8 : 44; }

// The program word behind each generator menu: menus change words of the record, not host parameters.
struct menu_word {
  int tag;
  size_t offset;
};
// Each row pairs a menu tag with the byte offset of its word in the program record. A row whose
// source is program_word needs an entry here, or building it throws.
constexpr menu_word generator_menu_words[] = {
    {tag::ir1_room_menu, offsetof(VST_Plugin_Program, ir1_er_room_number)},
    {tag::ir1_room_menu + 1, offsetof(VST_Plugin_Program, ir2_er_room_number)},
    {tag::ir1_tail_character_menu, offsetof(VST_Plugin_Program, ir1_tail_tint)},
    {tag::ir1_tail_density_menu, offsetof(VST_Plugin_Program, ir1_tail_density)},
    {tag::ir2_tail_character_menu, offsetof(VST_Plugin_Program, ir2_tail_tint)},
    {tag::ir2_tail_density_menu, offsetof(VST_Plugin_Program, ir2_tail_density)},
};

constexpr int delay_tempo_first_block = 38;  // tempo fields 566..571 read blocks 38..43

// The display biquad of the band whose parameter a row shows (the sweep targets included), or null.
halvane_dsp::biquad_filter const* biquad_of(control_row const& row, layout_values const& v) {
  // A row that shows no equaliser parameter has no band, which gives null; both callers turn that
  // into a neutral result, 0 for a value and an empty string for a text.
  std::optional<eq_band_ref> const b = eq_band_of(row.shows);
  return b ? v.display_biquad(b->eq, b->band) : nullptr;
}

// Reads one property through the getter passed in, so each biquad case in starting_value only
// names the property it wants and the null check stays in one place.
template <typename Get>
float from_biquad(control_row const& row, layout_values const& v, Get get) {
  halvane_dsp::biquad_filter const* b = biquad_of(row, v);
  return b ? get(*b) : 0.0f;
}

float program_word_value(int tag, layout_values const& v) {
  // Offsets are in bytes while program_word counts 4-byte words, hence the division: a field at
  // byte 40 is word 10.
  for (menu_word const& m : generator_menu_words)
    if (m.tag == tag) return static_cast<float>(v.program_word(static_cast<int>(m.offset / 4)));
  throw std::logic_error("no program word behind menu tag " + std::to_string(tag));
}

}  // namespace

// An empty result means setValue is not called and the control keeps what the kit gave it, which
// is different from starting at 0. Rows that show no parameter have a negative shows, and p is
// then 0.
std::optional<float> starting_value(control_row const& row, int slot, layout_values const& v) {
  float const p = row.shows >= 0 ? v.parameter(row.shows) : 0.0f;
  switch (row.source) {
    case value_source::none:
    case value_source::file_name_text:
    case value_source::high_pass_text:
    case value_source::text_by_parameter:
    case value_source::biquad_type_text:
    case value_source::delay_tempo_text: return std::nullopt;
    case value_source::zero: return 0.0f;
    // A linear map from the 0 to 1 parameter: with scale 200 and offset -100, a parameter of 0.75
    // starts at 50.
    case value_source::parameter: return row.scale * p + row.offset;
    case value_source::live_balance: {
      // The row shows the modulation depth, so p is the depth and the balance is read from the
      // parameter before it: a row showing 49 reads balance 48 and takes modulation offset 1.
      int const balance = row.shows - 1;  // each balance precedes its modulation depth (12/13, 48/49)
      return live_balance(v.parameter(balance), p, v.balance_mod_offset(balance == 12 ? 0 : 1));
    }
    case value_source::live_mix: return live_mix(v.parameter(mix_parameter), v.mix_mod_offset());
    // The square gives short lengths more of the control's travel: at p = 0.5 a full length of
    // 4000 ms starts at 1000 ms. The next case does the same with the edited length.
    case value_source::squared_full_length: return p * p * static_cast<float>(v.full_length_ms(slot));
    case value_source::squared_edited_length: return p * p * static_cast<float>(v.edited_length_ms(slot));
    case value_source::split_point:
      // Under this topology the row starts at -1 instead of a length, and the test must come
      // before the length is worked out.
      if (slot_topology_of(v.parameter(topology_parameter(slot))) == topology_tressel) return -1.0f;
      return p * p * static_cast<float>(v.edited_length_ms(slot));
    case value_source::ir_gain_db: {
      gain_range const r = v.ir_gain_range();
      return get_db_gain_from_dual_scaling(p, r.low, r.high);
    }
    case value_source::master_gain_db: {
      gain_range const r = v.master_gain_range();
      return get_db_gain_from_dual_scaling(p, r.low, r.high);
    }
    case value_source::normalisation_gain: return v.normalisation_gain(slot);
    case value_source::topology_entry: return static_cast<float>(VST_Plugin_Program::get_topology_from_unity(p, false, true));
    // Goes from the parameter to a topology and back to a 0 to 1 number, so the start is the
    // topology's own value and not whatever p lay near it. The case above gives the topology as a
    // number instead.
    case value_source::played_topology: return VST_Plugin_Program::get_topology_as_unity(slot_topology_of(p), false);
    // parameter_on decides by parameter index as well as value, so the switch gets exactly 0 or 1
    // and never the raw parameter.
    case value_source::switch_state: return parameter_on(row.shows, p) ? 1.0f : 0.0f;
    case value_source::ir_type: return static_cast<float>(v.ir_type(slot));
    case value_source::eq_preview: return v.eq_preview(slot);
    // An exponential scale over two decades: p = 0 gives 0.1 Hz, 0.5 gives 1 Hz and 1 gives 10 Hz.
    case value_source::lfo_rate_hz: return static_cast<float>(std::pow(100.0, static_cast<double>(p)) / 10.0);
    case value_source::program_word: return program_word_value(row.tag, v);
    case value_source::biquad_freq: return from_biquad(row, v, [](auto const& b) { return b.get_freq_f0(); });
    case value_source::biquad_freq_to: return from_biquad(row, v, [](auto const& b) { return b.get_freq_f0_end(); });
    case value_source::biquad_freq_mod: return from_biquad(row, v, [](auto const& b) { return b.get_freq_mod(); });
    case value_source::biquad_freq_mod_phase:
      return from_biquad(row, v, [](auto const& b) { return b.get_freq_mod_phase(); });
    case value_source::biquad_gain: return from_biquad(row, v, [](auto const& b) { return b.get_gain_db(); });
    case value_source::biquad_gain_to: return from_biquad(row, v, [](auto const& b) { return b.get_gain_db_end(); });
    case value_source::biquad_gain_mod: return from_biquad(row, v, [](auto const& b) { return b.get_gain_db_mod(); });
    case value_source::biquad_gain_mod_phase:
      return from_biquad(row, v, [](auto const& b) { return b.get_gain_db_mod_phase(); });
    case value_source::biquad_q: return from_biquad(row, v, [](auto const& b) { return b.get_q(); });
    case value_source::delay_note_index: {
      bool const right = row.tag >= tag::right_note_menu;
      int const section = row.tag - (right ? tag::right_note_menu : tag::left_note_menu);
      auto const line = static_cast<delay_line>(2 * section + (right ? 1 : 0));
      return static_cast<float>(calculate_delay_menu_index(
          line, [&v](int block, void* data, uint32_t size) { return v.data_block(block, data, size); }));
    }
    case value_source::er_size: {
      // The published scales already hold the size parameter: they are the room's metres.
      generator_display const g = v.generators(slot);
      // Packs two whole metre figures into the single float a control can hold: 12.7 by 8.3
      // becomes 12 + 80000 = 80012. The first figure must stay below 10000 to be separable again,
      // and truncation keeps fractions from spilling into the packed number.
      return std::trunc(g.er_scale_x) + 10000.0f * std::trunc(g.er_scale_y);
    }
    case value_source::er_depth: return static_cast<float>(v.generators(slot).er_depth);
    case value_source::er_distance: return v.generators(slot).er_distance_m;
    case value_source::er_position: return v.generators(slot).er_position_m;
    case value_source::er_separation: return v.generators(slot).er_separation_m;
    case value_source::tail_length: return v.generators(slot).tail_length_ms;
    // The stored variant counts from 0 and the shown number from 1.
    case value_source::tail_variant_number: return static_cast<float>(v.generators(slot).tail_variant + 1);
    // A source without a case stops the build with the row's role in the message, so a new
    // value_source needs a case here even if it carries no value.
    default: throw std::logic_error(std::string("no starting value built for row ") + row.role);
  }
}

// Only some sources compute a text from the values; other rows take the first of their fixed
// texts, or an empty string when they have none.
std::string starting_text(control_row const& row, int slot, layout_values const& v) {
  switch (row.source) {
    case value_source::file_name_text: {
      file_name_texts const t = built_file_name_texts(slot, slot_topology_of(v.parameter(topology_parameter(slot))),
                                                      v.file_path(slot, 0), v.file_path(slot, 1));
      return row.group == visibility_group::ir_b_file ? t.b : t.a;
    }
    case value_source::high_pass_text: {
      // The slots' toggles lie 5 parameters apart, so slot 1 reads the index 5 above slot 0's.
      int const on = parameter_index::ir1_sts_high_pass_toggle + 5 * slot;
      return high_pass_text(parameter_on(on, v.parameter(on)), v.sim_ts_high_pass_hz(slot));
    }
    case value_source::biquad_type_text: {
      halvane_dsp::biquad_filter const* b = biquad_of(row, v);
      return b ? b->get_mode_text_ret() : "";
    }
    case value_source::delay_tempo_text: {
      float bpm = 0.0f;  // a refused block shows 0.00
      // The distance of the tag from the first tempo field selects the block: the third field is 2
      // away and reads block 38 + 2 = 40. A tempo of 120 then shows as 120.00.
      v.data_block(delay_tempo_first_block + (row.tag - tag::tempo_field), &bpm, sizeof bpm);
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bpm));
      return text;
    }
    case value_source::text_by_parameter: {
      // The first text belongs to the off state and the second to the on state. A row with a
      // single text shows nothing while its parameter is on.
      size_t const i = parameter_on(row.shows, v.parameter(row.shows)) ? 1 : 0;
      return i < row.texts.size() ? std::string(row.texts[i]) : std::string();
    }
    default: return row.texts.empty() ? std::string() : std::string(row.texts[0]);
  }
}

converter starting_converter(control_row const& row, layout_values const& v) {
  // Both conditions are needed: a row without an alternative keeps its usual converter whatever
  // the mix law says.
  if (row.convert_alt != converter::none && parameter_on(mix_law_parameter, v.parameter(mix_law_parameter)))
    return row.convert_alt;
  return row.convert;
}

// ---- One control by the recipe of its class ----

namespace {

CRect kit_rect(rect const& r) { return CRect(r.left, r.top, r.right, r.bottom); }

// An empty result means the kit's own colour is left alone, so callers set a colour only when one
// comes back.
std::optional<CColor> colour_for(paint p, int scheme) {
  SchemeColours const& s = colours_of_scheme(scheme);
  switch (p) {
    case paint::kit_default: return std::nullopt;
    case paint::white: return kWhiteCColor;
    case paint::black: return kBlackCColor;
    case paint::scheme_text: return kit_colour(s.words[text_colour]);
    case paint::scheme_value_back: return kit_colour(s.words[value_box_back]);
  }
  return std::nullopt;
}

CHoriTxtAlign kit_align(align a) {
  return a == align::left ? kLeftText : a == align::right ? kRightText : kCenterText;
}

// Font, colours, alignment and transparency of every text view.
void dress_text(CParamDisplay& t, control_row const& row, int scheme) {
  if (row.transparent) t.setTransparency(true);
  // The small font goes with an explicit font colour: a row that leaves its colour to the kit
  // keeps the kit's font as well.
  if (row.font_colour != paint::kit_default) t.setFont(kNormalFontSmall);
  if (auto c = colour_for(row.font_colour, scheme)) t.setFontColor(*c);
  if (auto c = colour_for(row.back, scheme)) t.setBackColor(*c);
  if (auto c = colour_for(row.frame_colour, scheme)) t.setFrameColor(*c);
  t.setHoriAlign(kit_align(row.alignment));
}

// Replaces the number with an empty string when a text field's converter is called, so clearing
// the field does not bring its value back as text.
void no_value_text(float, char* text) { text[0] = '\0'; }

void set_default(CControl& c, control_row const& row) {
  // NaN is the mark for a row without a default, and NaN is the only float unequal to itself, so
  // this test skips such rows. Compiling with options that assume there are no NaNs would break
  // it.
  if (row.default_value == row.default_value) c.setDefaultValue(row.default_value);
}

// Makes the control but adds it nowhere; the caller owns it until a container takes it. Bitmaps
// come from the shared cache and may be null when the row names none.
CControl* make_unplaced(control_row const& row, CRect const& r, int slot, build_context const& ctx) {
  CBitmap* const bitmap = ctx.bitmaps.get(row.bitmap);
  CBitmap* const bitmap2 = ctx.bitmaps.get(row.bitmap2);
  CControlListener* const l = ctx.listener;
  int const scheme = ctx.bitmaps.scheme();
  long const tag = row.tag;
  std::optional<float> const value = starting_value(row, slot, ctx.values);
  // Frames are stacked vertically in one bitmap, so one frame is the bitmap's height over their
  // number: 300 pixels and 10 frames give 30. Without frames or a bitmap it is 0, which also
  // avoids dividing by zero.
  int const frame_height = row.frames > 0 && bitmap ? static_cast<int>(bitmap->getHeight()) / row.frames : 0;

  switch (row.kind) {
    case control_class::CAnimKnob: {
      // Knobs take the frame height written in their row, not the one derived from the bitmap
      // above.
      auto* k = new CAnimKnob_aax_ext(r, l, tag, row.frames, row.frame_height, bitmap, CPoint());
      if (value) k->setValue(*value);
      set_default(*k, row);
      k->setMin(0.0f);
      k->setMax(1.0f);
      return k;
    }
    case control_class::COnOffButton: {
      auto* b = new COnOffButton_aax_ext(r, l, tag, bitmap, 0);
      if (value) b->setValue(*value);
      set_default(*b, row);
      return b;
    }
    case control_class::CHorizontalSlider: {
      // The travel ends 9 pixels short of the right edge: a slider from 100 to 200 moves between
      // 100 and 191. Note the bitmap order, with the row's second bitmap passed first.
      auto* s = new CHorizontalSlider_aax_ext(r, l, tag, r.left, r.right - 9, bitmap2, bitmap, CPoint(), row.style);
      if (value) s->setValue(*value);
      set_default(*s, row);
      return s;
    }
    case control_class::CVerticalSwitch: {
      // The frame count is passed twice, once as the number of images and once as the number of
      // positions, so each image stands for one position.
      auto* s = new CVerticalSwitch_aax_ext(r, l, tag, row.frames, frame_height, row.frames, bitmap, CPoint());
      if (value) s->setValue(*value);
      set_default(*s, row);
      return s;
    }
    case control_class::CMovieBitmap: {
      auto* m = new CMovieBitmap(r, l, tag, row.frames, frame_height, bitmap, CPoint());
      m->setMax(1.0f);
      m->setMin(0.0f);
      if (value) m->setValue(*value);
      return m;
    }
    case control_class::CMovieBitmapClickable: {
      auto* m = new CMovieBitmapClickable(r, l, tag, bitmap, CPoint());
      m->setHeightOfOneImage(frame_height);
      return m;
    }
    case control_class::COptionMenu: {
      auto* m = new COptionMenu(r, l, tag, bitmap, nullptr, row.style);
      if (row.style == style::value_menu) {
        dress_text(*m, row, scheme);
      } else if (row.transparent) {
        m->setTransparency(true);
      }
      // Entries go in before the value is set, because the value is the index of one of them.
      for (char const* entry : row.texts) m->addEntry(entry);
      if (value) m->setValue(*value);
      return m;
    }
    case control_class::CTextLabel: {
      auto* t = new CTextLabel(r, starting_text(row, slot, ctx.values).c_str(), nullptr, 0);
      t->setTag(tag);  // tag-less labels carry -1, never parameter 0
      dress_text(*t, row, scheme);
      return t;
    }
    case control_class::CTextEdit: {
      auto* t = new CTextEdit(r, l, tag, nullptr, nullptr, row.style);
      dress_text(*t, row, scheme);
      if (value) t->setValue(*value);
      t->setStringConvert(converter_function(starting_converter(row, ctx.values)));
      // A tempo row has no starting value, so its text is set directly from the data block.
      if (row.source == value_source::delay_tempo_text) t->setText(starting_text(row, slot, ctx.values).c_str());
      if (row.source == value_source::none && !row.texts.empty()) {
        t->setText(row.texts[0]);
        t->setStringConvert(no_value_text);  // a text field: an empty text shows empty, never its value
      }
      return t;
    }
    case control_class::CParamDisplay: {
      // A display only shows, so it gets no listener, and its tag has to be set separately because
      // this constructor takes none.
      auto* t = new CParamDisplay(r, nullptr, row.style);
      t->setTag(tag);
      dress_text(*t, row, scheme);
      if (value) t->setValue(*value);
      t->setStringConvert(converter_function(starting_converter(row, ctx.values)));
      return t;
    }
    case control_class::CVuMeter: {
      auto* m = new CVuMeter(r, bitmap, bitmap2, row.frames, row.style);
      m->setTag(tag);  // -1: a meter shows no parameter, and the kit's default 0 is parameter 0's index
      return m;
    }
    case control_class::CTextClickableLabel: {
      auto* t = new CTextClickableLabel(r, l, tag, starting_text(row, slot, ctx.values).c_str(), nullptr, row.style);
      dress_text(*t, row, scheme);
      // The cast gives null when the listener is not this kind of view, as when pages are built
      // without an editor view.
      t->mEditor = dynamic_cast<RodaZavo_View*>(l);
      return t;
    }
  }
  throw std::logic_error(std::string("no recipe builds row ") + row.role);
}

}  // namespace

CControl* make_control(control_row const& row, rect const& where, int slot, CViewContainer& container,
                       build_context const& ctx) {
  CControl* c = make_unplaced(row, kit_rect(where), slot, ctx);
  // The container takes over the reference from new, so there is no forget here and the returned
  // pointer is only lent.
  container.addView(c);
  if (row.hidden) c->setVisible(false);
  return c;
}

// ---- Pages ----

bool builds_page(page p) {
  // Pages not listed stay empty, because build_page leaves at once for them. The default case
  // keeps the compiler from pointing out a page that was added to the enum but not here.
  switch (p) {
    case page::frame:
    case page::ir1_edit:
    case page::ir2_edit:
    case page::ir1_file:
    case page::ir2_file:
    case page::ir1_er:
    case page::ir2_er:
    case page::ir1_tail:
    case page::ir2_tail:
    case page::mixer:
    case page::ir1_eq:
    case page::ir2_eq:
    case page::splitmod:
    case page::splitmod_ir1:
    case page::splitmod_ir2:
    case page::chorus:
    case page::chorus_post:
    case page::chorus_ir1:
    case page::chorus_ir2:
    case page::delay_post:
    case page::delay_ir1:
    case page::delay_ir2:
    case page::post_eq_band1:
    case page::post_eq_band2:
    case page::post_eq_band3:
    case page::post_eq_band4:
    case page::post_eq_band5:
    case page::ir1_eq_band1:
    case page::ir1_eq_band2:
    case page::ir1_eq_band3:
    case page::ir1_eq_band4:
    case page::ir1_eq_band5:
    case page::ir2_eq_band1:
    case page::ir2_eq_band2:
    case page::ir2_eq_band3:
    case page::ir2_eq_band4:
    case page::ir2_eq_band5:
    case page::post_eq_overview:
    case page::ir1_eq_overview:
    case page::ir2_eq_overview:
    case page::delay:
    case page::post_eq:
    case page::presets: return true;
    default: return false;
  }
}

namespace {

// Builds the rows from first up to, but not including, end. The whole page is placed even when
// only part is built, so placed[i] always belongs to rows[i]. Each record points into the page
// table, which must therefore outlive the built_editor.
void build_rows(page p, size_t first, size_t end, CViewContainer& container, build_context const& ctx,
                built_editor& out) {
  std::span<control_row const> const rows = page_controls(p);
  std::vector<rect> const placed =
      place_controls(rows, ctx.sizes, static_cast<int>(container.getViewSize().width()));
  int const slot = slot_of(p);
  for (size_t i = first; i < end && i < rows.size(); ++i)
    out.controls.push_back({p, &rows[i], make_control(rows[i], placed[i], slot, container, ctx)});
}

// The second row right after building: the Sim-TS details start hidden, then the slot's topology shows its
// groups as every later change of it does.
void settle_file_page(int slot, layout_values const& v, built_editor& out) {
  // Hiding has to come first, so that the second call has the last word on what shows. Parameter
  // 332 belongs to slot 0 and 337 to slot 1.
  set_sim_ts_detail_visible(out, slot, false);
  show_second_row(out, slot, slot_topology_of(v.parameter(topology_parameter(slot))), v.parameter(332 + 5 * slot));
}

// Equaliser of an overview page (0 post, 1 IR1, 2 IR2), or -1.
int overview_eq(page p) {
  switch (p) {
    case page::post_eq_overview: return 0;
    case page::ir1_eq_overview: return 1;
    case page::ir2_eq_overview: return 2;
    default: return -1;
  }
}

// Each band note menu opens nine octave sub-menus of twelve notes; a sub-menu reports under its own tag.
void fill_note_menus(page p, build_context const& ctx, built_editor& out) {
  int const eq = overview_eq(p);
  if (eq < 0) return;
  for (built_control const& c : out.controls) {
    // out.controls holds the controls of every page built so far, so the page has to match as well
    // as the role.
    if (c.on != p || std::string_view(c.row->role) != "note_menu") continue;
    auto* menu = dynamic_cast<COptionMenu*>(c.control);
    // The last decimal digit of the row number is the band: row 23 gives band 3.
    int const band = c.row->row % 10;
    for (int octave = 0; octave < octaves; ++octave) {
      auto* sub = new COptionMenu(menu->getViewSize(), ctx.listener, octave_menu_tag(eq, band, octave), nullptr,
                                  nullptr, style::page_menu);
      for (int note = 0; note < static_cast<int>(note_names.size()); ++note)
        sub->addEntry(note_item_text(note, octave).c_str());
      menu->addEntry(sub, octave_menu_title(octave).c_str());
      sub->forget();  // the menu keeps its own reference
    }
  }
}

// The page's captions come after its own controls: those in the background picture are only recorded, the
// others are made as tagless labels.
void add_captions(page p, CViewContainer& container, build_context const& ctx, built_editor& out) {
  placement const where{static_cast<int>(container.getViewSize().width()), {}};
  for (caption const& c : page_captions(p)) {
    rect const r = evaluate(c.rect, ctx.sizes, where);
    CTextLabel* label = nullptr;
    if (c.place == caption_place::label) {
      // This row lives only for one pass of the loop, so its address must not be recorded. The
      // label goes into out.captions with a pointer to the caption itself, and never into
      // out.controls, where searches by role would meet it.
      control_row const row = recipe::label(0, "caption", c.rect, c.alignment, text_list(&c.text, 1));
      label = dynamic_cast<CTextLabel*>(make_control(row, r, slot_of(p), container, ctx));
    }
    out.captions.push_back({p, &c, r, label});
  }
}

// Controls named by a tooltip carry it from the start.
void add_tooltips(page p, built_editor& out) {
  for (tooltip const& t : page_tooltips(p))
    if (CControl* control = out.find(p, t.role)) control->setTooltipText(t.text);
}

// The Mixer page's first knob, fresh from the kit, carries the zoom every knob's fine drag is scaled from.
void record_base_knob_zoom(built_editor& out) {
  for (built_control const& c : out.controls)
    if (c.on == page::mixer)
      if (auto* knob = dynamic_cast<CKnob*>(c.control)) {
        out.base_knob_zoom = knob->getZoomFactor();
        return;
      }
}

}  // namespace

// The order matters: tooltips, the knob zoom, visibility and menus all search out.controls, which
// build_rows fills first. Pages that builds_page refuses leave both the container and the records
// untouched.
void build_page(page p, CViewContainer& container, build_context const& ctx, built_editor& out) {
  if (!builds_page(p)) return;
  build_rows(p, 0, page_controls(p).size(), container, ctx, out);
  add_captions(p, container, ctx, out);
  add_tooltips(p, out);
  if (p == page::mixer) record_base_knob_zoom(out);
  if (p == page::ir1_file || p == page::ir2_file) settle_file_page(slot_of(p), ctx.values, out);
  if (p == page::ir1_edit || p == page::ir2_edit)
    if (CControl* menu = out.find(p, "ir_type_menu")) menu->invalid();
  for (built_control const& c : out.controls)
    if (c.on == p && c.row->source == value_source::program_word) c.control->invalid();
  fill_note_menus(p, ctx, out);
  if (p == page::presets) build_preset_menus(out, ctx);
}

// ---- Tab tree ----

namespace {

// Splits the frame's rows between the two functions below: rows 0 to 8 are the lamps and row 9 is
// the button. A lamp added to the table must be counted here.
constexpr size_t glow_lamp_rows = 9;  // the frame's rows: nine glow lamps, then the show-lower-pane button

// The top and splitmod views need their own subclasses; the others use the kit's class with the
// same arguments.
CTabView* make_tab_view(tab_view_row const& row, rect const& r, build_context const& ctx) {
  CBitmap* const buttons = ctx.bitmaps.get(row.tab_buttons);
  CBitmap* const background = ctx.bitmaps.get(row.background);
  long const position = row.position == tab_position::top ? CTabView::kPositionTop : CTabView::kPositionBottom;
  CRect const size = kit_rect(r);
  if (row.id == tab_view::top) return new CTabView_ext1(size, ctx.frame, buttons, background, position, 0);
  if (row.id == tab_view::splitmod) return new CTabView_ext2(size, ctx.frame, buttons, background, position, 0);
  return new CTabView(size, ctx.frame, buttons, background, position, 0);
}

// Called once the pages have been added, since font and alignment apply to the tabs that exist. A
// title size of 0 leaves the kit's font and colours as they are.
void dress_tabs(CTabView& tabs, tab_view_row const& row, int scheme) {
  if (row.title_size > 0) {
    SchemeColours const& s = colours_of_scheme(scheme);
    tabs.setTabFontStyle(kNormalFont, row.title_size, kit_colour(s.words[static_cast<size_t>(row.title_selected)]),
                         kit_colour(s.words[static_cast<size_t>(row.title_other)]));
  }
  tabs.alignTabs(kit_align(row.tabs));
}

// The nine glow lamps over the first nine top tabs, in the frame.
void set_up_tab_glows(CViewContainer& frame, build_context const& ctx, built_editor& out) {
  build_rows(page::frame, 0, glow_lamp_rows, frame, ctx, out);
}

// The show-lower-pane button in the frame; the tab tree hides it while the pane shows ("HideLowerPane" 0). The
// settings themselves reach the tab tree as its options.
void set_up_all_tabs_lower_view(CViewContainer& frame, build_context const& ctx, built_editor& out) {
  build_rows(page::frame, glow_lamp_rows, glow_lamp_rows + 1, frame, ctx, out);
}

}  // namespace

void build_tab_tree(CViewContainer& frame, build_context const& ctx, tab_tree_options const& options,
                    built_editor& out) {
  out.scheme = ctx.bitmaps.scheme();
  out.pages[static_cast<size_t>(page::frame)] = &frame;
  if (ctx.frame) {
    // Tooltips read as the value boxes do.
    SchemeColours const& s = colours_of_scheme(out.scheme);
    CColor const text = kit_colour(s.words[text_colour]);
    ctx.frame->setTooltipColors(kit_colour(s.words[value_box_back]), text, text);
  }
  // Stays 0 until the top tab view has been made, so the top row must come before any row whose
  // rectangle is measured from this width.
  int page_width = 0;  // W: the top tab view's page width
  if (CBitmap* b = ctx.bitmaps.get(159)) b->setNoAlpha(true);

  for (tab_view_row const& row : tab_views) {
    // The holder is a page made in an earlier pass, or the frame. A tab view listed before its
    // parent page finds no holder and is left out with all its pages, so the table must name
    // parents first.
    CViewContainer* holder = out.container(row.container);
    if (!holder) continue;
    // Views added later draw above earlier ones, so the lamps go into the frame after the top tab
    // view and before the lower one.
    if (row.id == tab_view::lower) set_up_tab_glows(frame, ctx, out);

    CTabView* tabs = make_tab_view(row, evaluate(row.rect, ctx.sizes, placement{page_width, {}}), ctx);
    if (row.id == tab_view::top || row.id == tab_view::lower) tabs->setTransparency(true);
    holder->addView(tabs);
    out.tab_views[static_cast<size_t>(row.id)] = tabs;
    // The area is what the tabs leave free for pages, and each page container of this view gets
    // that same size.
    CRect area;
    tabs->getTabViewSize(area);
    if (row.id == tab_view::top) page_width = static_cast<int>(area.width());

    for (page_row const& p : pages) {
      if (p.parent != row.id) continue;
      auto* container = new CViewContainer(area, ctx.frame, ctx.bitmaps.get(p.background));
      // Recorded before the page is built, and later passes use this entry to find the holder of a
      // nested tab view.
      out.pages[static_cast<size_t>(p.id)] = container;
      build_page(p.id, *container, ctx, out);
      // A hidden Presets page is made all the same (its builder fills it); the caller releases it.
      if (p.id == page::presets && options.presets_hidden) continue;
      tabs->addTab(container, p.title);
    }
    dress_tabs(*tabs, row, out.scheme);

    switch (row.id) {
      case tab_view::ir1_type:
      case tab_view::ir2_type: {
        int const type = ctx.values.ir_type(row.id == tab_view::ir1_type ? 0 : 1);
        // Any other type selects nothing here and leaves the tab the kit has chosen.
        if (type >= 0 && type <= 2) tabs->selectTab(type);
        break;
      }
      case tab_view::post_eq:
      case tab_view::ir1_eq:
      case tab_view::ir2_eq: tabs->selectTab(5); break;
      case tab_view::lower:
        // The saved index may come from a state with more tabs: with Presets hidden only one tab
        // is left, so a saved 1 is ignored.
        if (options.lower_tab >= 0 && options.lower_tab < tabs->getNbTabs()) tabs->selectTab(options.lower_tab);
        break;
      default: break;
    }
    // This relies on ir2_eq being the last of the nested tab views in the table; a row moved
    // behind it would be built after the top tab has been selected.
    if (row.id == tab_view::ir2_eq) {
      // Every sub-tab view stands; the top tab view shows the saved page.
      if (CTabView* top = out.tabs(tab_view::top)) top->selectTab(options.main_tab);
    }
  }

  // Built after the tab tree, so the button is added to the frame last and draws above the tab
  // views there.
  set_up_all_tabs_lower_view(frame, ctx, out);
  if (CControl* pane = out.find(page::frame, "show_lower_pane"))
    if (options.hide_lower_pane == 0) pane->setVisible(false);
  // The two settings exclude each other: 1 hides the pane and keeps the button, 0 hides the button
  // and keeps the pane, and another value, such as 2, leaves both visible.
  if (CTabView* lower = out.tabs(tab_view::lower))
    if (options.hide_lower_pane == 1) lower->setVisible(false);
}

}  // namespace halvane_layout
