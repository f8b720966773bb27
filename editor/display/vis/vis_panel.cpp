/*
 * Renders the IR picture or the EQ curve into an offscreen image and copies that image to the
 * screen. Modes 1 and 9 show IR1, 3 and 10 show IR2, 2, 4 and 5 show the EQ of IR1, IR2 and the
 * master, and 6 to 8 leave the bare background. Rendering happens only while oc_dirty is set, so a
 * change must mark the panel dirty before it can be seen. Knob values are read live through the
 * editor link, while pictures, lengths and topologies come from the engine state block, and
 * colours from numbered scheme words.
 */
#include "editor/display/vis/vis_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "editor/display/files/ir_slot_loading.h"
#include "engine/ir/ir_edit.h"
#include "engine/program/switch_words.h"
#include "platform/message_box.h"
#include "platform/message_title.h"

using namespace VSTGUI;

namespace {

constexpr int plot_left = 34;    // level labels sit left of it
constexpr int label_right = 32;  // where level labels end, two pixels short of the axis
constexpr int max_passes = 10;   // renders per draw while something marks the panel dirty again
constexpr double pi = 3.14159265358979323846;

// The lowest byte is red, then green, blue and alpha: 0xFF0080FF gives red 255, green 128, blue 0,
// alpha 255.
CColor colour(uint32_t word) {
  return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
          static_cast<uint8_t>(word >> 24)};
}
// Clamps, so callers may pass a computed alpha that runs outside 0 to 255.
CColor with_alpha(CColor c, int alpha) {
  c.alpha = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
  return c;
}
// For scheme words that carry a single alpha in their lowest byte.
uint8_t first_byte(uint32_t word) { return static_cast<uint8_t>(word); }

bool is_cut(int mode) {
  return mode == halvane_dsp::biquad_filter::mode_low_pass || mode == halvane_dsp::biquad_filter::mode_high_pass;
}

// The normalised frequency of a plot column (display's log scale), in Hz.
double column_frequency(int i, int columns, double top) {
  // Column 0 gives 0 Hz and u = 1 would give top. Halfway across with top 22,050 the result is
  // about 1,810 Hz, so low frequencies get most of the width. The tick positions in draw_eq_view
  // use the inverse formula; change both together.
  double const u = static_cast<double>(i) / columns;
  return top * (std::pow(10.0, (std::pow(10.0, u) - 1.0) / 9.0) - 1.0) / 9.0;
}

// Hand anti-aliased vertical step of a curve between two columns: a ramp over x - 1 (rising) and x (falling).
void draw_ramp(CDrawContext* oc, CCoord x, int from, int to, CColor rgb) {
  int const lo = std::min(from, to), hi = std::max(from, to);
  // At least 1, so equal ends do not divide by zero. From 10 to 14 the span is 4 and a runs 0, 63,
  // 127, 191, 255; the two columns' alphas add up to 255 on each row.
  int const span = std::max(hi - lo, 1);
  for (int y = lo; y <= hi; ++y) {
    int const a = (y - lo) * 255 / span;
    oc->drawPoint(CPoint(x - 1, y), with_alpha(rgb, from < to ? a : 255 - a));
    oc->drawPoint(CPoint(x, y), with_alpha(rgb, from < to ? 255 - a : a));
  }
}

// An axis label drawn whole. The label rectangles only place the texts: they are lower than a line of the
// font and narrower than the longer texts, and the level labels end on the axis. The rectangle grows to the
// text's width (away from its aligned side) and to the font's line around its middle, then moves inside
// [lowest, highest) across.
void draw_axis_label(CDrawContext* oc, char const* text, CRect r, CHoriTxtAlign align, CCoord lowest, CCoord highest) {
  CCoord const width = oc->getStringWidth(text) + 2, line = 2 * oc->getFontSize();
  if (r.width() < width) {
    CCoord const more = width - r.width();
    if (align == kLeftText) r.right += more;
    else if (align == kRightText) r.left -= more;
    else r.left -= more / 2, r.right += more - more / 2;
  }
  // The right edge is corrected first and the left edge last, so a text wider than the range keeps
  // its beginning visible.
  if (r.right > highest) r.offset(highest - r.right, 0);
  if (r.left < lowest) r.offset(lowest - r.left, 0);
  CCoord const middle = (r.top + r.bottom) / 2;
  r.top = middle - line / 2;
  r.bottom = r.top + line;
  oc->drawString(text, r, align);
}

}  // namespace

