// halvane_render: renders an input file through the plug-in, driven through the host core as a host drives it.
// See render::usage_text (or --help) for the command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/win_threads.h"
#include "tools/render/plugin_render.h"
#include "tools/render/options.h"
#include "tools/render/wav_io.h"

namespace {

constexpr int default_rate = 48000;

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

float peak(render::audio const& a) {
  float p = 0.0f;
  for (auto const& ch : a.channels)
    for (float v : ch) p = std::max(p, std::fabs(v));
  return p;
}

std::string decibels(float level) {
  char text[32];
  if (level > 0.0f)
    std::snprintf(text, sizeof text, "%.3f (%.1f dBFS)", level, 20.0 * std::log10(level));
  else
    std::snprintf(text, sizeof text, "0 (silent)");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    render::options const o = render::parse_options(argc, argv);
    if (o.help) {
      std::fputs(render::usage_text, stdout);
      return 0;
    }
    if (o.list) {
      render::list_parameters(stdout);
      return 0;
    }
    render::check_impulse_files(o);
    set_denormals_flush(true);
    render::audio const in = o.input.empty() ? builtin_input() : render::read_audio(o.input);
    if (in.frames() == 0) throw std::runtime_error("The input is empty: " + o.input);
    render::render_report report;
    render::audio const out = render::render_through_plugin(o, in, report);
    render::write_audio(o.output, out);
    std::printf("input:    %s, %zu frames, %d channels, %d Hz, peak %s\n", o.input.empty() ? "(built-in)" : o.input.c_str(),
                in.frames(), static_cast<int>(in.channels.size()), in.sample_rate, decibels(peak(in)).c_str());
    std::printf("impulse:  %s, %s, %d frames (%.1f ms) after editing\n", report.impulse.c_str(), report.topology.c_str(),
                report.ir_frames, 1000.0 * report.ir_frames / std::max(report.processing_rate, 1));
    std::printf("latency:  %d samples (compensated)\n", report.latency);
    std::printf("output:   %s, %zu frames, peak %s\n", o.output.c_str(), out.frames(), decibels(peak(out)).c_str());
    return 0;
  } catch (render::usage_error const& e) {
    std::fprintf(stderr, "halvane_render: %s\n\n%s", e.what(), render::usage_text);
    return 2;
  } catch (std::exception const& e) {
    std::fprintf(stderr, "halvane_render: %s\n", e.what());
    return 1;
  }
}
