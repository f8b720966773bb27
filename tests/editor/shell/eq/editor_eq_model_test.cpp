// The editor's equaliser copy against the engine: the same program gives the same curve as the engine's own
// filters (measured through their recursion), and both meet the textbook levels at each band's f0.
#include "editor/shell/eq/editor_eq_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "engine/ir/ir_eq.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/wav_files.h"

namespace {

using halvane_dsp::biquad_filter;
using halvane_dsp::biquad_filter_upsampling;

constexpr int rate = 48000;

double amplitude(double db) { return std::pow(10.0, db / 20.0); }

// Two levels agree to 0.1 % (under 0.01 dB), or within 1e-4 of full scale deep in a stop band, where the engine's
// single-precision recursion is no closer to its own coefficients.
void expect_same_level(double a_db, double b_db) {
  EXPECT_NEAR(amplitude(a_db), amplitude(b_db), 1e-4 + 1e-3 * amplitude(b_db)) << a_db << " dB against " << b_db;
}

// Level in dB at f of bands in series, from an impulse run through their recursion at the bands' rate.
double measured_level_db(std::vector<biquad_filter*> const& bands, double f) {
  for (biquad_filter* b : bands) std::fill(std::begin(b->state), std::end(b->state), 0.0f);
  double const w = 2.0 * std::numbers::pi * f / bands.front()->get_freq_fs();
  std::complex<double> sum = 0.0;
  for (int i = 0; i < (1 << 16); ++i) {
    float x = i == 0 ? 1.0f : 0.0f;
    for (biquad_filter* b : bands) x = b->tick(x);
    sum += static_cast<double>(x) * std::polar(1.0, -w * i);
  }
  return 20.0 * std::log10(std::abs(sum));
}

// The textbook (Audio EQ Cookbook) level of a band at its own f0: the full gain for a peak, half of it for a
// shelf, and Q itself for the cuts.
double cookbook_level_at_f0(biquad_filter const& b) {
  switch (b.get_mode()) {
    case biquad_filter::mode_peak:
      return b.get_gain_db();
    case biquad_filter::mode_low_shelf:
    case biquad_filter::mode_high_shelf:
      return b.get_gain_db() / 2.0;
    default:
      return 20.0 * std::log10(b.get_q());
  }
}

// A program with three active post-EQ bands and three active IR1-EQ bands of every kind the bands allow.
void shape_program(VST_Plugin_Program& p) {
  engine_test::plain_program(p);
  p.flt_master_toggle = 1.0f;
  p.flt1_toggle = 1.0f, p.flt1_mode = 1.0f, p.flt1_freq = 0.35f, p.flt1_gain = 0.8f, p.flt1_q = 0.45f;  // L. Shelf
  p.flt3_toggle = 1.0f, p.flt3_mode = 0.7f, p.flt3_freq = 0.6f, p.flt3_gain = 0.2f, p.flt3_q = 0.7f;   // Peak
  p.flt5_toggle = 1.0f, p.flt5_mode = 1.0f, p.flt5_freq = 0.85f, p.flt5_gain = 0.3f, p.flt5_q = 0.5f;  // H. Shelf
  p.ir1_flt_master_toggle = 1.0f;
  p.ir1_flt1_toggle = 1.0f, p.ir1_flt1_mode = 0.6f, p.ir1_flt1_freq = 0.3f, p.ir1_flt1_q = 0.6f;        // L. Cut
  p.ir1_flt2_toggle = 1.0f, p.ir1_flt2_mode = 0.0f, p.ir1_flt2_freq = 0.5f, p.ir1_flt2_gain = 0.9f;     // Peak
  p.ir1_flt4_toggle = 1.0f, p.ir1_flt4_mode = 1.0f, p.ir1_flt4_freq = 0.8f, p.ir1_flt4_gain = 0.25f;    // H. Shelf
}

class EditorEqAgainstEngine : public ::testing::Test {
 protected:
  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  testing_support::temp_folder folder;
};

TEST_F(EditorEqAgainstEngine, CurvesAreTheEngineFilterResponses) {
  std::string const ir = folder.path() + "/impulse.wav";
  std::vector<float> impulse(4800, 0.0f);
  impulse[0] = 0.5f;
  testing_support::write_wav(ir, {impulse, impulse}, rate);
  VST_Plugin engine(rate);
  engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
    shape_program(p);
    set_program_path(p.ir1a_path, ir);
  });
  // The IR rebuild leaves the IR1 bands set as the program says (no band sweeps here), which the curves must show.
  engine.engine_updated.store(0);
  engine.signal_recompute_ir1_full();
  ASSERT_TRUE(testing_support::wait_until([&] {
    return !engine.recompute_ir1.load() && !engine.ir_busy.load() && engine.engine_updated.load();
  })) << "the IR thread did not finish";
  ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

  VST_Plugin_Program program;
  shape_program(program);
  eq_engine_state state;
  state.internal_rate = rate;
  state.ir_length_frames[0] = 4800;
  editor_eq_model model;
  model.configure_gui_mono_filters();
  model.update_gui_mono_all_filter_coeffs(program, state);
  model.update_ir1_filter_view_coeffs(0.0f, 4800, program, state);

  struct bank_case {
    char const* name;
    editor_eq_model::bank& editor;
    std::vector<biquad_filter*> engine;
    eq_coefficients drawn;  // the set the display draws: processing for the post EQ, display for the IR EQs
  };
  std::vector<biquad_filter*> engine_post, engine_ir1;
  for (int b = 0; b < 5; ++b) {
    engine_post.push_back(engine.master_eq[b][0].get());
    engine_ir1.push_back(engine.ir1_eq[b][0].get());
  }
  for (bank_case const& c : {bank_case{"post", model.post_eq_filters, engine_post, eq_coefficients::processing},
                             bank_case{"ir1", model.ir1_eq_filters, engine_ir1, eq_coefficients::display}}) {
    SCOPED_TRACE(c.name);
    std::vector<biquad_filter*> const& engine_bands = c.engine;
    for (double f : {30.0, 100.0, 440.0, 1000.0, 3000.0, 8000.0, 15000.0, 21000.0}) {
      double const engine_db = measured_level_db(engine_bands, f);
      SCOPED_TRACE(testing::Message() << f << " Hz");
      expect_same_level(eq_bank_level_db(c.editor, c.drawn, f), engine_db);
      expect_same_level(eq_bank_level_db(c.editor, eq_coefficients::processing, f), engine_db);
    }
    for (int b = 0; b < 5; ++b) {
      biquad_filter const& band = *c.editor[b];
      if (band.toggle < 0.5f) continue;
      double const f0 = band.get_freq_f0();
      SCOPED_TRACE(testing::Message() << "band " << b + 1 << " " << band.get_mode_text_ret() << " at " << f0);
      EXPECT_NEAR(eq_band_level_db(band, c.drawn, f0), cookbook_level_at_f0(band), 0.01);
      EXPECT_NEAR(measured_level_db({engine_bands[b]}, f0), cookbook_level_at_f0(*engine_bands[b]), 0.01);
    }
  }
}

