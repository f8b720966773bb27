// The direct-data bridge against a real engine whose IR thread is held, so the signals it leaves stay visible:
// throttling, the hand-over with a missing or disabled engine, the first pass after EffectInit, and every host
// parameter reaching the engine with the effect its change class asks for.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/change_classes.h"
#include "host/parameter_table.h"
#include "host/rodazavo_direct_data.h"
#include "tests/host/host_test_support.h"

namespace {

using host_test::initialised_parameters;
using host_test::raised_flags;
using host_test::take_flags;

class engine_access : public AAX_IPrivateDataAccess {
 public:
  AAX_Result ReadPortDirect(AAX_CFieldIndex field, uint32_t offset, uint32_t size, void* out) override {
    if (fail) return AAX_ERROR_INVALID_FIELD_INDEX;
    if (field != 11 || offset != 0 || size != sizeof engine) return AAX_ERROR_INVALID_ARGUMENT;
    std::memcpy(out, &engine, sizeof engine);
    return AAX_SUCCESS;
  }
  AAX_Result WritePortDirect(AAX_CFieldIndex, uint32_t, uint32_t, void const*) override { return AAX_SUCCESS; }
  VST_Plugin* engine = nullptr;
  bool fail = false;
};

struct bridge_fixture {
  host_test::manual_clock clock;
  initialised_parameters parameters;
  std::unique_ptr<VST_Plugin> engine;
  engine_access access;
  RodaZavo_DirectData bridge;

  explicit bridge_fixture(bool with_engine = true, double tempo = 120.0) : parameters(true, tempo) {
    if (with_engine) {
      engine = std::make_unique<VST_Plugin>(48000);
      // The IR thread keeps polling but does nothing, so the recompute requests stay as the bridge left them.
      engine->ir_thread->pass.store([](VST_Plugin*) {});
      clear_engine_signals();
      access.engine = engine.get();
    }
    bridge.Initialize(&parameters.controller, parameters.parameters.get());
  }
  ~bridge_fixture() { bridge.Uninitialize(); }

