/*
 * Turns parameter values into the short texts shown beside controls. The formatters share one
 * pattern: NaN blanks the text, special values or end ranges become words, and the rest is scaled
 * and printed with a unit. Output goes through write_text or clear_text, which ignore a null
 * pointer, so callers may pass one. The IR1/IR2 mix read-outs are thin wrappers that hand a
 * constant description to write_mix_line.
 */
#include "editor/shell/format/value_formatters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/core/engine_mixer.h"
#include "engine/program/display_levels.h"

namespace {

// The buffer must hold value_text_capacity bytes, whatever the length of the text; vsnprintf cuts
// a longer text and still terminates it. The format attribute lets the compiler check the
// arguments against the format.
[[gnu::format(printf, 2, 3)]] void write_text(char* text, char const* format, ...) {
  if (!text) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, value_text_capacity, format, args);
  va_end(args);
}

void clear_text(char* text) {
  if (text) text[0] = '\0';
}

// Truncation toward zero kept within -INT_MAX..INT_MAX, so that negating the result cannot overflow either.
int truncate_saturated(double x) {
  // Both tests are negated comparisons, so a NaN ends here too and never reaches the cast, which
  // would be undefined for it.
  if (!(x > -INT_MAX)) return -INT_MAX;
  if (!(x < INT_MAX)) return INT_MAX;
  return static_cast<int>(x);
}

// Decibels of a linear amplitude's magnitude, as the engine converts them.
float amplitude_db(float value) { return convert_power_to_db(std::fabs(value)); }

}  // namespace

void percentStringConvert(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // Adding 0.5 before the truncation rounds positive values to the nearest percent: 0.256 becomes
  // 26.1 and shows 26%.
  write_text(text, "%d%%", truncate_saturated(static_cast<double>(v) * 100.0 + 0.5));
}

void percentStringConvertWidth(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // Anything beyond +-2 is "Mono" or "Wide" anyway; kept there so the conversion to float stays defined.
  float const w = static_cast<float>(std::clamp(2.0 * (static_cast<double>(v) - 0.5), -2.0, 2.0));
  if (w < -0.99) return write_text(text, "Mono");
  if (w > 0.99) return write_text(text, "Wide");
  if (w > -0.01 && w < 0.01) return write_text(text, "Off");
  int const n = static_cast<int>(w * 100.0f);
  // The width is centred on 0.5: 0.75 gives w = 0.5 and +50%, while 0.25 gives -50%, whose minus
  // comes from the number itself.
  write_text(text, w > 0.01 ? "+%d%%" : "%d%%", n);
}

void string_convert_diffuse(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // The float is compared as a double: 0.01f lies just under 0.01 and 0.99f just over 0.99, so
  // both already show the word. Between them the scale runs to ten, and 0.5 shows 5.0.
  if (v < 0.01) return write_text(text, "Slow");
  if (v > 0.99) return write_text(text, "Fast");
  write_text(text, "%.1f", static_cast<double>(v) * 10.0);
}

void string_convert_unity_degrees(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  write_text(text, "%.0f°", static_cast<double>(v) * 360.0);
}

void string_convert_balance(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  float const p = v * 100.0f;
  // floor after adding 0.5 rounds to nearest on both sides of the centre: 0.25 gives -24.5, then
  // -25, shown as 25L. Truncation would give 24L.
  int const n = truncate_saturated(std::floor(static_cast<double>(p) - 50.0 + 0.5));
  if (n == 0) return write_text(text, "Centre");
  if (n < 0) return write_text(text, "%dL", -n);
  write_text(text, "%dR", n);
}

void string_convert_balance_mod_line1(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // A full depth of 1 stands for 50 steps to either side, so 0.2 shows ±10 L/R.
  int const n = truncate_saturated(std::floor(static_cast<double>(v) * 50.0 + 0.5));
  if (n == 0) return write_text(text, "Off");
  write_text(text, "±%d L/R", n);
}

void string_convert_balance_mod_line2(float v, char* text) {
  // The range test is negated so that NaN is blanked as well.
  if (!(v >= -1.0f && v <= 1.0f)) return clear_text(text);  // -2 blanks the read-out
  string_convert_balance(v, text);
}