// The tressel topology counts as playing the B channels even when plays_pair_b is not set; the
// legend greys its last two rows by this result.
bool pair_b_channels_play(slot_layout const& played) {
  return played.plays_pair_b || played.topology == topology_tressel;
}

// Master bands (slot 0) lie 9 indices apart, IR bands 5. Band 2 of slot 1 gives 90 to 94 with 79
// as the last value; that last value does not depend on the band.
eq_band_indices eq_band_parameters(int slot, int band) {
  if (slot == 0) return {215 + 9 * band, 216 + 9 * band, 217 + 9 * band, 220 + 9 * band, 223 + 9 * band, 214};
  int const base = slot == 1 ? 80 : 106;
  return {base + 5 * band, base + 1 + 5 * band, base + 2 + 5 * band, base + 3 + 5 * band, base + 4 + 5 * band,
          base - 1};
}

// The owner is borrowed here; a caller that wants the panel to keep it alive must also call
// own_editor.
CVisPanel::CVisPanel(CRect const& size, vis_panel_editor* owner, CControlListener* listener, long tag,
                     CBitmap* background)
    : CControl(size, listener, tag, background), editor(owner) {}

CVisPanel::~CVisPanel() {
  if (offscreen) offscreen->forget();
}

bool CVisPanel::isTypeOf(char const* name) const {
  return std::strcmp(name, "CVisPanel") == 0 || CControl::isTypeOf(name);
}

// Copies the view state and shares the editor through owned_editor, so neither panel is left with
// a dangling editor pointer when the other goes.
CView* CVisPanel::newCopy() const {
  auto* copy = new CVisPanel(getViewSize(), editor, getListener(), getTag(), getBackground());
  copy->owned_editor = owned_editor;
  copy->mode = mode;
  copy->selected_band = selected_band;
  copy->drag_anchor = drag_anchor;
  copy->buttons = buttons;
  copy->fine_drag = fine_drag;
  return copy;  // its own image, made on its first draw
}

// The background's size counts before the view's, since the image and all plot coordinates are
// laid out on the bitmap.
int CVisPanel::plot_width() const {
  return static_cast<int>(getBackground() ? getBackground()->getWidth() : getWidth());
}
int CVisPanel::plot_height() const {
  return static_cast<int>(getBackground() ? getBackground()->getHeight() : getHeight());
}

// Returns -1 outside the EQ modes; callers must test for it before using the slot to choose
// parameters or a filter bank.
int CVisPanel::eq_slot() const { return mode == 5 ? 0 : mode == 2 ? 1 : mode == 4 ? 2 : -1; }

// Starts from the engine's program and overwrites each field that has a parameter with its live
// value, so the curve can follow a knob before the state block does. Indices for which
// parameter_value returns null keep the copied state.
VST_Plugin_Program CVisPanel::current_parameters() {
  VST_Plugin_Program p;
  copy_program(p, editor->engine_state().current_program);
  for (int i = 0; i < parameter_count; ++i)
    if (float* v = parameter_value(p, i)) *v = editor->link().get_parameter(i);
  return p;
}

