// The whole reverb engine as the host runs it: a true-stereo 3 s IR pair loaded from files by the IR thread, host
// blocks of 256 at 48 kHz through processReplacing, for latency settings 0, 512 and 2048, paced at real time as a
// host calls (--free: back to back). Prints CPU seconds (all threads) per second of audio, the worst block as a
// fraction of the period, the working set (resident memory) once the IR is in and the run done, and the peak,
// beside zita-convolver doing only the convolution (four paths) at the nearest latency it can run that is not
// above the engine's. Each row runs in its own process, so its memory is its own.
// Then the time of a full and a partial IR recompute of a 5 s stereo IR with every edit switched on, median and
// minimum of `repeats` fresh engines. Under `valgrind --tool=callgrind --instr-atstart=no` only those changes are
// counted (every thread's instructions), so that their work can be compared on a busy machine.
//
// Usage: bench_reverb [seconds of audio per row] [--free] [--recompute (the IR change timings alone)] [--repeats N]
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <zita-convolver.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "engine/core/vst_plugin.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "bench/bench_signals.h"

namespace {

constexpr int rate = 48000;
constexpr int host_block = 256;
bool paced = true;

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double peak_memory_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// Resident memory now (the working set), from the kernel's status of this process.
double working_set_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0.0;
}

std::vector<float> noise(std::size_t n, uint32_t seed, float gain) {
  return bench_signals::lcg_noise(n, seed, gain);
}

// Decaying noise channels with a clear first arrival.
std::vector<std::vector<float>> decays(int channels, int seconds, uint32_t seed) {
  std::vector<std::vector<float>> ir;
  for (int c = 0; c < channels; ++c) {
    auto v = noise(static_cast<std::size_t>(rate) * seconds, seed + c, 0.05f);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] *= std::exp(-6.9f * i / v.size());
    v[0] = 1.0f;
    ir.push_back(std::move(v));
  }
  return ir;
}

void write_wav(std::string const& path, std::vector<std::vector<float>> const& ch) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = static_cast<int>(ch.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) std::abort();
  std::vector<float> frames;
  for (std::size_t i = 0; i < ch[0].size(); ++i)
    for (auto const& c : ch) frames.push_back(c[i]);
  sf_writef_float(f, frames.data(), static_cast<sf_count_t>(ch[0].size()));
  sf_close(f);
}

struct result {
  double cpu_per_audio_second;
  double worst_block;  // fraction of the period
  double working_set_mib;
  double peak_mib;
};

result measure(std::function<void(float*, float*, float*, float*)> const& process, double seconds) {
  std::size_t const total = static_cast<std::size_t>(seconds * rate);
  auto in_l = noise(total, 1, 0.5f), in_r = noise(total, 2, 0.5f);
  std::vector<float> ol(host_block), orr(host_block);
  double worst = 0.0;
  long long const period_ns = 1000000000LL * host_block / rate;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  double const start = cpu_seconds();
  for (std::size_t pos = 0; pos + host_block <= total; pos += host_block) {
    auto t0 = std::chrono::steady_clock::now();
    process(in_l.data() + pos, in_r.data() + pos, ol.data(), orr.data());
    worst = std::max(worst, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    if (!paced) continue;
    long long const next = deadline.tv_nsec + period_ns;
    deadline.tv_sec += next / 1000000000, deadline.tv_nsec = next % 1000000000;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);  // returns at once when late
  }
  return {(cpu_seconds() - start) / seconds, worst / period_ns, working_set_mib(), peak_memory_mib()};
}

