/*
 * Turns stored integer settings into values for the editor and the engine's start-up block. Both
 * read overloads change a std::exception into an empty optional, so each caller picks its own
 * fall-back. The lower pane's settings also write their default back, while the two start-up
 * functions fill in a block that the caller owns.
 */
#include "editor/shell/view/view_settings.h"

#include <optional>
#include <stdexcept>

#include "engine/core/engine_rates.h"
#include "platform/typed_settings.h"

namespace view_settings {
namespace {

std::optional<int> read(int (*reader)()) {
  try {
    return reader();
  } catch (std::exception const&) {
    return std::nullopt;
  }
}

std::optional<int> read(char const* name) {
  try {
    return extract_data_from_registry_int(name);
  } catch (std::exception const&) {
    return std::nullopt;
  }
}

// The setting, or 1 written in its place when it cannot be read (a failed write is not said).
int read_or_start_at_one(char const* name) {
  if (std::optional<int> v = read(name)) return *v;
  set_data_in_registry_int(name, 1);
  return 1;
}

}  // namespace

int colour_scheme() {
  std::optional<int> v = read("ColourScheme");
  return v && *v >= 0 && *v <= 8 ? *v : 0;
}

long knob_mode() {
  std::optional<int> v = read(extract_data_from_registry_dials_mode);
  if (!v) return 0;
  return *v >= 0 && *v <= 2 ? *v : 2;
}

uint8_t multi_channel_view() {
  std::optional<int> v = read("IRVisSelectionMode");
  return v && *v == 0 ? 1 : 0;
}

uint8_t auto_pair() {
  std::optional<int> v = read("AutoPairTS");
  return !v || *v != 0 ? 1 : 0;
}

int hide_lower_pane() { return read_or_start_at_one("HideLowerPane"); }
bool hide_presets() { return read_or_start_at_one("HidePresets") == 1; }

void start_up_latency(EngineStateBlock& s, float host_rate) {
  s.zero_latency = 1;
  s.partition_size = 256;
  s.host_rate_dependent = 0;
  int sr_norm = 0;
  // A Latency of 512 gives partitions of 256 with zero_latency off, while 0 gives partitions of
  // 128 with it on. SRNorm is read only once Latency has been; otherwise sr_norm stays 0 for the
  // divider below.
  if (std::optional<int> latency = read("Latency")) {
    s.partition_size = *latency / 2;
    s.zero_latency = 0;
    if (*latency == 0) {
      s.zero_latency = 1;
      s.partition_size = 128;
    }
    if (std::optional<int> norm = read("SRNorm")) {
      if (*norm == 1) s.host_rate_dependent = 1;
      sr_norm = *norm;
    }
  }
  int const rate = static_cast<int32_t>(host_rate);
  if (int const divider = rate_divider_for(sr_norm, rate); divider > 1) s.internal_rate = rate / divider;
}

void start_up_gain_ranges(EngineStateBlock& s) {
  char const* names[] = {"IRGainMin", "IRGainMax", "MasterGainMin", "MasterGainMax"};
  float* fields[] = {&s.ir_gain_min_db, &s.ir_gain_max_db, &s.master_gain_min_db, &s.master_gain_max_db};
  for (int i = 0; i < 4; ++i) {
    // The first failed read ends the function: without MasterGainMin both IR gain limits are
    // already set, but MasterGainMax and WetLock are not read.
    std::optional<int> v = read(names[i]);
    if (!v) return;
    *fields[i] = static_cast<float>(*v);
  }
  if (std::optional<int> wet = read("WetLock")) s.wet_lock = *wet;
}

}  // namespace view_settings