void CVisPanel::draw(CDrawContext* context) {
  try {
    int const w = plot_width(), h = plot_height();
    if (!offscreen) offscreen = new COffscreenContext(w, h, kWhiteCColor);
    for (int pass = 0; pass < max_passes && oc_dirty; ++pass) {
      // Cleared before rendering, so a change made during render() sets it again and gets another
      // pass. If the passes run out, the flag stays set for the next draw.
      oc_dirty = 0;
      render(offscreen);
    }
    offscreen->copyFrom(context, getViewSize());
  } catch (std::exception const& e) {
    // Keeps exceptions from escaping into the caller of draw(). The flag was cleared before the
    // failed pass, so rendering is not tried again until something marks the panel dirty.
    std::string const text = std::string(e.what()) + ": Editor: Draw ir vis area";
    MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_OK);
  }
  setDirty(false);
}

void CVisPanel::render(COffscreenContext* oc) {
  int const w = plot_width(), h = plot_height();
  // The context is kept between renders, so mode and offset are put back to a known state first.
  oc->setDrawMode(kCopyMode);
  oc->setOffset(CPoint());
  // White first: a background with transparent parts must not show the previous picture through them.
  oc->setFillColor(kWhiteCColor);
  oc->fillRect(CRect(0, 0, w, h));
  if (getBackground()) getBackground()->draw(oc, CRect(0, 0, w, h));
  // A background too small to hold a plot (a missing bitmap) shows only itself.
  if ((mode >= 6 && mode <= 8) || w <= plot_left + 1 || h <= 18) return;
  oc->setFillColor(kWhiteCColor);
  oc->setFont(kNormalFontSmaller);
  oc->setFontColor(colour(editor->scheme_word(6)));
  if (mode == 1 || mode == 9) draw_ir_view(oc, 1);
  if (mode == 3 || mode == 10) draw_ir_view(oc, 2);
  if (eq_slot() >= 0) draw_eq_view(oc);
  // Drawn last so that the line lies over the picture; it returns at once unless the mode is 9 or
  // 10.
  draw_splitmod_line(oc);
}

