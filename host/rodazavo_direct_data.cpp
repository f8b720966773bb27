#include "host/rodazavo_direct_data.h"

#include "engine/program/switch_words.h"
#include "host/rodazavo_algorithm.h"
#include "host/rodazavo_parameters.h"
#include "platform/tick_count.h"
#include "platform/win_threads.h"

namespace {

// Takes a flag: true when it was raised, and it is cleared.
bool take(pending_flag_block& flags, int flag) {
  bool const was = flags.flag[flag] != 0;
  flags.flag[flag] = 0;
  return was;
}

}  // namespace

AAX_CEffectDirectData* RodaZavo_DirectData::Create() { return new RodaZavo_DirectData(); }

RodaZavo_DirectData::RodaZavo_DirectData()
    : state_size_(static_cast<int>(sizeof(EngineStateBlock))),
      state_(std::make_unique<EngineStateBlock>()),
      scratch_(std::make_unique<engine_published_state>()),
      received_bank_(std::make_unique<program_bank>()) {}

RodaZavo_DirectData::~RodaZavo_DirectData() = default;

AAX_Result RodaZavo_DirectData::TimerWakeup_PrivateDataAccess(AAX_IPrivateDataAccess* access) {
  if (!access) return AAX_ERROR_NULL_OBJECT;
  VST_Plugin* engine = nullptr;
  if (AAX_Result const r = access->ReadPortDirect(private_data_field, 0, sizeof engine, &engine); r != AAX_SUCCESS)
    return r;
  AAX_IEffectParameters* parameters = EffectParameters();
  if (!parameters) return AAX_SUCCESS;

  fill_engine_state_block(engine, *scratch_, *state_);
  parameters->SetCustomData(block_engine_state, static_cast<uint32_t>(state_size_), state_.get());

  // A host that waits for the plug-in (an offline render) gets a pass on every call.
  AAX_CBoolean hurried = 0;
  if (AAX_IController* controller = Controller()) controller->GetTimersHurried(&hurried);
  int64_t const now = tick_count_milliseconds();
  if (!hurried && now - last_run_ms_ <= pass_interval_ms) return AAX_SUCCESS;
  last_run_ms_ = now;

  pending_flag_block flags{};
  uint32_t reported = 0;
  parameters->GetCustomData(block_pending_flags, sizeof flags, &flags, &reported);
  reported = 0;
  parameters->GetCustomData(block_bank, bank_bytes, received_bank_->data(), &reported);
  // The host's rounds take its audio thread's changes between two timer calls, never beside one: the bank just
  // read holds exactly the changes taken so far, which the engine may already be playing.
  moves_through_ = 0;
  if (AAX_IController* controller = Controller()) controller->GetAudioChangesTaken(&moves_through_);
  // Without a bank of this pass nothing may reach the engine: every flag goes back.
  if (engine && engine->enabled.load() && reported == bank_bytes) run_pass(*engine, flags);
  parameters->SetCustomData(block_pending_flags, sizeof flags, &flags);
  return AAX_SUCCESS;
}

void RodaZavo_DirectData::run_pass(VST_Plugin& engine, pending_flag_block& flags) {
  if (flags.flag[flag_update_acknowledge] && engine.engine_updated.load()) {
    engine.engine_updated.store(0);
    flags.flag[flag_update_acknowledge] = 0;
  }

  if (flags.flag[flag_programs_changed]) {
    program_bank const& bank = *received_bank_;
    int const index = bank[0].program_index;
    bool const index_ok = index >= 0 && index < programs_per_bank;
    // A program that plays already, as the engine plays it (the host's moves over it), is not loaded again: a
    // state restored with nothing changed plays on without a break. Whether it plays is the engine's to say; the
    // bank holds a move from the host's audio thread only once a timer round has taken it, and which side of a
    // restore that round falls on must not decide whether the restore reloads.
    bool const plays = index_ok && flags.flag[flag_program_load] && engine.plays(bank, index, moves_through_);
    if (plays)
      for (int f : {flag_program_load, flag_ir1_full, flag_ir2_full, flag_buffer_silence}) flags.flag[f] = 0;
    // The engine takes the bank and its current program as one view; its audio thread picks the view up whole
    // at its next step, so no block runs with half of either. A program loaded chooses its files again: what
    // cannot be read of them is said again.
    engine.replace_bank(bank, index_ok ? index : -1, moves_through_, index_ok && flags.flag[flag_program_load]);
    // A file the state names that a slot plays on from memory is looked for again: it may be back.
    if (plays) engine.signal_reload_files_not_read();
    if (index_ok) {
      float const tempo = static_cast<float>(flags.tempo_bpm);
      if (take(flags, flag_program_load)) engine.signal_set_program_disable_audio();
      if (any_on(switches::delay_on, bank[index]) || flags.flag[flag_tempo]) engine.update_tempo(tempo);
      flags.flag[flag_tempo] = 0;

      if (flags.flag[flag_ir1_full] && flags.flag[flag_ir2_full]) {
        engine.signal_recompute_both_full();
        flags.flag[flag_ir1_full] = flags.flag[flag_ir2_full] = 0;
      }
      if (flags.flag[flag_ir1_partial] && flags.flag[flag_ir2_partial]) {
        engine.signal_recompute_both_partial();
        flags.flag[flag_ir1_partial] = flags.flag[flag_ir2_partial] = 0;
      }
      if (take(flags, flag_ir1_full)) engine.signal_recompute_ir1_full();
      if (take(flags, flag_ir1_partial)) engine.signal_recompute_ir1_partial();
      if (take(flags, flag_ir2_full)) engine.signal_recompute_ir2_full();
      if (take(flags, flag_ir2_partial)) engine.signal_recompute_ir2_partial();

      if (take(flags, flag_chorus_master)) engine.signal_update_master_chorus();
      if (take(flags, flag_chorus_ir1)) engine.signal_update_ir1_chorus();
      if (take(flags, flag_chorus_ir2)) engine.signal_update_ir2_chorus();

      if (take(flags, flag_delay_master)) engine.update_tempo(tempo), engine.signal_update_master_delay();
      if (take(flags, flag_delay_ir1)) engine.update_tempo(tempo), engine.signal_update_ir1_delay();
      if (take(flags, flag_delay_ir2)) engine.update_tempo(tempo), engine.signal_update_ir2_delay();

      if (take(flags, flag_pitch_ir1)) engine.assign_pitch_delay_mod_ir1();
      if (take(flags, flag_pitch_ir2)) engine.assign_pitch_delay_mod_ir2();

      if (take(flags, flag_post_eq)) {
        set_denormals_flush(true);
        engine.update_master_filter_coeffs_all();
      }
      flags.flag[flag_programs_changed] = 0;
    }
  }

  if (take(flags, flag_buffer_silence)) engine.skip_buffer_silencing.store(1);
}
