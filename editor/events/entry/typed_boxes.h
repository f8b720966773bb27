// The typed-entry value boxes: for every box tag, the parameter a typed value sets, the unit the user types
// in, the range and the conversion that turns the typed number into the parameter's 0..1 value.
//
// The pages list their boxes once per sub-page kind (IR1 numbers), and each kind of sub-page lists where its
// copies start (first tag, parameter shift, slot); the two are expanded at compile time into one table in tag
// order, which is the table the entry walks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace halvane_events {

// How a typed number t becomes the value v. Ignored: nothing is set. Letters are those of the conversion table.
enum class entry_kind : uint8_t {
  linear,             // A: t / M for 0 <= t <= M, else ignored
  linear_clamped,     // B: t / M clamped to 0..1
  level_db,           // C: 1 from 0 dB, 10^(t/20) above -80 dB, 0 at and below
  modulation_rate,    // D: log10(50 t) / 3 for 0.2 <= t <= 20 Hz, else ignored
  lfo_rate,           // E: 0.5 log10(10 t) for 0.1 <= t <= 10 Hz, else ignored
  ir_time,            // F: sqrt(t / s) within the IR of s seconds, 1 beyond; ignored below 0 or without an IR
  pre_delay,          // G: min(1, 2 t); ignored below 0
  resampling,         // H: (t - 50) / 100 clamped to 0..1
  width,              // J: (t + 100) / 200 clamped to 0..1
  sustain_db,         // K: 10^(t/20), 1 above 0 dB
  ir_gain_db,         // L: dual-range dB over the IR gain range
  master_gain_db,     // N: dual-range dB over the master gain range
  noise_db,           // P: 0.5 * 10^(t/20); 0 below 0.01, ignored above 1
  eq_frequency,       // Q: through a band filter; below 20 the number is in kHz
  eq_gain,            // R
  eq_q,               // S
  eq_frequency_mod,   // T: below 20 the number is in kHz
  eq_gain_mod,        // U
  balance,            // V: "20L", "5R"; anything else centres
};

// Which of its slot's IR lengths a time box is relative to.
enum class ir_length : uint8_t { none, full, edited };

// Whether the entry redraws the parameter at once or leaves it to the host's echo of the change.
enum class box_redraw : uint8_t { at_once, by_echo };

// What a box does with its text.
struct box_rule {
  entry_kind kind;
  char const* unit;                     // the unit of the typed number ("" for a plain number)
  float full_scale = 0.0f;              // M of the linear kinds: the typed value that sets 1.0
  ir_length length = ir_length::none;   // the time kind's length
};

struct typed_box {
  int tag;
  int parameter;          // editor index 0..365
  box_rule rule;
  int slot;               // 0 IR1, 1 IR2: whose lengths and gain box the box reads; -1 none
  box_redraw redraw;
};

// ---- The boxes of one kind of sub-page and where its copies stand ----

struct page_box {
  int tag;                 // of the first copy
  int parameter;           // of the first copy
  box_rule rule;
  box_redraw redraw = box_redraw::at_once;
  int slot = -1;           // the box's own slot where its copy has none
};

struct copy_place {
  int tag_shift;           // from the first copy's tags
  int parameter_shift;     // from the first copy's parameters
  int slot;                // -1 for copies that belong to no slot
};

struct box_family {
  std::span<page_box const> boxes;
  std::span<copy_place const> copies;
};

namespace rule {
inline constexpr box_rule pre_delay{entry_kind::pre_delay, "s"};
inline constexpr box_rule crop_time{entry_kind::ir_time, "s", 0.0f, ir_length::full};
inline constexpr box_rule edited_time{entry_kind::ir_time, "s", 0.0f, ir_length::edited};
inline constexpr box_rule resampling{entry_kind::resampling, "%"};
inline constexpr box_rule sustain{entry_kind::sustain_db, "dB"};
inline constexpr box_rule width{entry_kind::width, "%"};
inline constexpr box_rule ir_gain{entry_kind::ir_gain_db, "dB"};
inline constexpr box_rule master_gain{entry_kind::master_gain_db, "dB"};
inline constexpr box_rule phase{entry_kind::linear, "degrees", 360.0f};
inline constexpr box_rule lfo_rate{entry_kind::lfo_rate, "Hz"};
inline constexpr box_rule balance{entry_kind::balance, "L/R"};
inline constexpr box_rule balance_depth{entry_kind::linear, "L/R", 50.0f};
inline constexpr box_rule eq_frequency{entry_kind::eq_frequency, "Hz"};
inline constexpr box_rule eq_gain{entry_kind::eq_gain, "dB"};
inline constexpr box_rule eq_q{entry_kind::eq_q, ""};
inline constexpr box_rule eq_frequency_mod{entry_kind::eq_frequency_mod, "Hz"};
inline constexpr box_rule eq_gain_mod{entry_kind::eq_gain_mod, "dB"};
inline constexpr box_rule noise{entry_kind::noise_db, "dB"};
inline constexpr box_rule level{entry_kind::level_db, "dB"};
inline constexpr box_rule modulation_rate{entry_kind::modulation_rate, "Hz"};
inline constexpr box_rule delay_depth{entry_kind::linear_clamped, "ms", 10.0f};
inline constexpr box_rule chorus_width{entry_kind::linear, "%", 100.0f};
inline constexpr box_rule chorus_delay{entry_kind::linear_clamped, "ms", 20.0f};
inline constexpr box_rule chorus_depth{entry_kind::linear_clamped, "ms", 10.0f};
inline constexpr box_rule pitch_depth{entry_kind::linear_clamped, "ms", 3.0f};
}  // namespace rule

