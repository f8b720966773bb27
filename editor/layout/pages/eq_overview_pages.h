// The "1-5" overview pages of the post, IR1 and IR2 EQ: one row per band of copies (on button, gain,
// frequency and Q sliders, type menu) with value boxes and a note menu; the IR pages add the slot's
// additive-noise knob. Band b's controls lie 16·b pixels below band 0's.
#pragma once

#include <array>
#include <stdexcept>
#include <string>

#include "editor/layout/control_row.h"
#include "editor/layout/pages/eq_band_pages.h"

namespace halvane_layout {

// Which equaliser: 0 post, 1 IR1, 2 IR2.
struct eq_overview {
  int16_t copies;          // band on copies; gain + 5, frequency + 10, Q + 15, type + 20
  int16_t first_band;      // parameter of band 0's on/off
  int16_t band_step;       // parameters per band
  int16_t gain, frequency, q, type;  // offsets of those parameters from the band's on/off
  int16_t boxes;           // gain boxes; frequency + 5, Q + 10
  int16_t note_menus;
  int16_t octave_menus;    // band b, octave o: + 9b + o
  int16_t noise;           // additive-noise parameter, tag::none on the post page
  int16_t noise_box;
};

inline constexpr std::array<eq_overview, 3> eq_overviews = {{
    {432, 215, 9, 5, 2, 8, 1, 606, 1042, 1057, tag::none, tag::none},
    {457, 80, 5, 3, 2, 4, 1, 621, 1047, 1102, 343, 636},
    {482, 106, 5, 3, 2, 4, 1, 637, 1052, 1147, 344, 652},
}};

inline constexpr int octaves = 9;
inline constexpr std::array<char const*, 12> note_names = {"A", "A#", "B", "C", "C#", "D",
                                                           "D#", "E", "F", "F#", "G", "G#"};

inline constexpr std::array<char const*, 3> low_band_types = {"Peak     ", "L. Cut     ", "L. Shelf     "};
inline constexpr std::array<char const*, 1> middle_band_types = {"Peak     "};
inline constexpr std::array<char const*, 3> high_band_types = {"Peak     ", "H. Cut     ", "H. Shelf     "};

constexpr text_list band_type_entries(int band) {
  if (band < 2) return low_band_types;
  if (band == 2) return middle_band_types;
  return high_band_types;
}

// Tag of the octave sub-menu o of band b's note menu.
constexpr int octave_menu_tag(int eq, int band, int octave) {
  return eq_overviews.at(static_cast<size_t>(eq)).octave_menus + 9 * band + octave;
}

// "A%d (%.1fHz) to G#%d (%.1fHz)": the title of octave o's sub-menu entry.
std::string octave_menu_title(int octave);

// "C#%d (%.1fHz)" and so on: item k (0 = A) of octave o.
std::string note_item_text(int note, int octave);

namespace overview_detail {

constexpr int row_of(int group, int band) { return 10 * group + band; }

template <size_t N>
constexpr std::array<control_row, N> overview_rows(int eq) {
  using namespace recipe;
  using cv = converter;
  eq_overview const& o = eq_overviews.at(static_cast<size_t>(eq));
  std::array<control_row, N> rows{};
  size_t n = 0;
  auto parameter = [&o](int band, int offset) { return o.first_band + o.band_step * band + offset; };
  auto copy_slider = [&](int group, char const* role, int band, int copy, int shows, int left, int background,
                         float default_value) {
    control_row c = slider(row_of(group, band), role, copy, background, 193, left, 28 + 16 * band, default_value);
    c.shows = shows;
    return c;
  };
  auto box = [&](int group, char const* role, int band, int tag, rect_rule r, value_source source, int shows,
                 converter convert) {
    return value_box(row_of(group, band), role, tag, r, source, shows, convert);
  };

  for (int b = 0; b < eq_bands; ++b) {
    control_row on = button_at(row_of(1, b), "band_on", o.copies + b, 172, 45, 24 + 16 * b, 0.0f);
    on.shows = parameter(b, 0);
    rows[n++] = on;
  }
  for (int b = 0; b < eq_bands; ++b)
    rows[n++] = copy_slider(2, "gain", b, o.copies + 5 + b, parameter(b, o.gain), 65, 194, 0.5f);
  for (int b = 0; b < eq_bands; ++b)
    rows[n++] = box(3, "gain_box", b, o.boxes + b, {153, 24 + 16 * b, 157 + K, 40 + 16 * b}, value_source::biquad_gain,
                    parameter(b, o.gain), cv::string_convert_gain);
  for (int b = 0; b < eq_bands; ++b)
    rows[n++] = copy_slider(4, "frequency", b, o.copies + 10 + b, parameter(b, o.frequency), 203, 194,
                            band_frequency_defaults[static_cast<size_t>(b)]);
  for (int b = 0; b < eq_bands; ++b)
    rows[n++] = box(5, "frequency_box", b, o.boxes + 5 + b, {289, 24 + 16 * b, 296 + K, 40 + 16 * b},
                    value_source::biquad_freq, parameter(b, o.frequency), cv::string_convert_freq);
  for (int b = 0; b < eq_bands; ++b)
    rows[n++] = copy_slider(6, "q", b, o.copies + 15 + b, parameter(b, o.q), 348, 195, 0.5f);
  for (int b = 0; b < eq_bands; ++b)
    rows[n++] = box(7, "q_box", b, o.boxes + 10 + b, {390, 24 + 16 * b, 396 + K, 40 + 16 * b}, value_source::biquad_q,
                    parameter(b, o.q), cv::string_convert_q);
  for (int b = 0; b < eq_bands; ++b) {
    // Entries are the nine octave sub-menus (octave_menu_tag, octave_menu_title, note_item_text).
    control_row menu = page_menu(row_of(8, b), o.note_menus + b, 203, {});
    menu.role = "note_menu";
    menu.rect = bitmap_at(336, 26 + 16 * b, 203);
    menu.back = paint::white;
    menu.frame_colour = paint::white;
    rows[n++] = menu;
  }
  for (int b = 0; b < eq_bands; ++b) {
    control_row type = scaled(value_menu(row_of(9, b), "type", o.copies + 20 + b, 196, bitmap_at(436, 26 + 16 * b, 196),
                                         align::right, band_type_entries(b), value_source::parameter),
                              2.0f);
    type.shows = parameter(b, o.type);
    rows[n++] = type;
  }
  if (o.noise != tag::none) {
    rows[n++] = large_knob(row_of(10, 0), "additive_noise", o.noise, 138, 505, 42, 0.0f);
    rows[n++] = scaled(box(11, "additive_noise_box", 0, o.noise_box, {501, 88, 545, 106}, value_source::parameter,
                           o.noise, cv::string_convert_db_zero_is_off),
                       2.0f);
  }
  if (n != N) throw std::logic_error("overview size");
  return rows;
}

}  // namespace overview_detail

constexpr std::array<control_row, 45> post_eq_overview_rows() { return overview_detail::overview_rows<45>(0); }

// Slot 0 or 1.
constexpr std::array<control_row, 47> ir_eq_overview_rows(int slot) {
  return overview_detail::overview_rows<47>(1 + slot);
}

}  // namespace halvane_layout