void CVisPanel::draw_ir_view(COffscreenContext* oc, int slot) {
  int const w = plot_width(), h = plot_height();
  int const columns = std::max(w - plot_left, 0);
  // The row of the time axis; the 16 rows from here down hold ticks and time labels.
  int const base = h - 16;
  EngineStateBlock const& state = editor->engine_state();
  int const s = slot - 1;
  editor_link& link = editor->link();
  int const p = slot == 1 ? 0 : 36;  // IR2 parameters stand 36 indices after their IR1 twins
  float const a = link.get_parameter(21 + p), d = link.get_parameter(22 + p), sus = link.get_parameter(23 + p),
              hold = link.get_parameter(24 + p), r = link.get_parameter(25 + p);
  // These settings leave the level at full throughout. The calculation is then skipped and every
  // column keeps its initial offset of one pixel from the top.
  bool const flat = (a == 0.0f && sus == 1.0f && hold == 1.0f) || (a == 0.0f && d == 1.0f && sus == 1.0f);

  // 1. Envelope: offset from the top per column.
  std::vector<float> envelope(static_cast<std::size_t>(columns), 1.0f);
  int envelope_end = columns;
  if (!flat && columns > 0) {
    std::vector<float> points(static_cast<std::size_t>(columns), 1.0f);
    // Times are squared for finer control at the short end: a knob at 0.5 gives 0.25. Sustain is a
    // level and goes in unchanged.
    float const levels[5] = {a * a, d * d, sus, hold * hold, r * r};
    // Maps 0 to 0 and 1 to 1 with a steep start: 0.5 already gives about 0.90.
    auto shape = [](float v) { return std::pow(0.5f + 0.5f * std::cos(static_cast<float>(pi) * v + static_cast<float>(pi)), 0.15f); };
    float const shapes[3] = {shape(link.get_parameter(26 + p)), shape(link.get_parameter(27 + p)),
                             shape(link.get_parameter(28 + p))};
    float const inverses[4] = {link.get_parameter(29 + p), link.get_parameter(30 + p), link.get_parameter(31 + p), 0.0f};
    compute_adshr_envelope(points.data(), columns, levels, shapes, inverses);
    // A floor of 0 dB or above would divide by zero: such a state block is taken as the shallowest floor.
    float const floor_db = std::min(static_cast<float>(state.ir_picture_floor_db[s]), -1.0f);
    // Turns level into pixels below the top. With a floor of -80 dB and h = 217, a level of 0.1 is
    // -20 dB, so n is 0.75 and the offset 50. Levels at or under the floor take the floor itself,
    // which also avoids the logarithm of zero.
    for (int i = 0; i < columns; ++i) {
      float const v = points[static_cast<std::size_t>(i)];
      float const level = v > std::pow(10.0f, floor_db / 20.0f) ? 20.0f * std::log10(v) : floor_db;
      float const n = (level - floor_db) / -floor_db;
      envelope[static_cast<std::size_t>(i)] = (1.0f - n) * static_cast<float>(h - 17);
    }
    // The line ends at the first column that reaches the floor. The search skips column 0, so an
    // attack that starts from silence does not end it there.
    for (int i = 1; i < columns; ++i)
      if (envelope[static_cast<std::size_t>(i)] >= static_cast<float>(h - 17)) {
        envelope_end = i;
        break;
      }
  }

  bool const slot_on = switches::slot_on.is_on(link.get_parameter(slot == 1 ? 7 : 43));
  // 2. Envelope line with its shadow.
  CColor const line = with_alpha(colour(editor->scheme_word(slot_on ? 8 : 9)), 255);
  int previous_c = 0;
  for (int i = 0; i < envelope_end; ++i) {
    float const y = envelope[static_cast<std::size_t>(i)];
    int const c = static_cast<int>(y) + 1;
    if (i == 0) previous_c = c;
    CCoord const x = plot_left + i;
    // A small step is smoothed by sharing the alpha between two rows. For y = 50.25, c is 51 and
    // the fraction 0.25, so row 52 gets alpha 63 and row 51 gets 192.
    if (std::abs(previous_c - c) < 2) {
      float const frac = std::clamp(y + 1.0f - std::floor(y + 1.0f), 0.0f, static_cast<float>(h));
      int const alpha = frac == 0.0f ? 255 : static_cast<int>(frac * 255.0f);
      oc->drawPoint(CPoint(x, c + 1), with_alpha(line, alpha));
      oc->drawPoint(CPoint(x, c), with_alpha(line, frac == 0.0f ? 255 : 255 - alpha));
    } else {
      // Single points would leave gaps where the line jumps two rows or more.
      draw_ramp(oc, x, previous_c, c, line);
    }
    oc->setFrameColor(with_alpha(line, 60));
    // The shadow stops at the axis so that it does not run into the time labels.
    oc->drawLine(CPoint(x, c + 2), CPoint(x, std::min(c + 6, base)));
    previous_c = c;
  }

  // 3-4. Picture, clipped under the envelope.
  int const row = std::clamp(editor->channel_row(slot), 0, 4);
  CColor const picture = with_alpha(colour(editor->scheme_word(slot_on ? 13 : 14)),
                                    first_byte(editor->scheme_word(slot_on ? 10 : 11)));
  CColor const outline = with_alpha(picture, first_byte(editor->scheme_word(12)));
  int previous_top = base;
  // The plot may be wider or narrower than the stored picture; the smaller width keeps both arrays
  // in range.
  int const drawn = std::min(columns, static_cast<int>(ir_picture_columns));
  for (int i = 0; i < drawn; ++i) {
    float value = 0.0f;
    if (row == 0) {
      for (int c = 0; c < 4; ++c) value = std::max(value, state.ir_picture[s][c][i]);
    } else {
      value = state.ir_picture[s][row - 1][i];
    }
    // Must come before the conversion to int, which is undefined for NaN and infinity.
    if (!std::isfinite(value)) value = 0.0f;
    // The height available under the envelope. With h = 217 the base is 201; an offset of 50
    // leaves 151, so a value of 180 is cut to 151 and its top lands on row 50.
    int const cap = base - static_cast<int>(envelope[static_cast<std::size_t>(i)]);
    int const height = std::min(static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(h))), cap);
    int const top = base - height;
    CCoord const x = plot_left + i;
    if (height > 1) {
      oc->setFrameColor(picture);
      oc->drawLine(CPoint(x, base), CPoint(x, top + 1));
      // The outline joins this column's top to the one before it. It leaves out the first two
      // columns beside the axis and stops short of the envelope's end.
      if (i + 2 < envelope_end && x > 35) {
        oc->setFrameColor(outline);
        oc->drawLine(CPoint(x - 1, previous_top), CPoint(x - 1, top + 1));
        oc->drawLine(CPoint(x, top + 1), CPoint(x, top));
      }
    }
    // Also updated for columns too low to draw, so the next outline starts from their true height.
    previous_top = top;
  }

  // 5. Level labels, ending clear of the axis.
  oc->setFontColor(colour(editor->scheme_word(6)));
  // Six labels, 16 dB apart: k = 2 gives -32 dB and k = 5 gives -80 dB.
  int const step = (h - 8) / 5 - 3;
  for (int k = 0; k <= 5; ++k) {
    char text[32];
    if (k == 0)
      std::snprintf(text, sizeof text, "0 dB");
    else
      std::snprintf(text, sizeof text, "%i dB", k * -80 / 5);
    draw_axis_label(oc, text, CRect(0, 2 + k * step, label_right, 10 + k * step), kRightText, 1, label_right);
  }
  // 6. Time labels, the last one kept inside the panel.
  double const seconds = std::max(state.ir_length_ms[s] / 1000.0, 0.5);
  int const quarter = (w - plot_left) / 4;
  for (int k = 0; k <= 4; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f sec", k * 0.25 * seconds);
    CRect r(16 + k * quarter, h - 11, 66 + k * quarter, h - 3);
    if (k == 4) r.offset(-30, 0);
    draw_axis_label(oc, text, r, k == 4 ? kLeftText : kCenterText, 1, w - 1);
  }
  // 7. Axes.
  oc->setFrameColor(colour(editor->scheme_word(7)));
  oc->drawLine(CPoint(plot_left, base), CPoint(w, base));
  oc->drawLine(CPoint(plot_left, 0), CPoint(plot_left, h - 12));
  for (int x : {plot_left, 35 + quarter, 36 + 2 * quarter, 37 + 3 * quarter, 33 + 4 * quarter})
    oc->drawLine(CPoint(x, h - 18), CPoint(x, h - 12));
  // 8. Legend.
  if (editor->multi_channel_view()) {
    slot_layout const played = decode_slot_layout(state.current_program, slot);
    draw_ir_selection_labels(oc, slot, editor->channel_row(slot), !played.on, pair_b_channels_play(played),
                             played.topology == topology_tressel);
  }
}

