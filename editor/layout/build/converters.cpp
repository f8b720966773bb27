/*
 * Translates the converter a layout row names into the function that writes a control's value as
 * text. The table rows can thus stay plain data, and the functions are tied to them in this one
 * switch. Most entries hand back the function itself; the reflection texts go through a small
 * adapter because their signature differs.
 */
#include "editor/layout/build/converters.h"

#include "dsp/chorus.h"
#include "dsp/pitch_mod.h"
#include "dsp/reflection.h"
#include "editor/shell/format/value_formatters.h"
#include "engine/program/plugin_programs.h"

namespace halvane_layout {
namespace {

// The reflection texts report a length; the kit wants none.
template <int (*F)(float, char*)>
void drop_length(float value, char* text) {
  // F is a template argument, so each reflection function gets an adapter with an address of its
  // own and nothing to capture, which is what a plain callback pointer needs. Passing the original
  // through a cast instead would call it through the wrong type, which the language leaves
  // undefined.
  F(value, text);
}

}  // namespace

// A pure lookup: it allocates nothing and keeps no state, so the same converter gives the same
// pointer each time and the result has no owner.
VSTGUI::CStringConvert converter_function(converter c) {
  using namespace halvane_dsp;
  // There is no default case, which lets a compiler that checks enum switches warn when a new
  // converter has no entry here. Adding one takes an enumerator, a function of the kit's signature
  // and a case.
  switch (c) {
    // Null is an ordinary answer meaning that the row names no converter, so a caller must allow
    // for it.
    case converter::none: return nullptr;
    // In these pairs the qualified name is the enumerator and the bare name is the function. The
    // using directive above also lets functions of halvane_dsp be named bare.
    case converter::percentStringConvert: return percentStringConvert;
    case converter::percentStringConvertWidth: return percentStringConvertWidth;
    case converter::percentStringConvert_dry_wet_db: return percentStringConvert_dry_wet_db;
    case converter::percentStringConvert_ir1_ir2_line1: return percentStringConvert_ir1_ir2_line1;
    case converter::percentStringConvert_ir1_ir2_line2: return percentStringConvert_ir1_ir2_line2;
    case converter::percentStringConvert_ir1_ir2_line1_alt: return percentStringConvert_ir1_ir2_line1_alt;
    case converter::percentStringConvert_ir1_ir2_line2_alt: return percentStringConvert_ir1_ir2_line2_alt;
    case converter::percentStringConvert_ir1_ir2_mod_line1: return percentStringConvert_ir1_ir2_mod_line1;
    case converter::percentStringConvert_ir1_ir2_mod_line2: return percentStringConvert_ir1_ir2_mod_line2;
    case converter::percentStringConvert_ir1_ir2_mod_line1_alt: return percentStringConvert_ir1_ir2_mod_line1_alt;
    case converter::percentStringConvert_ir1_ir2_mod_line2_alt: return percentStringConvert_ir1_ir2_mod_line2_alt;
    case converter::string_convert_balance: return string_convert_balance;
    case converter::string_convert_balance_mod_line1: return string_convert_balance_mod_line1;
    case converter::string_convert_balance_mod_line2: return string_convert_balance_mod_line2;
    case converter::string_convert_db: return string_convert_db;
    case converter::string_convert_db_zero_is_off: return string_convert_db_zero_is_off;
    case converter::string_convert_db_zero_is_off_norm: return string_convert_db_zero_is_off_norm;
    case converter::string_convert_diffuse: return string_convert_diffuse;
    case converter::string_convert_digit: return string_convert_digit;
    case converter::string_convert_freq: return string_convert_freq;
    case converter::string_convert_freq_mod: return string_convert_freq_mod;
    case converter::string_convert_freq_to_mod: return string_convert_freq_to_mod;
    case converter::string_convert_gain: return string_convert_gain;
    case converter::string_show_db_gain: return string_show_db_gain;
    case converter::string_convert_gain_mod: return string_convert_gain_mod;
    case converter::string_convert_gain_mod_to: return string_convert_gain_mod_to;
    case converter::string_convert_length_ms: return string_convert_length_ms;
    case converter::string_convert_length_ms_2dp: return string_convert_length_ms_2dp;
    case converter::string_convert_length_ms_integer: return string_convert_length_ms_integer;
    case converter::string_convert_length_ms_inc_air_inactive: return string_convert_length_ms_inc_air_inactive;
    case converter::string_convert_lfo_rate: return string_convert_lfo_rate;
    case converter::string_convert_lfo_rate_1_to_10_hz: return string_convert_lfo_rate_1_to_10_hz;
    case converter::string_convert_q: return string_convert_q;
    case converter::string_convert_unity_degrees: return string_convert_unity_degrees;
    case converter::chorus_width_str: return chorus_width_str;
    case converter::chorus_delay_ms_str: return chorus_delay_ms_str;
    case converter::chorus_delay_mod_ms_str: return chorus_delay_mod_ms_str;
    case converter::chorus_delay_mod_rate_hz_str: return chorus_delay_mod_rate_hz_str;
    case converter::pitch_mod_delay_mod_ms_str: return pitch_mod_delay_mod_ms_str;
    // From here to reflection_separation the functions return an int. A new one of that shape
    // needs the same wrapping, since a pointer to it does not convert to one that returns nothing.
    case converter::reflection_square_dimensions: return drop_length<reflection_square_dimensions>;
    case converter::reflection_diffusion: return drop_length<reflection_diffusion>;
    case converter::reflection_depth: return drop_length<reflection_depth>;
    case converter::reflection_distance: return drop_length<reflection_distance>;
    case converter::reflection_position: return drop_length<reflection_position>;
    case converter::reflection_separation: return drop_length<reflection_separation>;
    // These three are members named without an object, so they must stay static to serve as plain
    // callbacks.
    case converter::get_head_tail_mix_char: return VST_Plugin_Program::get_head_tail_mix_char;
    case converter::get_rate_hz_char: return VST_Plugin_Program::get_rate_hz_char;
    case converter::get_head_permit_char: return VST_Plugin_Program::get_head_permit_char;
  }
  // Reached when c holds a number that matches no case, such as one cast from an integer; it then
  // counts as no converter.
  return nullptr;
}

}  // namespace halvane_layout
