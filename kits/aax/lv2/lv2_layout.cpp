/*
 * Builds the URIs, the list of control ports and their symbols from the effect identifier and the
 * host's parameter list. control_parameters yields indices into that list, and control_symbols
 * walks the same indices, so symbol k belongs to control port k. enumerated_steps supplies the
 * step count that port_to_parameter takes, where 0 lets the value through unchanged.
 */
#include "kits/aax/lv2/lv2_layout.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace aax_lv2 {

std::string plugin_uri(std::string const& effect_id, configuration const& c) {
  return "urn:" + effect_id + ":" + c.suffix;
}

std::string ui_uri(std::string const& effect_id) { return "urn:" + effect_id + ":ui"; }

std::string property_uri(std::string const& effect_id, file_property const& f) {
  return "urn:" + effect_id + ":" + f.key;
}

std::string state_key_uri(std::string const& effect_id) { return "urn:" + effect_id + ":state"; }

std::string ports_seen_key_uri(std::string const& effect_id) { return "urn:" + effect_id + ":state-ports-seen"; }

std::vector<int> control_parameters(std::vector<aax_host::parameter_info> const& parameters, bool has_bypass,
                                    std::string const& bypass_id) {
  std::vector<int> controls;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (!(has_bypass && parameters[i].id == bypass_id)) controls.push_back(int(i));
  return controls;
}

int32_t enumerated_steps(aax_host::parameter_info const& p) { return p.steps > 2 && p.steps < 128 ? p.steps : 0; }

float step_middle(int32_t steps, int32_t step) { return static_cast<float>((step + 0.5) / steps); }

float port_to_parameter(int32_t steps, float v) {
  if (steps <= 0) return v;
  // With 4 steps, 0.5 gives step 2 and returns 0.625; 1.0 gives 4, is limited to step 3 and
  // returns 0.875. The limit comes before the cast because converting a double outside int32_t's
  // range is undefined.
  double step = std::floor(static_cast<double>(v) * steps);
  if (!(step >= 0.0)) step = 0.0;  // below the range, or not a number
  return step_middle(steps, static_cast<int32_t>(std::min(step, steps - 1.0)));
}

std::vector<std::string> control_symbols(std::vector<aax_host::parameter_info> const& parameters,
                                         std::vector<int> const& controls) {
  // The fixed ports' symbols are taken first so that no parameter can shadow them.
  std::set<std::string> taken = {"in",      "in_l",    "in_r",    "out",     "out_l",
                                 "out_r",   "enabled", "latency", "control", "notify"};
  for (int m = 0; m < 8; ++m) taken.insert("meter_" + std::to_string(m));
  std::vector<std::string> symbols;
  for (int index : controls) {
    std::string s;
    for (char c : parameters[std::size_t(index)].id) {
      bool const ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      s += ok ? c : '_';
    }
    // An LV2 symbol may not be empty or start with a digit.
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) s = "p_" + s;
    std::string unique = s;
    // Different identifiers can become the same symbol: "a-b" and "a.b" give "a_b" and "a_b_2".
    // The suffix depends on the order of `controls`, so reordering parameters can swap symbols.
    for (int n = 2; taken.count(unique); ++n) unique = s + "_" + std::to_string(n);
    taken.insert(unique);
    symbols.push_back(unique);
  }
  return symbols;
}

}  // namespace aax_lv2