void CVisPanel::draw_ir_selection_labels(COffscreenContext* oc, int slot, int row, bool slot_off, bool b_active,
                                         bool stacked) {
  if (slot != 1 && slot != 2) return;
  // The legend needs smoothed circles, whereas the rest of the view relies on copy mode, so the
  // mode is put back at the end.
  CDrawMode const before = oc->getDrawMode();
  oc->setDrawMode(kAntiAliasing);
  CColor const panel = colour(editor->scheme_word(26));
  oc->setFillColor(with_alpha(panel, 100));
  oc->drawRect(CRect(528, 107, 584, 177), kDrawFilled);
  oc->setFrameColor(with_alpha(panel, 150));
  oc->drawRect(CRect(528, 107, 584, 177), kDrawStroked);
  static constexpr char const* plain[5] = {"IR%d: All", "IR%d-A: L", "IR%d-A: R", "IR%d-B: L", "IR%d-B: R"};
  static constexpr char const* stack[5] = {"TIR%d: All", "TIR%d: LL", "TIR%d: LR", "TIR%d: RL", "TIR%d: RR"};
  oc->setFont(kNormalFontVerySmall);
  for (int r = 0; r < 5; ++r) {
    // Rows 3 and 4 are the B pair. When it does not play, they lose the selection fill even if
    // chosen, and grey overrides the outline colour set for the slot.
    bool const greyed = r >= 3 && !b_active;
    CColor outline = colour(editor->scheme_word(slot_off ? 22 : 21));
    CColor fill = with_alpha(panel, 150);
    if (r == row && !greyed) fill = colour(editor->scheme_word(slot_off ? 23 : 20));
    if (greyed) outline = colour(editor->scheme_word(22));
    oc->setFrameColor(outline);
    oc->setFillColor(fill);
    oc->drawEllipse(CRect(572, 109 + 14 * r, 582, 119 + 14 * r), kDrawFilledAndStroked);
    char text[32];
    // The format comes from a table, so each entry in both tables must keep exactly one %d for the
    // slot.
    std::snprintf(text, sizeof text, stacked ? stack[r] : plain[r], slot);
    oc->setFontColor(colour(editor->scheme_word(greyed ? 22 : 24)));
    oc->drawString(text, CRect(530, 109 + 14 * r, 570, 121 + 14 * r), kLeftText);
  }
  oc->setDrawMode(before);
}

