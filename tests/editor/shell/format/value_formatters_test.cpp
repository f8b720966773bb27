// The formatters' texts on both sides of every rounding and unit boundary, and their handling of values no
// control should send (NaN, infinities, huge values).
#include "editor/shell/format/value_formatters.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

// Comparisons with <, > and == are false for NaN, so it can slip past a formatter's range checks
// into whichever branch comes last. The rows expect an empty text for it.
constexpr float nan_v = std::numeric_limits<float>::quiet_NaN();
// Infinity separates formatters that clamp from those that print. Whole-number read-outs such as
// the percent and balance stop at 2147483647, while decimal ones such as the gain show the word
// inf.
constexpr float inf_v = std::numeric_limits<float>::infinity();

// Calls f as the kit's value display does: a 256-byte buffer whose first byte is 0. The buffer is a heap block
// of exactly that size, so a write past it is caught by the address sanitizer.
std::string show(value_string_convert f, float v) {
  auto buffer = std::make_unique<char[]>(value_text_capacity);
  // make_unique has already zeroed the block, which would make any text look terminated. After
  // this fill the first byte is the only zero, so a terminator found further along must have been
  // written by the formatter.
  std::memset(buffer.get(), 'x', value_text_capacity);
  buffer[0] = '\0';
  f(v, buffer.get());
  // A formatter that writes nothing passes here on the zero in the first byte and yields an empty
  // string. A row expecting an empty text therefore accepts both an untouched buffer and one set
  // to empty.
  EXPECT_NE(std::memchr(buffer.get(), '\0', value_text_capacity), nullptr);
  return std::string(buffer.get());
}

// One expectation: the text that formatter f must give for v. The name is carried along because a
// function pointer prints as an address, which would not tell which formatter failed.
struct row {
  value_string_convert f;
  char const* name;
  float v;
  char const* text;
};
// Builds a row and takes its name from the spelling of the first argument, so the formatter has to
// be passed by its plain name for the failure message to be readable.
#define ROW(f, v, text) row{f, #f, v, text}

// show returns a std::string, so the comparison is by content and not by pointer. The expectation
// is not fatal: one run reports all failing rows of a table.
void check(std::initializer_list<row> rows) {
  for (row const& r : rows) EXPECT_EQ(show(r.f, r.v), r.text) << r.name << "(" << r.v << ")";
}

