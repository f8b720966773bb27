// halvane_render: convolves an input file with an impulse response through the partitioned convolver.
//
//   halvane_render [input.wav [impulse.wav [output.wav]]]
//
// Without an input a built-in test signal is used, without an impulse response a built-in stereo
// room-like decay; the output defaults to "halvane-render.wav". The output is latency-compensated and
// carries the whole reverb tail.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "dsp/fft_conv_worker_thread.h"
#include "platform/win_threads.h"
#include "tools/render/wav_io.h"

namespace {

constexpr int default_rate = 48000;
constexpr int base_block = 256;  // latency 2 x 256 samples
constexpr int host_block = 512;

// Two seconds of clicks, a decaying chord and a noise burst: something a reverb makes audible.
render::audio builtin_input() {
  render::audio a;
  a.sample_rate = default_rate;
  std::size_t const n = 2 * default_rate;
  a.channels.assign(2, std::vector<float>(n, 0.0f));
  uint32_t seed = 1;
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / default_rate;
    double chord = 0.0;
    if (t >= 0.5 && t < 1.5) {
      double env = std::exp(-4.0 * (t - 0.5));
      chord = 0.2 * env * (std::sin(2 * M_PI * 220.0 * t) + std::sin(2 * M_PI * 277.2 * t) + std::sin(2 * M_PI * 329.6 * t));
    }
    seed = seed * 1664525u + 1013904223u;
    double burst = (t >= 1.6 && t < 1.65) ? 0.3 * (static_cast<int32_t>(seed) / 2147483648.0) : 0.0;
    a.channels[0][i] = static_cast<float>(chord + burst);
    a.channels[1][i] = static_cast<float>(chord * 0.8 + burst);
  }
  for (std::size_t k = 0; k < 4; ++k) a.channels[k % 2][k * default_rate / 8] = 0.8f;
  return a;
}

// A 1.5 s decorrelated stereo decay (60 dB), with a few early reflections.
render::audio builtin_ir() {
  render::audio a;
  a.sample_rate = default_rate;
  std::size_t const n = default_rate * 3 / 2;
  a.channels.assign(2, std::vector<float>(n, 0.0f));
  uint32_t seed = 7;
  double const decay = std::log(1000.0) / n;
  for (auto& ch : a.channels)
    for (std::size_t i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      ch[i] = static_cast<float>(0.05 * std::exp(-decay * i) * (static_cast<int32_t>(seed) / 2147483648.0));
    }
  a.channels[0][0] = a.channels[1][0] = 0.5f;
  a.channels[0][431] += 0.3f;
  a.channels[1][617] += 0.3f;
  return a;
}

render::audio convolve(render::audio const& in, render::audio const& ir) {
  int const channels = static_cast<int>(in.channels.size());
  std::size_t const ir_frames = ir.frames();
  if (ir_frames > 0x7fffffff) throw std::runtime_error("Impulse response too long");
  halvane_dsp::fft_conv_worker_thread* conv = nullptr;
  ThreadHandle thread = nullptr;
  unsigned int id = 0;
  if (!halvane_dsp::fft_conv_worker_thread::fft_conv_worker_thread_initialise(conv, thread, id, channels, base_block)) {
    delete conv;
    throw std::runtime_error("Cannot start the convolver");
  }
  std::vector<float*> ir_ptrs(channels);
  for (int c = 0; c < channels; ++c)
    ir_ptrs[c] = const_cast<float*>(ir.channels[c % ir.channels.size()].data());
  conv->load_ir_data(ir_ptrs.data(), static_cast<int>(ir_frames));

  int const latency = 2 * base_block;
  std::size_t const out_frames = in.frames() + ir_frames;
  std::size_t const total = out_frames + latency;
  render::audio out;
  out.sample_rate = in.sample_rate;
  out.channels.assign(channels, std::vector<float>(out_frames, 0.0f));
  std::vector<std::vector<float>> ib(channels, std::vector<float>(host_block)), ob(channels, std::vector<float>(host_block));
  std::vector<float*> ip(channels), op(channels);
  bool const show_progress = total > static_cast<std::size_t>(in.sample_rate) * 20;
  int last_percent = -1;
  for (std::size_t pos = 0; pos < total; pos += host_block) {
    int const n = static_cast<int>(std::min<std::size_t>(host_block, total - pos));
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < n; ++i) ib[c][i] = pos + i < in.frames() ? in.channels[c][pos + i] : 0.0f;
      ip[c] = ib[c].data();
      op[c] = ob[c].data();
    }
    conv->process_not_replacing(ip.data(), op.data(), n);
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i)
        if (pos + i >= static_cast<std::size_t>(latency)) out.channels[c][pos + i - latency] = ob[c][i];
    int percent = static_cast<int>(100.0 * (pos + n) / total);
    if (show_progress && percent / 5 != last_percent / 5) {
      std::fprintf(stderr, "\rrendering: %3d%%", percent);
      last_percent = percent;
    }
  }
  if (show_progress) std::fprintf(stderr, "\n");
  conv->trigger_kill();
  while (!conv->thread_exited.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  delete conv;
  return out;
}

float peak(render::audio const& a) {
  float p = 0.0f;
  for (auto const& ch : a.channels)
    for (float v : ch) p = std::max(p, std::fabs(v));
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 4 || (argc > 1 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::fprintf(stderr, "usage: %s [input.wav [impulse.wav [output.wav]]]\n", argv[0]);
    return argc > 4 ? 2 : 0;
  }
  std::string const output = argc > 3 ? argv[3] : "halvane-render.wav";
  try {
    set_denormals_flush(true);
    render::audio in = argc > 1 ? render::read_audio(argv[1]) : builtin_input();
    render::audio ir = argc > 2 ? render::read_audio(argv[2]) : builtin_ir();
    if (ir.sample_rate != in.sample_rate)
      throw std::runtime_error("The impulse response's sample rate (" + std::to_string(ir.sample_rate) +
                               " Hz) differs from the input's (" + std::to_string(in.sample_rate) + " Hz)");
    if (ir.frames() == 0) throw std::runtime_error("The impulse response is empty");
    render::audio out = convolve(in, ir);
    render::write_audio(output, out);
    std::printf("input:   %s, %zu frames, %d channels, %d Hz, peak %.3f\n", argc > 1 ? argv[1] : "(built-in)",
                in.frames(), static_cast<int>(in.channels.size()), in.sample_rate, peak(in));
    std::printf("impulse: %s, %zu frames (%.2f s), %d channels\n", argc > 2 ? argv[2] : "(built-in)", ir.frames(),
                static_cast<double>(ir.frames()) / ir.sample_rate, static_cast<int>(ir.channels.size()));
    std::printf("output:  %s, %zu frames, peak %.3f (latency %d samples compensated)\n", output.c_str(), out.frames(),
                peak(out), 2 * base_block);
    return 0;
  } catch (std::exception const& e) {
    std::fprintf(stderr, "halvane_render: %s\n", e.what());
    return 1;
  }
}