void string_convert_length_ms(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // The input is in milliseconds and its sign is dropped: 1500 and -1500 both show 1.500s.
  write_text(text, "%.3fs", std::fabs(static_cast<double>(v)) / 1000.0);
}

void string_convert_length_ms_2dp(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  write_text(text, "%.2fs", std::fabs(static_cast<double>(v)) / 1000.0);
}

void string_convert_length_ms_integer(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // The fraction is cut off, not rounded: 12.9 shows 12 ms.
  write_text(text, "%d ms", truncate_saturated(v));
}

void string_convert_length_ms_inc_air_inactive(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // The sign has to be tested here, because string_convert_length_ms discards it and would show a
  // length.
  if (v < 0.0f) return write_text(text, "Set in TIR");
  string_convert_length_ms(v, text);
}

void string_convert_freq(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // The unit is chosen before rounding, so 999.6 shows 1000 Hz and 1000 shows 1.0 kHz.
  if (v < 1000.0f) return write_text(text, "%.0f Hz", static_cast<double>(v));
  write_text(text, "%.1f kHz", static_cast<double>(v) / 1000.0);
}

void string_convert_freq_to_mod(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  if (v < 20.0f) return write_text(text, "Mod Off");
  string_convert_freq(v, text);
}

void string_convert_freq_mod(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // Only exactly 20 reads as off here, whereas string_convert_freq_to_mod treats everything below
  // 20 that way.
  if (v == 20.0f) return write_text(text, "Mod Off");
  if (v < 1000.0f) return write_text(text, "±%.0f Hz", static_cast<double>(v));
  write_text(text, "±%.1f kHz", static_cast<double>(v) / 1000.0);
}

void string_convert_lfo_rate(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  write_text(text, "%.2f Hz", static_cast<double>(v));
}

void string_convert_lfo_rate_1_to_10_hz(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  double const r = lfo_rate_hz_from_unity(v);
  // Rates under 1 Hz get a third decimal: 0.25 Hz shows 0.250 Hz, and 2.5 Hz shows 2.50 Hz.
  write_text(text, r < 1.0 ? "%.3f Hz" : "%.2f Hz", r);
}

void string_convert_gain(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  write_text(text, "%.1f dB", static_cast<double>(v));
}

void string_show_db_gain(float v, char* text) { string_convert_gain(v, text); }

void string_convert_gain_mod_to(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // -20 dB and anything lower counts as the off position.
  if (v > -20.0f) return string_convert_gain(v, text);
  write_text(text, "Mod Off");
}

void string_convert_gain_mod(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  write_text(text, "±%.1f dB", static_cast<double>(v));
}

void string_convert_q(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  write_text(text, "Q = %.1f", static_cast<double>(v));
}

void string_convert_digit(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  write_text(text, "%.0f", static_cast<double>(v));
}

void string_convert_db(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // The magnitude is tested, so a tiny negative amplitude also shows -oo dB.
  if (std::fabs(static_cast<double>(v)) <= 0.001) return write_text(text, "-oo dB");
  write_text(text, "%.1f dB", static_cast<double>(amplitude_db(v)));
}

void string_convert_db_zero_is_off(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  // Only an exact zero is off; a very small amplitude still shows its level.
  if (v == 0.0f) return write_text(text, "Off");
  write_text(text, "%.1f dB", static_cast<double>(amplitude_db(v)));
}

void string_convert_db_zero_is_off_norm(float v, char* text) {
  if (std::isnan(v) || v == 0.0f) return clear_text(text);
  float const d = amplitude_db(v);
  // The plus has to be written out, while a minus comes with the number; a level of exactly zero
  // shows +0.0 dB.
  write_text(text, d >= 0.0f ? "+%.1f dB" : "%.1f dB", static_cast<double>(d));
}