// Controls on a 0 to 1 scale. The plain percent rounds to nearest (0.499 gives 0, 0.501 gives 1),
// but the width is cut toward zero: 0.006 is (0.006 - 0.5) * 200 = -98.8 and reads -98%, and
// 0.4951 is -0.98 and so reads Off. Near the ends the words win over the number: 0.004 would be
// -99% but reads Mono.
TEST(ValueFormatters, NormalisedControls) {
  // Balance rounds the percentage first and then measures from 50: 0.494 becomes 49, hence 1L,
  // while 0.495 becomes 50, hence Centre. Its modulation depth spans 50 steps, so 0.011 is 0.55
  // and shows as 1, while 0.009 is 0.45 and reads Off. The second line uses the balance texts but
  // goes blank for values outside the scale such as -2 and 1.0001, where the plain balance would
  // clamp. Degrees multiply by 360: 0.0014 is 0.504 and rounds up to 1.
  check({
      ROW(percentStringConvert, 0.5f, "50%"),
      ROW(percentStringConvert, 0.333f, "33%"),
      ROW(percentStringConvert, 0.00499f, "0%"),
      ROW(percentStringConvert, 0.00501f, "1%"),
      ROW(percentStringConvert, 1.0f, "100%"),
      ROW(percentStringConvert, inf_v, "2147483647%"),
      ROW(percentStringConvert, -inf_v, "-2147483647%"),
      ROW(percentStringConvert, 1e30f, "2147483647%"),
      ROW(percentStringConvert, nan_v, ""),

      ROW(percentStringConvertWidth, 0.0f, "Mono"),
      ROW(percentStringConvertWidth, 0.004f, "Mono"),
      ROW(percentStringConvertWidth, 0.006f, "-98%"),
      ROW(percentStringConvertWidth, 0.25f, "-50%"),
      ROW(percentStringConvertWidth, 0.494f, "-1%"),
      ROW(percentStringConvertWidth, 0.4951f, "Off"),
      ROW(percentStringConvertWidth, 0.5f, "Off"),
      ROW(percentStringConvertWidth, 0.506f, "+1%"),
      ROW(percentStringConvertWidth, 0.75f, "+50%"),
      ROW(percentStringConvertWidth, 0.994f, "+98%"),
      ROW(percentStringConvertWidth, 0.996f, "Wide"),
      ROW(percentStringConvertWidth, 1.0f, "Wide"),
      ROW(percentStringConvertWidth, FLT_MAX, "Wide"),
      ROW(percentStringConvertWidth, -FLT_MAX, "Mono"),
      ROW(percentStringConvertWidth, inf_v, "Wide"),
      ROW(percentStringConvertWidth, nan_v, ""),

      ROW(string_convert_diffuse, 0.005f, "Slow"),
      ROW(string_convert_diffuse, 0.011f, "0.1"),
      ROW(string_convert_diffuse, 0.5f, "5.0"),
      ROW(string_convert_diffuse, 0.989f, "9.9"),
      ROW(string_convert_diffuse, 0.995f, "Fast"),
      ROW(string_convert_diffuse, inf_v, "Fast"),
      ROW(string_convert_diffuse, -inf_v, "Slow"),
      ROW(string_convert_diffuse, nan_v, ""),

      ROW(string_convert_unity_degrees, 0.5f, "180°"),
      ROW(string_convert_unity_degrees, 0.00138f, "0°"),
      ROW(string_convert_unity_degrees, 0.0014f, "1°"),
      ROW(string_convert_unity_degrees, 1.0f, "360°"),
      ROW(string_convert_unity_degrees, nan_v, ""),

      ROW(string_convert_balance, 0.0f, "50L"),
      ROW(string_convert_balance, 0.25f, "25L"),
      ROW(string_convert_balance, 0.494f, "1L"),
      ROW(string_convert_balance, 0.495f, "Centre"),
      ROW(string_convert_balance, 0.5f, "Centre"),
      ROW(string_convert_balance, 0.504f, "Centre"),
      ROW(string_convert_balance, 0.505f, "1R"),  // 50.5 in single precision
      ROW(string_convert_balance, 1.0f, "50R"),
      ROW(string_convert_balance, inf_v, "2147483647R"),
      ROW(string_convert_balance, -inf_v, "2147483647L"),
      ROW(string_convert_balance, nan_v, ""),

      ROW(string_convert_balance_mod_line1, 0.0f, "Off"),
      ROW(string_convert_balance_mod_line1, 0.009f, "Off"),
      ROW(string_convert_balance_mod_line1, 0.011f, "±1 L/R"),
      ROW(string_convert_balance_mod_line1, 1.0f, "±50 L/R"),
      ROW(string_convert_balance_mod_line1, FLT_MAX, "±2147483647 L/R"),
      ROW(string_convert_balance_mod_line1, nan_v, ""),

      ROW(string_convert_balance_mod_line2, -2.0f, ""),
      ROW(string_convert_balance_mod_line2, 1.0001f, ""),
      ROW(string_convert_balance_mod_line2, 0.75f, "25R"),
      ROW(string_convert_balance_mod_line2, 0.5f, "Centre"),
      ROW(string_convert_balance_mod_line2, inf_v, ""),
      ROW(string_convert_balance_mod_line2, nan_v, ""),
  });
}

