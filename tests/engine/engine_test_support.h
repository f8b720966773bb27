// Shared set-up of the engine tests: settings in a temporary Preferences folder, programs written through the
// bank hand-over, IRs installed straight into the convolvers, and host blocks run through processReplacing.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/effect_updates.h"
#include "engine/core/vst_plugin.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/support/test_support.h"

namespace engine_test {

struct settings {
  int latency = 1024;
  int srnorm = 0;
  int program_change_blocks_audio = 0;
};

inline void write_settings(settings const& s) {
  CheckPrefs();  // the shipped defaults first, as an engine would find them
  set_latency_in_registry(s.latency);
  set_sr_gain_in_registry(s.srnorm);
  set_data_in_registry_int("ProgramChangeBlocksAudio", s.program_change_blocks_audio);
}

// A program that plays one slot plainly: IR1 on in Parallel Stereo at 0 dB, IR2 off, no effects, centre mix and
// balances, full wet, master gain 0 dB.
inline void plain_program(VST_Plugin_Program& p) {
  p.ir1_toggle = 1.0f;
  p.ir2_toggle = 0.0f;
  p.ir1_topology = 0.0f;
  p.ir1_gain = 0.5f;
  p.ir2_gain = 0.5f;
  p.master_gain = 0.5f;
  p.master_mix = 1.0f;
  p.master_ir1_ir2_mix = 0.5f;
  p.master_ir1_ir2_mix_law = 0.0f;
}

// What the host bridge does after handing over a bank: every effect takes the program's settings.
using ::push_effect_settings;

// Changes the current program (and program 0 when `first` is given) through the bank hand-over, as the bridge does.
inline void edit_program(VST_Plugin& engine, std::function<void(VST_Plugin_Program&)> const& edit,
                         std::function<void(VST_Plugin_Program&)> const& first = nullptr) {
  program_bank bank;
  for (int i = 0; i < programs_per_bank; ++i) copy_program(bank[i], engine.bank[i]);
  edit(bank[0]);
  if (first) first(bank[0]);
  engine.replace_bank(bank, 0);
  push_effect_settings(engine);
}

// Four channels of IR (channels 2 and 3 copy 0 and 1 when not given) into slot 1, section 1.
inline void install_ir1(VST_Plugin& engine, std::vector<float> left, std::vector<float> right) {
  std::vector<float> c2 = left, c3 = right;
  float* channels[4] = {left.data(), right.data(), c2.data(), c3.data()};
  engine.set_ir_1_sample_frames_section1(channels, static_cast<int>(left.size()));
}

// Runs stereo input through processReplacing in host blocks of `block` frames.
inline std::pair<std::vector<float>, std::vector<float>> run(VST_Plugin& engine, std::vector<float> const& left,
                                                             std::vector<float> const& right, int block) {
  std::size_t const n = left.size();
  std::vector<float> in_l = left, in_r = right, out_l(n, 0.0f), out_r(n, 0.0f);
  for (std::size_t pos = 0; pos < n; pos += static_cast<std::size_t>(block)) {
    int const frames = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), n - pos));
    float* in[2] = {in_l.data() + pos, in_r.data() + pos};
    float* out[2] = {out_l.data() + pos, out_r.data() + pos};
    engine.processReplacing(in, out, frames);
  }
  return {out_l, out_r};
}

}  // namespace engine_test
