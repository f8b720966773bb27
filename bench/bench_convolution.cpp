// Convolution benchmark: our partitioned convolvers beside zita-convolver doing the same work, paced like a host.
//
// Work: 48 kHz stereo noise through a true-stereo 3 s IR (four paths). In the paced mode (the default) the audio
// thread sleeps until each period's deadline, as a host does, so worker threads get their real time budget; with
// --free the blocks follow each other at once (throughput only; worst calls then mostly measure waits).
// Every row is run `repeats` times, ours and zita-convolver alternately, and the median and minimum are printed.
//
// zita-convolver runs at its cheapest setting whose measured latency is at or below ours: every quantum dividing
// the host block and every smallest partition from the quantum up are tried (quantum = partition included),
// FFTW plans measured, threads given time to start, stopped and cleaned up only after they have left.
//
// Usage: bench_convolution [seconds per run] [--free] [--repeats N]
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <zita-convolver.h>

#include "dsp/convolver_ts_stack.h"
#include "dsp/fft_conv_worker_thread.h"
#include "bench/bench_signals.h"

namespace {

constexpr int rate = 48000;
constexpr int ir_seconds = 3;

bool paced = true;
double run_seconds = 3.0;
int repeats = 5;

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);  // every thread of the process
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  std::size_t const n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The machine's load average over the last minute: runs on a busy machine read high and scatter.
double load_average() {
  std::ifstream f("/proc/loadavg");
  double one = -1.0;
  f >> one;
  return one;
}

double minimum(std::vector<double> const& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

std::vector<float> noise(std::size_t n, uint32_t seed, float gain) {
  return bench_signals::lcg_noise(n, seed, gain);
}

// Four decaying noise paths: LL, LR, RL, RR, each with a clear first arrival to measure latency by.
std::vector<std::vector<float>> true_stereo_ir() {
  std::vector<std::vector<float>> ir;
  for (int p = 0; p < 4; ++p) {
    auto v = noise(static_cast<std::size_t>(rate) * ir_seconds, 11 + p, 0.05f);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] *= std::exp(-6.9f * i / v.size());
    v[0] = 1.0f;
    ir.push_back(std::move(v));
  }
  return ir;
}

// One engine under test: processes a stereo host block of n frames.
struct engine {
  virtual ~engine() = default;
  virtual void process(float const* l, float const* r, float* ol, float* orr, int n) = 0;
  // Makes every call wait for the engine's own threads (ours always do), so an impulse is never missed.
  virtual void wait_for_threads(bool) {}
};

// Feeds left to paths 0 and 1 and right to paths 2 and 3, and sums 0 + 2 left and 1 + 3 right.
struct four_path_buffers {
  std::vector<std::vector<float>> in, out;
  float* ip[4];
  float* op[4];
  explicit four_path_buffers(int frames) : in(4, std::vector<float>(frames)), out(in) {
    for (int c = 0; c < 4; ++c) ip[c] = in[c].data(), op[c] = out[c].data();
  }
  void feed(float const* l, float const* r, int n) {
    std::copy(l, l + n, ip[0]);
    std::copy(l, l + n, ip[1]);
    std::copy(r, r + n, ip[2]);
    std::copy(r, r + n, ip[3]);
  }
  void sum(float* ol, float* orr, int n) const {
    for (int i = 0; i < n; ++i) ol[i] = op[0][i] + op[2][i], orr[i] = op[1][i] + op[3][i];
  }
};

