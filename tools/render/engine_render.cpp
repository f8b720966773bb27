#include "tools/render/engine_render.h"

#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ir/ir_loader.h"
#include "engine/ir/tir_file.h"
#include "engine/core/effect_updates.h"
#include "engine/core/vst_plugin.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tools/render/interrupts.h"
#include "tools/render/program_setup.h"

namespace render {

namespace {

constexpr int ir_wait_seconds = 600;
// Host rates the engine runs at: its choruses take 10 kHz to 192 kHz.
constexpr int lowest_rate = 10000, highest_rate = 192000;

void check_audio_file(std::string const& path) {
  if (access(path.c_str(), F_OK) != 0) throw std::runtime_error("File not found: " + path);
  if (is_stacked(path)) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("Cannot read " + path);
    unsigned char header[tir_header_bytes] = {};
    std::size_t const got = std::fread(header, 1, sizeof header, f);
    std::fseek(f, 0, SEEK_END);
    long const size = std::ftell(f);
    std::fclose(f);
    tir_header h;
    tir_result const r = got == sizeof header ? parse_tir_header(header, size, h) : tir_result::missing_or_small;
    if (r != tir_result::ok) throw std::runtime_error("Cannot read " + path + ": " + tir_result_text(r));
    return;
  }
  SF_INFO info{};
  SNDFILE* handle = nullptr;
  virtual_file image;
  if (check_filename_extension(path.c_str(), ".wir")) {
    if (populate_wir_sndfile_stats(path.c_str(), &info, handle, &image) != wir_ok || !handle)
      throw std::runtime_error("Cannot read " + path + ": not a readable \".wir\" file");
  } else {
    handle = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle) throw std::runtime_error("Cannot read " + path + ": " + sf_strerror(nullptr));
  }
  sf_close(handle);
  if (info.channels != 1 && info.channels != 2 && info.channels != 4)
    throw std::runtime_error("Unsupported impulse response " + path + ": only mono, stereo and quad files are played");
  if (info.samplerate < 8000 || info.samplerate > 200000 || info.frames < 1)
    throw std::runtime_error("Unsupported impulse response " + path + ": bad sample rate or length");
}