// Inputs are milliseconds. The forms in seconds drop the sign, so -250 reads 0.250s, and round
// their last digit: 0.6 ms becomes 0.001s. The whole-millisecond form differs on both points,
// keeping the sign and cutting toward zero, so 1500.9 gives 1500 and -3.7 gives -3.
TEST(ValueFormatters, Lengths) {
  // In the variant with the fixed text, a negative length is a marker and not a length, so -1 and
  // minus infinity both select the words. Negative zero is not less than zero and still formats as
  // 0.000s, which a test of the sign bit would get wrong.
  check({
      ROW(string_convert_length_ms, 1500.0f, "1.500s"),
      ROW(string_convert_length_ms, -250.0f, "0.250s"),
      ROW(string_convert_length_ms, 0.4f, "0.000s"),
      ROW(string_convert_length_ms, 0.6f, "0.001s"),
      ROW(string_convert_length_ms, inf_v, "infs"),
      ROW(string_convert_length_ms, nan_v, ""),

      ROW(string_convert_length_ms_2dp, 1234.0f, "1.23s"),
      ROW(string_convert_length_ms_2dp, 1236.0f, "1.24s"),
      ROW(string_convert_length_ms_2dp, -1236.0f, "1.24s"),

      ROW(string_convert_length_ms_integer, 1500.9f, "1500 ms"),
      ROW(string_convert_length_ms_integer, -3.7f, "-3 ms"),
      ROW(string_convert_length_ms_integer, 1e30f, "2147483647 ms"),
      ROW(string_convert_length_ms_integer, -inf_v, "-2147483647 ms"),
      ROW(string_convert_length_ms_integer, nan_v, ""),

      ROW(string_convert_length_ms_inc_air_inactive, -1.0f, "Set in TIR"),
      ROW(string_convert_length_ms_inc_air_inactive, -inf_v, "Set in TIR"),
      ROW(string_convert_length_ms_inc_air_inactive, -0.0f, "0.000s"),
      ROW(string_convert_length_ms_inc_air_inactive, 1500.0f, "1.500s"),
      ROW(string_convert_length_ms_inc_air_inactive, nan_v, ""),
  });
}

// The unit is chosen from the unrounded value: 999.6 is below 1000, so it stays in Hz and then
// rounds to 1000 Hz, while 1000 itself becomes 1.0 kHz. The two modulation forms switch off
// differently: one for anything below 20, the other at 20 itself, with 19 and 21 both shown as
// numbers.
TEST(ValueFormatters, FrequenciesAndRates) {
  // 0.125 is exact in binary, so two decimals make a true tie, which goes to the even digit and
  // gives 0.12. The last group follows 10^(2v - 1): 0 gives 0.1, 0.25 gives 10^-0.5 = 0.316 and 1
  // gives 10. It shows three decimals below the middle of the range and two from there on, so 0.49
  // reads 0.955 and 0.5 reads 1.00.
  check({
      ROW(string_convert_freq, 999.0f, "999 Hz"),
      ROW(string_convert_freq, 999.4f, "999 Hz"),
      ROW(string_convert_freq, 999.6f, "1000 Hz"),
      ROW(string_convert_freq, 1000.0f, "1.0 kHz"),
      ROW(string_convert_freq, 1049.0f, "1.0 kHz"),
      ROW(string_convert_freq, 1051.0f, "1.1 kHz"),
      ROW(string_convert_freq, -inf_v, "-inf Hz"),
      ROW(string_convert_freq, inf_v, "inf kHz"),
      ROW(string_convert_freq, nan_v, ""),

      ROW(string_convert_freq_to_mod, 19.9f, "Mod Off"),
      ROW(string_convert_freq_to_mod, 20.0f, "20 Hz"),
      ROW(string_convert_freq_to_mod, 1500.0f, "1.5 kHz"),
      ROW(string_convert_freq_to_mod, -inf_v, "Mod Off"),

      ROW(string_convert_freq_mod, 19.0f, "±19 Hz"),
      ROW(string_convert_freq_mod, 20.0f, "Mod Off"),
      ROW(string_convert_freq_mod, 21.0f, "±21 Hz"),
      ROW(string_convert_freq_mod, 1000.0f, "±1.0 kHz"),
      ROW(string_convert_freq_mod, nan_v, ""),

      ROW(string_convert_lfo_rate, 1.0f, "1.00 Hz"),
      ROW(string_convert_lfo_rate, 0.125f, "0.12 Hz"),

      ROW(string_convert_lfo_rate_1_to_10_hz, 0.0f, "0.100 Hz"),
      ROW(string_convert_lfo_rate_1_to_10_hz, 0.25f, "0.316 Hz"),
      ROW(string_convert_lfo_rate_1_to_10_hz, 0.49f, "0.955 Hz"),
      ROW(string_convert_lfo_rate_1_to_10_hz, 0.5f, "1.00 Hz"),
      ROW(string_convert_lfo_rate_1_to_10_hz, 1.0f, "10.00 Hz"),
      ROW(string_convert_lfo_rate_1_to_10_hz, -inf_v, "0.000 Hz"),
      ROW(string_convert_lfo_rate_1_to_10_hz, inf_v, "inf Hz"),
      ROW(string_convert_lfo_rate_1_to_10_hz, nan_v, ""),
  });
}

