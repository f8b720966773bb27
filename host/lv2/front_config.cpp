/*
 * Gathers the plug-in's callbacks, file table and limits into one record, returned by value;
 * lv2_descriptor keeps it in a static, so it is built once there.
 */
#include "host/lv2/front_config.h"

#include "engine/core/engine_rates.h"
#include "host/lv2/file_properties.h"
#include "host/lv2/file_refused.h"
#include "host/lv2/host_moves.h"
#include "host/lv2/plugin_settled.h"
#include "host/parameter_table.h"
#include "host/rodazavo_describe.h"

aax_lv2::front_config halvane_front_config() {
  aax_lv2::front_config c;
  c.describe = &GetEffectDescriptions;
  c.settled = &halvane_plugin_settled;
  c.work_done = &halvane_plugin_work_done;
  c.offline = &halvane_plugin_offline;
  c.settle_timeout_ms = 30000;
  c.files = halvane_file_properties;
  // The pointer above carries no length, so this count must follow the array's four entries.
  c.file_count = 4;
  c.file_refused = &halvane_file_refused;
  c.program_parameter = program_selector_id;
  c.play_change = &halvane_play_change;
  c.play_tempo = &halvane_play_tempo;
  c.lowest_rate = lowest_host_rate;
  c.highest_rate = highest_host_rate;
  return c;
}