// A Preferences folder of the program's own for the time it runs, so the latency setting of a render never
// changes the user's machine-wide settings.
class private_preferences {
 public:
  private_preferences() {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvane-render-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("Cannot make a temporary settings folder in " + pattern);
    folder_ = pattern;
    if (char const* old = std::getenv("HALVANE_PREFERENCES_DIR")) saved_ = old, had_ = true;
    setenv("HALVANE_PREFERENCES_DIR", folder_.c_str(), 1);
  }
  ~private_preferences() {
    if (had_)
      setenv("HALVANE_PREFERENCES_DIR", saved_.c_str(), 1);
    else
      unsetenv("HALVANE_PREFERENCES_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  private_preferences(private_preferences const&) = delete;
  private_preferences& operator=(private_preferences const&) = delete;

 private:
  std::string folder_, saved_;
  bool had_ = false;
};

// Collects the engine's message boxes: for a render every one of them is an error.
class box_collector {
 public:
  box_collector() { set_message_box_provider(&collect, this); }
  ~box_collector() { set_message_box_provider(nullptr, nullptr); }
  box_collector(box_collector const&) = delete;
  box_collector& operator=(box_collector const&) = delete;
  std::string first() {
    std::lock_guard<std::mutex> hold(mutex_);
    return texts_.empty() ? std::string() : texts_.front();
  }

 private:
  static int collect(void* self, char const* text, char const*, int) {
    auto* me = static_cast<box_collector*>(self);
    std::lock_guard<std::mutex> hold(me->mutex_);
    me->texts_.emplace_back(text ? text : "");
    return 0;
  }
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// The bridge's hand-over of a loaded program: bank, effect settings, program load and full recomputes.
void hand_over(VST_Plugin& engine, VST_Plugin_Program const& program) {
  auto bank = std::make_unique<program_bank>();
  for (auto& p : *bank) copy_program(p, program);
  engine.replace_bank(*bank, 0);
  push_effect_settings(engine);
  engine.engine_updated.store(0);
  engine.signal_set_program_disable_audio();
  // A slot that is off and names no file would only report the missing file.
  if (program.ir2_toggle > 0.0f)
    engine.signal_recompute_both_full();
  else
    engine.signal_recompute_ir1_full();
}

void wait_for_ir_thread(VST_Plugin& engine) {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ir_wait_seconds);
  while (engine.recompute_ir1.load() || engine.recompute_ir2.load() || engine.ir_busy.load() ||
         !engine.engine_updated.load() || engine.program_change_pending.load()) {
    throw_if_interrupted();
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("The impulse response was not ready after " + std::to_string(ir_wait_seconds) + " s");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void check_impulse_files(options const& o) {
  if (!o.impulse.empty()) check_audio_file(o.impulse);
  if (!o.impulse_b.empty()) {
    check_audio_file(o.impulse_b);
    if (is_stacked(o.impulse_b) || is_stacked(o.impulse))
      throw usage_error("a stacked \".tir\" file is one IR set, not half of a pair");
  }
}

void check_input(audio_source const& in) {
  int const channels = in.channels();
  if (channels < 1 || channels > 2)
    throw std::runtime_error("Unsupported input " + in.name() + ": " + std::to_string(channels) +
                             " channels (mono or stereo only)");
  int const rate = in.sample_rate();
  if (rate < lowest_rate || rate > highest_rate)
    throw std::runtime_error("Unsupported sample rate of " + in.name() + ": " + std::to_string(rate) +
                             " Hz; the engine runs at " + std::to_string(lowest_rate) + " Hz to " +
                             std::to_string(highest_rate) + " Hz");
}

void render_with_engine(options const& o, audio_source& in, audio_sink& out, render_report& report) {
  check_input(in);
  int const channels = in.channels();
  render_program const chosen = make_program(o);
  VST_Plugin_Program const& program = chosen.record;
  report.impulse = chosen.impulse;
  report.topology = chosen.topology;

  private_preferences preferences;
  box_collector boxes;
  std::string const defaults = shipped_settings_file_path();
  if (access(defaults.c_str(), R_OK) != 0)
    throw std::runtime_error("Cannot read the shipped settings defaults " + defaults + ": " + std::strerror(errno));
  CheckPrefs();
  if (o.latency >= 0 && !set_latency_in_registry(o.latency)) throw std::runtime_error("Cannot store the latency setting");
  std::unique_ptr<VST_Plugin> engine;
  {
    signals_blocked on_this_thread_only;  // the engine's threads inherit the mask
    engine = std::make_unique<VST_Plugin>(in.sample_rate());
  }
  if (!engine->enabled.load()) {
    std::string why = boxes.first();
    // A settings failure here is a fault of the shipped defaults: name the file.
    if (why.find("Preferences file error") != std::string::npos) why += "\n(settings from " + defaults + ")";
    throw std::runtime_error("The reverb engine could not start at " + std::to_string(in.sample_rate()) + " Hz" +
                             (why.empty() ? std::string() : ": " + why));
  }
  hand_over(*engine, program);
  wait_for_ir_thread(*engine);
  if (std::string const why = boxes.first(); !why.empty()) throw std::runtime_error(why);
  // The engine turns a stacked file down silently (its header was checked above, its blocks were not): a render
  // of nothing must not pass for a success.
  if (program.ir1_type == 0 && is_stacked(o.impulse) && !(engine->ir1_blended && engine->ir1_blended->ir_loaded.load())) {
    stacked_ir_request request;
    request.channels = engine->ir1_blended ? engine->ir1_blended->num_channels : 0;
    request.sample_rate = engine->sample_rate;
    request.user_resample_factor = program.ir1_user_resample_factor;
    stacked_ir_set unused;
    tir_result const r = read_stacked_ir_file(o.impulse.c_str(), request, unused);
    throw std::runtime_error("Cannot read " + o.impulse + ": " +
                             (r == tir_result::ok ? "the stacked IR could not be prepared" : tir_result_text(r)));
  }

  report.processing_rate = engine->sample_rate;
  report.ir_frames = engine->ir1_frames;
  report.latency = engine->zero_latency ? 0 : 2 * engine->partition_size * engine->rate_divider;
  std::uint64_t tail = static_cast<std::uint64_t>(std::max(engine->ir1_frames, 0));
  if (program.ir2_toggle > 0.0f) {
    auto const tail2 = static_cast<std::uint64_t>(std::max(engine->ir2_frames, 0));
    tail = program.ir1_ir2_chain != 0.0f ? tail + tail2 : std::max(tail, tail2);
  }
  tail *= static_cast<std::uint64_t>(engine->rate_divider);
  engine->channel_layout.store(channels == 1 ? 0 : 2);

  // After the input: zeros for the tail and for the latency that the output leaves out at its start.
  std::uint64_t flush = tail + static_cast<std::uint64_t>(report.latency);
  std::uint64_t skip = static_cast<std::uint64_t>(report.latency);
  std::uint64_t const expected = in.expected_frames();
  std::uint64_t const total = expected + flush;
  bool const show_progress = expected > 0 && total > static_cast<std::uint64_t>(in.sample_rate()) * 20;
  int last_shown = -1;

  std::size_t const block = static_cast<std::size_t>(o.block);
  std::vector<float> ib[2] = {std::vector<float>(block), std::vector<float>(block)};
  std::vector<float> ob[2] = {std::vector<float>(block), std::vector<float>(block)};
  float* ip[2] = {ib[0].data(), ib[channels - 1].data()};
  float* op[2] = {ob[0].data(), ob[1].data()};
  bool input_done = false;
  for (std::uint64_t done = 0;; ) {
    throw_if_interrupted();
    std::size_t n = 0;
    if (!input_done) {
      n = in.read(ip, block);
      input_done = n == 0;
      report.input.add(ip, channels, n);
    }
    if (input_done) {
      if (flush == 0) break;
      n = static_cast<std::size_t>(std::min<std::uint64_t>(block, flush));
      flush -= n;
      for (int c = 0; c < channels; ++c) std::fill_n(ib[c].begin(), n, 0.0f);
    }
    engine->processReplacing(ip, op, static_cast<int>(n));
    std::size_t const from = static_cast<std::size_t>(std::min<std::uint64_t>(skip, n));
    skip -= from;
    if (from < n) {
      float const* written[2] = {op[0] + from, op[1] + from};
      out.write(written, n - from);
    }
    done += n;
    int const percent = static_cast<int>(100.0 * static_cast<double>(std::min(done, total)) / static_cast<double>(total));
    if (show_progress && percent / 5 != last_shown / 5) {
      std::fprintf(stderr, "\rrendering: %3d%%", percent);
      last_shown = percent;
    }
  }
  if (show_progress) std::fprintf(stderr, "\n");
  // An error the audio road met waits for the IR thread's next poll to be shown.
  if (engine->audio_error_pending.load()) throw std::runtime_error(engine->audio_error_text);
  engine.reset();
  if (std::string const why = boxes.first(); !why.empty()) throw std::runtime_error(why);
}

}  // namespace render