namespace box_pages {

using enum box_redraw;

// IR Edit pages: IR2 boxes 11 tags and 36 parameters on.
inline constexpr page_box ir_edit[] = {
    {572, 20, rule::pre_delay, by_echo},    {573, 17, rule::crop_time, by_echo},
    {574, 18, rule::crop_time, by_echo},    {575, 16, rule::resampling, by_echo},
    {576, 21, rule::edited_time, by_echo},  {577, 22, rule::edited_time, by_echo},
    {578, 23, rule::sustain, by_echo},      {579, 24, rule::edited_time, by_echo},
    {580, 25, rule::edited_time, by_echo},  {581, 9, rule::width, by_echo},
    {582, 11, rule::ir_gain, by_echo},
};
inline constexpr copy_place ir_slots[] = {{0, 0, 0}, {11, 36, 1}};

// Mixer page (599 and 600 carry no box).
inline constexpr page_box mixer[] = {
    {594, 11, rule::ir_gain, by_echo, 0},  {595, 47, rule::ir_gain, by_echo, 1},
    {596, 0, rule::master_gain, by_echo},  {597, 14, rule::phase},
    {598, 50, rule::phase},                {601, 213, rule::lfo_rate},
    {602, 12, rule::balance},              {603, 13, rule::balance_depth},
    {604, 48, rule::balance},              {605, 49, rule::balance_depth},
};
inline constexpr copy_place single[] = {{0, 0, -1}};

// EQ overview pages, band 1; band b one tag on and one band of parameters on.
inline constexpr page_box post_overview[] = {
    {606, 220, rule::eq_gain}, {611, 217, rule::eq_frequency}, {616, 223, rule::eq_q}};
inline constexpr copy_place post_overview_bands[] = {{0, 0, -1}, {1, 9, -1}, {2, 18, -1}, {3, 27, -1}, {4, 36, -1}};
inline constexpr page_box ir_overview[] = {
    {621, 83, rule::eq_gain}, {626, 82, rule::eq_frequency}, {631, 84, rule::eq_q}};
inline constexpr copy_place ir_overview_bands[] = {
    {0, 0, 0},   {1, 5, 0},   {2, 10, 0},  {3, 15, 0},  {4, 20, 0},  // IR1
    {16, 26, 1}, {17, 31, 1}, {18, 36, 1}, {19, 41, 1}, {20, 46, 1},  // IR2
};
inline constexpr page_box additive_noise[] = {{636, 343, rule::noise, by_echo}};
inline constexpr copy_place noise_slots[] = {{0, 0, 0}, {16, 1, 1}};

// IR EQ band pages, IR1 band 1: nine boxes from 653; band b nine tags on, the IR2 bands 45 tags on. The
// band's own parameters and its sweep parameters step by different amounts, so they are two families.
inline constexpr page_box ir_eq_band[] = {
    {653, 82, rule::eq_frequency}, {657, 83, rule::eq_gain}, {661, 84, rule::eq_q}};
inline constexpr copy_place ir_eq_band_places[] = {
    {0, 0, 0},   {9, 5, 0},   {18, 10, 0}, {27, 15, 0}, {36, 20, 0},
    {45, 26, 1}, {54, 31, 1}, {63, 36, 1}, {72, 41, 1}, {81, 46, 1},
};
inline constexpr page_box ir_eq_sweep[] = {
    {654, 131, rule::eq_frequency}, {655, 132, rule::edited_time}, {656, 133, rule::edited_time},
    {658, 134, rule::eq_gain},      {659, 135, rule::edited_time}, {660, 136, rule::edited_time},
};
inline constexpr copy_place ir_eq_sweep_places[] = {
    {0, 0, 0},   {9, 6, 0},   {18, 12, 0}, {27, 18, 0}, {36, 24, 0},
    {45, 30, 1}, {54, 36, 1}, {63, 42, 1}, {72, 48, 1}, {81, 54, 1},
};

// Post EQ band pages, band 1: seven boxes from 743; band b seven tags and nine parameters on.
inline constexpr page_box post_eq_band[] = {
    {743, 220, rule::eq_gain},      {744, 221, rule::eq_gain_mod},      {745, 222, rule::phase},
    {746, 217, rule::eq_frequency}, {747, 218, rule::eq_frequency_mod}, {748, 219, rule::phase},
    {749, 223, rule::eq_q},
};
inline constexpr copy_place post_eq_bands[] = {{0, 0, -1}, {7, 9, -1}, {14, 18, -1}, {21, 27, -1}, {28, 36, -1}};

// Delay sub-pages, IR1 778-788; IR2 and Post follow.
inline constexpr page_box delay[] = {
    {778, 300, rule::level},       {779, 306, rule::level},           {780, 312, rule::level},
    {781, 304, rule::level},       {782, 305, rule::level},           {783, 310, rule::level},
    {784, 311, rule::level},       {785, 302, rule::delay_depth},     {786, 303, rule::modulation_rate},
    {787, 308, rule::delay_depth}, {788, 309, rule::modulation_rate},
};
inline constexpr copy_place delay_sections[] = {{0, 0, 0}, {11, 15, 1}, {22, -15, -1}};

// Chorus sub-pages, IR1 811-817; IR2 and Post follow.
inline constexpr page_box chorus[] = {
    {811, 270, rule::level},        {812, 271, rule::level},        {813, 268, rule::level},
    {814, 269, rule::chorus_width}, {815, 272, rule::chorus_delay}, {816, 273, rule::chorus_depth},
    {817, 274, rule::modulation_rate},
};
inline constexpr copy_place chorus_sections[] = {{0, 0, 0}, {7, 8, 1}, {14, -8, -1}};

// Split-modulation sub-pages, IR1 832-836; IR2 five tags and seven parameters on.
inline constexpr page_box splitmod[] = {
    {832, 346, rule::edited_time, by_echo}, {833, 348, rule::modulation_rate}, {834, 349, rule::pitch_depth},
    {835, 351, rule::modulation_rate},      {836, 352, rule::pitch_depth},
};
inline constexpr copy_place splitmod_slots[] = {{0, 0, 0}, {5, 7, 1}};

inline constexpr box_family families[] = {
    {ir_edit, ir_slots},
    {mixer, single},
    {post_overview, post_overview_bands},
    {ir_overview, ir_overview_bands},
    {additive_noise, noise_slots},
    {ir_eq_band, ir_eq_band_places},
    {ir_eq_sweep, ir_eq_sweep_places},
    {post_eq_band, post_eq_bands},
    {delay, delay_sections},
    {chorus, chorus_sections},
    {splitmod, splitmod_slots},
};

constexpr int box_count() {
  int n = 0;
  for (box_family const& f : families) n += static_cast<int>(f.boxes.size() * f.copies.size());
  return n;
}

}  // namespace box_pages

