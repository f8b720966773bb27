// halvane_render: renders an input file through the reverb engine, driven as the host bridge drives it.
// See render::usage_text (or --help) for the command line.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "engine/ir/ir_loader.h"
#include "platform/win_threads.h"
#include "tools/render/audio_stream.h"
#include "tools/render/engine_render.h"
#include "tools/render/interrupts.h"
#include "tools/render/options.h"

namespace {

// Two seconds of clicks, a decaying chord and a noise burst: something a reverb makes audible.
class builtin_source final : public render::audio_source {
 public:
  int sample_rate() const override { return rate; }
  int channels() const override { return 2; }
  std::uint64_t expected_frames() const override { return length; }
  std::string name() const override { return "(built-in)"; }

  std::size_t read(float* const* channels, std::size_t n) override {
    std::size_t done = 0;
    for (; done < n && next_ < length; ++done, ++next_) {
      double const t = static_cast<double>(next_) / rate;
      double chord = 0.0;
      if (t >= 0.5 && t < 1.5) {
        double const env = std::exp(-4.0 * (t - 0.5));
        chord = 0.2 * env *
                (std::sin(2 * M_PI * 220.0 * t) + std::sin(2 * M_PI * 277.2 * t) + std::sin(2 * M_PI * 329.6 * t));
      }
      seed_ = seed_ * 1664525u + 1013904223u;
      double const burst = (t >= 1.6 && t < 1.65) ? 0.3 * (static_cast<int32_t>(seed_) / 2147483648.0) : 0.0;
      channels[0][done] = static_cast<float>(chord + burst);
      channels[1][done] = static_cast<float>(chord * 0.8 + burst);
      std::uint64_t const click = next_ / click_spacing;
      if (next_ % click_spacing == 0 && click < 4) channels[click % 2][done] = 0.8f;
    }
    return done;
  }

 private:
  static constexpr int rate = 48000;
  static constexpr std::uint64_t length = 2 * rate, click_spacing = rate / 8;
  std::uint64_t next_ = 0;
  uint32_t seed_ = 1;
};

int run(int argc, char** argv) {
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
  std::unique_ptr<render::audio_source> in;
  if (o.input.empty())
    in = std::make_unique<builtin_source>();
  else
    in = std::make_unique<render::file_source>(o.input);
  render::check_input(*in);
  render::output_file out(o.output, in->sample_rate(), in->channels(), in->promised_frames(),
                          render::files_read(o));
  render::render_report report;
  render::render_with_engine(o, *in, out, report);
  out.commit();
  // A file shorter than its header says is rendered as far as it goes, and said so.
  if (in->cut_short())
    report.notes.insert(report.notes.begin(), "the input file " + in->name() + " " + ir_file_holds_less +
                                                  ": rendered as far as it goes");
  for (std::string const& note : report.notes) std::fprintf(stderr, "halvane_render: %s\n", note.c_str());
  // Audio written to standard output (or through a device or FIFO) must not be followed by text.
  std::FILE* const text = out.special() ? stderr : stdout;
  std::fprintf(text, "input:    %s, %llu frames, %d channels, %d Hz, peak %s\n", in->name().c_str(),
               static_cast<unsigned long long>(report.input.frames), in->channels(), in->sample_rate(),
               render::level_text(report.input).c_str());
  for (render::slot_report const& s : report.slots)
    std::fprintf(text, "impulse:  IR%d: %s, %s, %d frames (%.1f ms) after editing\n", s.slot, s.impulse.c_str(),
                 s.topology.c_str(), s.ir_frames, 1000.0 * s.ir_frames / std::max(report.processing_rate, 1));
  if (report.slots.empty()) std::fprintf(text, "impulse:  none (IR1 and IR2 are off)\n");
  std::fprintf(text, "latency:  %d samples (compensated)\n", report.latency);
  std::fprintf(text, "output:   %s, %llu frames, peak %s\n", o.output.c_str(),
               static_cast<unsigned long long>(out.level().frames), render::level_text(out.level()).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  render::catch_interrupts();
  // A reader of the output pipe that stops early makes the write fail (EPIPE), reported and cleaned up like any
  // other failed write, instead of ending the program on the spot with its temporary files left behind.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return run(argc, argv);
  } catch (render::interrupted const& e) {
    // Everything temporary is gone by now; an existing output was left as it was.
    std::fprintf(stderr, "halvane_render: %s; the output was not written\n", e.what());
    render::end_by_signal(e.signal_number);
  } catch (render::usage_error const& e) {
    std::fprintf(stderr, "halvane_render: %s\n\n%s", e.what(), render::usage_text);
    return 2;
  } catch (std::bad_alloc const&) {
    std::fprintf(stderr,
                 "halvane_render: not enough memory for this render (the impulse response and the engine's buffers "
                 "need more than the machine has free)\n");
    return 1;
  } catch (std::exception const& e) {
    std::fprintf(stderr, "halvane_render: %s\n", e.what());
    return 1;
  }
}