struct ours_worker final : engine {
  halvane_dsp::fft_conv_worker_thread* conv = nullptr;
  four_path_buffers io;
  ours_worker(int block_size, int max_frames, std::vector<std::vector<float>>& ir) : io(max_frames) {
    ThreadHandle t;
    unsigned int id;
    if (!halvane_dsp::fft_conv_worker_thread::fft_conv_worker_thread_initialise(conv, t, id, 4, block_size))
      std::abort();
    float* p[4] = {ir[0].data(), ir[1].data(), ir[2].data(), ir[3].data()};
    conv->load_ir_data(p, static_cast<int>(ir[0].size()));
  }
  ~ours_worker() override {
    conv->trigger_kill();
    while (!conv->thread_exited.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete conv;
  }
  void process(float const* l, float const* r, float* ol, float* orr, int n) override {
    io.feed(l, r, n);
    conv->process_not_replacing(io.ip, io.op, n);
    io.sum(ol, orr, n);
  }
};

struct ours_stack final : engine {
  halvane_dsp::convolver_ts_stack stack;
  four_path_buffers io;
  ours_stack(int buffer_length, int max_frames, std::vector<std::vector<float>>& ir)
      : stack(4, buffer_length), io(max_frames) {
    float* p[4] = {ir[0].data(), ir[1].data(), ir[2].data(), ir[3].data()};
    stack.set_sample_frames(p, static_cast<int>(ir[0].size()));
    for (int c = 0; c < 4; ++c) stack.set_input_hints(true, c);
  }
  void process(float const* l, float const* r, float* ol, float* orr, int n) override {
    io.feed(l, r, n);
    stack.process_frames(io.ip, io.op, n);
    io.sum(ol, orr, n);
  }
};

// zita-convolver: two inputs, two outputs, four paths; the host block is split into quanta.
struct zita final : engine {
  Convproc proc;
  int quantum;
  bool sync;  // wait for its threads inside process (free-running mode only: they would fall behind)
  long late = 0;
  bool started = false;  // configured and running; a setting it refuses leaves this clear
  zita(int quantum_size, int min_part, std::vector<std::vector<float>>& ir)
      : quantum(quantum_size), sync(!paced) {
    unsigned const size = static_cast<unsigned>(ir[0].size());
    // Without OPT_LATE_CONTIN it stops its background levels for good after a few late blocks and then costs
    // (and plays) only its first partitions.
    proc.set_options(Convproc::OPT_FFTW_MEASURE | Convproc::OPT_LATE_CONTIN);
    if (proc.configure(2, 2, size, quantum, min_part, Convproc::MAXPART, 0.5f)) return;
    int const paths[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int p = 0; p < 4; ++p) proc.impdata_create(paths[p][0], paths[p][1], 1, ir[p].data(), 0, size);
    if (proc.start_process(0, SCHED_OTHER)) {
      proc.cleanup();
      return;
    }
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // its threads start and settle
  }
  ~zita() override {
    if (!started) return;
    proc.stop_process();
    while (!proc.check_stop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // check_stop answers once every level is idle; a thread may still be on its way out.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    proc.cleanup();
  }
  void wait_for_threads(bool on) override { sync = on; }
  void process(float const* l, float const* r, float* ol, float* orr, int n) override {
    for (int off = 0; off < n; off += quantum) {
      std::copy(l + off, l + off + quantum, proc.inpdata(0));
      std::copy(r + off, r + off + quantum, proc.inpdata(1));
      if (proc.process(sync)) ++late;
      std::copy(proc.outdata(0), proc.outdata(0) + quantum, ol + off);
      std::copy(proc.outdata(1), proc.outdata(1) + quantum, orr + off);
    }
  }
};

// Samples from an impulse on the left input to the first arrival on the left output.
int measure_latency(engine& e, int block) {
  std::vector<float> l(block), r(block, 0.0f), ol(block), orr(block);
  struct waiting {
    engine& e;
    explicit waiting(engine& x) : e(x) { e.wait_for_threads(true); }
    ~waiting() { e.wait_for_threads(!paced); }
  } w(e);
  for (int b = 0; b < 20000 / block + 2; ++b) {
    std::fill(l.begin(), l.end(), 0.0f);
    if (b == 0) l[0] = 1.0f;
    e.process(l.data(), r.data(), ol.data(), orr.data(), block);
    for (int i = 0; i < block; ++i)
      if (std::fabs(ol[i]) > 0.5f) return b * block + i;
  }
  return -1;
}

struct run_stats {
  double cpu;           // CPU seconds of all threads per second of audio
  double audio_cpu;     // CPU seconds of the calling thread per second of audio
  double worst;         // worst call, as a fraction of the period
  double p999;          // 99.9th-percentile call, as a fraction of the period
  long overruns;        // periods whose calls ended after the next deadline
};

// Runs `seconds` of noise through the engines, one call each per period (several engines: a host running several
// instances on one audio thread). Call times are per engine call.
run_stats run(std::vector<engine*> const& engines, int block, double seconds) {
  std::size_t const total = static_cast<std::size_t>(seconds * rate);
  static std::vector<float> in_l, in_r;
  if (in_l.size() < total) in_l = noise(total, 1, 0.5f), in_r = noise(total, 2, 0.5f);
  std::vector<float> ol(block), orr(block);
  std::size_t const periods = total / block;
  std::vector<double> calls;
  calls.reserve(periods * engines.size());
  double const period_ns = 1e9 * block / rate;
  long overruns = 0;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  double const cpu0 = process_cpu_seconds(), thread0 = thread_cpu_seconds();
  for (std::size_t k = 0; k < periods; ++k) {
    std::size_t const pos = k * block;
    for (engine* e : engines) {
      auto const t0 = std::chrono::steady_clock::now();
      e->process(in_l.data() + pos, in_r.data() + pos, ol.data(), orr.data(), block);
      calls.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    }
    if (!paced) continue;
    long long const next = deadline.tv_nsec + static_cast<long long>(period_ns);
    deadline.tv_sec += next / 1000000000;
    deadline.tv_nsec = next % 1000000000;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec > deadline.tv_nsec)) ++overruns;
    else clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
  }
  double const audio = static_cast<double>(periods * block) / rate;
  run_stats s{};
  s.cpu = (process_cpu_seconds() - cpu0) / audio;
  s.audio_cpu = (thread_cpu_seconds() - thread0) / audio;
  std::sort(calls.begin(), calls.end());
  s.worst = calls.back() / period_ns;
  s.p999 = calls[static_cast<std::size_t>(0.999 * (calls.size() - 1))] / period_ns;
  s.overruns = overruns;
  return s;
}

