// The nine colour schemes of the editor and the numbering of the scheme bitmaps.
//
// A scheme is 27 32-bit words. A colour word holds red, green, blue and alpha, red in the low byte (the
// byte order of a kit colour in memory on the little-endian machines the plug-in runs on); words 10, 11,
// 12 and 17 are small integers the display uses as alpha values, and words 18 and 19 are 0. Words 0 to 5
// colour the pages' texts, tab titles and value boxes, words 6 to 26 the IR and EQ display.
//
// Schemes 0 and 2 are written out; 1 and 3 are copies of them that differ only in their bitmaps; 4, 5 and
// 7 start from 0 and 6 and 8 from 2, each overwriting the words in which it differs; in every scheme word
// 15 repeats word 13 and word 16 word 14.
//
// Every title and label must stand out from what lies behind it by at least 4.5 to 1 (relative luminance) as
// drawn, and thin anti-aliased strokes at these sizes never show their full colour: the other sub-tab titles
// (word 4) are therefore a lighter blue, purple or grey than a dim title would be, Deep Purple's are opaque, since a
// translucent purple cannot reach that on any face, and the light schemes grey the display's unavailable channel
// names (word 22) in a dark grey, not a pale one.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace halvane_layout {

inline constexpr int scheme_count = 9;
inline constexpr int scheme_words = 27;
inline constexpr int scheme_bitmap_stride = 200;  // bitmap id = scheme * 200 + offset

struct rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(rgba const&) const = default;
};

constexpr uint32_t colour_word(int r, int g, int b, int a) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(a) << 24;
}

constexpr rgba colour_of(uint32_t word) {
  return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
          static_cast<uint8_t>(word >> 24)};
}

// Words the page builders read.
enum scheme_word : int {
  text_colour = 0,              // labels, value boxes and value menus
  tab_title_selected = 1,       // top and lower tab views
  tab_title_other = 2,
  subtab_title_selected = 3,    // every sub-tab view
  subtab_title_other = 4,
  value_box_back = 5,           // also the frame colour on the delay sub-pages and the browsers
};

struct SchemeColours {
  std::array<uint32_t, scheme_words> words{};

  constexpr rgba colour(int word) const { return colour_of(words.at(static_cast<size_t>(word))); }
  constexpr int integer(int word) const { return static_cast<int>(words.at(static_cast<size_t>(word))); }
  constexpr bool operator==(SchemeColours const&) const = default;
};
static_assert(sizeof(SchemeColours) == scheme_words * 4, "a scheme is 27 32-bit words");

inline constexpr std::array<char const*, scheme_count> scheme_names = {
    "Deep Blue", "Neon Blue", "Elegant Green", "Classic Green", "Deep Purple",
    "Dark Orange", "Light Orange", "Dark Red", "Light Red"};