// Gains arrive already in dB and are only rounded to one decimal. An end gain of -20 or lower
// means no modulation, so -19.9 is still a number and -20.0 is not.
TEST(ValueFormatters, GainsQAndDigits) {
  // The FLT_MAX rows pin the longest outputs: 39 digits before the point, with nothing clamped.
  // Together with the decimal and the unit that makes 44 characters, which the buffer must be able
  // to hold.
  check({
      ROW(string_convert_gain, -3.44f, "-3.4 dB"),
      ROW(string_convert_gain, -3.46f, "-3.5 dB"),
      ROW(string_convert_gain, nan_v, ""),
      ROW(string_show_db_gain, -3.46f, "-3.5 dB"),
      ROW(string_show_db_gain, FLT_MAX, "340282346638528859811704183484516925440.0 dB"),

      ROW(string_convert_gain_mod_to, -19.9f, "-19.9 dB"),
      ROW(string_convert_gain_mod_to, -20.0f, "Mod Off"),
      ROW(string_convert_gain_mod_to, -inf_v, "Mod Off"),
      ROW(string_convert_gain_mod_to, inf_v, "inf dB"),

      ROW(string_convert_gain_mod, 3.0f, "±3.0 dB"),
      ROW(string_convert_q, 0.7071f, "Q = 0.7"),
      ROW(string_convert_q, nan_v, ""),
      ROW(string_convert_digit, 12.4f, "12"),
      ROW(string_convert_digit, 12.6f, "13"),
      ROW(string_convert_digit, -FLT_MAX, "-340282346638528859811704183484516925440"),
  });
}

// Linear amplitudes shown as 20 * log10 of the magnitude, so 0.5 and -0.5 both read -6.0 dB and
// minus infinity reads inf dB. Magnitudes below 0.001 (-60 dB) get the -oo text.
TEST(ValueFormatters, AmplitudesInDecibels) {
  // The other two variants treat zero apart, one with a word and one with an empty text. Negative
  // zero equals zero and must give the word too. The last variant puts a plus sign on anything not
  // negative, unity included, hence +0.0 dB.
  check({
      ROW(string_convert_db, 0.0009f, "-oo dB"),
      ROW(string_convert_db, -0.0005f, "-oo dB"),
      ROW(string_convert_db, 0.00099999f, "-oo dB"),
      ROW(string_convert_db, 0.001f, "-60.0 dB"),  // the float nearest 0.001 lies just above it
      ROW(string_convert_db, 0.0011f, "-59.2 dB"),
      ROW(string_convert_db, 0.002f, "-54.0 dB"),
      ROW(string_convert_db, 0.5f, "-6.0 dB"),
      ROW(string_convert_db, -0.5f, "-6.0 dB"),
      ROW(string_convert_db, -inf_v, "inf dB"),
      ROW(string_convert_db, nan_v, ""),

      ROW(string_convert_db_zero_is_off, 0.0f, "Off"),
      ROW(string_convert_db_zero_is_off, -0.0f, "Off"),
      ROW(string_convert_db_zero_is_off, 0.5f, "-6.0 dB"),
      ROW(string_convert_db_zero_is_off, 1.0f, "0.0 dB"),

      ROW(string_convert_db_zero_is_off_norm, 0.0f, ""),
      ROW(string_convert_db_zero_is_off_norm, 2.0f, "+6.0 dB"),
      ROW(string_convert_db_zero_is_off_norm, 1.0f, "+0.0 dB"),
      ROW(string_convert_db_zero_is_off_norm, 0.5f, "-6.0 dB"),
      ROW(string_convert_db_zero_is_off_norm, inf_v, "+inf dB"),
      ROW(string_convert_db_zero_is_off_norm, nan_v, ""),
  });
}