void CVisPanel::draw_splitmod_line(COffscreenContext* oc) {
  if (mode != 9 && mode != 10) return;
  int const slot = mode == 9 ? 1 : 2;
  VST_Plugin_Program const& program = editor->engine_state().current_program;
  // The tressel topology gets no split line.
  if (slot_topology_of(slot == 1 ? program.ir1_topology : program.ir2_topology) == topology_tressel) return;
  editor_link& link = editor->link();
  int const w = plot_width(), h = plot_height();
  float const split = link.get_parameter(slot == 1 ? 346 : 353);
  bool const section_on = switches::pitch_section.is_on(link.get_parameter(slot == 1 ? 347 : 354)) ||
                          switches::pitch_section.is_on(link.get_parameter(slot == 1 ? 350 : 357));
  bool const slot_on = switches::slot_on.is_on(link.get_parameter(slot == 1 ? 7 : 43));
  CColor const before = oc->getFrameColor();
  oc->setFrameColor(colour(editor->scheme_word(section_on && slot_on ? 8 : 9)));
  // The squared value matches neither end by chance: 0 stands just right of the axis and 1 at w -
  // 2, which leaves room for the second line at w - 1. With w = 637, a value of 0.5 gives 185.
  int const x = static_cast<int>(35.0f + split * split * static_cast<float>(w - 37));
  oc->drawLine(CPoint(x, 1), CPoint(x, h - 17));
  oc->drawLine(CPoint(x + 1, 1), CPoint(x + 1, h - 17));
  oc->setFrameColor(before);
}

