// The IR and EQ display: what it draws on the offscreen image and how its mouse, wheel and drops change the
// parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dsp/biquad_filter.h"
#include "editor/display/vis/vis_panel.h"
#include "recording_link.h"
#include "tests/support/test_support.h"

using namespace VSTGUI;

namespace {

constexpr int W = 590, H = 197;

uint32_t word(int r, int g, int b, int a) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(a) << 24;
}

// A view stand-in over a recording link. Handles and labels are drawn invisible unless a test wants them, so
// the curve's own pixels can be found.
struct fake_editor : vis_panel_editor {
  recording_link recorder;
  std::unique_ptr<EngineStateBlock> state = std::make_unique<EngineStateBlock>();
  std::array<uint32_t, 27> words{};
  int32_t rows[2] = {0, 0};
  bool multi = false, pair = true;
  editor_eq_model model;
  int drops = 0;

  fake_editor() {
    model.configure_gui_mono_filters();
    state->internal_rate = 44100;
    words[15] = words[16] = word(200, 0, 0, 255);
    words[17] = 255;  // opaque fill
    words[7] = word(255, 255, 255, 255);  // axes drawn white, out of the curve's way
    for (int i : {8, 9, 13, 14}) words[static_cast<std::size_t>(i)] = word(0, 120, 0, 255);
    words[10] = words[11] = words[12] = 255;
    for (int i : {20, 23, 25}) words[static_cast<std::size_t>(i)] = word(255, 255, 255, 255);  // white on white
  }
  editor_link& link() override { return recorder; }
  EngineStateBlock const& engine_state() const override { return *state; }
  uint32_t scheme_word(int w) const override { return words[static_cast<std::size_t>(w)]; }
  int32_t& channel_row(int slot) override { return rows[slot - 1]; }
  bool multi_channel_view() const override { return multi; }
  bool auto_pair() const override { return pair; }
  editor_eq_model& eq_model() override { return model; }
  eq_engine_state eq_state() const override {
    eq_engine_state e;
    e.internal_rate = state->internal_rate;
    return e;
  }
  float eq_preview_position(int) const override { return 0.0f; }
  float control_default(int index) const override { return 0.25f + 0.001f * static_cast<float>(index); }
  void after_drop() override { ++drops; }
};

struct panel_fixture {
  fake_editor editor;
  CBitmap* background = new CBitmap(W, H);
  CVisPanel* panel;
  panel_fixture() {
    CDrawContext fill(background->getSurface());
    fill.setFillColor(kWhiteCColor);
    fill.fillRect(CRect(0, 0, W, H));
    panel = new CVisPanel(CRect(0, 0, W, H), &editor, nullptr, 387, background);
  }
  ~panel_fixture() {
    panel->forget();
    background->forget();
  }
  VST_Plugin_Program& program() { return editor.recorder.current(); }
  COffscreenContext* render(int mode) {
    panel->set_mode(static_cast<uint32_t>(mode));
    panel->set_oc_dirty();
    COffscreenContext screen(W, H);
    panel->draw(&screen);
    return panel->get_offscreen();
  }
  // Post EQ band k as a Peak at normalised frequency f and gain parameter g.
  void post_band(int k, float f, float g, float toggle = 1.0f) {
    auto& link = editor.recorder;
    eq_band_indices const b = eq_band_parameters(0, k);
    *parameter_value(program(), b.toggle) = toggle;
    *parameter_value(program(), b.mode) = 0.0f;
    *parameter_value(program(), b.freq) = f;
    *parameter_value(program(), b.gain) = g;
    *parameter_value(program(), b.q) = 0.5f;
    (void)link;
  }
};