void percentStringConvert_dry_wet_db(float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  if (v == 2.0f) return write_text(text, "Wet");
  if (v > 0.99 || v < 0.01) return write_text(text, v >= 0.99 ? "Wet" : "Dry");
  if (v == 0.5f) return write_text(text, "0:0dB");
  // The quieter side's level under the engine's dry/wet law; v is within 0.01..0.99 here, so d is bounded.
  mixer_pair const levels = mixer_dry_wet(v);
  // The louder side is written as 0 and the quieter side's level takes the other place: before the
  // colon when wet is louder, after it when dry is.
  bool const wet_louder = v > 0.5f;
  float const d = static_cast<float>(20.0 * std::log10(static_cast<double>(wet_louder ? levels.first : levels.second)));
  if (wet_louder) {
    // From -10 dB down the decimals are cut off to keep the text short: -12.7 shows -12:0dB.
    if (d <= -10.0f) return write_text(text, "%d:0dB", static_cast<int>(d));
    return write_text(text, "%.1f:0dB", static_cast<double>(d));
  }
  if (d <= -10.0f) return write_text(text, "0:%ddB", static_cast<int>(d));
  write_text(text, "0:%.1fdB", static_cast<double>(d));
}

namespace {

// One IR1/IR2 mix read-out: which slot's level it shows, under which law, and the text around the number.
struct mix_line {
  int slot;            // 1 or 2
  bool squared_law;    // the _alt forms
  char const* prefix;  // "1:", "2:" or "("
  char const* suffix;  // "dB" or "dB)"
};

void write_mix_line(mix_line const& line, float v, char* text) {
  if (std::isnan(v)) return clear_text(text);
  if (v > 0.99 || v < 0.01) {
    bool const at_ir2_end = v >= 0.99;
    // Slot 1 is silent at the upper end and slot 2 at the lower. For v = 1, slot 1 gives true ==
    // true and shows -oo, while slot 2 gives false == true and shows 0.
    bool const silent = (line.slot == 1) == at_ir2_end;
    return write_text(text, "%s%s%s", line.prefix, silent ? "-oo" : "0", line.suffix);
  }
  // The mixer's law, in double precision with this truncated pi: the texts are fixed to this computation, which
  // the engine's single-precision gains would change at some hundreds of rounding boundaries.
  double const angle = 3.14159265 * static_cast<double>(v) / 2.0;
  double g = line.slot == 1 ? std::cos(angle) : std::sin(angle);
  // Squaring the gain doubles its decibels: at v = 0.5 both slots have a gain of about 0.707,
  // which shows -3.0, and the squared law shows -6.0.
  if (line.squared_law) g *= g;
  float const d = static_cast<float>(20.0 * std::log10(std::max(g, 0.00001)));
  // From -10 dB down the number is rounded to a whole one, unlike the dry/wet text, which
  // truncates: -12.7 shows -13 here.
  write_text(text, d <= -10.0f ? "%s%.0f%s" : "%s%.1f%s", line.prefix, static_cast<double>(d), line.suffix);
}

// The constants differ only in slot, law and surrounding text; swapping a slot or law flag would
// show a plausible but wrong level.
constexpr mix_line line1{1, false, "1:", "dB"}, line2{2, false, "2:", "dB"};
constexpr mix_line line1_alt{1, true, "1:", "dB"}, line2_alt{2, true, "2:", "dB"};
constexpr mix_line mod_line1{1, false, "(", "dB)"}, mod_line2{2, false, "(", "dB)"};
constexpr mix_line mod_line1_alt{1, true, "(", "dB)"}, mod_line2_alt{2, true, "(", "dB)"};

}  // namespace

void percentStringConvert_ir1_ir2_line1(float v, char* text) { write_mix_line(line1, v, text); }
void percentStringConvert_ir1_ir2_line2(float v, char* text) { write_mix_line(line2, v, text); }
void percentStringConvert_ir1_ir2_line1_alt(float v, char* text) { write_mix_line(line1_alt, v, text); }
void percentStringConvert_ir1_ir2_line2_alt(float v, char* text) { write_mix_line(line2_alt, v, text); }
void percentStringConvert_ir1_ir2_mod_line1(float v, char* text) { write_mix_line(mod_line1, v, text); }
void percentStringConvert_ir1_ir2_mod_line2(float v, char* text) { write_mix_line(mod_line2, v, text); }
void percentStringConvert_ir1_ir2_mod_line1_alt(float v, char* text) { write_mix_line(mod_line1_alt, v, text); }
void percentStringConvert_ir1_ir2_mod_line2_alt(float v, char* text) { write_mix_line(mod_line2_alt, v, text); }