// A call's own cost by its place in the schedule: free-running, each call's time at each position of a
// 4096-sample cycle, the minimum over many cycles. Preemption and a busy machine only ever add time, so the
// minimum is the work itself; the worst position is the call that carries the most.
struct call_profile {
  double worst;  // fraction of the period
  double mean;   // fraction of the period
};
call_profile profile_calls(engine& e, int block, int cycles) {
  int const cycle = 4096 / block;
  std::vector<float> l = noise(block, 5, 0.5f), r = noise(block, 6, 0.5f), ol(block), orr(block);
  std::vector<double> best(cycle, 1e300);
  for (int k = 0; k < (cycles + 4) * cycle; ++k) {
    auto const t0 = std::chrono::steady_clock::now();
    e.process(l.data(), r.data(), ol.data(), orr.data(), block);
    double const ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    if (k >= 4 * cycle) best[k % cycle] = std::min(best[k % cycle], ns);
  }
  double const period_ns = 1e9 * block / rate;
  double sum = 0.0;
  for (double b : best) sum += b;
  return {*std::max_element(best.begin(), best.end()) / period_ns, sum / cycle / period_ns};
}

struct row_stats {
  std::vector<double> cpu, audio_cpu, worst, p999;
  long overruns = 0;
  void add(run_stats const& s) {
    cpu.push_back(s.cpu), audio_cpu.push_back(s.audio_cpu), worst.push_back(s.worst), p999.push_back(s.p999);
    overruns += s.overruns;
  }
};

void print_header() {
  std::printf("%-40s %7s %9s %9s %9s %8s %8s %6s %7s %7s\n", "engine", "latency", "CPU med", "CPU min", "audio th",
              "worst/T", "p99.9/T", "overr", "ours/z", "min/min");
}