class EditorEq : public ::testing::Test {
 protected:
  EditorEq() {
    state.internal_rate = rate;
    model.configure_gui_mono_filters();
  }
  VST_Plugin_Program program;
  eq_engine_state state;
  editor_eq_model model;
};

TEST_F(EditorEq, ModeRestrictionsPerBand) {
  for (float* mode : {&program.flt1_mode, &program.flt3_mode, &program.flt4_mode}) *mode = 0.6f;
  program.ir1_flt2_mode = 1.0f;
  program.ir2_flt5_mode = 1.0f;
  model.update_gui_mono_all_filter_coeffs(program, state);
  EXPECT_STREQ(model.post_eq_filters[0]->get_mode_text_ret(), "L. Cut");
  EXPECT_STREQ(model.post_eq_filters[2]->get_mode_text_ret(), "Peak");
  EXPECT_STREQ(model.post_eq_filters[3]->get_mode_text_ret(), "H. Cut");
  EXPECT_STREQ(model.ir1_eq_filters[1]->get_mode_text_ret(), "L. Shelf");
  EXPECT_STREQ(model.ir2_eq_filters[4]->get_mode_text_ret(), "H. Shelf");
}

TEST_F(EditorEq, TopFrequencyFollowsTheRateOnlyWhenAsked) {
  state.internal_rate = 96000;
  for (bool dependent : {false, true}) {
    state.host_rate_dependent = dependent;
    model.update_gui_mono_all_filter_coeffs(program, state);
    for (int slot : {0, 1, 2}) {
      EXPECT_EQ(model.filters_of(slot)[2]->freq_max_f0, dependent ? 48000.0f : 22050.0f) << slot;
      EXPECT_EQ(model.filters_of(slot)[2]->get_freq_fs(), 192000.0f) << slot;
    }
  }
}

// The post bank takes the engine's LFO counters, advances them by one step and draws the modulated band, while
// the band's own gain stays unmodulated.
TEST_F(EditorEq, PostBankFollowsTheEngineLfo) {
  program.flt3_toggle = 1.0f;
  program.flt3_gain = 0.5f;      // 0 dB
  program.flt3_gain_mod = 0.5f;  // 10 dB depth
  program.lfo1_rate = 0.5f;      // 1 Hz: a period of 96000 internal samples at 48 kHz
  state.post_eq_lfo[2][0] = 96000 / 4 - 2;
  state.post_eq_lfo[2][1] = 7;
  model.update_gui_mono_master_filter_coeffs(program, state);
  biquad_filter_upsampling const& band = *model.post_eq_filters[2];
  EXPECT_EQ(band.lfo1_counter, 96000 / 4);
  EXPECT_EQ(band.lfo2_counter, 9);
  EXPECT_EQ(band.get_gain_db(), 0.0f);
  EXPECT_NEAR(eq_band_level_db(band, eq_coefficients::processing, band.get_freq_f0()), 10.0, 0.01);
}

