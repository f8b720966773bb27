// Convolution benchmark: CPU seconds (all threads) per second of audio, and the worst single host block,
// for our partitioned convolver and for zita-convolver doing the same work at the same latency.
//
// Work: 30 s of 48 kHz stereo noise through a true-stereo 3 s IR (four paths), host blocks of 256.
// Usage: bench_convolution [seconds]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <zita-convolver.h>

#include "dsp/convolver_ts_stack.h"
#include "dsp/fft_conv_worker_thread.h"

namespace {

constexpr int rate = 48000;
int host_block = 256;  // 64 for the zero-latency rows
constexpr int ir_seconds = 3;

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

std::vector<float> noise(std::size_t n, uint32_t seed, float gain) {
  std::vector<float> v(n);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = gain * static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
  }
  return v;
}

// Four decaying noise paths: LL, LR, RL, RR.
std::vector<std::vector<float>> true_stereo_ir() {
  std::vector<std::vector<float>> ir;
  for (int p = 0; p < 4; ++p) {
    auto v = noise(static_cast<std::size_t>(rate) * ir_seconds, 11 + p, 0.05f);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] *= std::exp(-6.9f * i / v.size());
    v[0] = 1.0f;  // a clear first arrival to measure latency by
    ir.push_back(std::move(v));
  }
  return ir;
}

// One engine under test: processes a stereo host block in place of `out`.
struct engine {
  std::string name;
  std::function<void(float const* l, float const* r, float* out_l, float* out_r, int n)> process;
};

struct result {
  int latency;
  double cpu_per_audio_second;
  double worst_block_us;
};

