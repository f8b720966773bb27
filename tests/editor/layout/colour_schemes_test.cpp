/*
 * Checks the colour words of schemes 0 to 8 against lists written out here, then the ways those
 * words are read. Schemes 0 and 2 are listed in full; the others are rebuilt by copying one of
 * these two and overwriting the listed words. Lists become arrays through as_word and words_of, so
 * the comparisons cover whole arrays and catch a word that changed without being listed. The last
 * tests go through the colour, integer, bitmap id and name lookups instead.
 */
#include "editor/layout/colour_schemes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace halvane_layout {
namespace {

struct expected_word {
  int word;
  std::array<int, 4> rgba;  // an integer word has its value in [0] and -1 in [1]
};

// Turns a listed value into the stored word. A negative second element marks an integer, which
// cannot clash with a colour because the colour channels listed here are 0 or more: {95, -1} gives
// 95, while {0, 0, 0, 255} goes to colour_word.
uint32_t as_word(std::array<int, 4> const& v) {
  if (v[1] < 0) return static_cast<uint32_t>(v[0]);
  return colour_word(v[0], v[1], v[2], v[3]);
}

// Schemes 0 and 2 word by word.
std::vector<expected_word> const deep_blue = {
    {0, {206, 227, 253, 255}}, {1, {206, 227, 253, 255}}, {2, {206, 227, 253, 255}}, {3, {206, 227, 253, 255}},
    {4, {100, 146, 200, 255}}, {5, {0, 0, 0, 255}},       {6, {206, 227, 253, 255}}, {7, {72, 107, 149, 255}},
    {8, {21, 116, 231, 240}},  {9, {180, 180, 180, 220}}, {10, {95, -1}},            {11, {100, -1}},
    {12, {50, -1}},            {13, {21, 116, 231, 240}}, {14, {100, 100, 100, 100}}, {15, {21, 116, 231, 240}},
    {16, {100, 100, 100, 100}}, {17, {100, -1}},          {18, {0, -1}},             {19, {0, -1}},
    {20, {88, 152, 231, 240}}, {21, {21, 116, 231, 240}}, {22, {180, 180, 180, 220}}, {23, {180, 180, 180, 220}},
    {24, {206, 227, 253, 255}}, {25, {0, 0, 0, 255}},     {26, {0, 0, 0, 255}}};

// Also the base for schemes 3, 6 and 8, so an edit here changes what the derived test expects of
// them too.
std::vector<expected_word> const elegant_green = {
    {0, {0, 0, 0, 255}},        {1, {0, 0, 0, 255}},       {2, {193, 190, 195, 255}}, {3, {0, 0, 0, 255}},
    {4, {172, 169, 174, 255}},  {5, {244, 243, 244, 255}}, {6, {30, 30, 30, 255}},    {7, {130, 130, 130, 255}},
    {8, {145, 186, 67, 240}},   {9, {180, 180, 180, 220}}, {10, {175, -1}},           {11, {185, -1}},
    {12, {80, -1}},             {13, {145, 186, 67, 240}}, {14, {180, 180, 180, 220}}, {15, {145, 186, 67, 240}},
    {16, {180, 180, 180, 220}}, {17, {170, -1}},           {18, {0, -1}},             {19, {0, -1}},
    {20, {195, 236, 117, 255}}, {21, {145, 186, 67, 240}}, {22, {60, 60, 60, 220}},    {23, {220, 220, 220, 220}},
    {24, {0, 0, 0, 255}},       {25, {255, 255, 255, 255}}, {26, {255, 255, 255, 255}}};

// The other schemes: their source and the words in which they differ from it (15 and 16 follow 13, 14).
struct derived_scheme {
  // Index into scheme_colours.
  int scheme;
  // Must be 0 or 2, the schemes whose words are written out in full.
  int source;
  // Empty means the scheme must equal its source in every word.
  std::vector<expected_word> differences;
};

// Words that are not listed keep the source's value. Scheme 4 lists word 10 as 70 in place of 95
// but leaves out word 11, which must therefore still be 100.
std::vector<derived_scheme> const derived_schemes = {
    {1, 0, {}},
    {3, 2, {}},
    {4, 0, {{4, {168, 128, 198, 255}}, {7, {156, 114, 184, 80}}, {8, {156, 114, 184, 80}}, {10, {70, -1}},
            {12, {30, -1}}, {13, {156, 114, 184, 240}}, {15, {156, 114, 184, 240}}, {17, {50, -1}},
            {20, {156, 114, 184, 240}}, {21, {156, 114, 184, 80}}}},
    {5, 0, {{7, {255, 116, 84, 80}}, {8, {255, 116, 84, 80}}, {10, {105, -1}}, {12, {45, -1}},
            {13, {255, 116, 84, 240}}, {15, {255, 116, 84, 240}}, {17, {70, -1}}, {20, {255, 116, 84, 240}},
            {21, {255, 116, 84, 80}}}},
    {6, 2, {{8, {220, 125, 78, 80}}, {10, {160, -1}}, {12, {100, -1}}, {13, {220, 125, 78, 240}},
            {15, {220, 125, 78, 240}}, {17, {120, -1}}, {20, {220, 125, 78, 240}}, {21, {220, 125, 78, 80}}}},
    {7, 0, {{7, {201, 76, 78, 80}}, {8, {255, 85, 87, 80}}, {10, {95, -1}}, {12, {45, -1}},
            {13, {255, 85, 87, 240}}, {15, {255, 85, 87, 240}}, {17, {60, -1}}, {20, {255, 85, 87, 240}},
            {21, {255, 85, 87, 80}}}},
    {8, 2, {{8, {220, 78, 78, 80}}, {10, {160, -1}}, {12, {100, -1}}, {13, {220, 78, 78, 240}},
            {15, {220, 78, 78, 240}}, {17, {120, -1}}, {20, {220, 78, 78, 240}}, {21, {220, 78, 78, 80}}}},
};

// Places each entry by its word number, so the order of a list does not matter and a repeated word
// takes the last value. Words without an entry stay 0.
std::array<uint32_t, scheme_words> words_of(std::vector<expected_word> const& list) {
  std::array<uint32_t, scheme_words> w{};
  for (expected_word const& e : list) w[static_cast<size_t>(e.word)] = as_word(e.rgba);
  return w;
}

TEST(ColourSchemes, WrittenSchemesMatchWordByWord) {
  // Counted first because a forgotten entry leaves 0 in its place, which would still match for
  // words 18 and 19, whose value is 0.
  ASSERT_EQ(deep_blue.size(), 27u);
  ASSERT_EQ(elegant_green.size(), 27u);
  EXPECT_EQ(scheme_colours[0].words, words_of(deep_blue));
  EXPECT_EQ(scheme_colours[2].words, words_of(elegant_green));
}

TEST(ColourSchemes, DerivedSchemesDifferFromTheirSourceOnlyWhereListed) {
  // Indexed by source scheme number; the middle element only fills position 1, which no row uses
  // as a source.
  auto const sources = std::array{words_of(deep_blue), words_of(deep_blue), words_of(elegant_green)};
  for (derived_scheme const& d : derived_schemes) {
    std::array<uint32_t, scheme_words> expected = sources[static_cast<size_t>(d.source)];
    for (expected_word const& e : d.differences) expected[static_cast<size_t>(e.word)] = as_word(e.rgba);
    // Word 16 repeats word 14 without an entry of its own, whereas word 15 is listed beside 13. No
    // list changes word 14 at present, so this takes effect once one does.
    expected[16] = expected[14];
    EXPECT_EQ(scheme_colours[static_cast<size_t>(d.scheme)].words, expected) << "scheme " << d.scheme;
  }
}

// Scheme 4 shows both cases: 168, 128, 198 is its own listed value, while the text colour comes
// unchanged from scheme 0.
TEST(ColourSchemes, WordsReadAsColoursAndIntegers) {
  SchemeColours const& purple = colours_of_scheme(4);
  EXPECT_EQ(purple.colour(subtab_title_other), (rgba{168, 128, 198, 255}));
  EXPECT_EQ(purple.colour(text_colour), (rgba{206, 227, 253, 255}));
  EXPECT_EQ(purple.integer(10), 70);
  EXPECT_EQ(colours_of_scheme(2).colour(value_box_back), (rgba{244, 243, 244, 255}));
  for (SchemeColours const& s : scheme_colours) {
    EXPECT_EQ(s.integer(18), 0);
    EXPECT_EQ(s.integer(19), 0);
  }
  // 9 is the first number past the last scheme and -1 lies below the first; both must throw rather
  // than index the table.
  EXPECT_THROW(colours_of_scheme(9), std::out_of_range);
  EXPECT_THROW(colours_of_scheme(-1), std::out_of_range);
}

TEST(ColourSchemes, BitmapIdsAreSchemeTimes200PlusOffset) {
  // Scheme 0 leaves the offset as it is; 2 * 200 + 138 gives 538 and 8 * 200 + 213 gives 1813.
  EXPECT_EQ(scheme_bitmap_id(0, 136), 136);
  EXPECT_EQ(scheme_bitmap_id(2, 138), 538);
  EXPECT_EQ(scheme_bitmap_id(8, 213), 1813);
  EXPECT_STREQ(scheme_names[6], "Light Orange");
}

}  // namespace
}  // namespace halvane_layout