// With a reference row, the ratios of the median and of the minimum CPU to the reference's.
void print_row(std::string const& name, int latency, row_stats const& s, row_stats const* reference) {
  std::printf("%-40s %7d %9.4f %9.4f %9.4f %8.3f %8.3f %6ld", name.c_str(), latency, median(s.cpu), minimum(s.cpu),
              median(s.audio_cpu), median(s.worst), median(s.p999), s.overruns);
  if (reference)
    std::printf(" %7.2f %7.2f", median(s.cpu) / median(reference->cpu), minimum(s.cpu) / minimum(reference->cpu));
  std::printf("\n");
}

struct zita_choice {
  int quantum = 0, min_part = 0, latency = -1;
};

// The cheapest zita-convolver setting whose measured latency is at or below `latency`, by a short free-running run.
zita_choice best_zita(std::vector<std::vector<float>>& ir, int block, int latency) {
  static std::map<std::pair<int, int>, zita_choice> cache;
  auto const key = std::make_pair(block, latency);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  bool const was_paced = paced;
  paced = false;
  zita_choice best;
  double best_cpu = 1e300;
  for (int q = Convproc::MINPART; q <= block; q *= 2) {
    if (block % q) continue;
    for (int p = q; p <= Convproc::MAXPART; p *= 2) {
      zita z(q, p, ir);
      if (!z.started) continue;
      int const l = measure_latency(z, block);
      if (l < 0 || l > latency) continue;
      engine* e = &z;
      double cpu = 1e300;
      for (int r = 0; r < 3; ++r) cpu = std::min(cpu, run({e}, block, 0.5).cpu);
      if (cpu < best_cpu) best_cpu = cpu, best = {q, p, l};
    }
  }
  paced = was_paced;
  return cache[key] = best;
}

struct target {
  std::string text;
  double value;
  double limit;
};
std::vector<target> targets;

// One of ours against zita-convolver at its cheapest setting of equal or lower latency, runs alternating.
// Returns ours / zita of the median CPU.
double compare(std::string const& name, engine& mine, std::vector<std::vector<float>>& ir, int block) {
  int const latency = measure_latency(mine, block);
  zita_choice const c = best_zita(ir, block, std::max(latency, 0));
  if (c.quantum == 0) {
    std::printf("%-40s %7d   (no zita-convolver setting reaches this latency)\n", name.c_str(), latency);
    return 0.0;
  }
  zita z(c.quantum, c.min_part, ir);
  if (!z.started) std::abort();
  row_stats a, b;
  for (int r = 0; r < repeats; ++r) {
    a.add(run({&mine}, block, run_seconds));
    b.add(run({&z}, block, run_seconds));
  }
  double const ratio = median(a.cpu) / median(b.cpu);
  print_row(name, latency, a, &b);
  print_row("  zita-convolver q=" + std::to_string(c.quantum) + " p=" + std::to_string(c.min_part) +
                (z.late ? " (late " + std::to_string(z.late) + ")" : ""),
            c.latency, b, nullptr);
  return ratio;
}

void worker_rows(std::vector<std::vector<float>>& ir) {
  int const block = 256;
  std::printf("\nhost blocks of %d (period %.3f ms)\n", block, 1e3 * block / rate);
  print_header();
  for (int b : {64, 256, 1024}) {
    ours_worker mine(b, block, ir);
    double const r = compare("fft_conv_worker_thread B=" + std::to_string(b), mine, ir, block);
    targets.push_back({"fft_conv_worker_thread B=" + std::to_string(b) + " / zita, latency " + std::to_string(2 * b),
                       r, 0.8});
  }
  for (int length : {128, 512, 2048}) {
    ours_stack mine(length, block, ir);
    double const r = compare("convolver_ts_stack length " + std::to_string(length), mine, ir, block);
    targets.push_back({"convolver_ts_stack length " + std::to_string(length) + " / zita", r, 0.8});
  }
  ours_stack zero(0, block, ir);
  double const r = compare("convolver_ts_stack zero latency", zero, ir, block);
  targets.push_back({"zero-latency stack / zita q=p=256, 256-frame blocks", r, 1.0});
}