class EditorEqSweep : public EditorEq {
 protected:
  // IR1 band 1: a 0 dB peak whose gain sweeps linearly to its end gain between frames 0 and trunc(0.75^2 L).
  void sweep_gain(int ir_frames) {
    state.ir_length_frames[0] = ir_frames;
    program.ir1_flt1_toggle = 1.0f;
    program.ir1_flt1_gain = 0.5f;
    program.ir1_flt1_gain_to = 0.9f;
    program.ir1_flt1_gain_to_start = 0.0f;
    program.ir1_flt1_gain_to_end = 0.75f;
    model.update_gui_mono_ir1_filter_coeffs(program, state);
  }
  biquad_filter_upsampling const& band() { return *model.ir1_eq_filters[0]; }
  // Gain shown at f0 by the display coefficients.
  double shown_gain(float position, int length) {
    model.update_ir1_filter_view_coeffs(position, length, program, state);
    return eq_band_level_db(band(), eq_coefficients::display, band().get_freq_f0());
  }
  double gain_at(double u) { return band().get_gain_db() + u * (band().get_gain_db_end() - band().get_gain_db()); }
};

TEST_F(EditorEqSweep, DisplayFollowsTheGrid) {
  sweep_gain(100);  // window 0..56, grid step 3
  ASSERT_GT(band().get_gain_db_end(), 5.0f);
  struct row {
    float position;
    int length;
    double u;
  };
  for (row const r : {row{0.0f, 100, 0.0}, row{0.2f, 100, 18.0 / 56}, row{1.0f, 100, 54.0 / 56},
                      row{1.0f, 10, 9.0 / 56}, row{0.5f, 10, 5.0 / 56}})
    EXPECT_NEAR(shown_gain(r.position, r.length), gain_at(r.u), 1e-3) << r.position << " of " << r.length;
  EXPECT_NEAR(eq_band_level_db(band(), eq_coefficients::processing, band().get_freq_f0()), 0.0, 1e-4);

  sweep_gain(10000);  // window 0..5625, step 128 (10000 / 32 clamped)
  EXPECT_NEAR(shown_gain(1.0f, 10000), gain_at(5504.0 / 5625), 1e-3);
}

TEST_F(EditorEqSweep, SweepsThatNeverRun) {
  sweep_gain(100);
  program.ir1_flt1_gain_to_end = program.ir1_flt1_gain_to_start;  // a window of no length
  EXPECT_NEAR(shown_gain(1.0f, 100), 0.0, 1e-4);

  program.ir1_flt1_gain_to_end = 0.75f;
  program.ir1_flt1_freq_to = 0.0f;  // end frequency 20 Hz or less: the frequency never moves
  program.ir1_flt1_freq_to_start = 0.0f;
  program.ir1_flt1_freq_to_end = 1.0f;
  model.update_gui_mono_ir1_filter_coeffs(program, state);
  float const f0 = band().get_freq_f0();
  model.update_ir1_filter_view_coeffs(1.0f, 100, program, state);
  EXPECT_NEAR(eq_band_level_db(band(), eq_coefficients::display, f0), gain_at(54.0 / 56), 1e-3);

  model.update_ir1_filter_view_coeffs(1.0f, 0, program, state);  // no length: the display stays as it was
  EXPECT_NEAR(eq_band_level_db(band(), eq_coefficients::display, f0), gain_at(54.0 / 56), 1e-3);
}

TEST(EditorEqLifecycle, LoadersWaitForTheBands) {
  editor_eq_model model;
  VST_Plugin_Program program;
  eq_engine_state state;
  model.update_gui_mono_all_filter_coeffs(program, state);
  model.update_gui_mono_ir2_filter_coeffs(3, program, state);
  model.update_ir2_filter_view_coeffs(1.0f, 100, program, state);
  EXPECT_EQ(model.post_eq_filters[0], nullptr);
  model.configure_gui_mono_filters();
  model.update_gui_mono_master_filter_coeffs(7, program, state);  // no band 8
  for (int slot : {0, 1, 2})
    for (int b = 0; b < 5; ++b) EXPECT_EQ(model.filters_of(slot)[b]->mode_restrict, eq_band_mode_restriction[b]);
}

}  // namespace