// Latency from an impulse, then the timed run over `seconds` of noise.
result measure(engine& e, double seconds) {
  result r{};
  std::vector<float> l(host_block), rr(host_block, 0.0f), ol(host_block), orr(host_block);
  r.latency = -1;
  for (int block = 0; block < 64 && r.latency < 0; ++block) {
    std::fill(l.begin(), l.end(), 0.0f);
    if (block == 0) l[0] = 1.0f;
    e.process(l.data(), rr.data(), ol.data(), orr.data(), host_block);
    for (int i = 0; i < host_block; ++i)
      if (std::fabs(ol[i]) > 0.5f && r.latency < 0) r.latency = block * host_block + i;
  }
  std::size_t const total = static_cast<std::size_t>(seconds * rate);
  auto in_l = noise(total, 1, 0.5f), in_r = noise(total, 2, 0.5f);
  double worst = 0.0;
  double const start = cpu_seconds();
  for (std::size_t pos = 0; pos + host_block <= total; pos += host_block) {
    auto t0 = std::chrono::steady_clock::now();
    e.process(in_l.data() + pos, in_r.data() + pos, ol.data(), orr.data(), host_block);
    auto t1 = std::chrono::steady_clock::now();
    worst = std::max(worst, std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  r.cpu_per_audio_second = (cpu_seconds() - start) / seconds;
  r.worst_block_us = worst;
  return r;
}

// Feeds left to paths 0 and 1 and right to paths 2 and 3, runs them, and sums 0 + 2 left and 1 + 3 right.
template <class Run>
void four_paths(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, float const* l,
                float const* r, float* ol, float* orr, int n, Run run) {
  std::copy(l, l + n, in[0].data());
  std::copy(l, l + n, in[1].data());
  std::copy(r, r + n, in[2].data());
  std::copy(r, r + n, in[3].data());
  float* ip[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
  float* op[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
  run(ip, op);
  for (int i = 0; i < n; ++i) {
    ol[i] = out[0][i] + out[2][i];
    orr[i] = out[1][i] + out[3][i];
  }
}

// Our convolver: four channels (the four paths), left input on channels 0 and 1, right on 2 and 3.
struct ours {
  halvane_dsp::fft_conv_worker_thread* conv = nullptr;
  std::vector<std::vector<float>> in, out;
  explicit ours(int block_size, std::vector<std::vector<float>>& ir) : in(4, std::vector<float>(host_block)), out(in) {
    ThreadHandle t;
    unsigned int id;
    if (!halvane_dsp::fft_conv_worker_thread::fft_conv_worker_thread_initialise(conv, t, id, 4, block_size)) std::abort();
    float* p[4] = {ir[0].data(), ir[1].data(), ir[2].data(), ir[3].data()};
    conv->load_ir_data(p, static_cast<int>(ir[0].size()));
  }
  ~ours() {
    conv->trigger_kill();
    while (!conv->thread_exited.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete conv;
  }
  void process(float const* l, float const* r, float* ol, float* orr, int n) {
    four_paths(in, out, l, r, ol, orr, n, [&](float** ip, float** op) { conv->process_not_replacing(ip, op, n); });
  }
};

// The true-stereo stack: the same four paths, one forward transform per input pair.
struct ours_stack {
  halvane_dsp::convolver_ts_stack stack;
  std::vector<std::vector<float>> in, out;
  ours_stack(int buffer_length, std::vector<std::vector<float>>& ir)
      : stack(4, buffer_length), in(4, std::vector<float>(host_block)), out(in) {
    float* p[4] = {ir[0].data(), ir[1].data(), ir[2].data(), ir[3].data()};
    stack.set_sample_frames(p, static_cast<int>(ir[0].size()));
    for (int c = 0; c < 4; ++c) stack.set_input_hints(true, c);
  }
  void process(float const* l, float const* r, float* ol, float* orr, int n) {
    four_paths(in, out, l, r, ol, orr, n, [&](float** ip, float** op) { stack.process_frames(ip, op, n); });
  }
};

// zita-convolver: two inputs, two outputs, four paths; the host block is split into quanta.
struct zita {
  Convproc proc;
  int quantum;
  zita(int quantum_size, int min_part, std::vector<std::vector<float>>& ir) : quantum(quantum_size) {
    unsigned const size = static_cast<unsigned>(ir[0].size());
    if (proc.configure(2, 2, size, quantum, min_part, Convproc::MAXPART, 0.5f)) std::abort();
    int paths[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int p = 0; p < 4; ++p) proc.impdata_create(paths[p][0], paths[p][1], 1, ir[p].data(), 0, size);
    if (proc.start_process(0, SCHED_OTHER)) std::abort();
  }
  ~zita() {
    proc.stop_process();
    while (!proc.check_stop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    proc.cleanup();
  }
  void process(float const* l, float const* r, float* ol, float* orr, int n) {
    for (int off = 0; off < n; off += quantum) {
      std::copy(l + off, l + off + quantum, proc.inpdata(0));
      std::copy(r + off, r + off + quantum, proc.inpdata(1));
      proc.process(true);
      std::copy(proc.outdata(0), proc.outdata(0) + quantum, ol + off);
      std::copy(proc.outdata(1), proc.outdata(1) + quantum, orr + off);
    }
  }
};

}  // namespace

void print_row(std::string const& name, result const& r, result const* reference) {
  std::printf("%-36s %8d %12.4f %16.1f", name.c_str(), r.latency, r.cpu_per_audio_second, r.worst_block_us);
  if (reference) std::printf(" %8.2f", reference->cpu_per_audio_second / r.cpu_per_audio_second);
  std::printf("\n");
}

// zita-convolver at the highest latency it reaches without exceeding ours. With quantum q below its smallest
// partition p it answers 2p - q samples late; with q = p at once (the first partition is computed inside the
// call). Quanta divide the host block; exact equality with our latencies is out of its reach.
result run_zita(std::vector<std::vector<float>>& ir, double seconds, int latency, std::string& name) {
  int best_q = host_block, best_p = std::max<int>(Convproc::MINPART, host_block), best_latency = 0;
  for (int q = 64; q <= host_block; q *= 2)
    for (int p = std::max<int>(Convproc::MINPART, q * 2); p <= 8192; p *= 2) {
      int const l = 2 * p - q;
      if (l <= latency && (l > best_latency || (l == best_latency && q > best_q))) {
        best_q = q;
        best_p = p;
        best_latency = l;
      }
    }
  zita z(best_q, best_p, ir);
  name = "  zita-convolver q=" + std::to_string(best_q) + " p=" + std::to_string(best_p);
  engine e{name, [&](auto... a) { z.process(a...); }};
  return measure(e, seconds);
}

// One of our convolvers, then zita-convolver at the nearest latency not above it, with the ratio.
template <class Ours>
void compare(std::string const& name, Ours& mine, std::vector<std::vector<float>>& ir, double seconds) {
  engine e{name, [&](auto... a) { mine.process(a...); }};
  result const r = measure(e, seconds);
  print_row(name, r, nullptr);
  std::string zname;
  result const z = run_zita(ir, seconds, r.latency, zname);
  std::printf("%-36s %8d %12.4f %16.1f %8.2f\n", zname.c_str(), z.latency, z.cpu_per_audio_second,
              z.worst_block_us, z.cpu_per_audio_second / r.cpu_per_audio_second);
}

int main(int argc, char** argv) {
  double const seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  auto ir = true_stereo_ir();
  std::printf("partitioned convolution, true-stereo %d s IR (4 paths), %d Hz, %.0f s of stereo noise\n", ir_seconds,
              rate, seconds);
  std::printf("each of ours is followed by zita-convolver at the nearest latency it can run not above ours;\n");
  std::printf("ratio = zita CPU / ours (above 1: we use less)\n\n");
  std::printf("%-36s %8s %12s %16s %8s\n", "engine", "latency", "CPU s / s", "worst block us", "ratio");

  host_block = 256;
  std::printf("host blocks of %d\n", host_block);
  for (int b : {64, 128, 256}) {
    ours mine(b, ir);
    compare("fft_conv_worker_thread B=" + std::to_string(b), mine, ir, seconds);
  }
  for (int length : {256, 1024}) {
    ours_stack mine(length, ir);
    compare("convolver_ts_stack length " + std::to_string(length), mine, ir, seconds);
  }

  host_block = 64;
  std::printf("host blocks of %d\n", host_block);
  ours_stack zero(0, ir);
  compare("convolver_ts_stack zero latency", zero, ir, seconds);
  return 0;
}