// The dry/wet text gives both levels, dry first. Up to the middle dry stays at 0 dB and wet has a
// gain of 2v, so 0.25 is 0.5 or -6.0 dB; past it wet is full and dry has 2(1 - v). From 10 dB down
// the decimal goes and the number is cut, not rounded: 0.02 gives a gain of 0.04, -27.96 dB, shown
// as -27.
TEST(ValueFormatters, MixerReadOuts) {
  check({
      ROW(percentStringConvert_dry_wet_db, 0.005f, "Dry"),
      ROW(percentStringConvert_dry_wet_db, 0.02f, "0:-27dB"),
      ROW(percentStringConvert_dry_wet_db, 0.157f, "0:-10dB"),
      ROW(percentStringConvert_dry_wet_db, 0.16f, "0:-9.9dB"),
      ROW(percentStringConvert_dry_wet_db, 0.25f, "0:-6.0dB"),
      ROW(percentStringConvert_dry_wet_db, 0.5f, "0:0dB"),
      ROW(percentStringConvert_dry_wet_db, 0.75f, "-6.0:0dB"),
      ROW(percentStringConvert_dry_wet_db, 0.843f, "-10:0dB"),
      ROW(percentStringConvert_dry_wet_db, 0.84f, "-9.9:0dB"),
      ROW(percentStringConvert_dry_wet_db, 0.98f, "-27:0dB"),
      ROW(percentStringConvert_dry_wet_db, 0.995f, "Wet"),
      ROW(percentStringConvert_dry_wet_db, 2.0f, "Wet"),
      ROW(percentStringConvert_dry_wet_db, inf_v, "Wet"),
      ROW(percentStringConvert_dry_wet_db, -inf_v, "Dry"),
      ROW(percentStringConvert_dry_wet_db, nan_v, ""),

      ROW(percentStringConvert_ir1_ir2_line1, 0.005f, "1:0dB"),
      ROW(percentStringConvert_ir1_ir2_line1, 0.5f, "1:-3.0dB"),
      ROW(percentStringConvert_ir1_ir2_line1, 0.79f, "1:-9.8dB"),
      ROW(percentStringConvert_ir1_ir2_line1, 0.8f, "1:-10dB"),
      ROW(percentStringConvert_ir1_ir2_line1, 0.9f, "1:-16dB"),
      ROW(percentStringConvert_ir1_ir2_line1, 0.995f, "1:-oodB"),
      ROW(percentStringConvert_ir1_ir2_line2, 0.005f, "2:-oodB"),
      ROW(percentStringConvert_ir1_ir2_line2, 0.5f, "2:-3.0dB"),
      ROW(percentStringConvert_ir1_ir2_line2, 0.9f, "2:-0.1dB"),
      ROW(percentStringConvert_ir1_ir2_line2, 0.0190083589f, "2:-30dB"),  // single-precision gains give -31
      ROW(percentStringConvert_ir1_ir2_line2, 0.995f, "2:0dB"),
      ROW(percentStringConvert_ir1_ir2_line1_alt, 0.5f, "1:-6.0dB"),
      ROW(percentStringConvert_ir1_ir2_line1_alt, 0.9f, "1:-32dB"),
      ROW(percentStringConvert_ir1_ir2_line2_alt, 0.9f, "2:-0.2dB"),
      ROW(percentStringConvert_ir1_ir2_line2_alt, 0.005f, "2:-oodB"),
      ROW(percentStringConvert_ir1_ir2_mod_line1, 0.5f, "(-3.0dB)"),
      ROW(percentStringConvert_ir1_ir2_mod_line1, 0.995f, "(-oodB)"),
      ROW(percentStringConvert_ir1_ir2_mod_line2, 0.9f, "(-0.1dB)"),
      ROW(percentStringConvert_ir1_ir2_mod_line2, 0.995f, "(0dB)"),
      ROW(percentStringConvert_ir1_ir2_mod_line1_alt, 0.9f, "(-32dB)"),
      ROW(percentStringConvert_ir1_ir2_mod_line1_alt, 0.005f, "(0dB)"),
      ROW(percentStringConvert_ir1_ir2_mod_line2_alt, 0.5f, "(-6.0dB)"),
      ROW(percentStringConvert_ir1_ir2_mod_line2_alt, 0.005f, "(-oodB)"),
      ROW(percentStringConvert_ir1_ir2_line1, inf_v, "1:-oodB"),
      ROW(percentStringConvert_ir1_ir2_line2, -inf_v, "2:-oodB"),
      ROW(percentStringConvert_ir1_ir2_mod_line2, nan_v, ""),
  });
}

