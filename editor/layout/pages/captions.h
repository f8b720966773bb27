// The captions that name the controls of each page: a short word or two over (or beside) every knob, slider,
// switch and value menu, worded from the parameter's name, and headings where two groups of a page share their
// formats (IR1 and IR2, left and right, head and tail, the bands). They are drawn in the page's text colour and the
// small font.
//
// Most captions are part of the page's own background picture: the bitmap tool draws them into the background
// that the page shows, at these rectangles, so the page's controls stay as the page tables build them. Captions that
// must come and go with a group of controls, or that stand outside the background picture, are tagless labels the
// page builder adds after the page's own controls.
//
// Rectangles are in the page's coordinates and 14 pixels high, the line of the small font; the text is centred
// in the rectangle less 2 pixels at each side, as a label draws it. A readout whose neighbours leave less room
// is named in 12 rows, which still hold the small font's letters whole.
//
// Controls whose strip leaves no room for any caption carry their name as a tooltip instead (page_tooltips).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "editor/layout/control_row.h"
#include "editor/layout/pages/page_ids.h"

namespace halvane_layout {

enum class caption_place : uint8_t {
  artwork,  // drawn into the page's background picture
  label,    // a tagless label added after the page's controls
};

struct caption {
  char const* text;
  char const* names;  // roles of the controls it names on its page, separated by blanks; "" for a heading
  rect_rule rect;
  align alignment = align::centre;
  caption_place place = caption_place::artwork;
  visibility_group group = visibility_group::always;  // a label shows and hides with this group
  bool ruled = false;  // a heading over its whole group: thin rules run from the text to the rectangle's ends;
                       // without a text, a rule across the rectangle carries a heading on past a control
};

inline constexpr int caption_height = 14;
inline constexpr int tight_caption_height = 12;

namespace caption_detail {

constexpr caption at(char const* text, char const* names, int left, int top, int right, align a = align::centre) {
  return {text, names, {left, top, right, top + caption_height}, a};
}

// A readout's name in the 12 rows its neighbours leave.
constexpr caption tight_at(char const* text, char const* names, int left, int top, int right,
                           align a = align::centre) {
  return {text, names, {left, top, right, top + tight_caption_height}, a};
}

// A heading whose rectangle spans its group, ruled out to the group's ends.
constexpr caption heading(char const* text, char const* names, int left, int top, int right,
                          align a = align::centre) {
  caption c = at(text, names, left, top, right, a);
  c.ruled = true;
  return c;
}

// The rule of a heading carried on past a control that stands in the heading's row.
constexpr caption rule_on(int left, int top, int right) { return heading("", "", left, top, right); }

constexpr caption label_at(char const* text, char const* names, int left, int top, int right,
                           visibility_group group = visibility_group::always) {
  caption c = at(text, names, left, top, right);
  c.place = caption_place::label;
  c.group = group;
  return c;
}

// Overview pages of the three equalisers: headings over the columns, a band name on each row; the IR pages add
// a label over the additive-noise knob, which stands right of the overview's background picture.
inline constexpr std::array<char const*, 5> band_names = {"Band 1", "Band 2", "Band 3", "Band 4", "Band 5"};

template <size_t N>
constexpr std::array<caption, N> overview_captions(bool noise) {
  std::array<caption, N> c{};
  size_t n = 0;
  c[n++] = at("On", "band_on", 38, 8, 66);
  c[n++] = at("Gain", "gain", 110, 8, 150);
  c[n++] = at("Freq", "frequency", 248, 8, 288);
  c[n++] = at("Note", "note_menu", 328, 8, 356);
  c[n++] = at("Q", "q", 372, 8, 410);
  c[n++] = at("Type", "type", 444, 8, 484);
  for (int b = 0; b < 5; ++b) c[n++] = at(band_names[static_cast<size_t>(b)], "", 4, 24 + 16 * b, 43);
  if (noise) c[n++] = label_at("Noise", "additive_noise", 500, 26, 546);
  return c;
}

}  // namespace caption_detail

// ---- Top pages ----

// IR1 and IR2 Edit. The row stands above the Reverse and Norm buttons, which name themselves; the gain that
// normalising gives is named under its readout, the second box under Gain.
inline constexpr auto ir_edit_captions = [] {
  using namespace caption_detail;
  return std::array{
      at("IR on", "slot_on", 530, 4, 566, align::right),
      heading("Crop", "", 50, 15, 134),
      heading("Envelope", "", 188, 15, 410),
      at("Pre-delay", "pre_delay", 1, 30, 52),
      at("Start", "crop_from_start", 54, 30, 84),
      at("End", "crop_from_end", 98, 30, 132),
      at("Length", "resample_factor", 140, 30, 182),
      at("Attack", "attack", 186, 30, 228),
      at("Decay", "decay", 232, 30, 274),
      at("Sustain", "sustain", 278, 30, 320),
      at("Hold", "hold", 324, 30, 366),
      at("Release", "release", 370, 30, 412),
      at("Width", "stereo_width", 416, 30, 458),
      at("Topology", "topology_menu", 470, 30, 546),
      at("Gain", "gain_copy", 556, 30, 594),
      at("IR type", "ir_type_menu", 556, 153, 596),
      tight_at("Norm", "normalisation_gain", 555, 122, 597),
  };
}();

// IR1 and IR2 EQ, around the band sub-pages.
inline constexpr auto ir_eq_frame_captions = [] {
  using namespace caption_detail;
  return std::array{
      at("EQ on", "eq_on", 530, 4, 566, align::right),
      at("Preview", "eq_preview", 1, 46, 49),
  };
}();

// Post EQ, around the band sub-pages: the rates of the gain (LFO 1) and frequency (LFO 2) modulation.
inline constexpr auto post_eq_frame_captions = [] {
  using namespace caption_detail;
  return std::array{
      at("EQ on", "eq_on", 530, 4, 566, align::right),
      heading("Mod rate", "", 4, 28, 88),
      at("Gain", "lfo1_rate", 2, 44, 46),
      at("Freq", "lfo2_rate", 48, 44, 90),
  };
}();

// Mixer: a heading over each group (IR1, IR2, their mix, the output), a caption over each knob. "Mod rate" is
// the rate of the balance and mix modulation. The readouts under the knobs' boxes are named where their
// neighbours leave room: the balance as the modulation moves it ("Live") under each, the two slots' levels in
// the mix at the left of theirs and the same levels as the modulation moves them at the right.
inline constexpr auto mixer_captions = [] {
  using namespace caption_detail;
  return std::array{
      heading("IR1", "", 51, 28, 222),
      heading("IR2", "", 237, 28, 406),
      heading("IR1/IR2", "", 421, 28, 500),
      heading("Output", "", 511, 28, 595),
      at("Mod rate", "lfo_rate", 1, 44, 49),
      at("Gain", "ir1_gain", 51, 44, 89),
      at("Balance", "ir1_balance", 94, 44, 138),
      at("Mod", "ir1_balance_mod", 141, 44, 179),
      at("Phase", "ir1_balance_mod_phase", 186, 44, 226),
      at("Gain", "ir2_gain", 237, 44, 275),
      at("Balance", "ir2_balance", 280, 44, 324),
      at("Mod", "ir2_balance_mod", 325, 44, 363),
      at("Phase", "ir2_balance_mod_phase", 370, 44, 410),
      at("Mix", "ir1_ir2_mix", 421, 44, 459),
      at("Mod", "ir1_ir2_mix_mod", 465, 44, 503),
      at("Gain", "master_gain", 511, 44, 549),
      at("Dry/wet", "dry_wet", 553, 44, 596),
      at("Live", "ir1_balance_live", 143, 126, 183),
      at("Live", "ir2_balance_live", 323, 126, 368),
      tight_at("Levels", "ir1_share ir2_share", 369, 114, 414, align::right),
      tight_at("\u25C2 Live", "ir1_share_mod ir2_share_mod", 506, 114, 551, align::left),
      at("Mix law", "mix_law_menu", 370, 126, 414, align::right),
  };
}();

// ---- Sub-pages ----

// Chorus: Post, IR1 and IR2 alike.
inline constexpr auto chorus_captions = [] {
  using namespace caption_detail;
  return std::array{
      at("Dry", "dry", 16, 24, 54),           at("Wet", "wet", 62, 24, 100),
      at("On", "on", 108, 24, 146),           at("Feedback", "feedback", 194, 24, 244),
      at("Width", "width", 246, 24, 284),     at("Delay", "delay", 292, 24, 330),
      at("Depth", "depth", 338, 24, 376),     at("Rate", "rate", 384, 24, 422),
  };
}();

// Split modulation: section 1 modulates the IR's head before the split point, section 2 its tail after it.
inline constexpr auto splitmod_captions = [] {
  using namespace caption_detail;
  return std::array{
      at("Split point", "split_point", 8, 24, 62),
      heading("Head", "", 108, 8, 238),
      heading("Tail", "", 246, 8, 376),
      at("On", "section1_on", 108, 24, 146),
      at("Rate", "section1_rate", 154, 24, 192),
      at("Depth", "section1_depth", 200, 24, 238),
      at("On", "section2_on", 246, 24, 284),
      at("Rate", "section2_rate", 292, 24, 330),
      at("Depth", "section2_depth", 338, 24, 376),
  };
}();

// Delay: a ruled heading over each channel's columns carries the channel's name beside its on switch, the rule
// running on past the switch to the group's end; the dry knob between the groups is both channels'.
inline constexpr auto delay_captions = [] {
  using namespace caption_detail;
  return std::array{
      heading("Left", "left_on", 2, 9, 219, align::right),
      rule_on(253, 9, 272),
      heading("Both", "", 276, 9, 322),
      at("Right", "right_on", 325, 9, 364, align::right),
      rule_on(398, 9, 594),
      at("Note", "left_note", 2, 24, 44),
      at("Depth", "left_depth", 50, 24, 88),
      at("Rate", "left_rate", 96, 24, 134),
      at("Feedback", "left_feedback", 136, 24, 186),
      at("Cross", "left_cross_feedback", 188, 24, 226),
      at("Wet", "left_wet", 234, 24, 272),
      at("Dry", "dry", 280, 24, 318),
      at("Note", "right_note", 324, 24, 366),
      at("Depth", "right_depth", 372, 24, 410),
      at("Rate", "right_rate", 418, 24, 456),
      at("Feedback", "right_feedback", 458, 24, 508),
      at("Cross", "right_cross_feedback", 510, 24, 548),
      at("Wet", "right_wet", 556, 24, 594),
      at("Lock", "left_tempo_lock", 2, 62, 32),
      at("Lock", "right_tempo_lock", 324, 62, 354),
      at("Tempo", "left_tempo", 3, 95, 47),
      at("Tempo", "right_tempo", 325, 95, 369),
  };
}();

// A post-EQ band: its gain and frequency, each with the depth and phase of its modulation.
inline constexpr auto post_eq_band_captions = [] {
  using namespace caption_detail;
  return std::array{
      heading("Gain mod", "", 62, 8, 146),
      heading("Freq mod", "", 200, 8, 284),
      at("Gain", "gain", 16, 24, 54),
      at("Depth", "gain_mod_depth", 62, 24, 100),
      at("Phase", "gain_mod_phase", 108, 24, 146),
      at("Freq", "frequency", 154, 24, 192),
      at("Depth", "frequency_mod_depth", 200, 24, 238),
      at("Phase", "frequency_mod_phase", 246, 24, 284),
      at("Q", "q", 292, 24, 330),
      at("Type", "type", 338, 24, 378),
      at("On", "band_on", 384, 24, 422),
  };
}();

// An IR EQ band: its frequency and gain, each swept to a target between a start and an end time; the sweep's
// heading stands over its shape switch.
inline constexpr auto ir_eq_band_captions = [] {
  using namespace caption_detail;
  return std::array{
      heading("Frequency sweep", "frequency_sweep_shape", 60, 8, 190),
      heading("Gain sweep", "gain_sweep_shape", 244, 8, 374),
      at("Freq", "frequency", 14, 24, 52),
      at("To", "frequency_target", 60, 24, 98),
      at("Start", "frequency_sweep_start", 106, 24, 142),
      at("End", "frequency_sweep_end", 164, 24, 190),
      at("Gain", "gain", 198, 24, 236),
      at("To", "gain_target", 244, 24, 282),
      at("Start", "gain_sweep_start", 290, 24, 326),
      at("End", "gain_sweep_end", 348, 24, 374),
      at("Q", "q", 382, 24, 420),
      at("Type", "type", 428, 24, 468),
      at("On", "band_on", 474, 24, 512),
  };
}();

inline constexpr auto post_eq_overview_captions = caption_detail::overview_captions<11>(false);
inline constexpr auto ir_eq_overview_captions = caption_detail::overview_captions<12>(true);

// Early reflections: each caption left of its value box, the room design under its menu.
inline constexpr auto er_captions = [] {
  using namespace caption_detail;
  return std::array{
      at("Size", "er_size", 1, 1, 25, align::right),
      at("Diffusion", "er_diffusion", 1, 17, 51, align::right),
      at("Distance", "er_distance", 177, 1, 233, align::right),
      at("Position", "er_position", 177, 17, 233, align::right),
      at("Separation", "er_separation", 362, 1, 427, align::right),
      at("Depth", "er_depth", 461, 1, 496, align::right),
      at("Room", "room_design_menu", 463, 36, 553),
  };
}();

// Synthetic tail: a caption under each slider and menu.
inline constexpr auto tail_captions = [] {
  using namespace caption_detail;
  return std::array{
      at("Length", "tail_length", 3, 35, 83),
      at("Character", "tail_character_menu", 94, 35, 184),
      at("Diffusion", "tail_diffusion", 188, 35, 268),
      at("Diffuse length", "tail_diffuse_length", 279, 35, 359),
      at("Variant", "tail_variant", 371, 35, 451),
      at("Density", "tail_density_menu", 463, 35, 553),
  };
}();

// IR file: the Sim-TS details come and go with the topology and the Sim-TS mode, so their captions are labels.
inline constexpr auto ir_file_captions = [] {
  using namespace caption_detail;
  return std::array{
      label_at("Sim-TS gain", "sim_ts_gain", 2, 34, 134, visibility_group::sim_ts_detail),
      label_at("Sim-TS pre-delay", "sim_ts_pre_delay", 311, 34, 441, visibility_group::sim_ts_detail),
  };
}();

// The captions of a page, in drawing order; empty for a page without any.
constexpr std::span<caption const> page_captions(page p) {
  auto among = [p](page first, page last) { return p >= first && p <= last; };
  if (among(page::post_eq_band1, page::post_eq_band5)) return post_eq_band_captions;
  if (among(page::ir1_eq_band1, page::ir1_eq_band5) || among(page::ir2_eq_band1, page::ir2_eq_band5))
    return ir_eq_band_captions;
  if (among(page::chorus_post, page::chorus_ir2)) return chorus_captions;
  if (among(page::splitmod_ir1, page::splitmod_ir2)) return splitmod_captions;
  if (among(page::delay_post, page::delay_ir2)) return delay_captions;
  switch (p) {
    case page::ir1_edit:
    case page::ir2_edit: return ir_edit_captions;
    case page::ir1_eq:
    case page::ir2_eq: return ir_eq_frame_captions;
    case page::post_eq: return post_eq_frame_captions;
    case page::mixer: return mixer_captions;
    case page::post_eq_overview: return post_eq_overview_captions;
    case page::ir1_eq_overview:
    case page::ir2_eq_overview: return ir_eq_overview_captions;
    case page::ir1_er:
    case page::ir2_er: return er_captions;
    case page::ir1_tail:
    case page::ir2_tail: return tail_captions;
    case page::ir1_file:
    case page::ir2_file: return ir_file_captions;
    default: return {};
  }
}

// ---- Controls named by a tooltip ----

// The envelope's curve controls: a 5-row strip between the value boxes above them and the type tab view below,
// 46 pixels a pair, leaves no room for a caption, so each carries its name for the pointer that rests on it.
struct tooltip {
  char const* role;
  char const* text;
};

inline constexpr std::array<tooltip, 6> ir_edit_tooltips = {{
    {"attack_shape", "Attack curve"},
    {"decay_shape", "Decay curve"},
    {"release_shape", "Release curve"},
    {"attack_shape_inverted", "Invert attack curve"},
    {"decay_shape_inverted", "Invert decay curve"},
    {"release_shape_inverted", "Invert release curve"},
}};

constexpr std::span<tooltip const> page_tooltips(page p) {
  if (p == page::ir1_edit || p == page::ir2_edit) return ir_edit_tooltips;
  return {};
}

// ---- Controls left without a name of their own, and why ----

struct uncaptioned {
  char const* role;
  char const* why;
};

inline constexpr std::array<uncaptioned, 10> uncaptioned_controls = {{
    {"reverse", "its button reads Reverse"},
    {"normalise", "its button reads Norm"},
    {"modulation_order", "its button reads Order, its label the order (Mod Pre-IR, Mod Post-IR)"},
    {"chain", "its label reads Chain inactive or Chain IR1/IR2"},
    {"sim_ts_mode_menu", "its entries read Sim-TS Off, Sim-TS Clear, Sim-TS Dense"},
    {"high_pass_on", "its label reads HPF: and the frequency"},
    {"high_pass_frequency", "its label reads HPF: and the frequency"},
    {"head_tail_mix", "its value box reads Early: ... / Late: ..."},
    {"stacked_rate", "its value box reads Tressel: and the rate"},
    {"head_permit", "its value box reads Early Tressel On or Off"},
}};

// The Mixer's gain and dry/wet lock switches are built hidden and never shown.
inline constexpr std::array<std::string_view, 2> never_shown_controls = {"gain_lock", "dry_wet_lock"};

}  // namespace halvane_layout