namespace scheme_detail {

constexpr uint32_t c(int r, int g, int b, int a) { return colour_word(r, g, b, a); }

inline constexpr SchemeColours deep_blue = {{
    c(206, 227, 253, 255), c(206, 227, 253, 255), c(206, 227, 253, 255), c(206, 227, 253, 255),
    c(100, 146, 200, 255), c(0, 0, 0, 255),       c(206, 227, 253, 255), c(72, 107, 149, 255),
    c(21, 116, 231, 240),  c(180, 180, 180, 220), 95, 100, 50,
    c(21, 116, 231, 240),  c(100, 100, 100, 100), 0, 0, 100, 0, 0,
    c(88, 152, 231, 240),  c(21, 116, 231, 240),  c(180, 180, 180, 220), c(180, 180, 180, 220),
    c(206, 227, 253, 255), c(0, 0, 0, 255),       c(0, 0, 0, 255)}};

inline constexpr SchemeColours elegant_green = {{
    c(0, 0, 0, 255),       c(0, 0, 0, 255),       c(193, 190, 195, 255), c(0, 0, 0, 255),
    c(172, 169, 174, 255), c(244, 243, 244, 255), c(30, 30, 30, 255),    c(130, 130, 130, 255),
    c(145, 186, 67, 240),  c(180, 180, 180, 220), 175, 185, 80,
    c(145, 186, 67, 240),  c(180, 180, 180, 220), 0, 0, 170, 0, 0,
    c(195, 236, 117, 255), c(145, 186, 67, 240),  c(60, 60, 60, 220),    c(220, 220, 220, 220),
    c(0, 0, 0, 255),       c(255, 255, 255, 255), c(255, 255, 255, 255)}};

struct word_value {
  int word;
  uint32_t value;
};

// A scheme made from another by overwriting some words; 15 and 16 then follow 13 and 14.
template <size_t N>
constexpr SchemeColours derived(SchemeColours from, std::array<word_value, N> const& changes) {
  for (word_value const& wv : changes) from.words.at(static_cast<size_t>(wv.word)) = wv.value;
  from.words[15] = from.words[13];
  from.words[16] = from.words[14];
  return from;
}

// The five tinted schemes differ in the display's colour (words 7, 8, 13, 20, 21) and alpha values.
constexpr std::array<word_value, 9> tint(uint32_t line, uint32_t faint, uint32_t strong, uint32_t handle,
                                         int alpha10, int alpha11, int alpha12, int alpha17) {
  return {{{7, line}, {8, faint}, {13, strong}, {20, handle}, {21, faint},
           {10, static_cast<uint32_t>(alpha10)}, {11, static_cast<uint32_t>(alpha11)},
           {12, static_cast<uint32_t>(alpha12)}, {17, static_cast<uint32_t>(alpha17)}}};
}

constexpr std::array<SchemeColours, scheme_count> make_schemes() {
  constexpr uint32_t green_line = elegant_green.words[7];
  std::array<SchemeColours, scheme_count> s{};
  s[0] = derived(deep_blue, std::array<word_value, 0>{});
  s[2] = derived(elegant_green, std::array<word_value, 0>{});
  s[1] = s[0];
  s[3] = s[2];
  auto purple = tint(c(156, 114, 184, 80), c(156, 114, 184, 80), c(156, 114, 184, 240), c(156, 114, 184, 240),
                     70, 100, 30, 50);
  std::array<word_value, 10> purple_tabs{};
  for (size_t i = 0; i < purple.size(); ++i) purple_tabs[i] = purple[i];
  purple_tabs[9] = {4, c(168, 128, 198, 255)};
  s[4] = derived(s[0], purple_tabs);
  s[5] = derived(s[0], tint(c(255, 116, 84, 80), c(255, 116, 84, 80), c(255, 116, 84, 240), c(255, 116, 84, 240),
                            105, 100, 45, 70));
  s[6] = derived(s[2], tint(green_line, c(220, 125, 78, 80), c(220, 125, 78, 240), c(220, 125, 78, 240),
                            160, 185, 100, 120));
  s[7] = derived(s[0], tint(c(201, 76, 78, 80), c(255, 85, 87, 80), c(255, 85, 87, 240), c(255, 85, 87, 240),
                            95, 100, 45, 60));
  s[8] = derived(s[2], tint(green_line, c(220, 78, 78, 80), c(220, 78, 78, 240), c(220, 78, 78, 240),
                            160, 185, 100, 120));
  return s;
}

}  // namespace scheme_detail

// The nine records in scheme order.
inline constexpr std::array<SchemeColours, scheme_count> scheme_colours = scheme_detail::make_schemes();

// Scheme index 0 to 8; anything else throws std::out_of_range.
constexpr SchemeColours const& colours_of_scheme(int scheme) {
  if (scheme < 0 || scheme >= scheme_count) throw std::out_of_range("colour scheme index");
  return scheme_colours[static_cast<size_t>(scheme)];
}

// Resource number of a scheme bitmap: scheme * 200 + offset.
constexpr int scheme_bitmap_id(int scheme, int offset) { return scheme * scheme_bitmap_stride + offset; }

}  // namespace halvane_layout
