// One row of a page table: everything a page builder needs to make one control by the recipe of its kind.
// Rows are listed in building order, which is also the drawing order. The recipes below fill what each
// kind always has, so that a page table reads like the page.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "editor/layout/control_tags.h"
#include "editor/layout/rect_rule.h"

namespace halvane_layout {

// The kit class a row is built as. CVerticalSwitch's value is position / (positions - 1); CParamDisplay
// is a value box that cannot be typed into; CTextEdit a value box that accepts a typed value.
// clang-format off
#define HALVANE_CONTROL_CLASSES(X) \
  X(CAnimKnob) \
  X(CHorizontalSlider) \
  X(COnOffButton) \
  X(CVerticalSwitch) \
  X(CMovieBitmap) \
  X(CMovieBitmapClickable) \
  X(CParamDisplay) \
  X(CTextLabel) \
  X(CTextEdit) \
  X(COptionMenu) \
  X(CVuMeter) \
  X(CTextClickableLabel)
// clang-format on

#define HALVANE_CONTROL_CLASS_ENUM(name) name,
enum class control_class : uint8_t { HALVANE_CONTROL_CLASSES(HALVANE_CONTROL_CLASS_ENUM) };
#undef HALVANE_CONTROL_CLASS_ENUM

#define HALVANE_CONTROL_CLASS_NAME(name) #name,
inline constexpr std::array control_class_names = {HALVANE_CONTROL_CLASSES(HALVANE_CONTROL_CLASS_NAME)};
#undef HALVANE_CONTROL_CLASS_NAME
inline constexpr int control_class_count = static_cast<int>(control_class_names.size());

constexpr char const* name_of(control_class c) { return control_class_names[static_cast<size_t>(c)]; }

// The value-to-text converters the value boxes and displays name. The converters themselves belong to
// the editor shell.
// clang-format off
#define HALVANE_CONVERTERS(X) \
  X(none) \
  X(percentStringConvert) \
  X(percentStringConvertWidth) \
  X(percentStringConvert_dry_wet_db) \
  X(percentStringConvert_ir1_ir2_line1) \
  X(percentStringConvert_ir1_ir2_line2) \
  X(percentStringConvert_ir1_ir2_line1_alt) \
  X(percentStringConvert_ir1_ir2_line2_alt) \
  X(percentStringConvert_ir1_ir2_mod_line1) \
  X(percentStringConvert_ir1_ir2_mod_line2) \
  X(percentStringConvert_ir1_ir2_mod_line1_alt) \
  X(percentStringConvert_ir1_ir2_mod_line2_alt) \
  X(string_convert_balance) \
  X(string_convert_balance_mod_line1) \
  X(string_convert_balance_mod_line2) \
  X(string_convert_db) \
  X(string_convert_db_zero_is_off) \
  X(string_convert_db_zero_is_off_norm) \
  X(string_convert_diffuse) \
  X(string_convert_digit) \
  X(string_convert_freq) \
  X(string_convert_freq_mod) \
  X(string_convert_freq_to_mod) \
  X(string_convert_gain) \
  X(string_show_db_gain) \
  X(string_convert_gain_mod) \
  X(string_convert_gain_mod_to) \
  X(string_convert_length_ms) \
  X(string_convert_length_ms_2dp) \
  X(string_convert_length_ms_integer) \
  X(string_convert_length_ms_inc_air_inactive) \
  X(string_convert_lfo_rate) \
  X(string_convert_lfo_rate_1_to_10_hz) \
  X(string_convert_q) \
  X(string_convert_unity_degrees) \
  X(chorus_width_str) \
  X(chorus_delay_ms_str) \
  X(chorus_delay_mod_ms_str) \
  X(chorus_delay_mod_rate_hz_str) \
  X(pitch_mod_delay_mod_ms_str) \
  X(reflection_square_dimensions) \
  X(reflection_diffusion) \
  X(reflection_depth) \
  X(reflection_distance) \
  X(reflection_position) \
  X(reflection_separation) \
  X(get_head_tail_mix_char) \
  X(get_rate_hz_char) \
  X(get_head_permit_char)
// clang-format on

#define HALVANE_CONVERTER_ENUM(name) name,
enum class converter : uint8_t { HALVANE_CONVERTERS(HALVANE_CONVERTER_ENUM) };
#undef HALVANE_CONVERTER_ENUM

#define HALVANE_CONVERTER_NAME(name) #name,
inline constexpr std::array converter_names = {HALVANE_CONVERTERS(HALVANE_CONVERTER_NAME)};
#undef HALVANE_CONVERTER_NAME

constexpr char const* name_of(converter c) { return converter_names[static_cast<size_t>(c)]; }

// Where a control's starting value comes from; `shows` names the parameter, `scale` and `offset` the
// affine forms.
enum class value_source : uint8_t {
  none,                        // no value (labels, page menus, meters)
  zero,                        // lamps
  parameter,                   // scale * parameter + offset
  live_balance,                // the slot's balance as the engine plays it; shows names its modulation depth
  live_mix,                    // the IR1/IR2 mix as the engine plays it; shows names its modulation depth
  squared_full_length,         // parameter² × the slot's length before cropping, ms
  squared_edited_length,       // parameter² × the slot's edited length, ms
  split_point,                 // as squared_edited_length; -1 in the Tressel IR topology
  ir_gain_db,                  // get_db_gain_from_dual_scaling over the IR gain range
  master_gain_db,              // the same over the master gain range
  normalisation_gain,          // the slot's published normalisation gain
  topology_entry,              // get_topology_from_unity(parameter, false, true)
  played_topology,             // code / 3 of get_topology_from_unity(parameter): the picture of what plays
  switch_state,                // 1 where the engine plays the parameter's switch on (parameter_on), else 0
  ir_type,                     // the slot's IR type word of the program record
  program_word,                // a 32-bit integer word of the program record (menus of the generators)
  eq_preview,                  // the view's EQ preview position of the slot
  lfo_rate_hz,                 // 100^parameter / 10
  er_size,                     // a + 10000·b, a = trunc(x scale), b = trunc(y scale): the published room size
  er_depth,                    // published recursion depth
  er_distance,
  er_position,
  er_separation,
  tail_length,                 // published tail length, ms
  tail_variant_number,         // published variant + 1
  biquad_freq,                 // the band's display biquad, real units
  biquad_freq_to,
  biquad_freq_mod,
  biquad_freq_mod_phase,
  biquad_gain,
  biquad_gain_to,
  biquad_gain_mod,
  biquad_gain_mod_phase,
  biquad_q,
  biquad_type_text,            // label text of the band's type
  high_pass_text,              // "HPF: ..." from the published Sim-TS high-pass frequency
  file_name_text,              // IR-A / IR-B file-name label, filled by the file-name redraw
  text_by_parameter,           // texts[1] where the parameter's switch plays on (parameter_on), else texts[0]
  delay_note_index,            // note menu entry from the channel's stored note length
  delay_tempo_text,            // "%.2f" of the channel's stored tempo
};

enum class align : uint8_t { left = 0, centre = 1, right = 2 };

// A colour a row asks for: a scheme word or a kit colour.
enum class paint : uint8_t { kit_default, white, black, scheme_text, scheme_value_back };

// The groups that the topology shows one at a time on an IR file sub-page's second row.
enum class visibility_group : uint8_t { always, ir_b_file, sim_ts_menu, sim_ts_detail, stacked_ir };

using text_list = std::span<char const* const>;

inline constexpr float no_default = std::numeric_limits<float>::quiet_NaN();

// Kit style flags the recipes use.
namespace style {
inline constexpr uint16_t plain = 0;
inline constexpr uint16_t value_box = 1;
inline constexpr uint16_t meter = 2;
inline constexpr uint16_t slider = 8;
inline constexpr uint16_t value_menu = 0x4400;
inline constexpr uint16_t page_menu = 0x4A00;
}  // namespace style

inline constexpr int knob_frames = 65;
inline constexpr int large_knob_frame = 38;
inline constexpr int small_knob_frame = 32;

struct control_row {
  uint8_t row = 0;                         // number in the page's table (10·group + band on the EQ overviews);
                                           // rules refer to rows by it
  char const* role = "";                   // what the control is for; repeated only per band or lamp
  control_class kind = control_class::CTextLabel;
  bool host_bound = false;                 // the host sees its mouse events first (the _aax_ext forms)
  int tag = tag::none;
  rect_rule rect{};
  int16_t bitmap = 0;                      // scheme bitmap offset: strip, button, menu or slider background
  int16_t bitmap2 = 0;                     // slider handle; unlit meter LEDs
  uint16_t frames = 0;                     // film-strip frames; a switch's positions; a meter's LEDs
  uint8_t frame_height = 0;                // knobs: 38 large, 32 small
  uint16_t style = style::plain;
  float default_value = no_default;        // what an Option-click restores
  value_source source = value_source::none;
  int shows = tag::none;                   // parameter the value is taken from
  float scale = 1.0f;
  float offset = 0.0f;
  converter convert = converter::none;
  converter convert_alt = converter::none; // used instead while the mix law parameter is above 0
  align alignment = align::centre;
  paint font_colour = paint::kit_default;
  paint back = paint::kit_default;
  paint frame_colour = paint::kit_default;
  bool transparent = false;
  text_list texts{};                       // a label's text (first entry) or a menu's entries
  visibility_group group = visibility_group::always;
  bool hidden = false;                     // hidden right after building
};

// ---- Recipes, one per kind of control. Each fills what the kind always has; the page adds the rest. ----

namespace recipe {

constexpr bool is_large_strip(int strip) { return strip == 137 || strip == 138; }

// Film-strip knob; its starting value is its parameter.
constexpr control_row knob(int row, char const* role, int tag, int strip, rect_rule r, float default_value) {
  control_row c;
  c.row = static_cast<uint8_t>(row);
  c.role = role;
  c.kind = control_class::CAnimKnob;
  c.host_bound = true;
  c.tag = tag;
  c.rect = r;
  c.bitmap = static_cast<int16_t>(strip);
  c.frames = knob_frames;
  c.frame_height = is_large_strip(strip) ? large_knob_frame : small_knob_frame;
  c.default_value = default_value;
  c.source = value_source::parameter;
  c.shows = tag;
  return c;
}

// Large knob: the K×K square at its top-left corner.
constexpr control_row large_knob(int row, char const* role, int tag, int strip, extent left, extent top,
                                 float default_value) {
  return knob(row, role, tag, strip, {left, top, left + K, top + K}, default_value);
}

// On/off button: its two-frame bitmap's width and half its height at the rectangle's corner. It shows its
// parameter's switch as the engine plays it.
constexpr control_row button(int row, char const* role, int tag, int bitmap, rect_rule r, float default_value) {
  control_row c;
  c.row = static_cast<uint8_t>(row);
  c.role = role;
  c.kind = control_class::COnOffButton;
  c.host_bound = true;
  c.tag = tag;
  c.rect = r;
  c.bitmap = static_cast<int16_t>(bitmap);
  c.frames = 2;
  c.default_value = default_value;
  c.source = value_source::switch_state;
  c.shows = tag;
  return c;
}

constexpr control_row button_at(int row, char const* role, int tag, int bitmap, extent left, extent top,
                                float default_value) {
  return button(row, role, tag, bitmap, bitmap_at(left, top, bitmap, 2), default_value);
}

// A page's section switch at the top right: left = page width - 1 - w, top 4.
constexpr control_row section_button(int row, char const* role, int tag, int bitmap, float default_value) {
  return button_at(row, role, tag, bitmap, PW - 1 - w(bitmap), 4, default_value);
}

// Horizontal slider: its background bitmap at its top-left corner.
constexpr control_row slider(int row, char const* role, int tag, int background, int handle, extent left,
                             extent top, float default_value) {
  control_row c;
  c.row = static_cast<uint8_t>(row);
  c.role = role;
  c.kind = control_class::CHorizontalSlider;
  c.host_bound = true;
  c.tag = tag;
  c.rect = bitmap_at(left, top, background);
  c.bitmap = static_cast<int16_t>(background);
  c.bitmap2 = static_cast<int16_t>(handle);
  c.style = style::slider;
  c.default_value = default_value;
  c.source = value_source::parameter;
  c.shows = tag;
  return c;
}

constexpr control_row vertical_switch(int row, char const* role, int tag, int strip, int positions, rect_rule r,
                                      float default_value) {
  control_row c;
  c.row = static_cast<uint8_t>(row);
  c.role = role;
  c.kind = control_class::CVerticalSwitch;
  c.host_bound = true;
  c.tag = tag;
  c.rect = r;
  c.bitmap = static_cast<int16_t>(strip);
  c.frames = static_cast<uint16_t>(positions);
  c.default_value = default_value;
  c.source = value_source::parameter;
  c.shows = tag;
  return c;
}

// Film-strip picture or lamp of n frames.
constexpr control_row picture(int row, char const* role, int tag, int bitmap, int frames, rect_rule r,
                              value_source source) {
  control_row c;
  c.row = static_cast<uint8_t>(row);
  c.role = role;
  c.kind = control_class::CMovieBitmap;
  c.tag = tag;
  c.rect = r;
  c.bitmap = static_cast<int16_t>(bitmap);
  c.frames = static_cast<uint16_t>(frames);
  c.source = source;
  c.shows = is_parameter_tag(tag) ? tag : tag::none;
  return c;
}

// The busy lamp every top page carries.
constexpr control_row busy_lamp(int row, extent left) {
  return picture(row, "busy_lamp", tag::busy_lamp, 142, 2, bitmap_at(left, 4, 142, 2), value_source::zero);
}

// Option menu that shows and sets a value.
constexpr control_row value_menu(int row, char const* role, int tag, int background, rect_rule r, align a,
                                 text_list entries, value_source source) {
  control_row c;
  c.row = static_cast<uint8_t>(row);
  c.role = role;
  c.kind = control_class::COptionMenu;
  c.tag = tag;
  c.rect = r;
  c.bitmap = static_cast<int16_t>(background);
  c.style = style::value_menu;
  c.source = source;
  c.shows = is_parameter_tag(tag) ? tag : tag::none;
  c.alignment = a;
  c.font_colour = paint::scheme_text;
  c.back = paint::white;
  c.frame_colour = paint::white;
  c.transparent = true;
  c.texts = entries;
  return c;
}

// Command menu at the top left of a page: its button bitmap at (2, 5); no value, no font or colours.
constexpr control_row page_menu(int row, int tag, int bitmap, text_list entries) {
  control_row c;
  c.row = static_cast<uint8_t>(row);
  c.role = "page_menu";
  c.kind = control_class::COptionMenu;
  c.tag = tag;
  c.rect = bitmap_at(2, 5, bitmap);
  c.bitmap = static_cast<int16_t>(bitmap);
  c.style = style::page_menu;
  c.texts = entries;
  return c;
}

constexpr control_row label(int row, char const* role, rect_rule r, align a, text_list text = {}) {
  control_row c;
  c.row = static_cast<uint8_t>(row);
  c.role = role;
  c.kind = control_class::CTextLabel;
  c.rect = r;
  c.alignment = a;
  c.font_colour = paint::scheme_text;
  c.back = paint::white;
  c.frame_colour = paint::white;
  c.transparent = true;
  c.texts = text;
  return c;
}

// Value box: a typed-entry text edit showing `shows` through its converter.
constexpr control_row value_box(int row, char const* role, int tag, rect_rule r, value_source source, int shows,
                                converter convert) {
  control_row c;
  c.row = static_cast<uint8_t>(row);
  c.role = role;
  c.kind = control_class::CTextEdit;
  c.tag = tag;
  c.rect = r;
  c.style = style::value_box;
  c.source = source;
  c.shows = shows;
  c.convert = convert;
  c.font_colour = paint::scheme_text;
  c.back = paint::scheme_value_back;
  c.frame_colour = paint::white;
  c.transparent = true;
  return c;
}

// Value display: a value box that cannot be typed into, with the back colour the page names.
constexpr control_row value_display(int row, char const* role, rect_rule r, value_source source, int shows,
                                    converter convert, paint back) {
  control_row c = value_box(row, role, tag::none, r, source, shows, convert);
  c.kind = control_class::CParamDisplay;
  c.back = back;
  return c;
}

// A clickable list line of the browsers: its text, no wheel forwarding; reports a click under its tag.
constexpr control_row clickable_line(int row, char const* role, int tag, rect_rule r, text_list text) {
  control_row c = label(row, role, r, align::left, text);
  c.kind = control_class::CTextClickableLabel;
  c.tag = tag;
  return c;
}

constexpr control_row scaled(control_row c, float scale, float offset = 0.0f) {
  c.scale = scale;
  c.offset = offset;
  return c;
}

constexpr control_row aligned(control_row c, align a) {
  c.alignment = a;
  return c;
}

constexpr control_row in_group(control_row c, visibility_group g) {
  c.group = g;
  return c;
}

}  // namespace recipe

}  // namespace halvane_layout
