// The editor's value-to-text formatters: each turns a value display's float into the text it shows.
// Every formatter writes one NUL-terminated UTF-8 text of at most value_text_capacity bytes (terminator
// included) into `text`, the buffer the kit's value display hands over; it keeps no state and never fails.
// A NaN value gives the empty text; infinities and huge values take the branch their sign and size select,
// and every whole-number text is saturated to the int range before conversion.
#pragma once

constexpr int value_text_capacity = 256;  // bytes of the kit's value-display text buffer

// Signature of a formatter, as value displays take it.
using value_string_convert = void (*)(float value, char* text);

// Normalised 0..1 controls.
void percentStringConvert(float value, char* text);       // "50%"
void percentStringConvertWidth(float value, char* text);  // "Mono", "-50%", "Off", "+50%", "Wide"
void string_convert_diffuse(float value, char* text);     // "Slow", "5.0", "Fast"
void string_convert_unity_degrees(float value, char* text);  // "180°"
void string_convert_balance(float value, char* text);        // "25L", "Centre", "25R"
void string_convert_balance_mod_line1(float value, char* text);  // "Off", "±12 L/R"
void string_convert_balance_mod_line2(float value, char* text);  // balance text; empty outside -1..1

// Lengths in milliseconds.
void string_convert_length_ms(float value, char* text);          // "1.500s"
void string_convert_length_ms_2dp(float value, char* text);      // "1.50s"
void string_convert_length_ms_integer(float value, char* text);  // "1500 ms"
void string_convert_length_ms_inc_air_inactive(float value, char* text);  // "Set in TIR" below 0

// Frequencies and rates in Hz.
void string_convert_freq(float value, char* text);         // "999 Hz", "1.0 kHz"
void string_convert_freq_to_mod(float value, char* text);  // "Mod Off" below 20 Hz
void string_convert_freq_mod(float value, char* text);     // "±21 Hz"; "Mod Off" at exactly 20 Hz
void string_convert_lfo_rate(float value, char* text);     // "1.00 Hz"
void string_convert_lfo_rate_1_to_10_hz(float value, char* text);  // 0..1 control: "0.100 Hz" to "10.00 Hz"

// Gains in dB, Q and plain numbers.
void string_convert_gain(float value, char* text);          // "-3.5 dB"
void string_show_db_gain(float value, char* text);          // the same text
void string_convert_gain_mod_to(float value, char* text);   // "Mod Off" at -20 dB and below
void string_convert_gain_mod(float value, char* text);      // "±3.5 dB"
void string_convert_q(float value, char* text);             // "Q = 0.7"
void string_convert_digit(float value, char* text);         // "12"

// Linear amplitudes shown in dB.
void string_convert_db(float value, char* text);                   // "-oo dB" up to 0.001
void string_convert_db_zero_is_off(float value, char* text);       // "Off" at 0
void string_convert_db_zero_is_off_norm(float value, char* text);  // empty at 0, "+6.0 dB"

// Dry/wet and IR1/IR2 mix read-outs of the mixer page.
void percentStringConvert_dry_wet_db(float value, char* text);  // "Dry", "0:-6.0dB", "0:0dB", "-6.0:0dB", "Wet"
// IR1 (line1) and IR2 (line2) levels of a mix position; _alt under the squared mix law, mod_ the live read-outs.
void percentStringConvert_ir1_ir2_line1(float value, char* text);
void percentStringConvert_ir1_ir2_line2(float value, char* text);
void percentStringConvert_ir1_ir2_line1_alt(float value, char* text);
void percentStringConvert_ir1_ir2_line2_alt(float value, char* text);
void percentStringConvert_ir1_ir2_mod_line1(float value, char* text);
void percentStringConvert_ir1_ir2_mod_line2(float value, char* text);
void percentStringConvert_ir1_ir2_mod_line1_alt(float value, char* text);
void percentStringConvert_ir1_ir2_mod_line2_alt(float value, char* text);