inline constexpr int typed_box_count = box_pages::box_count();

namespace box_pages {

constexpr std::array<typed_box, typed_box_count> expand() {
  std::array<typed_box, typed_box_count> out{};
  size_t n = 0;
  for (box_family const& f : families)
    for (copy_place const& c : f.copies)
      for (page_box const& b : f.boxes)
        out[n++] = {b.tag + c.tag_shift, b.parameter + c.parameter_shift, b.rule, c.slot >= 0 ? c.slot : b.slot,
                    b.redraw};
  // In tag order, so that a look-up can stop early and the table reads like the tag list.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j].tag < out[j - 1].tag; --j) {
      typed_box const t = out[j];
      out[j] = out[j - 1];
      out[j - 1] = t;
    }
  return out;
}

}  // namespace box_pages

// Every typed-entry box, in tag order.
inline constexpr std::array<typed_box, typed_box_count> typed_boxes = box_pages::expand();

// The box of a tag, or null when no typed-entry box carries it.
constexpr typed_box const* find_typed_box(long tag) {
  for (typed_box const& b : typed_boxes) {
    if (b.tag == tag) return &b;
    if (b.tag > tag) break;
  }
  return nullptr;
}

namespace box_checks {

constexpr bool tags_ascending_and_unique() {
  for (size_t i = 1; i < typed_boxes.size(); ++i)
    if (typed_boxes[i].tag <= typed_boxes[i - 1].tag) return false;
  return true;
}

constexpr bool parameters_and_rules_sound() {
  for (typed_box const& b : typed_boxes) {
    if (b.parameter < 0 || b.parameter > 365) return false;
    bool const linear = b.rule.kind == entry_kind::linear || b.rule.kind == entry_kind::linear_clamped;
    if (linear != (b.rule.full_scale > 0.0f)) return false;
    bool const time = b.rule.kind == entry_kind::ir_time;
    if (time != (b.rule.length != ir_length::none)) return false;
    // A time needs its slot's lengths, an IR gain its slot's IR Edit gain box.
    if ((time || b.rule.kind == entry_kind::ir_gain_db) && b.slot != 0 && b.slot != 1) return false;
  }
  return true;
}

}  // namespace box_checks

static_assert(typed_box_count == 268, "572 to 841 without 599 and 600");
static_assert(typed_boxes.front().tag == 572 && typed_boxes.back().tag == 841);
static_assert(box_checks::tags_ascending_and_unique(), "one box per tag");
static_assert(box_checks::parameters_and_rules_sound(), "every box sets a parameter by a complete rule");

}  // namespace halvane_events
