// Cost of the whole audio road through processReplacing in 512-frame host blocks, for each latency setting and IR
// length, with one slot in Parallel Stereo and with both slots in True Stereo: wall-clock ns per stereo frame on the
// calling thread, and the CPU of every thread (the convolvers' workers included) as a share of one core at 48 kHz.
// Free-running: the workers' share is right, but the wall time of a call includes waits for them. The settings
// live in a temporary Preferences folder.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/vst_plugin.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "bench/bench_signals.h"

namespace {

constexpr int rate = 48000;
constexpr int block = 512;
constexpr int frames = 2 * rate;  // two seconds of audio per run

using bench_signals::noise;

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);  // every thread of the process
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct cost {
  double ns_per_frame;  // wall clock on the calling thread
  double core_share;    // CPU seconds of all threads per second of audio
};

// Best of three runs of each measure.
cost measure(VST_Plugin& engine) {
  auto left = noise(frames, 1, 1.0f), right = noise(frames, 2, 1.0f);
  std::vector<float> out_l(frames), out_r(frames);
  cost best{1e300, 1e300};
  for (int round = 0; round < 3; ++round) {
    double const cpu0 = process_cpu_seconds();
    auto start = std::chrono::steady_clock::now();
    for (int pos = 0; pos + block <= frames; pos += block) {
      float* in[2] = {left.data() + pos, right.data() + pos};
      float* out[2] = {out_l.data() + pos, out_r.data() + pos};
      engine.processReplacing(in, out, block);
    }
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best.ns_per_frame = std::min(best.ns_per_frame, took.count() / frames);
    best.core_share = std::min(best.core_share, (process_cpu_seconds() - cpu0) * rate / frames);
  }
  return best;
}

void set_up(VST_Plugin& engine, float topology, bool both_slots, int ir_frames) {
  program_bank bank;
  for (auto& p : bank) {
    p.ir1_topology = p.ir2_topology = topology;
    p.ir1_toggle = 1.0f;
    p.ir2_toggle = both_slots ? 1.0f : 0.0f;
  }
  engine.replace_bank(bank, 0);
  engine.signal_update_master_delay();
  engine.signal_update_ir1_delay();
  engine.signal_update_ir2_delay();
  auto ir = noise(static_cast<std::size_t>(ir_frames), 3, 0.01f);
  float* channels[4] = {ir.data(), ir.data(), ir.data(), ir.data()};
  engine.set_ir_1_sample_frames_section1(channels, ir_frames);
  if (both_slots) engine.set_ir_2_sample_frames_section1(channels, ir_frames);
  engine.ir1_length_ms.store(ir_frames * 1000 / rate);
  engine.ir2_length_ms.store(ir_frames * 1000 / rate);
}

}  // namespace

int main() {
  char folder[] = "/tmp/halvane-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("HALVANE_PREFERENCES_DIR", (std::string(folder) + "/").c_str(), 1);
  CreateDirectory(settings_folder_path());
  set_sr_gain_in_registry(0);
  set_wet_lock_in_registry(0);

  std::printf("engine audio road at %d Hz, %d-frame host blocks (best of 3 runs over 2 s of audio)\n\n", rate, block);
  std::printf("%-8s %-8s %-28s %14s %16s %18s\n", "latency", "IR (s)", "slots", "ns per frame", "core % at 48k",
              "all threads CPU %");
  for (int latency : {0, 256, 1024, 4096, 8192}) {
    set_latency_in_registry(latency);
    for (int seconds : {1, 5}) {
      struct layout {
        char const* name;
        float topology;
        bool both;
      };
      for (layout const l : {layout{"IR1 Parallel Stereo", 0.0f, false}, layout{"IR1 + IR2 True Stereo", 1.0f / 3.0f, true}}) {
        VST_Plugin engine(rate);
        if (!engine.enabled.load()) return 1;
        set_up(engine, l.topology, l.both, seconds * rate);
        cost const c = measure(engine);
        std::printf("%-8d %-8d %-28s %14.1f %16.2f %18.2f\n", latency, seconds, l.name, c.ns_per_frame,
                    c.ns_per_frame * rate * 1e-7, 100.0 * c.core_share);
      }
    }
  }
  std::filesystem::remove_all(folder);
  return 0;
}