bool is_white(CColor c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

TEST(VisPanel, EqCurvePassesThroughTheModelsGainAtEachBandsCentre) {
  panel_fixture f;
  *parameter_value(f.program(), 214) = 1.0f;
  float const freqs[5] = {0.2f, 0.35f, 0.5f, 0.65f, 0.8f};
  float const gains[5] = {0.7f, 0.3f, 0.75f, 0.25f, 0.68f};
  for (int k = 0; k < 5; ++k) f.post_band(k, freqs[k], gains[k]);
  COffscreenContext* oc = f.render(5);
  ASSERT_NE(oc, nullptr);
  int const columns = W - 34;
  for (int k = 0; k < 5; ++k) {
    // The handle sits at the band's frequency on the control scale, which is the display's scale.
    int const i = static_cast<int>(freqs[k] * columns);
    double const top = 22050.0;
    double const u = static_cast<double>(i) / columns;
    double const hz = top * (std::pow(10.0, (std::pow(10.0, u) - 1.0) / 9.0) - 1.0) / 9.0;
    double const level = eq_bank_level_db(f.editor.model.post_eq_filters, eq_coefficients::processing, hz);
    int const y = static_cast<int>(std::trunc((H - 18) * level / -40.0 + (H - 16) / 2.0));
    int topmost = -1;
    for (int py = 0; py <= H - 16 && topmost < 0; ++py)
      if (!is_white(oc->getPixel(34 + i, py))) topmost = py;
    EXPECT_NEAR(topmost, y, 1) << "band " << k + 1 << " at " << hz << " Hz, " << level << " dB";
    EXPECT_FALSE(is_white(oc->getPixel(34 + i, (H - 16) - 1))) << "filled down to the baseline";
  }
}

TEST(VisPanel, FlatEqIsTheMiddleLineAndBigBoostsClampToTheTop) {
  panel_fixture f;
  for (int k = 0; k < 5; ++k) f.post_band(k, 0.5f, 0.5f, 0.0f);
  COffscreenContext* oc = f.render(5);
  int const middle = (H - 16) / 2;
  EXPECT_TRUE(is_white(oc->getPixel(300, middle - 3)));
  EXPECT_FALSE(is_white(oc->getPixel(300, middle + 3)));
  for (int k = 0; k < 5; ++k) f.post_band(k, 0.5f, 1.0f);  // far more than +20 dB
  oc = f.render(5);
  // Beyond +-20 dB the curve is held at the top edge: the ramps that reach it touch row 0.
  bool touches_top = false;
  for (int x = 34; x < W; ++x) touches_top = touches_top || !is_white(oc->getPixel(x, 0));
  EXPECT_TRUE(touches_top);
}

// The axis labels are drawn whole (nothing of them cut), inside the panel, and the level labels end before the
// plot's axis at x 34, on the IR views with a long IR and on the EQ views.
TEST(VisPanel, AxisLabelsAreWholeInsideThePanelAndClearOfTheAxis) {
  panel_fixture f;
  f.editor.state->ir_length_ms[0] = 44100;  // "44.100 sec", the widest time label, at the right end
  struct label {
    std::string text;
    CRect ink;
    bool whole;
  };
  std::vector<label> labels;
  CDrawContext::setTextObserver([&](drawn_text const& t) { labels.push_back({t.text, t.ink, t.ink == t.shown}); });
  for (int mode : {1, 5}) {
    labels.clear();
    f.render(mode);
    ASSERT_GE(labels.size(), mode == 1 ? 11u : 12u) << "mode " << mode;
    for (label const& l : labels) {
      if (l.text.size() == 1) continue;  // a handle's band number
      EXPECT_TRUE(l.whole) << l.text;
      EXPECT_GE(l.ink.left, 0) << l.text;
      EXPECT_LE(l.ink.right, W) << l.text;
      if (l.text.ends_with(" dB")) {
        EXPECT_LT(l.ink.right, 34) << l.text;
      }
    }
  }
  CDrawContext::setTextObserver(nullptr);
}

TEST(VisPanel, DrawsOnlyWhenDirtyAndNamesItsTypes) {
  panel_fixture f;
  f.render(1);
  EXPECT_FALSE(f.panel->is_oc_dirty());
  EXPECT_TRUE(f.panel->isTypeOf("CView"));
  EXPECT_TRUE(f.panel->isTypeOf("CVisPanel"));
  EXPECT_FALSE(f.panel->isTypeOf("CBitmap"));
  // A panel too small for a plot draws only its background in every mode.
  auto* tiny_bitmap = new CBitmap(20, 10);
  auto* tiny = new CVisPanel(CRect(0, 0, 20, 10), &f.editor, nullptr, 387, tiny_bitmap);
  for (uint32_t mode = 1; mode <= 10; ++mode) {
    tiny->set_mode(mode);
    tiny->set_oc_dirty();
    COffscreenContext screen(20, 10);
    tiny->draw(&screen);
    CPoint p(5, 5);
    tiny->onMouseDown(p, kLButton);
    tiny->onMouseUp(p, 0);
  }
  tiny->forget();
  tiny_bitmap->forget();
  CView* copy = f.panel->newCopy();
  EXPECT_EQ(static_cast<CVisPanel*>(copy)->get_offscreen(), nullptr);
  copy->forget();
}

TEST(VisPanel, IrPictureFollowsTheChannelRowUnderTheEnvelope) {
  panel_fixture f;
  f.editor.state->ir_picture_floor_db[0] = -80;
  f.editor.state->ir_length_ms[0] = 300;
  for (int i = 0; i < 556; ++i) {
    f.editor.state->ir_picture[0][0][i] = 40.0f;   // A-L
    f.editor.state->ir_picture[0][1][i] = 100.0f;  // A-R
  }
  f.program().ir1_adshr_a = 0.0f;  // flat envelope: the picture may reach one pixel below the top
  f.program().ir1_adshr_s = 1.0f;
  f.program().ir1_adshr_h = 1.0f;
  int const x = 34 + 200, base = H - 16;
  for (auto [row, height] : {std::pair{0, 100}, {1, 40}, {2, 100}}) {
    f.editor.rows[0] = row;
    COffscreenContext* oc = f.render(1);
    EXPECT_FALSE(is_white(oc->getPixel(x, base - height + 2))) << row;
    EXPECT_TRUE(is_white(oc->getPixel(x, base - height - 2))) << row;
  }
}

// Mouse positions of a handle: the mouse's frequency scale starts at x = 30.
CPoint handle_point(float f, float g) {
  return CPoint(static_cast<CCoord>(30 + f * (W - 30)),
                static_cast<CCoord>((1.0f - halvane_dsp::log_extend_low_unity_range_mid_pointed(g)) * (H - 16)));
}

TEST(VisPanel, DraggingAHandleSetsFrequencyAndGainAndSwitchesTheBandOn) {
  panel_fixture f;
  f.post_band(0, 0.0f, 0.5f, 0.0f);
  *parameter_value(f.program(), 214) = 0.0f;
  f.panel->set_mode(5);
  CPoint p = handle_point(0.0f, 0.5f);
  EXPECT_EQ(f.panel->onMouseDown(p, kLButton), kMouseEventHandled);
  EXPECT_EQ(f.panel->get_selected_band(), 0);
  CPoint to(W, p.y);
  f.panel->onMouseMoved(to, kLButton);
  EXPECT_FLOAT_EQ(f.editor.recorder.get_parameter(217), 1.0f);
  EXPECT_EQ(f.editor.recorder.get_parameter(215), 1.0f);
  EXPECT_EQ(f.editor.recorder.get_parameter(214), 1.0f);
  CPoint left(30, p.y + 1);  // not the anchor itself, which changes nothing
  f.panel->onMouseMoved(left, kLButton);
  EXPECT_FLOAT_EQ(f.editor.recorder.get_parameter(217), 0.0f);
  CPoint up(30, 20);
  f.panel->onMouseMoved(up, kLButton);
  EXPECT_NEAR(f.editor.recorder.get_parameter(220),
              halvane_dsp::log_unextend_low_unity_range_mid_pointed(1.0f - 20.0f / (H - 16)), 1e-6);
  f.panel->onMouseUp(up, 0);
  EXPECT_FALSE(f.panel->isEditing());

  // Fine drag: 80 pixels with Control move as far as 10 without.
  CPoint start = handle_point(0.0f, 0.5f);
  f.post_band(0, 0.0f, 0.5f);
  f.panel->onMouseDown(start, kLButton);
  CPoint fine(start.x + 80, start.y);
  f.panel->onMouseMoved(start, kLButton | kControl);
  f.panel->onMouseMoved(fine, kLButton | kControl);
  EXPECT_FLOAT_EQ(f.editor.recorder.get_parameter(217), static_cast<float>(start.x + 10 - 30) / (W - 30));
  f.panel->onMouseUp(fine, 0);
}

TEST(VisPanel, ModifierClicksAndWheelActOnTheBandUnderThePointer) {
  panel_fixture f;
  float const fr[5] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
  for (int k = 0; k < 5; ++k) f.post_band(k, fr[k], 0.5f);
  *parameter_value(f.program(), 214) = 1.0f;
  f.panel->set_mode(5);
  auto& link = f.editor.recorder;
  auto press = [&](int k, long buttons) {
    CPoint p = handle_point(fr[k], 0.5f);
    CMouseEventResult const r = f.panel->onMouseDown(p, buttons);
    f.panel->onMouseUp(p, 0);
    return r;
  };
  struct {
    int band;
    long buttons;
    float mode_before, mode_after;
  } const right_clicks[] = {{0, kRButton, 1.0f, 0.0f}, {0, kRButton, 0.0f, 0.5f}, {1, kRButton, 0.5f, 1.0f},
                            {2, kRButton, 0.0f, 0.0f}};
  for (auto const& c : right_clicks) {
    *parameter_value(f.program(), 216 + 9 * c.band) = c.mode_before;
    EXPECT_EQ(press(c.band, c.buttons), kMouseEventNotHandled);  // no drag follows
    EXPECT_EQ(link.get_parameter(216 + 9 * c.band), c.mode_after) << c.band;
    *parameter_value(f.program(), 216 + 9 * c.band) = 0.0f;
  }
  press(3, kLButton | kDoubleClick);
  EXPECT_EQ(link.get_parameter(215 + 27), 0.0f);
  EXPECT_EQ(link.get_parameter(214), 1.0f);

  link.parameters.clear();
  press(4, kLButton | kAlt);
  std::vector<int> reset;
  for (auto const& s : link.parameters) reset.push_back(s.index);
  EXPECT_EQ(reset, (std::vector<int>{253, 254, 255, 256, 257, 258, 252, 259, 251}));
  EXPECT_EQ(link.get_parameter(253), f.editor.control_default(253));
  EXPECT_EQ(link.get_parameter(251), 0.0f);

  *parameter_value(f.program(), 223 + 9) = 0.5f;
  CPoint over = handle_point(fr[1], 0.5f);
  EXPECT_TRUE(f.panel->onWheel(over, 3.0f, 0));
  EXPECT_NEAR(link.get_parameter(223 + 9), 0.51f, 1e-6);
  *parameter_value(f.program(), 223 + 9) = 1.0f;
  f.panel->onWheel(over, 3.0f, 0);
  EXPECT_EQ(link.get_parameter(223 + 9), 1.0f);
  f.panel->setMouseEnabled(false);
  EXPECT_FALSE(f.panel->onWheel(over, 3.0f, 0));
}

TEST(VisPanel, OverlappingHandlesSelectTheHigherBandAndCutBandsKeepTheirGain) {
  panel_fixture f;
  for (int k = 0; k < 5; ++k) f.post_band(k, 0.4f, 0.5f);
  f.panel->set_mode(5);
  CPoint p = handle_point(0.4f, 0.5f);
  f.panel->onMouseDown(p, kLButton);
  EXPECT_EQ(f.panel->get_selected_band(), 4);
  f.panel->onMouseUp(p, 0);
  // Band 1 as a cut (mode 0.5 on the first band): dragging up leaves its gain.
  f.post_band(1, 0.1f, 0.5f);
  for (int k = 2; k < 5; ++k) f.post_band(k, 0.9f, 0.5f);
  f.post_band(0, 0.1f, 0.5f);
  *parameter_value(f.program(), 216) = 0.5f;
  f.post_band(1, 0.6f, 0.5f);
  CPoint cut = handle_point(0.1f, 0.5f);
  f.panel->onMouseDown(cut, kLButton);
  ASSERT_EQ(f.panel->get_selected_band(), 0);
  CPoint up(cut.x + 5, 10);
  f.panel->onMouseMoved(up, kLButton);
  EXPECT_EQ(f.editor.recorder.get_parameter(220), 0.5f);
  f.panel->onMouseUp(up, 0);
}

// The IRn-B rows are there where the engine plays the IR's pair-B channels: True Stereo, Parallel Stereo with
// Sim-TS on (the mode at 0.5 or more), Tressel IR; never in Mono - Stereo, which loads IR-B but never plays it.
TEST(VisPanel, LegendClicksChooseTheChannelRowsThatPlay) {
  struct {
    float topology, sim_ts;
    bool b_rows;
  } const cases[] = {
      {0.0f, 0.0f, false}, {0.0f, 0.3f, false}, {0.0f, 0.5f, true}, {0.0f, 1.0f, true}, {1.0f / 3.0f, 0.0f, true},
      {2.0f / 3.0f, 0.0f, false}, {0.9f, 1.0f, false}, {1.0f, 0.0f, true}, {0.2f, 0.0f, true},
  };
  for (auto const& c : cases) {
    for (int slot : {1, 2}) {
      panel_fixture f;
      f.editor.multi = true;
      f.panel->set_mode(slot == 1 ? 1 : 3);
      VST_Plugin_Program& engine = f.editor.state->current_program;
      (slot == 1 ? engine.ir1_topology : engine.ir2_topology) = c.topology;
      (slot == 1 ? engine.ir1_sts_toggle : engine.ir2_sts_toggle) = c.sim_ts;
      CPoint third(580, 109 + 14 * 2 + 5), fourth(580, 109 + 14 * 3 + 5);
      f.panel->onMouseDown(third, kLButton);
      EXPECT_EQ(f.editor.rows[slot - 1], 2);
      f.panel->onMouseDown(fourth, kLButton);
      EXPECT_EQ(f.editor.rows[slot - 1], c.b_rows ? 3 : 2) << "slot " << slot << " " << c.topology << " " << c.sim_ts;
    }
  }
}

TEST(VisPanel, DropsLoadIrFilesOnTheIrViewsOnly) {
  testing_support::temp_folder folder;
  std::ofstream(folder.path() + "/Hall L.WAV") << "x";
  std::ofstream(folder.path() + "/Hall R.WAV") << "x";
  std::ofstream(folder.path() + "/notes.txt") << "x";
  std::ofstream(folder.path() + "/._Hall L.WAV") << "x";
  std::ofstream(folder.path() + "/.tir") << "x";
  struct {
    int mode;
    std::string file;
    bool accepted;
    std::vector<int> blocks;
  } const cases[] = {
      {9, "Hall L.WAV", true, {14, 15}}, {3, "Hall L.WAV", true, {16, 17}}, {2, "Hall L.WAV", true, {}},
      {1, "notes.txt", false, {}},
      {1, ".tir", true, {14}},          // hidden, but chosen: a set saved without a name
      {1, "._Hall L.WAV", true, {14}},  // hidden, but chosen: taken, with no partner
  };
  for (auto const& c : cases) {
    panel_fixture f;
    f.editor.state->current_program.ir1_topology = f.editor.state->current_program.ir2_topology = 1.0f / 3.0f;
    f.program().ir1_topology = f.program().ir2_topology = 1.0f / 3.0f;
    f.panel->set_mode(static_cast<uint32_t>(c.mode));
    CDragContainer drag;
    drag.addItem(CDragContainer::kFile, folder.path() + "/" + c.file);
    EXPECT_EQ(f.panel->onDrop(&drag, CPoint(10, 10)), c.accepted) << c.mode;
    std::vector<int> got;
    for (auto const& b : f.editor.recorder.blocks) got.push_back(b.block);
    EXPECT_EQ(got, c.blocks) << c.mode;
    EXPECT_EQ(f.editor.drops, c.blocks.empty() ? 0 : 1);
  }
  panel_fixture f;
  CDragContainer text;
  text.addItem(CDragContainer::kText, folder.path() + "/Hall L.WAV");
  EXPECT_FALSE(f.panel->onDrop(&text, CPoint()));
}

}  // namespace