void CVisPanel::draw_eq_view(COffscreenContext* oc) {
  int const w = plot_width(), h = plot_height();
  int const columns = std::max(w - plot_left, 0);
  int const base = h - 16;
  int const slot = eq_slot();
  editor_link& link = editor->link();
  bool const eq_on = switches::eq_on.is_on(link.get_parameter(eq_band_parameters(slot, 0).master));
  CColor const curve = colour(editor->scheme_word(eq_on ? 15 : 16));
  CColor const rgb = with_alpha(curve, 255);
  uint8_t const fill_alpha = first_byte(editor->scheme_word(17));

  // 2. Bank update.
  VST_Plugin_Program const parameters = current_parameters();
  eq_engine_state const engine = editor->eq_state();
  editor_eq_model& model = editor->eq_model();
  // The master EQ keeps the processing coefficients. An IR slot uses the display set, computed for
  // the preview position, unless its IR length is below 1.
  eq_coefficients which = eq_coefficients::processing;
  if (slot == 0) {
    model.update_gui_mono_master_filter_coeffs(parameters, engine);
  } else {
    float const position = editor->eq_preview_position(slot);
    int const length = editor->engine_state().ir_length_frames[slot - 1];
    if (slot == 1) {
      model.update_gui_mono_ir1_filter_coeffs(parameters, engine);
      model.update_ir1_filter_view_coeffs(position, length, parameters, engine);
    } else {
      model.update_gui_mono_ir2_filter_coeffs(parameters, engine);
      model.update_ir2_filter_view_coeffs(position, length, parameters, engine);
    }
    which = length >= 1 ? eq_coefficients::display : eq_coefficients::processing;
  }
  // Read only after the updates above, which fill the coefficients that the curve is computed
  // from.
  editor_eq_model::bank const& bank = model.filters_of(slot);

  // 3-6. Curve and fill.
  double const top = engine.host_rate_dependent ? engine.internal_rate / 2.0 : 22050.0;
  int previous_y = 0;
  for (int i = 0; i < columns; ++i) {
    // Scaled so that 40 dB spans the plot. With h = 216, 0 dB falls on row 100, +20 dB on row 1
    // and -20 dB on row 199; anything beyond is clamped to the edge.
    double const s = eq_bank_level_db(bank, which, column_frequency(i, columns, top)) / -40.0;
    int const y = static_cast<int>(std::clamp(std::trunc((h - 18) * s + (h - 16) / 2.0), 0.0, static_cast<double>(base)));
    if (i == 0) previous_y = y;
    CCoord const x = plot_left + i;
    if (std::abs(y - previous_y) < 2) {
      // Beyond 40 dB either way the curve is pinned to an edge, and neither points nor fill are
      // drawn there.
      if (s > -1.0 && s < 1.0) {
        double const yf = std::clamp((h - 18) * s + std::floor((h - 16) * 0.5), 0.0, static_cast<double>(base));
        oc->drawPoint(CPoint(x, y), with_alpha(rgb, static_cast<int>((yf - std::floor(yf)) * 255.0)));
        oc->drawPoint(CPoint(x, y - 1), with_alpha(rgb, static_cast<int>((std::ceil(yf) - yf) * 255.0)));
        oc->setFrameColor(with_alpha(rgb, fill_alpha));
        oc->drawLine(CPoint(x, base), CPoint(x, y));
      }
    } else {
      draw_ramp(oc, x, previous_y, y, rgb);
      oc->setFrameColor(with_alpha(rgb, fill_alpha));
      oc->drawLine(CPoint(x, base), CPoint(x, y));
    }
    previous_y = y;
  }

  // 7. Axes.
  int const middle = (h - 16) / 2;
  oc->setFrameColor(colour(editor->scheme_word(7)));
  oc->drawLine(CPoint(plot_left, middle), CPoint(w, middle));
  oc->drawLine(CPoint(plot_left, 0), CPoint(plot_left, base));
  // 8. Level labels.
  oc->setFontColor(colour(editor->scheme_word(6)));
  int const step = ((h - 16) - 8) / 9 + 2;
  // Nine labels from 20 dB down to -20 dB in steps of 5; k = 4 is the 0 dB label.
  for (int k = 0; k < 9; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "%i dB", 20 - 5 * k);
    draw_axis_label(oc, text, CRect(0, 2 + k * step, label_right, 10 + k * step), kRightText, 1, label_right);
  }
  // 9. Frequency ticks.
  for (int f : {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000,
                10000, 20000}) {
    // The inverse of column_frequency. For 1,000 Hz and top 22,050 the position is about 0.369, so
    // a plot 600 wide puts the tick 221 columns from the axis.
    double const position = std::log10(1.0 + 9.0 * std::log10(1.0 + 9.0 * f / top));
    if (!std::isfinite(position)) continue;
    int const x = plot_left + static_cast<int>((w - plot_left) * position);
    oc->drawLine(CPoint(x, middle - 2), CPoint(x, middle + 6));
    if (f == 100 || f == 1000 || f == 10000) {
      char text[32];
      if (f == 100)
        std::snprintf(text, sizeof text, "%i Hz", f);
      else
        std::snprintf(text, sizeof text, "%i kHz", f / 1000);
      draw_axis_label(oc, text, CRect(x - 15, middle + 8, x + 20, middle + 18), kCenterText, plot_left + 1, w - 1);
    }
  }
  // 10. Handles.
  CColor const frame = oc->getFrameColor();
  draw_handles(oc);
  oc->setFrameColor(frame);
}

