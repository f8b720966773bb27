// Cost of the plug-in binding: the whole plug-in driven through the host core (ports, packets, meters, its
// timers running beside the audio as a host runs them) beside the bare engine with the same bank, stereo at
// 48 kHz in 512-frame blocks, a 2 s stereo IR from a file, latency 1024.
// Prints the audio thread's time per second of audio and its worst block for each, and the binding's share.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/effect_updates.h"
#include "engine/core/vst_plugin.h"
#include "host/lv2/plugin_settled.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/aax/host_core/recorded_description.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "bench/bench_signals.h"

namespace {

constexpr int rate = 48000;
constexpr int block = 512;

using bench_signals::noise;

void write_ir(std::string const& path) {
  int const n = 2 * rate;
  auto l = noise(n, 5, 0.5f), r = noise(n, 6, 0.5f);
  std::vector<float> frames(2 * std::size_t(n));
  for (int i = 0; i < n; ++i) {
    float const decay = std::exp(-4.0f * float(i) / float(n));
    frames[2 * i] = l[i] * decay;
    frames[2 * i + 1] = r[i] * decay;
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) std::exit(1);
  sf_writef_float(f, frames.data(), n);
  sf_close(f);
}

struct cost {
  double cpu_percent;  // processing time per second of audio, in % of one core
  double worst_us;     // slowest block
};

template <class Process>
cost measure(Process&& process, int seconds) {
  auto left = noise(std::size_t(rate), 1, 0.5f), right = noise(std::size_t(rate), 2, 0.5f);
  std::vector<float> out_l(block), out_r(block);
  double total = 0, worst = 0;
  for (int s = 0; s < seconds; ++s)
    for (int pos = 0; pos + block <= rate; pos += block) {
      float* in[2] = {left.data() + pos, right.data() + pos};
      float* out[2] = {out_l.data(), out_r.data()};
      auto const start = std::chrono::steady_clock::now();
      process(in, out);
      std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
      total += took.count();
      worst = std::max(worst, took.count());
    }
  double const audio_us = 1e6 * (double(seconds) * (rate / block) * block) / rate;
  return {100.0 * total / audio_us, worst};
}

}  // namespace

int main(int argc, char** argv) {
  int const seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  char folder[] = "/tmp/halvane-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("HALVANE_PREFERENCES_DIR", (std::string(folder) + "/").c_str(), 1);
  setenv("HALVANE_BUNDLE_DIR", HALVANE_BENCH_BUNDLE_DIR, 1);  // the shipped settings file
  CheckPrefs();
  set_latency_in_registry(1024);
  std::string const ir = std::string(folder) + "/ir.wav";
  write_ir(ir);
  VST_Plugin::fixed_random_seed.store(1234);  // both runs schedule their convolvers alike

  // The plug-in through the host core, its timer thread running.
  auto described = aax_host::describe(&GetEffectDescriptions);
  aax_host::instance_options o;
  o.sample_rate = float(rate);
  auto plugin = std::make_unique<aax_host::plugin_instance>(described.collection->effects().front(), o);
  plugin->set_parameter("ir2_toggle", 0.0);
  char path[300] = {};
  ir.copy(path, sizeof path - 1);
  for (AAX_CTypeID b : {14u, 16u}) plugin->with_parameters([&](AAX_IEffectParameters& p) { return p.SetCustomData(b, sizeof path, path); });
  if (!plugin->wait_until(&halvane_plugin_settled, 600000)) return 1;
  auto bank = std::make_unique<program_bank>();
  uint32_t got = 0;
  plugin->with_parameters([&](AAX_IEffectParameters& p) { return p.GetCustomData(3, sizeof *bank, bank->data(), &got); });

  // The bare engine with the same bank, alive beside the plug-in; the two are measured in turns, best of three.
  auto engine = std::make_unique<VST_Plugin>(rate);
  if (!engine->enabled.load() || got != sizeof *bank) return 1;
  engine->replace_bank(*bank, (*bank)[0].program_index);
  push_effect_settings(*engine);
  engine->signal_recompute_both_full();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  while (engine->recompute_ir1.load() || engine->recompute_ir2.load() || engine->ir_busy.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  engine->channel_layout.store(2);
  cost through_host{1e300, 1e300}, bare{1e300, 1e300};
  auto keep_best = [](cost& best, cost c) {
    best.cpu_percent = std::min(best.cpu_percent, c.cpu_percent);
    best.worst_us = std::min(best.worst_us, c.worst_us);
  };
  for (int round = 0; round < 3; ++round) {
    keep_best(through_host, measure([&](float** in, float** out) { plugin->process(in, out, block); }, seconds));
    keep_best(bare, measure([&](float** in, float** out) { engine->processReplacing(in, out, block); }, seconds));
  }
  plugin.reset();
  engine.reset();
  std::filesystem::remove_all(folder);

  std::printf("stereo at %d Hz, %d-frame blocks, 2 s stereo IR, latency 1024, %d s of audio\n\n", rate, block, seconds);
  std::printf("audio-thread time per second of audio and worst block, best of 3 turns each\n\n");
  std::printf("%-34s %18s %16s\n", "road", "CPU % per second", "worst block us");
  std::printf("%-34s %18.2f %16.1f\n", "bare engine (processReplacing)", bare.cpu_percent, bare.worst_us);
  std::printf("%-34s %18.2f %16.1f\n", "plug-in through the host core", through_host.cpu_percent, through_host.worst_us);
  std::printf("\nbinding cost: %+.1f %% of the engine's\n", 100.0 * (through_host.cpu_percent / bare.cpu_percent - 1.0));
  return 0;
}
