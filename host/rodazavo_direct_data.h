// The direct-data object: the host's timer bridge from the parameters object to the engine, the only road by
// which settings reach it. Every call publishes the engine state block (data block 0); at most every 100 ms a
// pass takes the pending flags and the bank over, copies the bank into the engine, turns the flags into the
// engine's signal calls and hands back what it did not handle.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/vst_plugin.h"
#include "host/engine_state_block.h"
#include "host/pending_flags.h"
#include "kits/aax/aax.h"

class RodaZavo_DirectData : public AAX_CEffectDirectData {
 public:
  static AAX_CEffectDirectData* Create();
  RodaZavo_DirectData();
  ~RodaZavo_DirectData() override;

  static constexpr int64_t pass_interval_ms = 100;

 protected:
  AAX_Result TimerWakeup_PrivateDataAccess(AAX_IPrivateDataAccess* access) override;

 private:
  void run_pass(VST_Plugin& engine, pending_flag_block& flags);

  int state_size_;                                    // bytes of the engine state block
  std::unique_ptr<EngineStateBlock> state_;           // the block as the last call built it
  std::unique_ptr<engine_published_state> scratch_;   // the engine's copy it is built from
  std::unique_ptr<program_bank> received_bank_;       // data block 3 of the current pass
  int64_t last_run_ms_ = 0;
  uint64_t moves_through_ = 0;                        // the host's audio-thread changes the pass's bank holds
};
