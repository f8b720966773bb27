// Mixer laws, the control entry points, getParameter and the published state.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/engine_test_support.h"

namespace {

using testing_support::scripted_message_boxes;
using testing_support::temp_preferences;

// Checks the gain laws of the mixer and the way an engine takes in, applies and reports its
// settings. The laws are free functions, tested from tables of inputs and expected gain pairs
// without an engine. The EngineControl tests build a VST_Plugin and change its program through
// edit_program, which replaces the bank and then pushes the settings to the effects. They read the
// outcome back from an effect object, getParameter, the published state or the engine's own bank
// copy.
constexpr double half_pi = 1.5707963267948966;

TEST(EngineMixerLaws, MixGains) {
  struct row {
    float x;
    bool squared;
    double ir1, ir2;
  };
  double const c = std::cos(half_pi / 2);
  // At 0.5 both gains are cos(pi/4), about 0.707, and squaring turns them into 0.5 each. Positions
  // outside 0..1 act as the nearer end, and NaN acts as 0, so IR1 alone is heard.
  for (row const r : {row{0.0f, false, 1.0, 0.0}, row{1.0f, false, 0.0, 1.0}, row{0.5f, false, c, c},
                      row{0.5f, true, 0.5, 0.5}, row{0.25f, true, 0.0, 0.0},
                      row{1.7f, false, 0.0, 1.0}, row{-0.3f, true, 1.0, 0.0}, row{std::nanf(""), false, 1.0, 0.0}}) {
    SCOPED_TRACE(testing::Message() << r.x << (r.squared ? " squared" : ""));
    mixer_pair const g = mixer_mix_gains(r.x, r.squared);
    // The zeros in this row are placeholders that are never compared. 0.25 is exact in binary, so
    // the equality test is reliable; the gains are about 0.854 and 0.146.
    if (r.x == 0.25f) {  // cos^2(pi/8) and sin^2(pi/8) sum to 1
      EXPECT_NEAR(g.first + g.second, 1.0, 1e-6);
      EXPECT_NEAR(g.first, std::pow(std::cos(half_pi / 4), 2), 1e-6);
      continue;
    }
    EXPECT_NEAR(g.first, r.ir1, 1e-6);
    EXPECT_NEAR(g.second, r.ir2, 1e-6);
  }
}

TEST(EngineMixerLaws, BalanceAndDryWet) {
  struct balance_row {
    float position;
    double left, right;
  };
  // The centre leaves both sides at unity, while a hard turn silences one side and raises the
  // other to the square root of 2, keeping the summed power at 2.
  for (balance_row const r : {balance_row{0.5f, 1.0, 1.0}, balance_row{0.0f, 1.41421356, 0.0},
                              balance_row{1.0f, 0.0, 1.41421356}, balance_row{2.0f, 0.0, 1.41421356}}) {
    mixer_pair const b = mixer_balance(r.position);
    EXPECT_NEAR(b.first, r.left, 1e-6) << r.position;
    EXPECT_NEAR(b.second, r.right, 1e-6) << r.position;
  }
  struct dry_wet_row {
    float w;
    float dry, wet;
  };
  // Each side stays at full level until the control passes the centre, then falls linearly: at
  // 0.75 dry is 2 * (1 - 0.75) = 0.5 while wet is still 1.
  for (dry_wet_row const r : {dry_wet_row{0.5f, 1.0f, 1.0f}, dry_wet_row{0.0f, 1.0f, 0.0f},
                              dry_wet_row{1.0f, 0.0f, 1.0f}, dry_wet_row{0.25f, 1.0f, 0.5f},
                              dry_wet_row{0.75f, 0.5f, 1.0f}}) {
    mixer_pair const d = mixer_dry_wet(r.w);
    EXPECT_FLOAT_EQ(d.first, r.dry) << r.w;
    EXPECT_FLOAT_EQ(d.second, r.wet) << r.w;
  }
}

TEST(EngineMixerLaws, SmoothingReachesAJumpInTenThousandMoves) {
  float smoothed = 0.0f;
  int moves = 0;
  // The exact comparison needs the last move to land on the target itself; the cap ends the loop
  // if it never does.
  while (smoothed != 1.0f && moves < 20000) {
    smoothed = mixer_smoothing_step(smoothed, 1.0f);
    ++moves;
  }
  // A full-scale jump takes steps of about 0.0001; the margin of 5 absorbs float rounding over the
  // additions.
  EXPECT_NEAR(moves, 10000, 5);
  EXPECT_EQ(mixer_smoothing_step(0.5f, 0.50001f), 0.50001f);  // a small gap closes at once
  EXPECT_EQ(mixer_smoothing_step(0.5f, std::nanf("")), 0.5f);  // a NaN target never poisons the state
}

// The members are built before the test body runs and outlive the engine local to it, so the
// engine is created and destroyed with both in place.
class EngineControl : public ::testing::Test {
 protected:
  temp_preferences preferences;
  scripted_message_boxes boxes;
};

TEST_F(EngineControl, TempoAndDelayUpdates) {
  VST_Plugin engine(44100);
  engine.engine_updated.store(0);
  engine.update_tempo(120.0f);  // the stored tempo: nothing at all
  EXPECT_EQ(engine.engine_updated.load(), 0);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
    p.ir1_delay_l_tempo_lock = 0.0f;
    p.ir1_delay_l_tempo = 90.0f;
    p.ir1_delay_r_tempo_lock = 1.0f;
  });
  engine.update_tempo(140.0f);
  EXPECT_EQ(engine.engine_updated.load(), 1);
  EXPECT_EQ(engine.ir1_delay->tempo_bpm[0], 90.0f);  // lock off: the program's tempo
  EXPECT_EQ(engine.ir1_delay->tempo_bpm[1], 140.0f);
  // No update_tempo follows: turning the lock on must by itself bring back the 140 received
  // earlier.
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) { p.ir1_delay_l_tempo_lock = 1.0f; });
  EXPECT_EQ(engine.ir1_delay->tempo_bpm[0], 140.0f);
}