void small_block_rows(std::vector<std::vector<float>>& ir) {
  int const block = 64;
  std::printf("\nhost blocks of %d (period %.3f ms)\n", block, 1e3 * block / rate);
  print_header();
  {
    ours_stack zero(0, block, ir);
    double const r = compare("convolver_ts_stack zero latency", zero, ir, block);
    targets.push_back({"zero-latency stack / zita 64/64, 64-frame blocks", r, 0.8});
    bool const was_paced = paced;
    paced = false;
    zita z(64, 64, ir);
    call_profile const a = profile_calls(zero, block, 300), b = profile_calls(z, block, 300);
    paced = was_paced;
    std::printf("own cost of a call by its place in a 4096-sample cycle (minimum over 300 cycles, free-running):\n");
    std::printf("  %-38s worst %.3f of the period, mean %.3f\n", "convolver_ts_stack zero latency", a.worst, a.mean);
    std::printf("  %-38s worst %.3f of the period, mean %.3f\n", "zita-convolver q=64 p=64", b.worst, b.mean);
    targets.push_back({"heaviest call's own cost, 64-frame blocks (fraction of period)", a.worst, 0.10});
  }
  // Eight instances on one audio thread, each called once per period; call times are per instance.
  int const instances = 8;
  std::vector<std::unique_ptr<ours_stack>> mine;
  std::vector<std::unique_ptr<zita>> theirs;
  std::vector<engine*> a, b;
  for (int i = 0; i < instances; ++i) {
    mine.push_back(std::make_unique<ours_stack>(0, block, ir));
    a.push_back(mine.back().get());
  }
  row_stats sa, sb;
  for (int r = 0; r < repeats; ++r) sa.add(run(a, block, run_seconds));
  mine.clear();
  for (int i = 0; i < instances; ++i) {
    theirs.push_back(std::make_unique<zita>(64, 64, ir));
    if (!theirs.back()->started) std::abort();
    b.push_back(theirs.back().get());
  }
  for (int r = 0; r < repeats; ++r) sb.add(run(b, block, run_seconds));
  print_row("8 x convolver_ts_stack zero latency", 0, sa, &sb);
  long late = 0;
  for (auto const& z : theirs) late += z->late;
  print_row("8 x zita-convolver q=64 p=64" + (late ? " (late " + std::to_string(late) + ")" : std::string()), 0, sb,
            nullptr);
  targets.push_back({"99.9th-percentile call, 8 instances, 64-frame blocks (fraction of period)", median(sa.p999), 0.10});
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--free")) paced = false;
    else if (!std::strcmp(argv[i], "--repeats") && i + 1 < argc) repeats = std::max(1, std::atoi(argv[++i]));
    else run_seconds = std::max(0.5, std::atof(argv[i]));
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto ir = true_stereo_ir();
  std::printf("partitioned convolution, true-stereo %d s IR (4 paths), %d Hz stereo noise, %s, %d runs of %.1f s "
              "per row\n", ir_seconds, rate, paced ? "paced at real time" : "free-running", repeats, run_seconds);
  std::printf("CPU = CPU seconds of all threads per second of audio (median, minimum); audio th = the calling\n"
              "thread's share; worst/T and p99.9/T = call time over the period (medians over runs); overr = periods\n"
              "that ended after their deadline; ours/z = our median CPU over zita-convolver's (below 1: we use less),\n"
              "min/min the same for the minimum CPU\n");
  std::printf("load average at the start %.1f on %u hardware threads\n", load_average(),
              std::thread::hardware_concurrency());
  worker_rows(ir);
  small_block_rows(ir);
  std::printf("\nload average at the end %.1f; targets (%s)\n", load_average(),
              paced ? "paced" : "free-running: the targets are stated for paced runs");
  for (target const& t : targets)
    std::printf("  %-78s %7.3f  limit %.2f  %s\n", t.text.c_str(), t.value, t.limit,
                t.value > 0 && t.value <= t.limit ? "met" : "not met");
  return 0;
}