void wait_for_ir(VST_Plugin& engine) {
  while (engine.recompute_ir1.load() || engine.ir_busy.load() || !engine.engine_updated.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A program that plays IR1 alone, in full, from the given files, through nothing but the convolution.
void plain_ir1(VST_Plugin_Program& p, float topology, std::string const& a, std::string const& b) {
  p.ir1_toggle = 1.0f;
  p.ir2_toggle = 0.0f;
  p.ir1_topology = topology;
  p.ir1_gain = 0.5f;
  p.master_mix = 1.0f;
  set_program_path(p.ir1a_path, a);
  set_program_path(p.ir1b_path, b);
}

// The engine's working set as it grows: the process before it, once constructed (no IR yet), with the IR in.
struct working_set_steps {
  double before, constructed, loaded;
};

result run_engine(int latency, std::string const& a, std::string const& b, double seconds, working_set_steps& steps) {
  set_latency_in_registry(latency);
  steps.before = working_set_mib();
  VST_Plugin engine(rate);
  if (!engine.enabled.load()) std::abort();
  steps.constructed = working_set_mib();
  auto bank = std::make_unique<program_bank>();
  for (auto& p : *bank) plain_ir1(p, 1.0f / 3.0f, a, b);
  engine.replace_bank(*bank, 0);
  engine.engine_updated.store(0);
  engine.signal_recompute_ir1_full();
  wait_for_ir(engine);
  steps.loaded = working_set_mib();
  return measure(
      [&](float* l, float* r, float* ol, float* orr) {
        float* in[2] = {l, r};
        float* out[2] = {ol, orr};
        engine.processReplacing(in, out, host_block);
      },
      seconds);
}

// zita-convolver at the highest latency it reaches without exceeding ours: with quantum q below its smallest
// partition p it answers 2p - q samples late, with q = p at once (the first partition is computed inside the call).
struct zita_setting {
  int quantum, min_part;
};
zita_setting zita_for(int latency) {
  if (latency >= 2048) return {256, 1024};  // 1792
  if (latency >= 512) return {128, 256};    // 384
  return {256, 256};                        // 0
}

result run_zita(int latency, std::vector<std::vector<float>>& ir, double seconds, int& measured) {
  Convproc proc;
  unsigned const size = static_cast<unsigned>(ir[0].size());
  zita_setting const z = zita_for(latency);
  int const quantum = z.quantum, min_part = z.min_part;
  // Measured plans, as ours; and it goes on after a late block rather than stopping its background levels.
  proc.set_options(Convproc::OPT_FFTW_MEASURE | Convproc::OPT_LATE_CONTIN);
  if (proc.configure(2, 2, size, quantum, min_part, Convproc::MAXPART, 0.5f)) std::abort();
  int const paths[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int p = 0; p < 4; ++p) proc.impdata_create(paths[p][0], paths[p][1], 1, ir[p].data(), 0, size);
  if (proc.start_process(0, SCHED_OTHER)) std::abort();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // its threads start and settle
  bool sync = true;  // back to back its threads would fall behind; paced it runs as a host runs it
  auto process = [&](float* l, float* rr, float* ol, float* orr) {
    for (int off = 0; off < host_block; off += quantum) {
      std::copy(l + off, l + off + quantum, proc.inpdata(0));
      std::copy(rr + off, rr + off + quantum, proc.inpdata(1));
      proc.process(sync);
      std::copy(proc.outdata(0), proc.outdata(0) + quantum, ol + off);
      std::copy(proc.outdata(1), proc.outdata(1) + quantum, orr + off);
    }
  };
  // The first arrival of the IR (1.0) shows where an impulse comes out.
  std::vector<float> l(host_block), silent(host_block, 0.0f), ol(host_block), orr(host_block);
  measured = -1;
  for (int block = 0; block < 64 && measured < 0; ++block) {
    std::fill(l.begin(), l.end(), 0.0f);
    if (block == 0) l[0] = 1.0f;
    process(l.data(), silent.data(), ol.data(), orr.data());
    for (int i = 0; i < host_block && measured < 0; ++i)
      if (std::fabs(ol[i]) > 0.5f) measured = block * host_block + i;
  }
  sync = !paced;
  result r = measure(process, seconds);
  proc.stop_process();
  while (!proc.check_stop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // check_stop answers once every level is idle; a thread may still be on its way out.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  proc.cleanup();
  return r;
}

// Runs `row` in a child process, which prints its own line.
void in_child(std::function<void()> const& row) {
  std::fflush(stdout);
  pid_t const child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    row();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

void print_row(char const* name, int latency, result const& r) {
  std::printf("%-28s %8d %12.4f %12.3f %14.1f %10.1f\n", name, latency, r.cpu_per_audio_second, r.worst_block,
              r.working_set_mib, r.peak_mib);
}

// Every edit of the IR change on: reverse, crop, length change, width, normalisation, rate level, envelope, the
// five-band equaliser with sweeps, simulated true stereo (Dense, with its high-pass), pre-delay and the split.
void every_edit(VST_Plugin_Program& p) {
  p.ir1_reverse = 1.0f;
  p.ir1_crop_from_start = 0.1f;
  p.ir1_crop_from_end = 0.95f;
  p.ir1_user_resample_factor = 0.6f;
  p.ir1_width = 0.8f;
  p.ir1_normalise = 1.0f;
  p.ir1_adshr_a = 0.1f, p.ir1_adshr_d = 0.3f, p.ir1_adshr_s = 0.7f, p.ir1_adshr_h = 0.8f, p.ir1_adshr_r = 0.5f;
  p.ir1_adshr_a_alpha = 0.5f, p.ir1_adshr_d_alpha = 0.5f, p.ir1_adshr_r_alpha = 0.5f;
  p.ir1_flt_master_toggle = 1.0f;
  for (float* t : {&p.ir1_flt1_toggle, &p.ir1_flt2_toggle, &p.ir1_flt3_toggle, &p.ir1_flt4_toggle, &p.ir1_flt5_toggle})
    *t = 1.0f;
  for (float* g : {&p.ir1_flt1_gain_to, &p.ir1_flt2_gain_to, &p.ir1_flt3_gain_to, &p.ir1_flt4_gain_to, &p.ir1_flt5_gain_to})
    *g = 0.8f;
  for (float* f : {&p.ir1_flt1_freq_to, &p.ir1_flt2_freq_to, &p.ir1_flt3_freq_to, &p.ir1_flt4_freq_to, &p.ir1_flt5_freq_to})
    *f = 0.7f;
  p.ir1_additive_noise_wet = 0.3f;
  p.ir1_sts_toggle = 1.0f;  // Dense
  p.ir1_sts_high_pass_toggle = 1.0f;
  p.ir1_pre_delay = 0.2f;
  p.pitch_mod_ir1_section2_toggle = 1.0f;
  p.pitch_mod_ir1_split_point = 0.5f;
}

// One full recompute on a fresh engine (its convolvers get their layout for the new length), then a partial one;
// returns their times in ms.
std::pair<double, double> time_changes(std::string const& path, bool counted) {
  VST_Plugin engine(rate);
  if (!engine.enabled.load()) std::abort();
  auto bank = std::make_unique<program_bank>();
  for (auto& p : *bank) {
    plain_ir1(p, 0.0f, path, "");
    every_edit(p);
  }
  engine.replace_bank(*bank, 0);
  double ms[2] = {0.0, 0.0};
  // Called here while the IR thread is idle (no request raised), so only the change itself is timed.
  for (bool full : {true, false}) {
    if (full) engine.reload_ir1_from_disk.store(1);
    auto const t0 = std::chrono::steady_clock::now();
    if (counted) CALLGRIND_START_INSTRUMENTATION;
    engine.change_ir1_file_standard_format(path.c_str(), "");
    if (counted) CALLGRIND_STOP_INSTRUMENTATION;
    ms[full ? 0 : 1] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  return {ms[0], ms[1]};
}

// The first change in a fresh settings folder measures the FFT plans of the new sizes; later ones (and later
// instances) take them from the wisdom kept there. Those are repeated, each on a fresh engine.
void recompute_times(std::string const& folder, int repeats) {
  std::string const path = folder + "/five.wav";
  write_wav(path, decays(2, 5, 51));
  set_latency_in_registry(1024);
  std::printf("%-52s %10.1f ms\n", "full recompute, first on this machine (plans measured)", time_changes(path, false).first);
  std::vector<double> full, partial;
  for (int r = 0; r < repeats; ++r) {
    auto const [f, p] = time_changes(path, true);
    full.push_back(f);
    partial.push_back(p);
  }
  auto print = [](char const* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-52s %10.1f ms median, %.1f min", what, v[v.size() / 2], v.front());
  };
  print("full recompute (reads the file)", full);
  std::sort(full.begin(), full.end());
  std::printf("   target under 150 ms: %s\n", full[full.size() / 2] < 150.0 ? "met" : "not met");
  print("partial recompute (cached audio)", partial);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20.0;
  int repeats = 5;
  bool recompute_only = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--free"))
      paced = false;
    else if (!std::strcmp(argv[i], "--recompute"))
      recompute_only = true;
    else if (!std::strcmp(argv[i], "--repeats") && i + 1 < argc)
      repeats = std::max(1, std::atoi(argv[++i]));
    else
      seconds = std::atof(argv[i]);
  }
  char folder[] = "/tmp/halvane-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("HALVANE_PREFERENCES_DIR", (std::string(folder) + "/").c_str(), 1);
  CheckPrefs();
  set_sr_gain_in_registry(0);
  set_wet_lock_in_registry(0);

  auto ir = decays(4, 3, 11);
  std::string const a = std::string(folder) + "/a.wav", b = std::string(folder) + "/b.wav";
  write_wav(a, {ir[0], ir[1]});
  write_wav(b, {ir[2], ir[3]});

  std::printf("whole engine, true-stereo 3 s IR pair at %d Hz, host blocks of %d, %.0f s of stereo noise per row, %s\n",
              rate, host_block, seconds, paced ? "paced at real time" : "free-running");
  std::printf("zita-convolver rows: the convolution alone (four paths), at its nearest latency not above the engine's\n");
  std::printf("worst/T = worst call over the period; working set = resident memory after the run\n\n");
  std::printf("%-28s %8s %12s %12s %14s %10s\n", "engine", "latency", "CPU s / s", "worst/T", "working MiB",
              "peak MiB");
  for (int latency : {0, 512, 2048}) {
    if (recompute_only) break;
    in_child([&] {
      working_set_steps w{};
      result const r = run_engine(latency, a, b, seconds, w);
      print_row("VST_Plugin", latency, r);
      std::printf("  working set MiB: process %.1f, engine constructed +%.1f, IR in +%.1f, after the run +%.1f\n",
                  w.before, w.constructed - w.before, w.loaded - w.constructed, r.working_set_mib - w.loaded);
    });
    in_child([&] {
      int measured = 0;
      result const r = run_zita(latency, ir, seconds, measured);
      print_row("zita-convolver", measured, r);
    });
  }

  std::printf("\nIR change of a 5 s stereo IR with every edit on, at %d Hz\n", rate);
  in_child([&] { recompute_times(folder, repeats); });
  std::filesystem::remove_all(folder);
  return 0;
}