TEST_F(EngineControl, PitchModulatorsDriftApartOnTheRightChannel) {
  VST_Plugin engine(44100);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
    p.pitch_mod_ir1_section1_mod_depth = 2.0f / 3.0f;           // 2 ms of a 3 ms range
    p.pitch_mod_ir1_section1_mod_rate = std::log10(50.0f) / 3.0f;  // 1000^x / 50 = 1 Hz
  });
  halvane_dsp::pitch_mod const& m = *engine.ir1_pitch_mod_s1;
  EXPECT_NEAR(m.get_delay_mod_ms(0), 2.0f, 1e-4);
  EXPECT_NEAR(m.get_delay_mod_rate_hz(0), 1.0f, 1e-4);
  // The right channel runs at 0.99 of the left in both depth and rate: 2 ms becomes 1.98 and 1 Hz
  // becomes 0.99.
  EXPECT_NEAR(m.get_delay_mod_ms(1), 1.98f, 1e-4);
  EXPECT_NEAR(m.get_delay_mod_rate_hz(1), 0.99f, 1e-4);
}

TEST_F(EngineControl, GetParameterAppliesTheLocksOfProgramZero) {
  VST_Plugin engine(44100);
  // Both edits reach the same program, because edit_program applies them to bank[0] in turn. The
  // lock therefore has to win over the program's own 0.2.
  engine_test::edit_program(
      engine,
      [](VST_Plugin_Program& p) {
        p.master_gain = 0.2f;
        p.master_ir1_ir2_mix_law = 1.0f;
      },
      [](VST_Plugin_Program& first) {
        first.master_gain_lock_status = 1.0f;
        first.master_gain_locked_value = 0.8f;
      });
  EXPECT_FLOAT_EQ(engine.getParameter(0), 0.8f);
  EXPECT_FLOAT_EQ(engine.getParameter(330), 1.0f);
  EXPECT_FLOAT_EQ(engine.getParameter(345), 1.0f);  // master_ir1_ir2_mix_law
  for (int index : {366, -1, 342}) EXPECT_EQ(engine.getParameter(index), 0.0f) << index;
  // Index 0 has just read 0.8, so the 0 below comes from the disabled state alone.
  engine.enabled.store(0);
  EXPECT_EQ(engine.getParameter(0), 0.0f);
  engine.enabled.store(1);
}

TEST_F(EngineControl, PublishedStateCarriesTheProgramAndTheConfiguration) {
  VST_Plugin engine(48000);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) { set_program_name(p, "Hall"); });
  engine.ir1_picture[2][5] = 0.25f;
  // Refreshes the supporting values from the effects before the copy is taken.
  engine.populate_supporting_obj_struct();
  auto state = std::make_unique<engine_published_state>();
  engine.copy_engine_state(*state);
  EXPECT_EQ(state->enabled, 1);
  EXPECT_EQ(state->sample_rate, 48000);
  EXPECT_EQ(state->partition_size, 512);
  EXPECT_EQ(program_name_text(state->current_program), "Hall");
  EXPECT_EQ(state->ir1_picture[2][5], 0.25f);
  EXPECT_EQ(state->supporting.ir1_er_scale_x, engine.ir1_reflection->get_scale_x());
  EXPECT_EQ(state->supporting.ir2_tail_length_ms, engine.ir2_tail->get_length_ms());
}

// What enters the engine's bank copy is playable: non-finite words at their defaults, finite words outside 0..1 at
// the nearer end, tempos as stored (a delay ignores a tempo outside its range).
TEST_F(EngineControl, BankWordsAreMadePlayableAsTheyEnterTheEngine) {
  VST_Plugin engine(44100);
  engine_test::edit_program(engine, [](VST_Plugin_Program& p) {
    p.master_ir1_ir2_mix = std::nanf("");
    // Infinity takes the default rather than the upper end, unlike the finite 1000 below, which
    // becomes 1.
    p.chorus_master_feedback = INFINITY;
    p.ir1_gain = 1000.0f;
    p.chorus_ir1_feedback = -5.0f;
    p.master_delay_l_tempo = 500.0f;
  });
  VST_Plugin_Program const defaults;
  // The current program and its bank slot are separate copies, so both are checked.
  for (VST_Plugin_Program const& p : {engine.current_program_copy(), engine.bank[0]}) {
    EXPECT_EQ(p.master_ir1_ir2_mix, defaults.master_ir1_ir2_mix);
    EXPECT_EQ(p.chorus_master_feedback, defaults.chorus_master_feedback);
    EXPECT_EQ(p.ir1_gain, 1.0f);
    EXPECT_EQ(p.chorus_ir1_feedback, 0.0f);
    EXPECT_EQ(p.master_delay_l_tempo, 500.0f);
  }
}

}  // namespace