void CVisPanel::draw_handles(COffscreenContext* oc) {
  int const slot = eq_slot();
  if (slot < 0) return;
  int const w = plot_width(), h = plot_height();
  editor_link& link = editor->link();
  VST_Plugin_Program const parameters = current_parameters();
  // Refreshes the filters before their modes are read below, since a band's mode decides how its
  // handle is placed.
  editor->eq_model().update_gui_mono_all_filter_coeffs(parameters, editor->eq_state());
  editor_eq_model::bank const& bank = editor->eq_model().filters_of(slot);
  bool const eq_on = switches::eq_on.is_on(link.get_parameter(eq_band_parameters(slot, 0).master));
  CDrawMode const before = oc->getDrawMode();
  oc->setDrawMode(kAntiAliasing);
  oc->setFont(kNormalFontVerySmall);
  for (int k = 0; k < 5; ++k) {
    eq_band_indices const b = eq_band_parameters(slot, k);
    CColor outline = colour(editor->scheme_word(eq_on ? 21 : 22));
    CColor fill = with_alpha(colour(editor->scheme_word(eq_on ? 20 : 23)), 150);
    bool const band_on = switches::eq_band_on.is_on(link.get_parameter(b.toggle));
    if (!band_on) fill = with_alpha(colour(editor->scheme_word(25)), 180);
    float const f = link.get_parameter(b.freq);
    // The handle is 13 pixels wide, so 6 is taken off to centre it. The inner max keeps the upper
    // bound from falling below the lower one in a narrow panel, which std::clamp does not allow.
    int const x = std::clamp(static_cast<int>(f * (w - plot_left) + plot_left) - 6, plot_left, std::max(w - 13, plot_left));
    bool const cut = bank[k] && is_cut(bank[k]->get_mode());
    int y;
    if (cut) {
      // Low-pass and high-pass bands stay at mid-height whatever their gain parameter says.
      y = static_cast<int>((h - 16) * 0.5) - 6;
    } else {
      float const g = halvane_dsp::log_extend_low_unity_range_mid_pointed(link.get_parameter(b.gain));
      // A higher g stands higher. With h = 216, g = 0.5 gives 94, while g = 1 and g = 0 are held
      // at 0 and 187 to keep the whole handle above the axis.
      y = std::clamp(static_cast<int>((1.0f - g) * (h - 16)) - 6, 0, std::max((h - 16) - 13, 0));
    }
    oc->setFrameColor(outline);
    oc->setFillColor(fill);
    oc->drawEllipse(CRect(x, y, x + 13, y + 13), kDrawFilledAndStroked);
    // Glow rings: a count word, bounded so that a stray scheme value cannot stall drawing.
    int const rings = std::clamp(static_cast<int>(editor->scheme_word(band_on ? 18 : 19)), 0, 16);
    // Each ring is fainter than the one inside it: from 255 the alphas are 141, 78, 43.
    double alpha = outline.alpha;
    for (int r = 1; r <= rings; ++r) {
      alpha /= 1.8;
      oc->setFrameColor(with_alpha(outline, static_cast<int>(alpha)));
      oc->drawEllipse(CRect(x - r, y - r, x + 13 + r, y + 13 + r), kDrawStroked);
    }
    char number[4];
    std::snprintf(number, sizeof number, "%d", k + 1);
    oc->setFontColor(colour(editor->scheme_word(24)));
    oc->drawString(number, CRect(x, y, x + 13, y + 13), kCenterText);
  }
  oc->setDrawMode(before);
}
