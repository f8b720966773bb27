#include "host/lv2/plugin_settled.h"

#include <cstdint>

#include "host/rodazavo_algorithm.h"
#include "host/rodazavo_parameters.h"

namespace {

bool taken_in(aax_host::plugin_instance& instance, bool lamp_dark) {
  SRodaZavo_Private p{};
  if (instance.read_private_data(private_data_field, 0, sizeof p, &p) != AAX_SUCCESS) return true;
  if (!p.engine || !p.engine->enabled.load()) return true;  // nothing more will be taken in

  // Peek at the pending flags the way the bridge takes them: hand-over, then hand-back of the same block.
  pending_flag_block flags{};
  uint32_t got = 0;
  instance.with_parameters([&](AAX_IEffectParameters& parameters) {
    parameters.GetCustomData(block_pending_flags, sizeof flags, &flags, &got);
    if (got == sizeof flags) parameters.SetCustomData(block_pending_flags, sizeof flags, &flags);
    return AAX_SUCCESS;
  });
  if (got != sizeof flags) return false;
  // The update acknowledgement waits for the editor, which an offline host never opens.
  for (int f = 0; f < pending_flag_count; ++f)
    if (f != flag_update_acknowledge && flags.flag[f]) return false;

  VST_Plugin const& e = *p.engine;
  return !e.recompute_ir1.load() && !e.recompute_ir2.load() && e.ir_work_idle() && (!lamp_dark || !e.ir_busy.load());
}

}  // namespace

bool halvane_plugin_settled(aax_host::plugin_instance& instance) { return taken_in(instance, true); }

bool halvane_plugin_work_done(aax_host::plugin_instance& instance) { return taken_in(instance, false); }

void halvane_plugin_offline(aax_host::plugin_instance& instance, bool on) {
  SRodaZavo_Private p{};
  if (instance.read_private_data(private_data_field, 0, sizeof p, &p) != AAX_SUCCESS || !p.engine) return;
  p.engine->play_ir_changes_exactly(on);
  p.engine->play_host_tempo_from_its_block(on);
}