// Every formatter, for values no control sends, writes a terminated text within its buffer and nothing past it.
TEST(ValueFormatters, StayWithinTheBuffer) {
  // The list is kept by hand. A formatter that is not entered here gets none of the checks below.
  value_string_convert const all[] = {
      percentStringConvert, percentStringConvertWidth, string_convert_diffuse, string_convert_unity_degrees,
      string_convert_balance, string_convert_balance_mod_line1, string_convert_balance_mod_line2,
      string_convert_length_ms, string_convert_length_ms_2dp, string_convert_length_ms_integer,
      string_convert_length_ms_inc_air_inactive, string_convert_freq, string_convert_freq_to_mod,
      string_convert_freq_mod, string_convert_lfo_rate, string_convert_lfo_rate_1_to_10_hz, string_convert_gain,
      string_show_db_gain, string_convert_gain_mod_to, string_convert_gain_mod, string_convert_q,
      string_convert_digit, string_convert_db, string_convert_db_zero_is_off, string_convert_db_zero_is_off_norm,
      percentStringConvert_dry_wet_db, percentStringConvert_ir1_ir2_line1, percentStringConvert_ir1_ir2_line2,
      percentStringConvert_ir1_ir2_line1_alt, percentStringConvert_ir1_ir2_line2_alt,
      percentStringConvert_ir1_ir2_mod_line1, percentStringConvert_ir1_ir2_mod_line2,
      percentStringConvert_ir1_ir2_mod_line1_alt, percentStringConvert_ir1_ir2_mod_line2_alt};
  // Changing the list without changing this number stops the build, so an entry cannot drop out
  // unnoticed. It counts entries only and does not notice one listed twice.
  static_assert(std::size(all) == 34);
  // Both signs of NaN are here because a printed NaN may carry a minus sign. 2147483648 is 2^31,
  // the first float too large for a 32-bit int; -2147483904 is the next float below -2^31, as
  // floats there lie 256 apart. Converting either to int without a clamp would be undefined. 1e-45
  // is the smallest subnormal.
  float const values[] = {nan_v, -nan_v, inf_v, -inf_v, FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, 1e-45f, -0.0f,
                          2147483648.0f, -2147483904.0f, 1e10f, -1e10f};
  // 34 formatters by 14 values, 476 calls, each on a fresh block, so one call cannot hide what
  // another wrote.
  for (value_string_convert f : all)
    for (float v : values) {
      // show itself checks for the terminator, so the lines below only judge the text.
      std::string const text = show(f, v);
      EXPECT_LT(text.size(), static_cast<size_t>(value_text_capacity));
      // NaN is the one input here with a required text. For the rest only the length is checked,
      // since their exact texts belong to the tables above.
      if (std::isnan(v)) {
        EXPECT_EQ(text, "");
      }
    }
}

}  // namespace