  void clear_engine_signals() {
    for (auto* flag : {&engine->reload_ir1_from_disk, &engine->reload_ir2_from_disk, &engine->recompute_ir1,
                       &engine->recompute_ir2, &engine->engine_updated, &engine->skip_buffer_silencing,
                       &engine->program_change_pending})
      flag->store(0);
  }
  // A throttled pass, then one more call to publish the state it left.
  void pass() {
    clock.advance(RodaZavo_DirectData::pass_interval_ms + 1);
    ASSERT_EQ(bridge.TimerWakeup(&access), AAX_SUCCESS);
    ASSERT_EQ(bridge.TimerWakeup(&access), AAX_SUCCESS);
  }
  std::unique_ptr<EngineStateBlock> published(uint32_t* reported_out = nullptr) {
    auto block = std::make_unique<EngineStateBlock>();
    uint32_t reported = 0;
    parameters->GetCustomData(block_engine_state, sizeof *block, block.get(), &reported);
    if (reported_out) *reported_out = reported;
    return block;
  }
};

TEST(Bridge, WithoutEngineThePublishedBlockIsEmptyAndTheFlagsWait) {
  bridge_fixture f(false);
  f.pass();
  uint32_t reported = 1;
  f.published(&reported);
  EXPECT_EQ(reported, 0u);
  EXPECT_EQ(raised_flags(take_flags(*f.parameters)).size(), 17u);
}

TEST(Bridge, DisabledEngineGetsNothingAndAFailedReadDoesNothing) {
  bridge_fixture f;
  f.engine->enabled.store(0);
  f.pass();
  EXPECT_EQ(f.engine->recompute_ir1.load(), 0);
  EXPECT_EQ(raised_flags(take_flags(*f.parameters)).size(), 17u);
  f.access.fail = true;
  f.clock.advance(200);
  EXPECT_EQ(f.bridge.TimerWakeup(&f.access), AAX_ERROR_INVALID_FIELD_INDEX);
  uint32_t reported = 1;
  f.published(&reported);
  EXPECT_EQ(reported, sizeof(EngineStateBlock));  // the earlier block, untouched
}

TEST(Bridge, PassesAtMostEveryHundredMilliseconds) {
  bridge_fixture f;
  f.pass();
  take_flags(*f.parameters);
  f.clear_engine_signals();
  f.parameters->NotificationReceived(AAX_FourCC("AXof"), nullptr, 0);
  f.clock.advance(50);
  f.bridge.TimerWakeup(&f.access);
  EXPECT_EQ(f.engine->skip_buffer_silencing.load(), 0);
  f.clock.advance(51);
  f.bridge.TimerWakeup(&f.access);
  EXPECT_EQ(f.engine->skip_buffer_silencing.load(), 1);  // flag 6 alone: no bank copy needed
  EXPECT_TRUE(raised_flags(take_flags(*f.parameters)).empty());
}

TEST(Bridge, FirstPassDeliversTheInitialProgramsAndTheHostTempo) {
  bridge_fixture f(true, 90.0);
  f.pass();
  auto const state = f.published();
  EXPECT_EQ(state->host_tempo_bpm, 90.0f);
  EXPECT_EQ(state->current_program_index, 0);
  EXPECT_EQ(f.engine->recompute_ir1.load(), 1);
  EXPECT_EQ(f.engine->reload_ir2_from_disk.load(), 1);
  EXPECT_EQ(f.engine->program_change_pending.load(), 1);
  // Flag 0 waits for the engine's update; everything else was handled.
  EXPECT_EQ(raised_flags(take_flags(*f.parameters)), std::vector<int>{flag_update_acknowledge});
}

TEST(Bridge, AcknowledgementClearsTheEngineUpdateOnce) {
  bridge_fixture f;
  f.pass();
  take_flags(*f.parameters);
  f.engine->engine_updated.store(1);
  f.pass();
  EXPECT_EQ(f.published()->engine_updated, 1);
  f.parameters->SetCustomData(block_update_acknowledge, 0, nullptr);
  f.pass();
  EXPECT_EQ(f.engine->engine_updated.load(), 0);
  EXPECT_TRUE(raised_flags(take_flags(*f.parameters)).empty());
}

TEST(Bridge, ProgramSelectionMovesTheEngine) {
  bridge_fixture f;
  f.parameters->UpdateParameterNormalizedValue(program_selector_id, 0.5, AAX_eUpdateSource_Parameter);
  f.pass();
  EXPECT_EQ(f.published()->current_program_index, 24);
  f.parameters->SetCustomData(block_program_name, 6, "Plate");
  f.pass();
  EXPECT_EQ(std::string(f.published()->program_names[24]), "");  // a new name alone raises no flag: it waits
  f.parameters->UpdateParameterNormalizedValue("master_mix", 0.5, AAX_eUpdateSource_Parameter);
  f.pass();
  EXPECT_EQ(std::string(f.published()->program_names[24]), "Plate");
}

// The post-EQ bands as the engine holds them, to see that a change reached them.
std::vector<float> post_eq_settings(VST_Plugin const& e) {
  std::vector<float> out;
  for (auto const& band : e.master_eq) {
    auto const& b = *band[0];
    for (float v : {b.get_freq_f0(), b.get_freq_mod(), b.get_freq_mod_phase(), b.get_gain_db(), b.get_gain_db_mod(),
                    b.get_gain_db_mod_phase(), b.get_q(), static_cast<float>(b.get_mode()), b.toggle, b.lfo1_rate_hz,
                    b.lfo2_rate_hz})
      out.push_back(v);
  }
  return out;
}

// Every host parameter, half from the host's side and half from the editor's: its new value reaches the engine's
// current program (as the published block shows) and the engine does what the parameter's change classes ask.
TEST(Bridge, EveryHostParameterReachesTheEngineAsItsClassesSay) {
  bridge_fixture f;
  f.pass();
  take_flags(*f.parameters);
  for (int position = 0; position < host_parameter_count; ++position) {
    parameter_row const& row = *parameter_at_position(position);
    if (row.word < 0) continue;  // the program selector has its own test
    f.clear_engine_signals();
    float const old = f.parameters->return_parameter_float_value(row.id);
    float const value = row.steps == 2 ? (old > 0.0f ? 0.0f : 1.0f) : (old == 0.25f ? 0.75f : 0.25f);
    std::vector<float> const eq_before = post_eq_settings(*f.engine);
    if (position % 2)
      f.parameters->SetParameterNormalizedValue(row.id, value);
    else
      f.parameters->UpdateParameterNormalizedValue(row.id, value, AAX_eUpdateSource_Parameter);
    f.pass();
    auto const state = f.published();
    float arrived;
    std::memcpy(&arrived, reinterpret_cast<unsigned char const*>(&state->current_program) + row.byte, 4);
    EXPECT_EQ(arrived, value) << row.id;  // program 0 is current, so its lock words show here too
    if (row.index >= 0 && row.index != 345) {  // the engine answers 0 for the mix law
      EXPECT_EQ(f.engine->getParameter(row.index), f.parameters->return_parameter_float_value(row.id)) << row.id;
    }

    char const* id = row.id;
    bool const ir1_full = test_require_full_recompute_IR1(id), ir2_full = test_require_full_recompute_IR2(id);
    EXPECT_EQ(f.engine->recompute_ir1.load(), test_require_partial_recompute_IR1(id) || ir1_full) << id;
    EXPECT_EQ(f.engine->recompute_ir2.load(), test_require_partial_recompute_IR2(id) || ir2_full) << id;
    EXPECT_EQ(f.engine->reload_ir1_from_disk.load(), ir1_full) << id;
    EXPECT_EQ(f.engine->reload_ir2_from_disk.load(), ir2_full) << id;
    EXPECT_EQ(f.engine->skip_buffer_silencing.load(), test_require_buffer_silence(id)) << id;
    bool const effect_update = test_require_chorus_master(id) || test_require_chorus_IR1(id) ||
                               test_require_chorus_IR2(id) || test_require_delay_master(id) ||
                               test_require_delay_IR1(id) || test_require_delay_IR2(id);
    EXPECT_EQ(f.engine->engine_updated.load(), effect_update) << id;
    // Band settings the engine keeps per band (the master switch, the modes' floor steps and LFO 3 are read elsewhere).
    std::string const name = id;
    bool const band_setting = name.rfind("flt", 0) == 0 && name != "flt_master_toggle" &&
                              name.find("_mode") == std::string::npos;
    if (test_require_master_filter_coeffs(id) && (band_setting || name == "lfo1_rate" || name == "lfo2_rate")) {
      EXPECT_NE(post_eq_settings(*f.engine), eq_before) << id;
    }
    EXPECT_TRUE(raised_flags(take_flags(*f.parameters)).empty()) << id;
  }
}

}  // namespace
